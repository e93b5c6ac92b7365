#include "RideEditorLive.h"

#include "AppBench.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "RideEditor/EditorPreview.h"
#include "RideEditor/EditorSession.h"
#include "Support/Scheduler.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quarrow::bench {

namespace {

namespace fs = std::filesystem;

constexpr int kRebuilds = 15;
constexpr int kTextUpdates = 30;
constexpr int kTitles = 10;

/// An hour of camera footage with GPS and motion for every second, small in picture: the overlay's work
/// grows with the hour of data, not with the pixels of the source.
std::shared_ptr<const Ride> hourRide(const fs::path& folder) {
    testing::CameraChapter chapter;
    chapter.seconds = 3600;
    chapter.rate = "10";
    chapter.width = 640;
    chapter.height = 360;
    const fs::path file = folder / "GX010001.MP4";
    testing::writeCameraChapter(file, chapter);
    return Ride::load({file});
}

}  // namespace

void benchLiveEdits() {
    const TemporaryFolder folder("bench-ride-editor-live");
    const auto ride = hourRide(folder.path());
    app::TimerScheduler scheduler;
    MemoryStore store;
    app::AppModel model(scheduler, store);
    OverlayConfig overlay;
    overlay.widgets = widgets(WidgetPreset::motorcycling);
    model.setOverlay(overlay);
    auto item = std::make_shared<app::RideItem>(ride);
    model.setRides({item});

    // When the picture side last received a frame.
    std::atomic<double> lastFrameMs{0};
    media::Player::Options options;
    options.frameSink = [&lastFrameMs](std::shared_ptr<const media::VideoFrame>) {
        lastFrameMs = nowMs();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    };
    const auto player = std::make_shared<media::Player>(std::move(options));
    {
        app::EditorSession session(model, item, player);
        app::EditorPreview preview(session);
        // The preview shows a new composition once the player has drawn its first picture: the picture
        // reached before that notice is the rebuilt one's.
        double shownFrameMs = 0;
        QObject::connect(&preview, &app::EditorPreview::changed, [&](app::EditorPreview::Field field) {
            if (field == app::EditorPreview::Field::built) shownFrameMs = lastFrameMs.load();
        });
        preview.start();
        const auto settled = [&] {
            return preview.built() && !preview.building() && !item->sensorsLoading() &&
                   app::WorkPools::runningCount() == 0;
        };
        runUntil(settled, "the hour's preview");
        if (preview.buildError()) throw std::runtime_error(*preview.buildError());
        session.goTo(ride->duration() / 2);

        // Each change is one the inspector makes: the widget size a step up or down. The build waits out
        // its pause first, which is the editor's choice, not its cost.
        std::vector<double> rebuilds;
        for (int i = 0; i < kRebuilds; ++i) {
            OverlayConfig changed = model.overlay();
            changed.scale = i % 2 == 0 ? 1.1 : 1.0;
            const auto before = preview.built();
            const double asked = nowMs();
            model.setOverlay(changed);
            runUntil([&] { return preview.built() != before; }, "the rebuilt preview's first frame", 60);
            rebuilds.push_back(shownFrameMs - asked - app::EditorPreview::kRebuildPause * 1000);
            runUntil(settled, "a quiet preview");
        }
        std::puts(base::formatted("rebuild overlay_ms=%.0f p95_ms=%.0f", percentile(rebuilds, 0.5),
                                  percentile(rebuilds, 0.95))
                      .c_str());

        // Ten titles in the first minute, one of them retyped each time: the live re-render and the paused
        // frame's redraw request, as typing in the text panel runs them.
        std::vector<TextOverlay> titles;
        for (int i = 0; i < kTitles; ++i) {
            titles.emplace_back(base::Uuid::random(), "Trail " + std::to_string(i), "Stage " + std::to_string(i),
                                TextOverlay::Style::panel, 1.0, TextOverlay::Tint::white,
                                TextPlacement::of(TextPlacement::Preset::lowerThird), i * 6.0, i * 6.0 + 5);
        }
        item->setTexts(titles);
        std::vector<double> updates;
        for (int i = 0; i < kTextUpdates; ++i) {
            titles[i % kTitles].text = "Trail " + std::to_string(100 + i);
            const double began = nowMs();
            item->setTexts(titles);
            updates.push_back(nowMs() - began);
        }
        std::printf("texts update_ms=%.2f\n", percentile(updates, 0.5));
        std::fflush(stdout);
        session.stopObserving();
    }
    runUntil([] { return app::WorkPools::runningCount() == 0; }, "the last build");
}

}  // namespace quarrow::bench
