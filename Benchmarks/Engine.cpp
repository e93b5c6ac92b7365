// Reads the engine of a ride made from camera chapter files and prints one line:
//
//   heard=<share of frames with an RPM> rpm_median=<n> gears=<gear lines found> seconds=<analysis time>
//   realtime=<ride seconds per analysis second> peak_mb=<peak resident memory of the process>
//
// bench-engine CAMERA_FILE... [--bike PROFILE.json] [--csv OUT.csv]
// Without --bike the ride is read for the preset four-stroke single. With --csv the reading's CSV text is
// written to that file.
//
// bench-engine --windy-ride [RECORDED_WIND_FILE]
// Reads the generated ride of a six-speed twin held in each gear on the road, its engine under wind and road
// noise growing with speed (Tests/QuarrowKit/Rides/Analysis/WindyRide.h; the sound of RECORDED_WIND_FILE, such
// as the shared camera file, looped under it as real wind), and prints one line per gear held and a summary:
//
//   windy gear=<n> held_s=<s> line=<found|predicted|none> share=<found share> time_share=<share of the
//         moving time> salience=<median first-pass salience> clear_share=<share of its frames that are clear>
//         lane_right=<share of its frames whose gear lane is right>
//   windy found=<gears> predicted=<gears> clear=<clear threshold> lane_right=<all held gears> seconds=<s>
//
// The first pass (path, salience, clear threshold) is recomputed here from the reading's public parts; its
// clear frames must give the reading's found lines, or the program says so and fails.

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Engine/EngineEvidence.h"
#include "QuarrowKit/Engine/GearModel.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/EngineSound.h"
#include "QuarrowKit/Rides/Analysis/WindyRide.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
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

// The reading's first pass on the default tuning: the smoothed salience of the path through the sound alone,
// and the clear threshold over the moving frames.
struct FirstPass {
    std::vector<int> path;
    std::vector<float> salience;
    std::vector<bool> usable;  // moving and not left out
    float clear = 0;
};

FirstPass firstPass(const EngineEvidence& evidence, const EngineProfile& profile) {
    const EngineTracker& tracker = evidence.tracker();
    const EngineTracker::Scores& scores = evidence.scores();
    const EngineEvidence::RPMRange band = EngineEvidence::allowedBand(profile);
    const EngineTracker::Band allowed = tracker.indices(profile.pulseHz(band.lower), profile.pulseHz(band.upper));
    EngineTracker::Scores working = scores;
    FirstPass pass;
    std::vector<float> moving;
    for (int k = 0; k < scores.frames; ++k) {
        const auto at = static_cast<size_t>(k);
        const auto second = static_cast<size_t>(evidence.times()[at]);
        const auto& sounds = evidence.sounds();
        const bool out = scores.level[at] < -70 ||
                         (second < sounds.size() && sounds[second].speech >= 60 && sounds[second].engine < 35);
        if (out)
            std::fill_n(working.values.begin() + static_cast<std::ptrdiff_t>(at * scores.count), scores.count, 0.0f);
        pass.usable.push_back(!out && evidence.speeds()[at] && *evidence.speeds()[at] >= 2);
    }
    pass.path = tracker.track(working, static_cast<float>(0.1 * std::sqrt(12.0)), allowed);
    pass.salience = EngineAnalysis::smooth(EngineTracker::salience(scores, pass.path, allowed), 9);
    for (int k = 0; k < scores.frames; ++k) {
        if (pass.usable[static_cast<size_t>(k)]) moving.push_back(pass.salience[static_cast<size_t>(k)]);
    }
    pass.clear = std::max(0.2f, EngineAnalysis::percentile(moving, 0.7));
    return pass;
}

std::string joined(const std::vector<int>& gears) {
    std::string text;
    for (const int gear : gears) text += (text.empty() ? "" : ",") + std::to_string(gear);
    return text.empty() ? "-" : text;
}

