// What rendering a post's video costs beyond the export itself: the post renderer's whole render of a clip
// post (the composition, the exporter on `longWork`, progress to the GUI thread, the move into place and the
// record) beside the exporter alone writing the same composition, taken in turns in one run so that the
// machine's load falls on both alike.
//
//   bench-app-post-render CAMERA_FILE [--preset <preset id>] [--seconds <n>] [--runs <n>]
//
// The clip is the first <n> seconds (10) of the ride the file begins, rendered with "youtube-1080p" unless
// told otherwise, three times each; one line with the medians:
//   post_render <preset> seconds=<n> render_s=<n> export_s=<n> ratio=<render over export>

#include "AppBench.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Export/ExportJob.h"
#include "Platform/Foundation/NumberText.h"
#include "PublishWorkspace/PostComposition.h"
#include "PublishWorkspace/PostRenderer.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Scheduler.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quarrow;
namespace fs = std::filesystem;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

using Options = bench::RenderRuns;

int run(const Options& options) {
    const auto preset = ExportPreset::named(options.preset);
    if (!preset) throw std::runtime_error("no preset " + options.preset);
    const fs::path scratch = fs::temp_directory_path() / ("bench-post-render-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    // The post's folder is the one recorded for it; a store that records none writes beside the program's
    // working folder, which is the scratch folder too.
    fs::current_path(scratch);

    app::TimerScheduler scheduler;
    bench::MemoryStore store;
    app::AppModel model(scheduler, store);
    const auto ride = Ride::load(Ride::goproChapters(options.camera));
    model.setRides({std::make_shared<app::RideItem>(ride)});
    PublishPost post(
        "Bench", PublishPlatform::youtube,
        PublishPost::Source::clip(ride->urls().front().string(), 0, std::min(options.seconds, ride->duration())));
    post.presetID = preset->id;
    model.setPosts({post});
    model.setPostFolders({{post.id, scratch}});

    // The very composition the render writes, for the exporter alone.
    std::optional<app::TaskResult<BuiltComposition>> built;
    app::postComposition(model, post, *preset, {}, [&](app::TaskResult<BuiltComposition> result) { built = result; });
    bench::runUntil([&] { return built.has_value(); }, "the composition");
    const BuiltComposition composition = built->value();
    const app::ExportWriter write = app::exporterWriter();

    auto& renderer = app::PostRenderer::of(model);
    std::vector<double> renders;
    std::vector<double> exports;
    for (int i = 0; i < options.runs; ++i) {
        double start = bench::nowMs();
        write(composition, *preset, scratch / "export.mp4", {}, [](double) {}, {});
        exports.push_back((bench::nowMs() - start) / 1000);

        start = bench::nowMs();
        renderer.renderVideo(post.id);
        bench::runUntil([&] { return !app::PostRenderer::of(model).rendering(post.id); }, "the render");
        renders.push_back((bench::nowMs() - start) / 1000);
        if (const auto error = model.renderErrors().find(post.id); error != model.renderErrors().end())
            throw std::runtime_error(error->second);
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);

    const double render = median(renders);
    const double exported = median(exports);
    std::printf("post_render %s seconds=%s render_s=%.3f export_s=%.3f ratio=%.3f\n", preset->id.c_str(),
                base::shortestDecimal(composition.duration).c_str(), render, exported, render / exported);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    try {
        return run(bench::readRenderRuns(argc, argv, "bench-app-post-render", {{}, "youtube-1080p", 10, 3}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-app-post-render: %s\n", error.what());
        return 1;
    }
}
