// What finding a song's beat costs: decoding to 22 050 Hz mono and the whole analysis, on one core.
//   bench-beats FILE... [--beats-out DIR]
// prints for each file
//   <file> bpm=<tempo> beats=<n> bar_phase=<n> seconds=<analysis time> per_minute=<seconds per minute of song>
// the time being the best of three runs, since other work on the machine slows single runs. With
// --beats-out, the beat times in seconds, one a line, go to DIR/<file name>.beats.

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Audio/BeatDetector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
using Clock = std::chrono::steady_clock;

void writeBeats(const std::filesystem::path& folder, const std::filesystem::path& file,
                const std::vector<double>& beats) {
    std::string text;
    for (const double beat : beats) text += base::formatted("%.6f\n", beat);
    base::writeFileAtomically(folder / (file.filename().string() + ".beats"), text);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    std::filesystem::path beatsOut;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--beats-out" && i + 1 < argc) {
            beatsOut = argv[++i];
        } else {
            files.emplace_back(argument);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: bench-beats FILE... [--beats-out DIR]\n");
        return 2;
    }

    int failures = 0;
    for (const std::filesystem::path& file : files) {
        try {
            MusicAnalysis analysis;
            double best = 1e300;
            for (int run = 0; run < 3; ++run) {
                const auto start = Clock::now();
                analysis = BeatDetector::analyze(file);
                best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
            }
            const double perMinute = analysis.duration > 0 ? best / (analysis.duration / 60) : 0;
            std::printf("%s bpm=%.2f beats=%zu bar_phase=%d seconds=%.3f per_minute=%.3f\n", file.string().c_str(),
                        analysis.bpm, analysis.beats.size(), analysis.barPhase, best, perMinute);
            if (!beatsOut.empty()) writeBeats(beatsOut, file, analysis.beats);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", file.string().c_str(), error.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
