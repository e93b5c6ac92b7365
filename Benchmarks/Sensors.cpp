// bench-sensors FILE... [--synthetic-hour]
//
// For each camera file, one line
//   <file> streams=<n> rows=<total rows> read_ms=<ms> lanes_ms=<ms> peak_mb=<MB>
// with the milliseconds to read its sensor-stream table and to build every camera lane from it (each the
// median of five runs after one that warms the cache) and the peak memory of one read with its lanes,
// then one line per stream:
//   <key> rows=<n> columns=<n>
// With --synthetic-hour, the same for a generated chapter of one hour: accelerometer and gyroscope at
// 200 Hz; gravity, orientations, shutter and ISO at 60 Hz; magnetometer at 24 Hz; GPS at 18 Hz; audio
// levels, wind, luminance, white balance, hues and scene classes at 10 Hz; the temperature once a second.

#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Telemetry/DataLanes.h"
#include "QuarrowKit/Telemetry/GPMF.h"
#include "QuarrowKit/Telemetry/MP4BoxWriter.h"
#include "QuarrowKit/Telemetry/SensorData.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quarrow;
using Bytes = std::vector<std::uint8_t>;

// Fixed pseudo-random raw readings, so that every run reads the same file.
class Noise {
public:
    explicit Noise(size_t seed) : state_(static_cast<std::uint32_t>(seed) * 2654435761U + 1) {}
    double operator()(double spread) {
        state_ = state_ * 1664525U + 1013904223U;
        return (static_cast<double>(state_ >> 8) / 16777216.0 - 0.5) * 2 * spread;
    }

private:
    std::uint32_t state_;
};

Bytes text(std::string_view key, std::string_view value) { return GPMFEncoder::string(key, value); }
Bytes number(std::string_view key, char type, double value) {
    return GPMFEncoder::leaf(key, type, 1, std::vector<double>{value});
}
Bytes stream(std::vector<Bytes> records) { return GPMFEncoder::nested("STRM", records); }

// `rate` samples of `width` values around `centre`, scaled by `scale` into integers of type `type`.
Bytes samples(std::string_view key, char type, int width, int rate, double scale, std::vector<double> centre,
              Noise& noise) {
    std::vector<double> values;
    for (int j = 0; j < rate; ++j) {
        for (int k = 0; k < width; ++k) {
            const double value = (centre[static_cast<size_t>(k)] + noise(0.05)) * scale;
            values.push_back(type == 'f' ? value : std::round(value));
        }
    }
    return GPMFEncoder::leaf(key, type, width, values);
}

Bytes sceneRecord(Noise& noise) {
    Bytes record = GPMFEncoder::header("SCEN", '?', 8, 6);
    for (const std::string_view code : {"VEGE", "URBA", "SNOW", "WATR", "BEAC", "INDO"}) {
        record.insert(record.end(), code.begin(), code.end());
        const auto chance = GPMFEncoder::encodeNumber('f', 0.2 + noise(0.1));
        record.insert(record.end(), chance.begin(), chance.end());
    }
    return record;
}