int windyRide(const std::vector<std::filesystem::path>& files) {
    namespace windy = testing::windy;
    const std::vector<float> recorded = files.empty() ? std::vector<float>{} : windy::recordedWind(files.front());
    const auto folder = std::filesystem::temp_directory_path() / ("bench-engine-windy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto ride = windy::ride(folder, recorded);
    const EngineProfile profile = windy::sixSpeedTwin();

    const auto start = std::chrono::steady_clock::now();
    const auto evidence = EngineSound::readEvidence(*ride, profile, true, std::nullopt);
    const EngineAnalysis reading = EngineAnalysis::track(*evidence, profile, {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(folder);

    const FirstPass pass = firstPass(*evidence, profile);
    std::vector<double> ratios;
    const EngineTracker& tracker = evidence->tracker();
    for (size_t k = 0; k < pass.path.size(); ++k) {
        if (pass.usable[k] && pass.salience[k] >= pass.clear) {
            ratios.push_back(profile.rpm(tracker.candidates[static_cast<size_t>(pass.path[k])]) /
                             *evidence->speeds()[k]);
        }
    }
    std::vector<double> found, read;
    for (const GearModel::FoundLine& line : GearModel::findLines(ratios)) found.push_back(line.ratio);
    for (const GearLine& line : reading.lines) {
        if (!line.predicted) read.push_back(line.rpmPerMps);
    }
    std::sort(found.begin(), found.end());
    std::sort(read.begin(), read.end());
    if (found != read) {
        std::fprintf(stderr, "bench-engine: the recomputed first pass does not give the reading's found lines\n");
        return 1;
    }

    const auto movingFrames = static_cast<double>(std::count(pass.usable.begin(), pass.usable.end(), true));
    std::vector<int> foundGears, predictedGears;
    int laneFrames = 0, laneRight = 0;
    for (const windy::Hold& hold : windy::kHolds) {
        std::vector<float> salience;
        int frames = 0, clear = 0;
        for (size_t k = 0; k < pass.path.size(); ++k) {
            if (windy::at(evidence->times()[k]).gear != hold.gear || !pass.usable[k]) continue;
            ++frames;
            salience.push_back(pass.salience[k]);
            if (pass.salience[k] >= pass.clear) ++clear;
        }
        int stored = 0, right = 0;
        for (size_t i = 0; i < reading.rpm.size(); ++i) {
            const double t = static_cast<double>(i) / reading.rate;
            if (windy::at(t).gear != hold.gear) continue;
            ++stored;
            if (reading.gearAt(t) == hold.gear) ++right;
        }
        laneFrames += stored;
        laneRight += right;
        const auto line = std::find_if(reading.lines.begin(), reading.lines.end(),
                                       [&](const GearLine& l) { return l.gear == hold.gear; });
        const char* kind = line == reading.lines.end() ? "none" : line->predicted ? "predicted" : "found";
        if (line != reading.lines.end()) (line->predicted ? predictedGears : foundGears).push_back(hold.gear);
        std::sort(salience.begin(), salience.end());
        std::printf(
            "windy gear=%d held_s=%.0f line=%s share=%.3f time_share=%.3f salience=%.3f clear_share=%.3f "
            "lane_right=%.3f\n",
            hold.gear, hold.seconds, kind, line == reading.lines.end() ? 0.0 : line->share,
            frames / std::max(movingFrames, 1.0), salience.empty() ? 0.0 : salience[salience.size() / 2],
            static_cast<double>(clear) / std::max(frames, 1), static_cast<double>(right) / std::max(stored, 1));
    }
    std::printf("windy found=%s predicted=%s clear=%.3f lane_right=%.3f seconds=%.3f\n", joined(foundGears).c_str(),
                joined(predictedGears).c_str(), pass.clear, static_cast<double>(laneRight) / std::max(laneFrames, 1),
                seconds);
    return 0;
}

int run(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    std::optional<std::string> bike, csv;
    bool windy = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--bike" || argument == "--csv") && i + 1 < argc) {
            (argument == "--bike" ? bike : csv) = argv[++i];
        } else if (argument == "--windy-ride") {
            windy = true;
        } else {
            files.emplace_back(argument);
        }
    }
    if (windy) return windyRide(files);
    if (files.empty()) {
        std::fprintf(stderr,
                     "usage: bench-engine CAMERA_FILE... [--bike PROFILE.json] [--csv OUT.csv]\n"
                     "       bench-engine --windy-ride [RECORDED_WIND_FILE]\n");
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
