// bench-ride-editor [--stalls] [--playback-only] [--source CAMERA_FILE...] [--sources-only [NAME...]]
//                   [--live-only] [--adjust-only] [--looks-only] [--photo FILE]
//
// The ride editor's live preview as the editor runs it: the preview composition of the whole ride built by
// the editor's own preview (at most 1280 pixels on the long side, the motorcycling widgets), played by the
// media engine's player. Prints
//   preview <w>x<h> source_fps=<n> shown_fps=<n> late=<n> cpu_ms=<n>
//       10 s of playback from 5 s in (less of a shorter ride), Play pressed half a second after the seek there lands,
//       as a rider's click comes: frames handed to the picture per second of wall time from Play on, against the
//       composition's rate; late counts frames handed over more than one frame after their time; cpu_ms is the
//       processor time of the whole program per frame shown, from the seek's landing on. Goal: shown ≥ source −
//       0.5 on 8 cores.
//   ffmpeg scale_fps=<n> shown_ratio=<n> cpu_ms=<n>
//       right after that playback, `ffmpeg -i FILE -vf scale=1280:720 -pix_fmt bgra -f null -` on the same file:
//       frames it decodes and scales per second of wall time, shown_fps over that, and its processor time per
//       frame; only for a ride of one file. The ratio stays comparable on a busy machine, where both figures
//       fall.
//   seek exact median_ms=<n> p95_ms=<n>
//       paused exact seeks to 40 times spread over the ride in a shuffled order, from asking to the frame
//       shown, after a first round that warms the file at times between those. Goal: ≤ 50 / ≤ 100 ms.
//   filmstrip tiles=<n> first_ms=<n> all_ms=<n>
//       the trim strip's thumbnails of a generated 1-hour ride on an 800-point strip (RideEditorFilmstrip.cpp);
//       under a "source" line, of that source's ride. Goal: ≤ 100 / ≤ 600 ms.
//   gui longest_stall_ms=<n>
//       the real editor view offscreen at 1280 × 700, 10 s of scrubbing, trimming (each drag ending in a
//       rebuild), zooming and live redraws: the longest the GUI thread went without turning its loop.
//       Goal: < 16.
//   gui playing longest_stall_ms=<n>
//       the same view playing the ride from its start for 10 s (less of a shorter ride). Goal: < 16.
//   rebuild overlay_ms=<median> p95_ms=<n>
//       a generated 1-hour ride with GPS (RideEditorLive.cpp): the overlay's widget size changed, until the
//       rebuilt preview's first frame reaches the picture, the editor's 0.2 s pause before a rebuild left out.
//       Goal: ≤ 150.
//   texts update_ms=<median>
//       ten titles on that ride, one retyped: the live re-render on the GUI thread. Goal: ≤ 8.
//   adjust redraw_ms=<median> p95_ms=<n>
//       a generated 10 s 1080p ride with every picture setting on (RideEditorAdjust.cpp): a slider's value
//       until the paused 1280 × 720 preview frame is drawn with it. Goal: ≤ 50 / ≤ 80.
//   auto ms=<n>
//       the automatic settings of a generated 1-hour 1080p clip, the file read once before. Goal: ≤ 1000.
//   source <name> <w>x<h> <codec> fps=<n> keyframe_every=<frames> seconds=<n>
//       a generated camera file with GPS, made by the ffmpeg command once per fixture cache, as riders bring
//       them: 4K60 HEVC with a keyframe a second and with one every 250 frames, 5.3K60 HEVC, and 30 fps H.264
//       High with B-frames and a keyframe every 250 frames over 2.5 min (an in-car camera's) at 640 × 360 and
//       at 1920 × 1080. The preview, ffmpeg, seek, filmstrip and both gui lines of that source follow. Goals
//       for the 4K60 and 5.3K60 ones: shown_fps ≥ 59.5, for the 4K60 one also seeks ≤ 150 ms median and the
//       first thumbnail ≤ 150 ms; for the in-car ones: seeks ≤ 50 / ≤ 100 ms; stalls < 16 ms for all; with
//       long GOPs, 4K plays on near the decoding rate however far behind it falls. --sources-only NAME...
//       runs the sources of those names alone.
//   looks thumbs_ms=<n> looks=<n>
//       the Looks section's thumbnails of 16 looks from a 1080p poster (RideEditorLooks.cpp). Goal: ≤ 250.
//   photo first_frame_ms=<n>
//       the photo editor on a photo (RideEditorPhoto.cpp): made and shown at 1280 × 700 until the first picture of
//       its preview reaches the player view, the photo decoded afresh; the median of 5. With --photo FILE of
//       FILE alone, else of a generated 12-MP HEIC after the other lines. Goal for 12 MP: ≤ 800.
// Without --source the ride is a generated 60 s 1080p60 camera chapter with GPS, followed by the looks line,
// the generated sources and the photo line; --sources-only prints the sources alone, --live-only the rebuild
// and texts lines alone, --adjust-only the adjust and auto lines alone and --looks-only the looks line alone.
// With --stalls, the GUI thread's turns over 6 ms during each gui line are named on stderr, each with how long
// of it the thread waited for a processor and its processor stood still (RideEditorStalls.h), and each gui line
// adds its stall less those stops;
// with --playback-only, each ride or source prints its preview and ffmpeg lines alone.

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
#include "RideEditorAdjust.h"
#include "RideEditorFilmstrip.h"
#include "RideEditorLive.h"
#include "RideEditorLooks.h"
#include "RideEditorPhoto.h"
#include "RideEditorStalls.h"
#include "Support/Command.h"
#include "Support/FixtureCache.h"
#include "Support/LaunchArguments.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"

