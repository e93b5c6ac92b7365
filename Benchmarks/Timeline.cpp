// bench-timeline [--ride CAMERA_FILE]... [--song FILE] [--stalls] [--snapshots DIR]: the timeline workspace's
// montage preview. Prints
//   montage clips=<n> rebuild_ms=<median> p95_ms=<n>
//       from an edit of the widgets' size to the rebuilt montage in the player, the 0.25 s quiet pause left
//       out, over 9 edits. Goal: ≤ 300.
//   preview <w>x<h> fps=<n> due_fps=<n>
//       pictures shown per second while the montage plays 10 s through its dissolves, and the montage's own
//       rate. Goal: fps ≥ due_fps − 0.5 at 1280×720.
//   gui longest_stall_ms=<n>
//       the longest wait of the GUI thread while the workspace is scrubbed every 16 ms for 5 s, then the first
//       clip's slow-motion bar and the song's window are each dragged to and fro for 3 s, a pointer move every
//       16 ms. Goal: < 16.
//   strip cards=<n> thumbs_ms=<n>
//       the clip strip's card pictures of the whole timeline (TimelineStrip.cpp). Goal: ≤ 500.
// With --stalls, stderr shows the turns of the GUI thread's loop behind the gui line (the time between two ticks
// of a 1 ms timer): for each of scrubbing and the two drags the four on which the thread spent the most
// processor time, and the longest of all; each with its share of the window repainted, the events it handled
// and the widgets they painted, with their processor time, time in all and the thread's waits (voluntary
// context switches: a lock, or Qt's painting threads, to which it hands the spans of larger fills). On a loaded
// machine the processor time tells the long turns from the waits for a core.
// With --snapshots DIR, the gui line gives way to the strip played card by card once the workspace is shown:
//   snapshots steps=<n> cpu_ms=<median> max_ms=<n> stale_pixels=<most>
//       the GUI thread's processor time per step (the seek to the middle of the next clip, its picture, the
//       strip's scroll and the repaint), and the most pixels in which the window as shown differed from the
//       window drawn afresh (0: the partial repaints left nothing stale); the window as shown at the 12th and
//       13th cards is written to DIR as timeline-card12.png and timeline-card13.png.
// Without --ride the timeline is 30 clips: 25 of three generated 1080p30 camera rides with GPS and 5 of
// generated photos, a 0.5 s dissolve into each, under a generated 3-minute song; the files are made once per
// fixture cache.

#include "AppBench.h"
#include "TimelineStrip.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/SpeedChange.h"
#include "RideEditor/TrimStripEffects.h"
#include "RideEditor/Views/TrimStripEffectLanes.h"
#include "Support/BackgroundTask.h"
#include "Support/FixtureCache.h"
#include "Support/LaunchArguments.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"
#include "TimelineWorkspace/TimelineMapping.h"
#include "TimelineWorkspace/TimelinePreview.h"
#include "TimelineWorkspace/Views/TimelineView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
namespace fs = std::filesystem;

constexpr int kEdits = 9;
constexpr double kPlaySeconds = 10;
constexpr double kScrubSeconds = 5;
constexpr double kDragSeconds = 3;

/// A generated camera ride of `seconds` with GPS, made once per fixture cache.
fs::path generatedRide(int index, int seconds, const fs::path& scratch) {
    testing::CameraChapter chapter;
    chapter.seconds = seconds;
    const fs::path telemetry = scratch / ("ride-" + std::to_string(index) + ".gpmd.mp4");
    testing::mp4::ChapterFile track;
    track.payloadCount = static_cast<std::size_t>(seconds);
    track.payload = [&chapter](std::size_t i) {
        return testing::detail::telemetryPayload(chapter, static_cast<int>(i));
    };
    testing::mp4::writeChapter(telemetry, track);
    const std::string command = base::formatted(
        "ffmpeg -nostdin -v error -y -f lavfi -i \"testsrc2=size=1920x1080:rate=30:duration=%d,hue=h=%d\" "
        "-f lavfi -i \"sine=frequency=%d:sample_rate=48000:duration=%d\" -i \"$in1\" -map 0:v -map 1:a -map 2:d "
        "-c:v libx264 -preset veryfast -crf 30 -g 30 -pix_fmt yuv420p -c:a aac -c:d copy -copy_unknown \"$out\"",
        seconds, index * 120, 330 + index * 110, seconds);
    return testing::cachedFile("timeline-ride-" + std::to_string(index) + ".mp4", command, {telemetry});
}

