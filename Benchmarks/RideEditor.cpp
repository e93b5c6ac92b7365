// bench-ride-editor [--source CAMERA_FILE...] [--live-only]
//
// The ride editor's live preview as the editor runs it: the preview composition of the whole ride built by
// the editor's own preview (at most 1280 pixels on the long side, the motorcycling widgets), played by the
// media engine's player. Prints
//   preview <w>x<h> source_fps=<n> shown_fps=<n> late=<n>
//       10 s of playback from 5 s in (less of a shorter ride): frames handed to the picture per second of wall time,
//       against the composition's rate; late counts frames handed over more than one frame after their time. Goal:
//       shown ≥ source − 0.5 on 8 cores.
//   seek exact median_ms=<n> p95_ms=<n>
//       paused exact seeks to 40 times spread over the ride in a shuffled order, from asking to the frame
//       shown, after a first round that warms the file. Goal: ≤ 50 / ≤ 100 ms.
//   filmstrip tiles=<n> first_ms=<n> all_ms=<n>
//       the trim strip's thumbnails of a generated 1-hour ride on an 800-point strip (RideEditorFilmstrip.cpp).
//       Goal: ≤ 100 / ≤ 600 ms.
//   gui longest_stall_ms=<n>
//       the real editor view offscreen at 1280 × 700, 10 s of scrubbing, trimming (each drag ending in a
//       rebuild), zooming and live redraws: the longest the GUI thread went without turning its loop.
//       Goal: < 16.
//   rebuild overlay_ms=<median> p95_ms=<n>
//       a generated 1-hour ride with GPS (RideEditorLive.cpp): the overlay's widget size changed, until the
//       rebuilt preview's first frame reaches the picture, the editor's 0.2 s pause before a rebuild left out.
//       Goal: ≤ 150.
//   texts update_ms=<median>
//       ten titles on that ride, one retyped: the live re-render on the GUI thread. Goal: ≤ 8.
// --live-only prints the last two lines alone. The ride is a generated 60 s 1080p60 camera chapter with GPS,
// or the camera files given (one ride).

#include "AppBench.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "RideEditor/EditorPreview.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/Views/EditorView.h"
#include "RideEditorFilmstrip.h"
#include "RideEditorLive.h"
#include "Support/LaunchArguments.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
namespace fs = std::filesystem;

constexpr double kPlayFrom = 5;
constexpr double kPlaySeconds = 10;
constexpr int kSeeks = 40;

// What the picture side of the player saw.
struct Shown {
    std::atomic<media::Player*> player{nullptr};
    std::atomic<double> frameSeconds{1.0 / 60};
    std::atomic<bool> counting{false};
    std::atomic<int> frames{0};
    std::atomic<int> late{0};

    void take(const media::VideoFrame& frame) {
        if (!counting) return;
        ++frames;
        media::Player* p = player;
        if (p && p->currentTime().seconds() - frame.time().seconds() > frameSeconds) ++late;
    }
};

/// The editor view as the window shows it, driven the way a rider works a ride over 10 s.
double guiStall(app::AppModel& model, const std::shared_ptr<app::RideItem>& item) {
    app::EditorView view(model, item, app::LaunchArguments(std::vector<std::string>{}));
    view.resize(1280, 700);
    view.show();
    app::EditorSession& session = view.session();
    const auto settled = [&] {
        return view.preview().built() && !view.preview().building() && app::WorkPools::runningCount() == 0;
    };
    bench::runUntil(settled, "the editor's first build");

    const double duration = session.duration();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> anywhere(0, duration);
    int step = 0;
    QTimer driver;
    driver.setInterval(16);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        switch (step++ % 8) {
        case 0:
        case 1:
        case 2:
            session.goTo(anywhere(random));  // scrubbing
            break;
        case 3: {  // a grip dragged a little, released every fourth time: the preview rebuilds
            if (!session.handleDragging()) session.setHandleDragging(true);
            const auto clip = item->clip();
            item->setClip(std::fmod(clip.lower + 0.7, duration / 2), clip.upper);
            if (step % 32 == 4) session.setHandleDragging(false);
            break;
        }
        case 4:
            session.viewport().setSpan(3 + std::fmod(step * 0.37, duration / 2), session.playhead(), duration);
            break;
        default:
            view.preview().redraw();  // a live edit's redraw of the paused frame
            break;
        }
    });
    bench::GuiGaps gaps;
    gaps.start();
    driver.start();
    const double end = bench::nowMs() + 10'000;
    bench::runUntil([&] { return bench::nowMs() > end; }, "10 s of editing");
    driver.stop();
    const double worst = gaps.finish();
    session.setHandleDragging(false);
    view.hide();
    bench::runUntil([] { return app::WorkPools::runningCount() == 0; }, "the last build");
    return worst;
}