#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
namespace fs = std::filesystem;

constexpr double kPlayFrom = 5;
constexpr double kPlaySeconds = 10;
constexpr int kSeeks = 40;
// Play comes this long after the seek to where it starts has landed.
constexpr double kPlayAfter = 0.5;

// The application, when it names the GUI thread's long turns (--stalls).
bench::TimedApplication* timedTurns = nullptr;
// Only the preview and ffmpeg lines of each source (--playback-only).
bool playbackOnly = false;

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

/// The longest stall of the GUI thread, and with --stalls that stall less the machine's own stops within it.
struct Stall {
    double longest = 0;
    std::optional<double> besidesMachine;

    std::string line(const char* what) const {
        std::string text = base::formatted("%s longest_stall_ms=%.1f", what, longest);
        if (besidesMachine) text += base::formatted(" besides_machine_stops_ms=%.1f", *besidesMachine);
        return text;
    }
};

/// The GUI thread's stall while `drive` works the editor view as the window shows it, for `seconds`; `drive`
/// gets the view and the session and returns the timer-driven action, if any. With --stalls, the long turns
/// are named under `what`.
template <class Drive>
Stall guiStall(const char* what, app::AppModel& model, const std::shared_ptr<app::RideItem>& item, double seconds,
               Drive&& drive) {
    app::EditorView view(model, item, app::LaunchArguments(std::vector<std::string>{}));
    view.resize(1280, 700);
    view.show();
    app::EditorSession& session = view.session();
    const auto settled = [&] {
        return view.preview().built() && !view.preview().building() && app::WorkPools::runningCount() == 0;
    };
    bench::runUntil(settled, "the editor's first build");

    const std::function<void()> step = drive(view, session);
    QTimer driver;
    driver.setInterval(16);
    QObject::connect(&driver, &QTimer::timeout, [&] { step(); });
    std::optional<bench::MachineStops> stops;
    if (timedTurns) {
        stops.emplace();
        if (!stops->realTime()) std::fputs("machine stops: watched without real-time scheduling\n", stderr);
    }
    bench::GuiGaps gaps;
    gaps.start(timedTurns != nullptr);
    if (timedTurns) timedTurns->timing = true;
    driver.start();
    const double end = bench::nowMs() + seconds * 1000;
    bench::runUntil([&] { return bench::nowMs() > end; }, "the editor's work");
    driver.stop();
    Stall stall{gaps.finish(), std::nullopt};
    if (timedTurns) {
        timedTurns->timing = false;
        stall.besidesMachine = timedTurns->report(what, gaps, *stops);
    }
    session.pause();
    session.setHandleDragging(false);
    view.hide();
    bench::runUntil([] { return app::WorkPools::runningCount() == 0; }, "the last build");
    return stall;
}

