// Reads the engine of a ride made from camera chapter files and prints one line:
//
//   heard=<share of frames with an RPM> rpm_median=<n> gears=<gear lines found> seconds=<analysis time>
//   realtime=<ride seconds per analysis second> peak_mb=<peak resident memory of the process>
//
// bench-engine CAMERA_FILE... [--bike PROFILE.json] [--csv OUT.csv]
// Without --bike the ride is read for the preset four-stroke single. With --csv the reading's CSV text is
// written to that file.

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/EngineSound.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quarrow;

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int run(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    std::optional<std::string> bike, csv;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--bike" || argument == "--csv") && i + 1 < argc) {
            (argument == "--bike" ? bike : csv) = argv[++i];
        } else {
            files.emplace_back(argument);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: bench-engine CAMERA_FILE... [--bike PROFILE.json] [--csv OUT.csv]\n");
        return 2;
    }
    const EngineProfile profile =
        bike ? EngineProfile::fromJson(base::parseJson(readText(*bike))) : EngineProfile::fourStrokeSingle();
    const auto ride = Ride::load(files);

    const auto start = std::chrono::steady_clock::now();
    const EngineAnalysis reading = EngineSound::analyze(*ride, profile, {}, true, std::nullopt);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::vector<int> rpms;
    std::copy_if(reading.rpm.begin(), reading.rpm.end(), std::back_inserter(rpms), [](int rpm) { return rpm > 0; });
    std::sort(rpms.begin(), rpms.end());
    const double heard =
        reading.rpm.empty() ? 0 : static_cast<double>(rpms.size()) / static_cast<double>(reading.rpm.size());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("heard=%.3f rpm_median=%d gears=%zu seconds=%.3f realtime=%.1f peak_mb=%.1f\n", heard,
                rpms.empty() ? 0 : rpms[rpms.size() / 2], reading.lines.size(), seconds,
                ride->duration() / std::max(seconds, 1e-9), static_cast<double>(usage.ru_maxrss) / 1024);
    if (csv) base::writeFileAtomically(*csv, reading.csv());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-engine: %s\n", error.what());
        return 1;
    }
}
