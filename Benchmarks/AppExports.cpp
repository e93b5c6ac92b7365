// What the editor holds on to after exports: resident memory before the first of three exports of one timeline in a
// row, at the peak of each and once each has ended and the editor has given back what it gives back, as the export
// sheet runs them (the timeline's montage built by the model, written by the exporter on `longWork`).
//
//   bench-app-exports CAMERA_FILE [--preset <preset id>] [--seconds <n>] [--runs <n>]
//
// The timeline is the first <n> seconds (20) of the ride the file begins, twice, exported with "youtube-4k" unless
// told otherwise, three times. One line per export and one in all, in MB; `kept` is the part of what the export took
// (its peak over what the editor held before it) that the editor still holds once it has ended, and `within_fifth`
// whether every export after the first (which pages in the encoders' code and tables, once a process) left the editor
// within a fifth of what it held before it:
//   export <k> preset=<id> before_mb=<n> peak_mb=<n> after_mb=<n> kept=<fraction> export_s=<n>
//   exports runs=<n> before_mb=<n> last_after_mb=<n> most_kept=<fraction> within_fifth=<yes|no>

#include "AppBench.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/ExportJob.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Scheduler.h"
#include "TimelineWorkspace/TimelineViewRules.h"

#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quarrow;
namespace fs = std::filesystem;

using Options = bench::RenderRuns;

/// The process's resident memory, in MB, as the kernel counts it.
double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

int run(const Options& options) {
    const auto preset = ExportPreset::named(options.preset);
    if (!preset) throw std::runtime_error("no preset " + options.preset);
    const fs::path scratch = fs::temp_directory_path() / ("bench-app-exports-" + std::to_string(::getpid()));
    fs::create_directories(scratch);

    app::TimerScheduler scheduler;
    bench::MemoryStore store;
    app::AppModel model(scheduler, store);
    model.settings().setProjectsFolder(scratch / "Projects");
    model.settings().setExportsFolder(scratch / "Exports");
    const auto ride = Ride::load(Ride::goproChapters(options.camera));
    auto item = std::make_shared<app::RideItem>(ride);
    model.setRides({item});
    const double out = std::min(options.seconds, ride->duration());
    item->setClip(0, out);
    auto& timelines = app::TimelineSet::of(model);
    timelines.addToTimeline(item, false);
    timelines.addToTimeline(item, false);
    model.setPresetID(preset->id);
    bench::waitForPools("the ride's thumbnails");

    const double before = residentMB();
    double after = before;
    double mostKept = 0;
    bool withinFifth = true;
    for (int k = 1; k <= options.runs; ++k) {
        const double start = residentMB();
        double peak = start;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, [&] { peak = std::max(peak, residentMB()); });
        sample.start(20);
        std::optional<app::ExportEnd> ended;
        QObject listener;
        const double began = bench::nowMs();
        app::startExport(
            model, *preset, scratch / ("export " + std::to_string(k) + ".mp4"), app::timelineExport(model).make,
            &listener, [](double) {}, [&](const app::ExportEnd& result) { ended = result; });
        bench::runUntil([&] { return ended.has_value(); }, "the export");
        const double took = (bench::nowMs() - began) / 1000;
        sample.stop();
        if (ended->kind != app::ExportEnd::Kind::written) throw std::runtime_error("export failed: " + ended->error);
        // What the editor gives back once the export has ended is given back on the pools.
        bench::waitForPools("the export's end");
        bench::runUntil([] { return true; }, "the loop");
        after = residentMB();
        peak = std::max(peak, after);
        const double kept = peak > start ? std::max(0.0, after - start) / (peak - start) : 0;
        mostKept = std::max(mostKept, kept);
        if (k > 1 && after > start * 1.2) withinFifth = false;
        std::printf("export %d preset=%s before_mb=%.0f peak_mb=%.0f after_mb=%.0f kept=%.3f export_s=%.2f\n", k,
                    preset->id.c_str(), start, peak, after, kept, took);
        std::fflush(stdout);
    }
    fs::remove_all(scratch);
    std::printf("exports runs=%d before_mb=%.0f last_after_mb=%.0f most_kept=%.3f within_fifth=%s\n", options.runs,
                before, after, mostKept, withinFifth ? "yes" : "no");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    try {
        return run(bench::readRenderRuns(argc, argv, "bench-app-exports", {{}, "youtube-4k", 20, 3}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-app-exports: %s\n", error.what());
        return 1;
    }
}