/// The editor view driven the way a rider works a ride over 10 s.
Stall editingStall(app::AppModel& model, const std::shared_ptr<app::RideItem>& item) {
    std::mt19937 random(11);
    int step = 0;
    return guiStall("gui", model, item, 10, [&](app::EditorView& view, app::EditorSession& session) {
        return std::function<void()>([&] {
            const double duration = session.duration();
            std::uniform_real_distribution<double> anywhere(0, duration);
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
    });
}

/// The editor view playing the ride from its start.
Stall playingStall(app::AppModel& model, const std::shared_ptr<app::RideItem>& item) {
    const double seconds = std::clamp(item->ride()->duration() - 0.5, 0.5, kPlaySeconds);
    return guiStall("gui playing", model, item, seconds, [](app::EditorView&, app::EditorSession& session) {
        session.goTo(0);
        session.togglePlay();
        return std::function<void()>([] {});
    });
}

/// Processor milliseconds this process (`RUSAGE_SELF`) or its waited-for children (`RUSAGE_CHILDREN`) have used.
double processorMs(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Rate {
    double fps = 0;
    double processorMsPerFrame = 0;
};

/// What `ffmpeg` decodes and scales to the preview's size per second of `file`, and its processor time per frame.
Rate ffmpegScaleFps(const fs::path& file) {
    const auto asset = media::Asset::open(file);
    const media::Track* track = asset->firstTrack(media::TrackKind::video);
    if (!track || track->video->frameCount <= 0) throw std::runtime_error("no frame count in " + file.string());
    // Quoted for the shell, quotes in the name too.
    std::string quoted = "'";
    for (const char c : file.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const double start = bench::nowMs();
    const double startProcessor = processorMs(RUSAGE_CHILDREN);
    testing::runCommand("ffmpeg -nostdin -v error -i " + quoted + " -vf scale=1280:720 -pix_fmt bgra -f null -");
    const auto frames = static_cast<double>(track->video->frameCount);
    return {frames / ((bench::nowMs() - start) / 1000), (processorMs(RUSAGE_CHILDREN) - startProcessor) / frames};
}

/// The preview, ffmpeg (for a ride of one file) and seek lines of the ride of `files`, and the model that
/// holds it with the default widgets.
struct Opened {
    std::unique_ptr<app::TimerScheduler> scheduler = std::make_unique<app::TimerScheduler>();
    std::unique_ptr<bench::MemoryStore> store = std::make_unique<bench::MemoryStore>();
    std::unique_ptr<app::AppModel> model;
    std::shared_ptr<app::RideItem> item;
};

Opened previewAndSeeks(const std::vector<fs::path>& files) {
    Opened opened;
    const std::shared_ptr<const Ride> ride = Ride::load(files);
    opened.model = std::make_unique<app::AppModel>(*opened.scheduler, *opened.store);
    app::AppModel& model = *opened.model;
    OverlayConfig overlay;
    overlay.widgets = widgets(WidgetPreset::motorcycling);
    model.setOverlay(overlay);
    opened.item = std::make_shared<app::RideItem>(ride);
    const auto& item = opened.item;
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
        const double startProcessor = processorMs(RUSAGE_SELF);
        const double pressed = bench::nowMs() + kPlayAfter * 1000;
        bench::runUntil([&] { return bench::nowMs() >= pressed; }, "the press of Play");
        shown.counting = true;
        const double start = bench::nowMs();
        player->play();
        bench::runUntil([&] { return bench::nowMs() - start >= playSeconds * 1000; }, "playback");
        shown.counting = false;
        const double elapsed = (bench::nowMs() - start) / 1000;
        player->pause();
        const double processorPerFrame = (processorMs(RUSAGE_SELF) - startProcessor) / std::max(1, shown.frames.load());
        const double shownFps = shown.frames / elapsed;
        std::puts(base::formatted("preview %.0fx%.0f source_fps=%.1f shown_fps=%.1f late=%d cpu_ms=%.1f",
                                  built->renderSize.width, built->renderSize.height, built->frameRate, shownFps,
                                  shown.late.load(), processorPerFrame)
                      .c_str());
        if (files.size() == 1) {
            const Rate ffmpeg = ffmpegScaleFps(files.front());
            std::puts(base::formatted("ffmpeg scale_fps=%.1f shown_ratio=%.2f cpu_ms=%.1f", ffmpeg.fps,
                                      shownFps / ffmpeg.fps, ffmpeg.processorMsPerFrame)
                          .c_str());
        }
        std::fflush(stdout);
        if (playbackOnly) {
            session.stopObserving();
            shown.player = nullptr;
            return opened;
        }

        // Exact seeks, paused. The warming round goes between the measured times: the preview keeps the
        // pictures it made last, and a measured seek must not find its own there.
        const double spacing = (ride->duration() - 0.1) / kSeeks;
        std::vector<double> warming;
        std::vector<double> targets;
        for (int i = 0; i < kSeeks; ++i) {
            warming.push_back(i * spacing);
            targets.push_back((i + 0.5) * spacing);
        }
        std::mt19937 random(7);
        std::shuffle(warming.begin(), warming.end(), random);
        for (const double t : warming) seekAndWait(t);  // warms the file and the decoders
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
        std::fflush(stdout);
        session.stopObserving();
    }
    shown.player = nullptr;
    return opened;
}

void run(const std::vector<fs::path>& files) {
    Opened opened = previewAndSeeks(files);
    if (playbackOnly) return;
    bench::benchFilmstrip();
    std::puts(editingStall(*opened.model, opened.item).line("gui").c_str());
    std::puts(playingStall(*opened.model, opened.item).line("gui playing").c_str());
    std::fflush(stdout);
    bench::benchLiveEdits();
    bench::benchAdjust();
}

/// A generated source: how the ffmpeg command makes its picture and what the "source" line says of it.
struct Source {
    const char* name;
    int width;
    int height;
    const char* codec;
    int fps;
    int keyframeEvery;
    int seconds;
    std::string encoder;  // the picture's encoder and its settings
};

const std::vector<Source>& sources() {
    // Noise makes the pictures cost to decode as a camera's do; the telemetry gives the widgets a ride.
    static const std::vector<Source> all = {
        {"4k60-hevc", 3840, 2160, "hevc", 60, 60, 8,
         "-c:v libx265 -preset ultrafast -x265-params log-level=error:keyint=60:min-keyint=60 -tag:v hvc1"},
        {"4k60-hevc-long-gop", 3840, 2160, "hevc", 60, 250, 8,
         "-c:v libx265 -preset ultrafast -x265-params log-level=error:keyint=250:min-keyint=250 -tag:v hvc1"},
        {"5.3k60-hevc", 5312, 2988, "hevc", 60, 60, 8,
         "-c:v libx265 -preset ultrafast -x265-params log-level=error:keyint=60:min-keyint=60 -tag:v hvc1"},
        {"360p30-h264-long-gop", 640, 360, "h264", 30, 250, 150,
         "-c:v libx264 -profile:v high -preset veryfast -crf 26 -g 250 -bf 2"},
        {"1080p30-h264-long-gop", 1920, 1080, "h264", 30, 250, 150,
         "-c:v libx264 -profile:v high -preset veryfast -crf 26 -g 250 -bf 2"},
    };
    return all;
}

/// The file of `source`, made once per fixture cache.
fs::path generated(const Source& source, const fs::path& scratch) {
    testing::CameraChapter chapter;
    chapter.seconds = source.seconds;
    const fs::path telemetry = scratch / (std::string(source.name) + ".gpmd.mp4");
    testing::mp4::ChapterFile track;
    track.payloadCount = static_cast<std::size_t>(source.seconds);
    track.payload = [&chapter](std::size_t i) {
        return testing::detail::telemetryPayload(chapter, static_cast<int>(i));
    };
    testing::mp4::writeChapter(telemetry, track);
    const std::string command = base::formatted(
        "ffmpeg -nostdin -v error -y -f lavfi -i \"testsrc2=size=%dx%d:rate=%d:duration=%d,noise=alls=12:allf=t\" "
        "-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=%d\" -i \"$in1\" -map 0:v -map 1:a -map 2:d "
        "%s -pix_fmt yuv420p -c:a aac -c:d copy -copy_unknown \"$out\"",
        source.width, source.height, source.fps, source.seconds, source.seconds, source.encoder.c_str());
    return testing::cachedFile(std::string("ride-editor-") + source.name + ".mp4", command, {telemetry});
}

/// The lines of the sources named in `names`, of all without names.
void runSources(const std::vector<std::string>& names = {}) {
    for (const std::string& name : names) {
        if (std::none_of(sources().begin(), sources().end(),
                         [&](const Source& source) { return source.name == name; })) {
            throw std::runtime_error("no generated source named " + name);
        }
    }
    const bench::TemporaryFolder scratch("olvara-bench-ride-editor-sources");
    for (const Source& source : sources()) {
        if (!names.empty() && std::find(names.begin(), names.end(), source.name) == names.end()) continue;
        const fs::path file = generated(source, scratch.path());
        std::puts(base::formatted("source %s %dx%d %s fps=%d keyframe_every=%d seconds=%d", source.name, source.width,
                                  source.height, source.codec, source.fps, source.keyframeEvery, source.seconds)
                      .c_str());
        std::fflush(stdout);
        Opened opened = previewAndSeeks({file});
        if (playbackOnly) continue;
        bench::benchFilmstrip(opened.item->ride());
        std::puts(editingStall(*opened.model, opened.item).line("gui").c_str());
        std::puts(playingStall(*opened.model, opened.item).line("gui playing").c_str());
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bench::TemporaryFolder screens("olvara-bench-ride-editor-screen");
    bench::useOffscreenScreen(screens.path());
    bench::TimedApplication application(argc, argv);
    app::WorkPools::keepDrawingHelpersToInterface();  // as the editor does
    app::Colors::useDarkLook();
    try {
        std::vector<fs::path> sources;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--stalls") {
                timedTurns = &application;
                continue;
            }
            if (argument == "--playback-only") {
                playbackOnly = true;
                continue;
            }
            if (argument == "--adjust-only") {
                bench::benchAdjust();
                return 0;
            }
            if (argument == "--live-only") {
                bench::benchLiveEdits();
                return 0;
            }
            if (argument == "--looks-only") {
                bench::benchLookThumbs();
                return 0;
            }
            if (argument == "--photo" && i + 1 < argc) {
                bench::benchPhotoEditor(argv[i + 1]);
                return 0;
            }
            if (argument == "--sources-only") {
                runSources(std::vector<std::string>(argv + i + 1, argv + argc));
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
        bench::benchLookThumbs();
        runSources();
        bench::benchPhotoEditor(bench::generatedHeic(folder.path()));
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench-ride-editor: " << error.what() << std::endl;
        return 1;
    }
}
