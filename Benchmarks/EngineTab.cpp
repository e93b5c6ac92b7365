// bench-engine-tab: the engine workspace on real camera files, headless, through the application model.
//
//   bench-engine-tab CAMERA_FILE... [--bike PROFILE.json]
//       the files' ride (a chapter's other chapters are not added) read through the engine queue, as the
//       sidebar's reading does it: one job, its reading and tracking on the long-work pool, landed on the GUI
//       thread. One line:
//         engine-tab read_s=<n> realtime=<n> retune_ms=<median> charts_ms=<p95> gui_block_ms=<max>
//       read_s: from queueing to the landed reading; realtime: ride seconds per second of that (compare
//       bench-engine on the same files); gui_block_ms: the longest the GUI thread went without turning its
//       event loop while reading. retune_ms and charts_ms belong to the Engine tab (see below).
//       Without --bike the ride is read for the preset four-stroke single. retune_ms: the median of 20
//       re-tunes from the cached evidence; charts_ms: the 95th percentile of painting the gear chart and the
//       gear spectrum chart into a picture.
//   --generated SECONDS (repeatable): after that line, one more per length, the same two figures on the
//       scored evidence of a synthetic engine pulling through five gears for that long:
//         engine-tab generated_s=<n> lines=<n> retune_ms=<median> charts_ms=<p95>
//       and one more for the same retune in a saved project, whose reading then goes into its file: the GUI
//       thread's longest stall over 5 retunes and the writes of their readings:
//         engine-tab generated_s=<n> saved_retune gui_max_ms=<max>
#include "ApplicationModel/AppModel.h"

#include "AppBench.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "EngineTabFigures.h"
#include "EngineWorkspace/EngineQueue.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Scheduler.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using namespace quarrow::bench;

struct Figures {
    double readSeconds = 0;
    double realtime = 0;
    double guiBlockMs = 0;
    // Filled by the Engine tab's part of this program once it lands: the median of 20 retunes from the
    // cached evidence, and the 95th percentile of painting both charts into a QImage.
    double retuneMs = 0;
    double chartsMs = 0;
};

int run(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    std::optional<std::string> bikeFile;
    std::vector<double> generated;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--bike" && i + 1 < argc) {
            bikeFile = argv[++i];
        } else if (argument == "--generated" && i + 1 < argc) {
            generated.push_back(std::stod(argv[++i]));
        } else {
            files.emplace_back(argument);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: bench-engine-tab CAMERA_FILE... [--bike PROFILE.json] [--generated SECONDS]...\n");
        return 2;
    }
    const EngineProfile bike = bikeFile ? EngineProfile::fromJson(base::parseJson(base::readFile(*bikeFile)))
                                        : EngineProfile::fourStrokeSingle();

    TimerScheduler scheduler;
    MemoryStore store;
    AppModel model(scheduler, store);
    const auto item = std::make_shared<RideItem>(Ride::load(files));
    model.setRides({item});

    Figures figures;
    GuiGaps gaps;
    gaps.start();
    const double start = nowMs();
    EngineQueue::of(model).analyzeEngine({item->id()}, bike);
    runUntil([&] { return model.engineJobs().empty() && !EngineQueue::of(model).running(); }, "the reading");
    figures.readSeconds = (nowMs() - start) / 1000;
    figures.guiBlockMs = gaps.finish();
    if (!item->engine()) throw std::runtime_error(model.errorMessage().value_or("the reading did not land"));
    figures.realtime = item->ride()->duration() / figures.readSeconds;

    // The Engine tab's figures: re-tunes from the evidence the reading cached, and both charts painted.
    figures.retuneMs = retuneMedianMs(model, item, bike);
    figures.chartsMs = chartsP95Ms(item->engine());

    std::printf("engine-tab read_s=%.2f realtime=%.1f retune_ms=%.1f charts_ms=%.1f gui_block_ms=%.1f\n",
                figures.readSeconds, figures.realtime, figures.retuneMs, figures.chartsMs, figures.guiBlockMs);
    // Generated rides of the lengths asked for: the same two figures on a synthetic engine's evidence.
    for (const double seconds : generated) {
        const auto evidence = generatedEvidence(seconds, bike);
        const double retune = retuneMedianMs(model, item, bike, evidence);
        std::printf("engine-tab generated_s=%.0f lines=%zu retune_ms=%.1f charts_ms=%.1f\n", seconds,
                    item->engine()->lines.size(), retune, chartsP95Ms(item->engine()));
        const QTemporaryDir folder;
        if (!folder.isValid()) throw std::runtime_error("no scratch folder for the saved project");
        model.setProjectURL(std::filesystem::path(folder.path().toStdString()) / "Bench" / "Bench.json");
        GuiGaps savedGaps;
        savedGaps.start();
        retuneMedianMs(model, item, bike, evidence, 5);
        // The file is written once the write has reached it, wherever that work runs.
        runUntil([&] { return !RunningWork::of(model).writing(); }, "the reading's file");
        std::printf("engine-tab generated_s=%.0f saved_retune gui_max_ms=%.1f\n", seconds, savedGaps.finish());
        model.setProjectURL(std::nullopt);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A widget application, as the Engine tab's charts are painted into pictures.
    useOffscreenScreen(std::filesystem::temp_directory_path());
    QApplication application(argc, argv);
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-engine-tab: %s\n", error.what());
        return 1;
    }
}