fs::path generatedPhoto(int index) {
    return testing::cachedFile("timeline-photo-" + std::to_string(index) + ".jpg",
                               base::formatted("ffmpeg -nostdin -v error -y -f lavfi -i "
                                               "\"testsrc2=size=4000x3000,hue=h=%d\" -frames:v 1 -q:v 4 \"$out\"",
                                               index * 70));
}

fs::path generatedSong() {
    return testing::cachedFile("timeline-song-3min.m4a",
                               "ffmpeg -nostdin -v error -y -f lavfi -i "
                               "\"sine=frequency=220:beep_factor=4:sample_rate=44100:duration=180\" -c:a aac \"$out\"");
}

void setUp(app::AppModel& model, const std::vector<fs::path>& rides, const std::vector<fs::path>& photos,
           const std::optional<fs::path>& song) {
    std::vector<std::shared_ptr<app::RideItem>> rideItems;
    for (const auto& file : rides) rideItems.push_back(std::make_shared<app::RideItem>(Ride::load({file})));
    std::vector<std::shared_ptr<app::PhotoItem>> photoItems;
    for (const auto& file : photos) photoItems.push_back(std::make_shared<app::PhotoItem>(Photo::load(file)));
    model.setRides(rideItems);
    model.setPhotos(photoItems);
    std::vector<app::TimelineClip> clips;
    const int rideClips = photos.empty() ? 30 : 25;
    for (int i = 0; i < 30; ++i) {
        app::TimelineClip clip;
        const bool photo = !photos.empty() && i % 6 == 5;
        if (photo) {
            clip.sourceID = photoItems[static_cast<std::size_t>(i / 6) % photoItems.size()]->id();
            clip.end = 3;
        } else {
            const auto& ride = rideItems[static_cast<std::size_t>(i) % rideItems.size()];
            const double length = ride->ride()->duration();
            clip.sourceID = ride->id();
            clip.start = std::fmod(i * 1.7, std::max(length - 3, 0.0));
            clip.end = std::min(clip.start + 3, length);
        }
        clips.push_back(clip);
    }
    (void)rideClips;
    // A slow-motion stretch on the first clip, whose bar the scrubbing bench drags.
    clips.front().effects.speeds.push_back(
        SpeedChange(base::Uuid::random(), clips.front().start + 0.5, clips.front().start + 1.5, 0.5, 0));
    model.setTimeline(std::move(clips));
    model.setDefaultTransition(ClipTransition(TransitionKind::dissolve, 0.5));
    if (song) model.setMusic(MusicBed::load(*song));
}

