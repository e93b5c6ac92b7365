// bench-telemetry FILE... [--synthetic-hour]
//
// For each camera file, one line: the telemetry found and the milliseconds to extract it (the median of
// five runs after one that warms the cache). With --synthetic-hour, the same line for a generated chapter
// with the sample tables and payloads of a one-hour recording (video at 59.94 fps, audio, GPS at 18 Hz,
// accelerometer and gyroscope at 200 Hz, in a sparse 4 GB file), then the time to build its 10 Hz series,
// the time merely to fill fresh lists as long as the result (the memory floor of any reader on this
// machine) and the peak memory of one extraction with its series.

#include "Measure.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Telemetry/GPMF.h"
#include "QuarrowKit/Telemetry/GoProTelemetry.h"
#include "QuarrowKit/Telemetry/MP4BoxWriter.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
using Bytes = std::vector<std::uint8_t>;

constexpr int kGPSRate = 18;
constexpr int kMotionRate = 200;

std::string summary(const std::filesystem::path& file, const std::optional<Telemetry>& found, double ms) {
    static const Telemetry none;
    const Telemetry& telemetry = found ? *found : none;
    return base::formatted("%s gps=%zu accel=%zu gyro=%zu utc=%s device=%s ms=%.1f", file.string(),
                           telemetry.gps.size(), telemetry.accel.size(), telemetry.gyro.size(),
                           telemetry.utcAtZero ? base::formatISO8601(*telemetry.utcAtZero, 3) : "-",
                           telemetry.deviceName.value_or("-"), ms);
}

// The camera's date text, "230415123045.500", of an instant.
std::string gpsDate(double utc) {
    const std::string iso = base::formatISO8601(base::Date{utc}, 3);  // 2023-04-15T12:30:45.500Z
    std::string text;
    for (const size_t at : {2, 5, 8, 11, 14, 17}) text.append(iso, at, 2);
    text.append(iso, 19, 4);
    return text;
}

// Second i of a ride heading north at 12 m/s, with motion noise from a fixed generator.
Bytes hourPayload(size_t second) {
    std::uint32_t state = static_cast<std::uint32_t>(second) * 2654435761u + 1;
    const auto noise = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 20) - 2048;
    };
    const auto motion = [&](std::string_view key, std::string_view name, std::string_view unit, double scale) {
        std::vector<double> values;
        for (int j = 0; j < kMotionRate * 3; ++j) values.push_back(noise());
        return GPMFEncoder::nested(
            "STRM",
            std::vector<Bytes>{
                GPMFEncoder::leaf("TSMP", 'L', 1, std::vector<double>{static_cast<double>(second * kMotionRate)}),
                GPMFEncoder::string("STNM", name), GPMFEncoder::string("ORIN", "ZXY"),
                GPMFEncoder::string("SIUN", unit), GPMFEncoder::leaf("SCAL", 's', 1, std::vector<double>{scale}),
                GPMFEncoder::leaf("TMPC", 'f', 1, std::vector<double>{41.5}), GPMFEncoder::leaf(key, 's', 3, values)});
    };
    std::vector<double> gps;
    for (int j = 0; j < kGPSRate; ++j) {
        const double t = static_cast<double>(second) + static_cast<double>(j) / kGPSRate;
        for (const double v :
             {std::round((46.0 + 12 * t / 111195.08) * 1e7), 145000000.0, 300000.0 + 100 * j, 12000.0, 1200.0}) {
            gps.push_back(v);
        }
    }
    const std::string date = gpsDate(1681561845 + static_cast<double>(second) * 1.001);
    const Bytes gpsStream = GPMFEncoder::nested(
        "STRM", std::vector<Bytes>{GPMFEncoder::string("STNM", "GPS (Lat., Long., Alt., 2D speed, 3D speed)"),
                                   GPMFEncoder::leaf("GPSF", 'L', 1, std::vector<double>{3}),
                                   GPMFEncoder::string("GPSU", date, 'U'),
                                   GPMFEncoder::leaf("GPSP", 'S', 1, std::vector<double>{154}),
                                   GPMFEncoder::leaf("SCAL", 'l', 1, std::vector<double>{1e7, 1e7, 1000, 1000, 100}),
                                   GPMFEncoder::leaf("GPS5", 'l', 5, gps)});
    const Bytes exposure = GPMFEncoder::nested(
        "STRM", std::vector<Bytes>{GPMFEncoder::string("STNM", "Exposure time (shutter speed)"),
                                   GPMFEncoder::leaf("SHUT", 'f', 1, std::vector<double>(60, 0.004))});
    return GPMFEncoder::nested(
        "DEVC",
        std::vector<Bytes>{GPMFEncoder::leaf("DVID", 'L', 1, std::vector<double>{1}),
                           GPMFEncoder::string("DVNM", "HERO11 Black"), motion("ACCL", "Accelerometer", "m/s2", 418),
                           motion("GYRO", "Gyroscope", "rad/s", 3755), gpsStream, exposure});
}

std::filesystem::path writeSyntheticHour(const std::filesystem::path& dir) {
    const auto path = dir / "GX010001.MP4";
    // Written in a child process so that the writer's memory does not count in the reader's peak.
    bench::inChildProcess([&] { testing::mp4::writeChapter(path, testing::mp4::ChapterFile::hour(hourPayload)); },
                          "generate the synthetic hour");
    return path;
}

// The peak memory of one extraction and one series build, in megabytes.
double peakMegabytes(const std::filesystem::path& file, double duration) {
    return bench::peakMegabytes([&] {
        const auto telemetry = GoProTelemetry::extract(file, 0);
        if (telemetry) {
            const TelemetrySeries series(*telemetry, duration);
        }
    });
}

void measure(const std::filesystem::path& file) {
    std::optional<Telemetry> telemetry;
    const double ms = bench::medianMilliseconds([&] { telemetry = GoProTelemetry::extract(file, 0); });
    std::puts(summary(file, telemetry, ms).c_str());
}

void syntheticHour() {
    const bench::TemporaryFolder dir("bench-telemetry");
    const auto file = writeSyntheticHour(dir.path());
    const double duration = 3600 * 1.001;  // the payloads of `ChapterFile::hour`
    const double peak = peakMegabytes(file, duration);
    std::optional<Telemetry> telemetry;
    const double ms = bench::medianMilliseconds([&] { telemetry = GoProTelemetry::extract(file, 0); });
    std::puts(summary(file, telemetry, ms).c_str());
    size_t samples = 0;
    const double seriesMs = bench::medianMilliseconds([&] {
        const TelemetrySeries series(*telemetry, duration);
        samples = series.count();
    });
    // The floor under any reader: filling fresh lists as long as the result's, while the previous
    // result is still held, as it is between two extractions.
    std::optional<Telemetry> filled;
    const double fillMs = bench::medianMilliseconds([&] {
        Telemetry next;
        next.gps.assign(telemetry->gps.size(), GPSPoint{});
        next.accel.assign(telemetry->accel.size(), MotionSample{1, 2, 3, 4});
        next.gyro.assign(telemetry->gyro.size(), MotionSample{1, 2, 3, 4});
        filled = std::move(next);
    });
    std::printf("synthetic-hour series=%zu series-ms=%.1f fill-ms=%.1f file-mb=%.0f peak-rss-mb=%.1f\n", samples,
                seriesMs, fillMs, static_cast<double>(std::filesystem::file_size(file)) / 1e6, peak);
}

}  // namespace

int main(int argc, char** argv) { return bench::overFiles(argc, argv, "bench-telemetry", measure, syntheticHour); }
