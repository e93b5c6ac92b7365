/*
 * Measures two costs of adjusting a ride's picture and prints one line of figures for each. The
 * first part generates a ten-second chapter, opens it in an editor session with a preview, waits
 * until all is quiet and then times single exposure edits up to the next frame. The second part
 * times the automatic adjustment of a clip that spans a whole generated hour. A preview that can't
 * be built, or a clip that yields no proposal, ends the run with an exception.
 */
#include "RideEditorAdjust.h"

#include "AppBench.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Inspectors/AdjustEditing.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "RideEditor/ClipAutoAdjust.h"
#include "RideEditor/EditorPreview.h"
#include "RideEditor/EditorSession.h"
#include "Support/Scheduler.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quarrow::bench {
namespace {

namespace fs = std::filesystem;
using Key = ImageAdjustments::Key;

constexpr int kEdits = 40;
// Timed runs only: the loop makes one more to warm up, so four runs give three samples.
constexpr int kAutoRuns = 3;

/// Every key away from 0, so each redraw runs the whole filter chain with levelling and speed blur.
ImageAdjustments everyKeySet() {
    ImageAdjustments set;
    for (const Key key : ImageAdjustments::allKeys()) set.set(key, range(key).upper * 0.3);
    set.speedBlurAlways = 1;
    return set;
}

/// A slider's value until the paused 1280 × 720 preview frame of a 1080p ride has been drawn with it.
void benchRedraw(const fs::path& folder) {
    testing::CameraChapter chapter;
    chapter.seconds = 10;
    chapter.rate = "30";
    chapter.width = 1920;
    chapter.height = 1080;
    const fs::path file = folder / "GX010001.MP4";
    testing::writeCameraChapter(file, chapter);

    app::TimerScheduler scheduler;
    MemoryStore store;
    app::AppModel model(scheduler, store);
    auto item = std::make_shared<app::RideItem>(Ride::load({file}));
    model.setRides({item});
    item->setAdjust(everyKeySet());
    const app::AdjustBinding own{[item] { return item->adjust(); },
                                 [item](ImageAdjustments value) { item->setAdjust(std::move(value)); }};

    // Written by the frame sink and read by the waits below, hence atomic; 0 means that no frame
    // has come yet.
    std::atomic<double> lastFrameMs{0};
    media::Player::Options options;
    options.frameSink = [&lastFrameMs](std::shared_ptr<const media::VideoFrame>) {
        lastFrameMs = nowMs();
        // The empty queued call posts an event to the application's thread, so a loop asleep for
        // want of events wakes and the new `lastFrameMs` is noticed soon.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    };
    const auto player = std::make_shared<media::Player>(std::move(options));
    {
        // The preview is made on the session and so goes before it. Both are gone at the end of
        // this block, while the model, the item and `lastFrameMs` live on through the last wait.
        app::EditorSession session(model, item, player);
        app::EditorPreview preview(session);
        preview.start();
        runUntil([&] { return preview.built() && !preview.building() && !item->sensorsLoading(); }, "the preview");
        if (preview.buildError()) throw std::runtime_error(*preview.buildError());
        session.goTo(5);
        // A frame drawn during the start can already meet the first condition. The second keeps
        // pool work left from the build or the seek out of the first timed edit.
        runUntil([&] { return lastFrameMs.load() > 0 && app::WorkPools::runningCount() == 0; }, "the paused frame");

        std::vector<double> redraws;
        for (int i = 0; i < kEdits; ++i) {
            // Let the redraw throttle's window pass, as between two steps of a slow drag.
            const double quiet = nowMs() + 50;
            runUntil([&] { return nowMs() >= quiet; }, "a pause");
            // The values alternate, 0.65 for edit 0 and 0.6 for edit 1, so no edit repeats the one
            // before it.
            const double exposure = i % 2 == 0 ? 0.65 : 0.6;
            const double before = lastFrameMs.load();
            const double asked = nowMs();
            app::AdjustEditing::setValue(model, own, Key::exposure, exposure);
            runUntil([&] { return lastFrameMs.load() > before; }, "the redrawn frame", 30);
            // The sample ends at the sink's own time stamp, not when the wait notices it: asked at
            // 1000, stamped at 1012 and noticed at 1015 gives 12 ms.
            redraws.push_back(lastFrameMs.load() - asked);
        }
        std::puts(
            base::formatted("adjust redraw_ms=%.0f p95_ms=%.0f", percentile(redraws, 0.5), percentile(redraws, 0.95))
                .c_str());
        std::fflush(stdout);
        session.stopObserving();
    }
    runUntil([] { return app::WorkPools::runningCount() == 0; }, "the last build");
}

/// `autoAdjust` of an hour's 1080p clip on a file already read once; each run on a new item, so the
/// sensor read counts each time.
void benchAuto(const fs::path& folder) {
    testing::CameraChapter chapter;
    chapter.seconds = 3600;
    chapter.rate = "1";
    chapter.width = 1920;
    chapter.height = 1080;
    chapter.sound = false;
    const fs::path file = folder / "GX020001.MP4";
    testing::writeCameraChapter(file, chapter);
    const auto ride = Ride::load({file});

    std::vector<double> runs;
    for (int i = 0; i <= kAutoRuns; ++i) {
        auto item = std::make_shared<app::RideItem>(ride);
        item->setClip(0, ride->duration());
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // settings. An empty proposal still fills the outer one, so the wait ends and the check
        // after it can throw.
        std::optional<std::optional<ImageAdjustments>> result;
        const double began = nowMs();
        app::autoAdjust(item, [&](std::optional<ImageAdjustments> proposal) { result = proposal; });
        runUntil([&] { return result.has_value(); }, "the automatic settings", 120);
        if (!*result) throw std::runtime_error("no frame of the hour's clip could be read");
        if (i > 0) runs.push_back(nowMs() - began);  // the first run warms the file
    }
    std::printf("auto ms=%.0f\n", percentile(runs, 0.5));
    std::fflush(stdout);
}

}  // namespace

void benchAdjust() {
    const TemporaryFolder folder("bench-ride-editor-adjust");
    benchRedraw(folder.path());
    benchAuto(folder.path());
}

}  // namespace quarrow::bench