/// The application that, between `start` and `finish`, cuts the GUI thread's time into turns between the ticks
/// of a 1 ms timer (the waits that the gui line measures) and notes, per turn, the processor time of the thread,
/// the events it handled and the widgets it painted, and at `finish` prints the longest turns on stderr.
class TimedApplication final : public QApplication {
public:
    TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] { endTurn(); });
    }
    QWidget* window = nullptr;  // the window whose share each turn painted
    std::string phase;          // what the bench is doing, named with each turn

    void start() {
        turns_.clear();
        beginTurn();
        started_ = turnWall_;
        tick_.start();
    }
    void finish() {
        tick_.stop();
        const auto print = [this](const char* what, const Turn& turn) {
            std::fprintf(stderr,
                         "%s %.1f ms on the processor (%.1f ms in all) at %.2f s while %s, painted %.0f%% of "
                         "the window%s\n",
                         what, turn.cpu, turn.wall, (turn.at - started_) / 1000, turn.phase.c_str(),
                         turn.paintedShare * 100, turn.events.c_str());
        };
        const auto longest = std::max_element(turns_.begin(), turns_.end(),
                                              [](const auto& a, const auto& b) { return a.wall < b.wall; });
        if (longest != turns_.end()) print("longest turn", *longest);
        std::stable_sort(turns_.begin(), turns_.end(), [](const auto& a, const auto& b) { return a.cpu > b.cpu; });
        std::map<std::string, int> shown;
        for (const Turn& turn : turns_)
            if (++shown[turn.phase] <= 4) print("turn", turn);
        turns_.clear();
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (!tick_.isActive()) return QApplication::notify(receiver, event);
        // Named before delivery, which may delete the receiver.
        const char* className = receiver->metaObject()->className();
        const QString objectName = receiver->objectName();
        const auto type = static_cast<int>(event->type());
        if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(receiver);
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            if (window) painted_ += region.translated(widget->mapTo(window, QPoint(0, 0)));
            const double start = bench::threadProcessorMs();
            const double startWall = bench::nowMs();
            const long waits = bench::threadSwitches().first;
            const bool result = QApplication::notify(receiver, event);
            const double took = bench::threadProcessorMs() - start;
            const double wall = bench::nowMs() - startWall;
            const long waited = bench::threadSwitches().first - waits;
            const QRect box = region.boundingRect();
            if (took > 0.2 || wall > 1 || waited > 0)
                paints_ +=
                    base::formatted("\n      paint %s %dx%d %.2f ms (%.1f ms in all, %ld waits)",
                                    name(className, objectName).c_str(), box.width(), box.height(), took, wall, waited);
            return result;
        }
        if (depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        paints_.clear();
        const double start = bench::threadProcessorMs();
        const double startWall = bench::nowMs();
        const long waits = bench::threadSwitches().first;
        const bool result = QApplication::notify(receiver, event);
        const double cpu = bench::threadProcessorMs() - start;
        const double wall = bench::nowMs() - startWall;
        const long waited = bench::threadSwitches().first - waits;
        --depth_;
        if ((cpu > 0.5 || wall > 2 || waited > 0) && receiver != &tick_)
            events_ += base::formatted("\n    %.1f ms (%.1f ms in all, %ld waits): %s event %d", cpu, wall, waited,
                                       name(className, objectName).c_str(), type) +
                       paints_;
        return result;
    }

private:
    struct Turn {
        double cpu = 0;
        double wall = 0;
        double paintedShare = 0;
        std::string events;
        std::string phase;
        double at = 0;
    };

    static std::string name(const char* className, const QString& objectName) {
        std::string text = className;
        if (!objectName.isEmpty()) text += "(" + objectName.toStdString() + ")";
        return text;
    }
    void beginTurn() {
        turnWall_ = bench::nowMs();
        turnCPU_ = bench::threadProcessorMs();
        events_.clear();
        painted_ = {};
    }
    void endTurn() {
        Turn turn{
            bench::threadProcessorMs() - turnCPU_, bench::nowMs() - turnWall_, 0, std::move(events_), phase, turnWall_};
        if (window) {
            double area = 0;
            for (const QRect& r : painted_) area += static_cast<double>(r.width()) * r.height();
            turn.paintedShare = area / (static_cast<double>(window->width()) * window->height());
        }
        if (turn.cpu > 3 || turn.wall > 16) turns_.push_back(std::move(turn));
        beginTurn();
    }

    QTimer tick_;
    int depth_ = 0;
    double turnWall_ = 0;
    double started_ = 0;
    double turnCPU_ = 0;
    std::string events_;
    std::string paints_;
    QRegion painted_;
    std::vector<Turn> turns_;
};

void benchRebuilds(app::AppModel& model) {
    app::TimelinePreview preview(model, nullptr);
    preview.start();
    bench::runUntil([&] { return preview.built() && !preview.building(); }, "the first montage");
    std::vector<double> times;
    for (int i = 0; i < kEdits; ++i) {
        const auto old = preview.built();
        OverlayConfig overlay = model.overlay();
        overlay.scale = 1.0 + 0.05 * (i + 1);
        const double start = bench::nowMs();
        model.setOverlay(overlay);
        bench::runUntil([&] { return preview.built() != old && !preview.building(); }, "a rebuilt montage");
        if (preview.buildError()) throw std::runtime_error(*preview.buildError());
        times.push_back(bench::nowMs() - start - app::TimelinePreview::kRebuildPause * 1000);
    }
    std::puts(base::formatted("montage clips=%zu rebuild_ms=%.0f p95_ms=%.0f", model.timeline().size(),
                              bench::percentile(times, 0.5), bench::percentile(times, 0.95))
                  .c_str());
    std::fflush(stdout);
}

