// bench-compare-view A_FILE B_FILE [--marks A:B,...] [--preset ID]: the compare workspace's pair, headless.
// Prints one line
//   compare-view align_ms=<n> build_ms=<n> fps=<n> source_fps=<n> step_ms=<median>
// align_ms: lining B up with A as the workspace does (by the marks, seconds of A and B, when given, else by
//     GPS on a worker). Goal: ≤ 300 for 10-minute rides.
// build_ms: the horizon reads and the comparison built with the workspace's inputs at the preview's size
//     (at most 1280 on the longer side) for the preset (the default one unless given).
// fps: pictures shown per second while the comparison plays 10 s (less of a shorter one) through a player
//     into a sink that keeps nothing; source_fps: ride A's frame rate. Goal: fps ≥ source_fps for two 1080p60
//     rides side by side at 1280 × 720 with the default widgets on 8 cores.
// step_ms: the median of 50 one-frame steps in a plain composition of ride A. Goal: ≤ 50 on a warm file.

#include "AppBench.h"
#include "FrameSteps.h"
#include "Measure.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/CompareAlignment.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "CompareWorkspace/CompareBuild.h"
#include "CompareWorkspace/CompareKeys.h"
#include "CompareWorkspace/MarkPlayback.h"
#include "Export/PreviewSize.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Media/Player.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"
#include "Support/Scheduler.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow {
namespace {

namespace fs = std::filesystem;

constexpr double kPlaySeconds = 10;

std::vector<SyncMark> parseMarks(const std::string& text) {
    std::vector<SyncMark> marks;
    std::stringstream list(text);
    std::string pair;
    while (std::getline(list, pair, ',')) {
        const auto colon = pair.find(':');
        if (colon == std::string::npos) throw std::runtime_error("a mark is A:B in seconds, not " + pair);
        marks.emplace_back(std::stod(pair.substr(0, colon)), std::stod(pair.substr(colon + 1)));
    }
    return marks;
}

RideAlignment align(app::AppModel& model, double& ms) {
    std::optional<app::TaskResult<std::optional<RideAlignment>>> outcome;
    QObject guard;
    const double start = bench::nowMs();
    app::compareAlignment(model, &guard, [&](auto result) { outcome = std::move(result); });
    bench::runUntil([&] { return outcome.has_value(); }, "the alignment");
    ms = bench::nowMs() - start;
    auto& value = outcome->value();
    if (!value) throw std::runtime_error("nothing to align: choose two rides, and marks for manual sync");
    return *value;
}

BuiltComposition build(app::AppModel& model, const RideAlignment& alignment, double& ms) {
    const double start = bench::nowMs();
    bool read = false;
    app::TimelineSet::of(model).loadHorizons({*model.compareAID(), *model.compareBID()}, [&] { read = true; });
    bench::runUntil([&] { return read; }, "the horizon reads");
    const auto values = app::compareValues(model, alignment);
    if (!values) throw std::runtime_error("the pair is incomplete");
    const ExportPreset preset = app::presetOrDefault(model.presetID());
    BuiltComposition built = app::buildComparison(app::compareInputs(*values, preset, app::compareRenderSize(preset)));
    ms = bench::nowMs() - start;
    return built;
}

double play(const BuiltComposition& built) {
    std::atomic<bool> counting{false};
    std::atomic<int> frames{0};
    media::Player::Options options;
    options.frameSink = [&](std::shared_ptr<const media::VideoFrame>) {
        if (counting) ++frames;
    };
    media::Player player(std::move(options));
    player.replaceCurrentItem(built.makePlayerItem());
    bool shown = false;
    player.seek(media::MediaTime(), media::MediaTime(), media::MediaTime(), [&](bool) { shown = true; });
    bench::runUntil([&] { return shown; }, "the first picture");
    const double seconds = std::clamp(built.duration - 0.5, 0.5, kPlaySeconds);
    counting = true;
    const double start = bench::nowMs();
    player.play();
    bench::runUntil([&] { return bench::nowMs() - start >= seconds * 1000; }, "playback");
    counting = false;
    const double elapsed = (bench::nowMs() - start) / 1000;
    player.pause();
    return frames / elapsed;
}

}  // namespace
}  // namespace quarrow

int main(int argc, char** argv) {
    using namespace quarrow;
    QCoreApplication application(argc, argv);
    try {
        std::vector<fs::path> files;
        std::optional<std::string> marks;
        std::optional<std::string> preset;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--marks" && i + 1 < argc) {
                marks = argv[++i];
            } else if (argument == "--preset" && i + 1 < argc) {
                preset = argv[++i];
            } else {
                files.emplace_back(argument);
            }
        }
        if (files.size() != 2)
            throw std::runtime_error("usage: bench-compare-view A_FILE B_FILE [--marks A:B,...] [--preset ID]");
        app::TimerScheduler scheduler;
        bench::MemoryStore store;
        app::AppModel model(scheduler, store);
        std::vector<std::shared_ptr<app::RideItem>> items;
        for (const fs::path& file : files) items.push_back(std::make_shared<app::RideItem>(Ride::load({file})));
        model.setRides(items);
        model.setCompareAID(items[0]->id());
        model.setCompareBID(items[1]->id());
        if (preset) model.setPresetID(*preset);
        if (marks) {
            model.setCompareSync(RideAlignment::Method::manual);
            model.setCompareMarks(parseMarks(*marks));
        }
        double alignMs = 0;
        const RideAlignment alignment = align(model, alignMs);
        double buildMs = 0;
        const BuiltComposition built = build(model, alignment, buildMs);
        const double fps = play(built);
        const double stepMs = bench::percentile(bench::frameStepMilliseconds(app::markPlayerItem(items[0]->ride()),
                                                                             media::MediaTime::fromSeconds(1, 600), 50),
                                                0.5);
        std::puts(base::formatted("compare-view align_ms=%.0f build_ms=%.0f fps=%.1f source_fps=%.2f step_ms=%.0f",
                                  alignMs, buildMs, fps, items[0]->ride()->frameRate(), stepMs)
                      .c_str());
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench-compare-view: " << error.what() << std::endl;
        return 1;
    }
}