Bytes hourPayload(size_t second) {
    Noise noise(second);
    const auto motion = [&](std::string_view key, std::string_view name, std::string_view unit, double scale,
                            std::vector<double> centre) {
        return stream({number("TSMP", 'L', static_cast<double>(second * 200)), text("STNM", name), text("ORIN", "ZXY"),
                       text("SIUN", unit), number("SCAL", 's', scale), number("TMPC", 'f', 41.5),
                       samples(key, 's', 3, 200, scale, std::move(centre), noise)});
    };
    std::vector<Bytes> scenes = {text("STNM", "Scene classification[[CLASSIFIER_FOUR_CC,prob], ...]"),
                                 text("TYPE", "Ff")};
    std::vector<Bytes> hues = {text("STNM", "Predominant hue[[hue, weight], ...]")};
    for (int k = 0; k < 10; ++k) {
        scenes.push_back(sceneRecord(noise));
        hues.push_back(samples("HUES", 'B', 2, 3, 1, {86, 120}, noise));
    }
    std::vector<double> gps;
    for (int j = 0; j < 18; ++j) {
        const double t = static_cast<double>(second) + j / 18.0;
        for (const double v : {std::round((46.0 + 12 * t / 111195.08) * 1e7), 145000000.0, 300000.0, 12000.0, 1200.0}) {
            gps.push_back(v);
        }
    }
    return GPMFEncoder::nested(
        "DEVC",
        std::vector<Bytes>{
            number("DVID", 'L', 1), text("DVNM", "HERO11 Black"),
            motion("ACCL", "Accelerometer", "m/s²", 418, {9.8, 0.3, 0.2}),
            motion("GYRO", "Gyroscope", "rad/s", 3755, {0.01, 0.02, 0.03}),
            stream({text("STNM", "Gravity Vector"), number("SCAL", 's', 32767),
                    samples("GRAV", 's', 3, 60, 32767, {0.1, 0.95, 0.2}, noise)}),
            stream({text("STNM", "CameraOrientation"), number("SCAL", 's', 32767),
                    samples("CORI", 's', 4, 60, 32767, {0.9, 0.1, 0.1, 0.1}, noise)}),
            stream({text("STNM", "ImageOrientation"), number("SCAL", 's', 32767),
                    samples("IORI", 's', 4, 60, 32767, {0.9, 0.1, 0.1, 0.1}, noise)}),
            stream({text("STNM", "Magnetometer"), text("SIUN", "µT"), number("SCAL", 's', 1),
                    samples("MAGN", 's', 3, 24, 1, {-446, -119, 229}, noise)}),
            stream({text("STNM", "GPS (Lat., Long., Alt., 2D speed, 3D speed)"), number("GPSF", 'L', 3),
                    GPMFEncoder::string("GPSU", "230415123045.500", 'U'), number("GPSP", 'S', 154),
                    GPMFEncoder::leaf("SCAL", 'l', 1, std::vector<double>{1e7, 1e7, 1000, 1000, 100}),
                    GPMFEncoder::leaf("GPS5", 'l', 5, gps)}),
            stream({text("STNM", "Exposure time (shutter speed)"), text("SIUN", "s"),
                    samples("SHUT", 'f', 1, 60, 1, {0.004}, noise)}),
            stream({text("STNM", "Sensor ISO"), samples("ISOE", 'S', 1, 60, 1, {100}, noise)}),
            stream({text("STNM", "White Balance temperature (Kelvin)"), samples("WBAL", 'S', 1, 10, 1, {5000}, noise)}),
            stream({text("STNM", "White Balance RGB gains"), samples("WRGB", 'f', 3, 10, 1, {1.8, 1, 1.9}, noise)}),
            stream({text("STNM", "AGC audio level[rms_level ,peak_level]"), text("UNIT", "dBFS"),
                    samples("AALP", 'b', 2, 10, 1, {-40, -20}, noise)}),
            stream({text("STNM", "Wind Processing[wind_enable, meter_value(0 - 100)]"),
                    samples("WNDM", 'B', 2, 10, 1, {1, 40}, noise)}),
            stream({text("STNM", "Average luminance"), samples("YAVG", 'B', 1, 10, 1, {108}, noise)}),
            stream(std::move(hues)), stream(std::move(scenes))});
}

std::filesystem::path writeSyntheticHour(const std::filesystem::path& dir) {
    const auto path = dir / "GX010001.MP4";
    // Written in a child process so that the writer's memory does not count in the reader's peak.
    bench::inChildProcess([&] { testing::mp4::writeChapter(path, testing::mp4::ChapterFile::hour(hourPayload)); },
                          "generate the synthetic hour");
    return path;
}

void measure(const std::filesystem::path& file) {
    const double peak = bench::peakMegabytes([&] { DataLanes::make(SensorData::read(file)); });
    SensorData sensors;
    const double readMs = bench::medianMilliseconds([&] { sensors = SensorData::read(file); });
    const double lanesMs = bench::medianMilliseconds([&] { DataLanes::make(sensors); });
    size_t rows = 0;
    for (const SensorStream& stream : sensors.streams) rows += stream.count();
    std::puts(base::formatted("%s streams=%zu rows=%zu read_ms=%.1f lanes_ms=%.1f peak_mb=%.1f", file.string(),
                              sensors.streams.size(), rows, readMs, lanesMs, peak)
                  .c_str());
    for (const SensorStream& stream : sensors.streams) {
        std::puts(
            base::formatted("  %s rows=%zu columns=%zu", stream.key, stream.count(), stream.columns.size()).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::overFiles(argc, argv, "bench-sensors", measure, [] {
        const bench::TemporaryFolder dir("bench-sensors");
        measure(writeSyntheticHour(dir.path()));
    });
}