void benchPlayback(app::AppModel& model) {
    std::atomic<bool> counting{false};
    std::atomic<int> frames{0};
    media::Player::Options options;
    options.frameSink = [&](std::shared_ptr<const media::VideoFrame>) {
        if (counting) ++frames;
    };
    auto player = std::make_shared<media::Player>(std::move(options));
    {
        app::TimelinePreview preview(model, player);
        preview.start();
        // The first build, then whatever the sensor reads bring (a ride with motion is a new ride).
        const auto settled = [&] {
            return preview.built() && !preview.building() && app::WorkPools::runningCount() == 0;
        };
        bench::runUntil(settled, "the montage");
        const double quiet = bench::nowMs() + 1000;
        bench::runUntil([&] { return bench::nowMs() > quiet; }, "a quiet second");
        bench::runUntil(settled, "the montage's rebuild");
        const auto built = preview.built();
        const double seconds = std::min(kPlaySeconds, built->duration - 1);
        counting = true;
        const double start = bench::nowMs();
        player->play();
        bench::runUntil([&] { return bench::nowMs() - start >= seconds * 1000; }, "playback");
        counting = false;
        const double elapsed = (bench::nowMs() - start) / 1000;
        player->pause();
        std::puts(base::formatted("preview %.0fx%.0f fps=%.1f due_fps=%.1f", built->renderSize.width,
                                  built->renderSize.height, frames / elapsed, built->frameRate)
                      .c_str());
        std::fflush(stdout);
    }
}

void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

/// Presses at `at`, or without it on the first spot along the widget's row at `y` that takes the press, then
/// moves the pointer to and fro around it every 16 ms until `seconds` have passed, and lets go.
void dragToAndFro(QWidget& widget, std::optional<QPointF> at, double y, double seconds, const char* what) {
    std::optional<QPointF> grip = at;
    if (grip) sendMouse(widget, QEvent::MouseButtonPress, *grip, Qt::LeftButton);
    for (double x = 2; x < widget.width() - 2 && !grip; x += 3) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), widget.mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        press.setAccepted(false);
        QCoreApplication::sendEvent(&widget, &press);
        if (press.isAccepted()) grip = QPointF(x, y);
    }
    if (!grip) throw std::runtime_error(std::string("nothing to drag in ") + what);
    int step = 0;
    QTimer driver;
    driver.setInterval(16);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // A triangle wave of ±60 px, so the drag covers snaps and both directions.
        const int phase = step++ % 40;
        const double offset = (phase < 20 ? phase : 40 - phase) * 6.0 - 60;
        sendMouse(widget, QEvent::MouseMove, *grip + QPointF(offset, 0), Qt::LeftButton);
    });
    driver.start();
    const double end = bench::nowMs() + seconds * 1000;
    bench::runUntil([&] { return bench::nowMs() > end; }, what);
    driver.stop();
    sendMouse(widget, QEvent::MouseButtonRelease, *grip, Qt::NoButton);
}

/// The window as the screen holds it, after the partial repaints that brought it there (the offscreen platform
/// grabs the window's backing store).
QImage shownWindow(QWidget& view) {
    return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

/// Pixels of the window as shown that differ from the window drawn afresh: what a repaint left stale.
int stalePixels(QWidget& view) {
    const QImage shown = shownWindow(view);
    const QImage drawn = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size()) return shown.width() * shown.height();
    int stale = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) stale += a[x] != b[x] ? 1 : 0;
    }
    return stale;
}

/// Plays the strip card by card as the preview does, from the middle of one clip to the middle of the next,
/// and writes the window as shown at the 12th and 13th cards to `folder`. Prints
///   snapshots steps=<n> cpu_ms=<median> max_ms=<n> stale_pixels=<most>
/// the GUI thread's processor time per step (seek, picture, strip scroll and repaint), and the most pixels
/// in which the window as shown differed from the window drawn afresh.
void snapshots(app::TimelineView& view, const app::AppModel& model, const fs::path& folder) {
    const auto timing = app::timeline::schedule(model);
    const auto settle = [] {
        const double until = bench::nowMs() + 150;
        bench::runUntil([&] { return bench::nowMs() > until; }, "a settled window");
    };
    std::vector<double> cpu;
    int stale = 0;
    for (std::size_t i = 0; i < timing.starts.size(); ++i) {
        const double start = bench::threadProcessorMs();
        view.preview().seek(timing.starts[i] + timing.durations[i] / 2);
        settle();
        cpu.push_back(bench::threadProcessorMs() - start);
        stale = std::max(stale, stalePixels(view));
        if (i == 12 || i == 13)
            shownWindow(view).save(
                QString::fromStdString((folder / ("timeline-card" + std::to_string(i) + ".png")).string()));
    }
    std::puts(base::formatted("snapshots steps=%zu cpu_ms=%.1f max_ms=%.1f stale_pixels=%d", cpu.size(),
                              bench::percentile(cpu, 0.5), *std::max_element(cpu.begin(), cpu.end()), stale)
                  .c_str());
    std::fflush(stdout);
}