void run(const std::vector<fs::path>& files) {
    const std::shared_ptr<const Ride> ride = Ride::load(files);
    app::TimerScheduler scheduler;
    bench::MemoryStore store;
    app::AppModel model(scheduler, store);
    OverlayConfig overlay;
    overlay.widgets = widgets(WidgetPreset::motorcycling);
    model.setOverlay(overlay);
    auto item = std::make_shared<app::RideItem>(ride);
    model.setRides({item});

    Shown shown;
    media::Player::Options options;
    options.frameSink = [&shown](std::shared_ptr<const media::VideoFrame> frame) { shown.take(*frame); };
    const auto player = std::make_shared<media::Player>(std::move(options));
    shown.player = player.get();
    {
        app::EditorSession session(model, item, player);
        app::EditorPreview preview(session);
        preview.start();
        // The first build, then whatever the sensor read brings (a ride with motion is a new ride).
        const auto settled = [&] {
            return preview.built() && !preview.building() && !item->sensorsLoading() &&
                   app::WorkPools::runningCount() == 0;
        };
        bench::runUntil(settled, "the preview's build");
        const double quiet = bench::nowMs() + 1000;
        bench::runUntil([&] { return bench::nowMs() > quiet; }, "a quiet second");
        bench::runUntil(settled, "the preview's rebuild");
        if (preview.buildError()) throw std::runtime_error(*preview.buildError());
        const auto built = preview.built();
        shown.frameSeconds = 1 / built->frameRate;

        // Playback.
        const auto seekAndWait = [&](double seconds) {
            std::atomic<bool> reached{false};
            player->seek(media::MediaTime::fromSeconds(seconds, 600), media::MediaTime(), media::MediaTime(),
                         [&reached](bool ok) {
                             reached = ok;
                             // Wakes the GUI thread's loop at once, so the wait ends with the seek.
                             QMetaObject::invokeMethod(
                                 QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
                         });
            bench::runUntil([&] { return reached.load(); }, "a seek");
        };
        // A short ride plays what it has: counting past its end would count the paused last frame's absence.
        const double playFrom = std::clamp(ride->duration() - kPlaySeconds - 0.5, 0.0, kPlayFrom);
        const double playSeconds = std::min(kPlaySeconds, ride->duration() - playFrom - 0.5);
        seekAndWait(playFrom);
        shown.counting = true;
        const double start = bench::nowMs();
        player->play();
        bench::runUntil([&] { return bench::nowMs() - start >= playSeconds * 1000; }, "playback");
        shown.counting = false;
        const double elapsed = (bench::nowMs() - start) / 1000;
        player->pause();
        std::puts(base::formatted("preview %.0fx%.0f source_fps=%.1f shown_fps=%.1f late=%d", built->renderSize.width,
                                  built->renderSize.height, built->frameRate, shown.frames / elapsed, shown.late.load())
                      .c_str());

        // Exact seeks, paused.
        std::vector<double> targets;
        for (int i = 0; i < kSeeks; ++i) targets.push_back((i + 0.5) * (ride->duration() - 0.1) / kSeeks);
        std::mt19937 random(7);
        std::shuffle(targets.begin(), targets.end(), random);
        for (const double t : targets) seekAndWait(t);  // warms the file and the decoders
        std::shuffle(targets.begin(), targets.end(), random);
        std::vector<double> times;
        for (const double t : targets) {
            const double began = bench::nowMs();
            seekAndWait(t);
            times.push_back(bench::nowMs() - began);
        }
        std::puts(base::formatted("seek exact median_ms=%.1f p95_ms=%.1f", bench::percentile(times, 0.5),
                                  bench::percentile(times, 0.95))
                      .c_str());
        session.stopObserving();
    }
    shown.player = nullptr;

    bench::benchFilmstrip();
    std::puts(base::formatted("gui longest_stall_ms=%.1f", guiStall(model, item)).c_str());
    bench::benchLiveEdits();
}

}  // namespace

int main(int argc, char** argv) {
    const bench::TemporaryFolder screens("olvara-bench-ride-editor-screen");
    bench::useOffscreenScreen(screens.path());
    QApplication application(argc, argv);
    app::Colors::useDarkLook();
    try {
        std::vector<fs::path> sources;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--live-only") {
                bench::benchLiveEdits();
                return 0;
            }
            if (argument == "--source") continue;
            sources.emplace_back(argument);
        }
        if (!sources.empty()) {
            run(sources);
            return 0;
        }
        const bench::TemporaryFolder folder("olvara-bench-ride-editor");
        testing::CameraChapter chapter;
        chapter.seconds = 60;
        chapter.rate = "60";
        chapter.width = 1920;
        chapter.height = 1080;
        const fs::path file = folder.path() / "generated-1080p60.mp4";
        testing::writeCameraChapter(file, chapter);
        run({file});
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench-ride-editor: " << error.what() << std::endl;
        return 1;
    }
}