void benchScrubbing(app::AppModel& model, TimedApplication& application, bool stalls,
                    const std::optional<fs::path>& snapshotFolder) {
    app::TimelineView view(model, app::LaunchArguments(std::vector<std::string>{}));
    view.resize(1280, 700);
    view.show();
    application.window = &view;
    bench::runUntil([&] { return view.preview().built() && !view.preview().building(); }, "the workspace's montage");
    model.setSelectedClipID(model.timeline().front().id);
    QWidget* lanes = nullptr;
    QWidget* song = nullptr;
    bench::runUntil(
        [&] {
            lanes = view.findChild<QWidget*>(QStringLiteral("EffectLanes"));
            song = view.findChild<QWidget*>(QStringLiteral("MusicWaveformStrip"));
            return lanes && lanes->isVisible() && lanes->height() > 0 &&
                   (!model.music() || (song && song->width() > 0));
        },
        "the first clip's effect lanes and the song's waveform");
    if (snapshotFolder) {
        snapshots(view, model, *snapshotFolder);
        return;
    }
    std::mt19937 random(5);
    const double duration = view.preview().built()->duration;
    std::uniform_real_distribution<double> anywhere(0, duration);
    QTimer driver;
    driver.setInterval(16);
    QObject::connect(&driver, &QTimer::timeout, [&] { view.preview().seek(anywhere(random)); });
    bench::GuiGaps gaps;
    gaps.start();
    application.phase = "scrubbing";
    if (stalls) application.start();
    driver.start();
    const double end = bench::nowMs() + kScrubSeconds * 1000;
    bench::runUntil([&] { return bench::nowMs() > end; }, "scrubbing");
    driver.stop();
    application.phase = "dragging the slow-motion bar";
    dragToAndFro(*lanes, std::nullopt, app::TrimStripEffectLanes::kHeadroom + app::strip::effectRowTop(0) + 4,
                 kDragSeconds, "dragging the slow-motion bar");
    application.phase = "dragging the song's window";
    if (model.music() && song)
        dragToAndFro(*song, QPointF(song->width() / 2.0, song->height() / 2.0), 0, kDragSeconds,
                     "dragging the song's window");
    std::puts(base::formatted("gui longest_stall_ms=%.1f", gaps.finish()).c_str());
    std::fflush(stdout);
    if (stalls) application.finish();
    application.window = nullptr;
    view.hide();
}

}  // namespace

int main(int argc, char** argv) {
    const bench::TemporaryFolder screens("olvara-bench-timeline-screen");
    bench::useOffscreenScreen(screens.path());
    TimedApplication application(argc, argv);
    app::Colors::useDarkLook();
    try {
        std::vector<fs::path> rides;
        std::optional<fs::path> song;
        bool stalls = false;
        std::optional<fs::path> snapshotFolder;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--ride" && i + 1 < argc) rides.emplace_back(argv[++i]);
            if (argument == "--song" && i + 1 < argc) song = argv[++i];
            if (argument == "--stalls") stalls = true;
            if (argument == "--snapshots" && i + 1 < argc) snapshotFolder = argv[++i];
        }
        const bench::TemporaryFolder scratch("olvara-bench-timeline");
        std::vector<fs::path> photos;
        if (rides.empty()) {
            for (int i = 0; i < 3; ++i) rides.push_back(generatedRide(i, 40, scratch.path()));
            for (int i = 0; i < 5; ++i) photos.push_back(generatedPhoto(i));
            if (!song) song = generatedSong();
        }
        app::TimerScheduler scheduler;
        bench::MemoryStore store;
        app::AppModel model(scheduler, store);
        setUp(model, rides, photos, song);
        benchRebuilds(model);
        benchPlayback(model);
        benchScrubbing(model, application, stalls, snapshotFolder);
        bench::benchStripThumbs(model);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench-timeline: " << error.what() << std::endl;
        return 1;
    }
}
