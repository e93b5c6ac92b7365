// bench-app-window: the main window offscreen, in this process, with the program's own scheduler and thread
// pools, while a 1 ms timer on the GUI thread tells how long that thread went without turning.
//
//   bench-app-window
//       opens bench-app-project's generated project (100 rides, 200 photos, 10 timelines of 60 clips) in the
//       window. One line:
//         window first_paint_ms=<n> open_ms=<n> gui_max_ms=<n> sidebar_paint_ms=<median>
//       first_paint: from making the application object to the end of the window's first paint; open: the
//       window's open of the project until every ride and photo in it has its picture and no work is left;
//       gui_max: the longest the GUI thread went between two ticks of its timer during the open; sidebar_paint:
//       one full repaint of the sidebar with the project in it. Goals: first paint ≤ 400, gui_max ≤ 16,
//       sidebar paint ≤ 8.
//   bench-app-window --stalls
//       the same, and on stderr the ten longest events the GUI thread handled during the open (over 8 ms),
//       each with the class of the object it went to.
#include "AppBench.h"

#include "AppBenchProject.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/ContentView.h"
#include "Shell/Views/RideList.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using namespace quarrow::bench;

/// The time at which the window's first paint ended: the paint event arrives first, the window's children
/// are painted in the same pass, and the event loop turns again once all of it is done.
class FirstPaint final : public QObject {
public:
    std::optional<double> endedAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [this] { endedAt = nowMs(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

/// The application that, with "--stalls", times every event it delivers from the event loop and names the
/// longest ones on stderr at the end: what the GUI thread was doing when it went without turning.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool timing = false;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!timing || depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        const double start = nowMs();
        const double startCPU = threadProcessorMs();
        const bool result = QApplication::notify(receiver, event);
        const double took = nowMs() - start;
        --depth_;
        if (took > 8) {
            const char* name = receiver->metaObject()->className();
            longest_.push_back(
                {took, base::formatted("%s event %d (%.1f ms on the processor)", name, static_cast<int>(event->type()),
                                       threadProcessorMs() - startCPU)});
        }
        return result;
    }
    void report() {
        std::sort(longest_.begin(), longest_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < std::min<std::size_t>(longest_.size(), 10); ++i)
            std::fprintf(stderr, "stall %.1f ms: %s\n", longest_[i].first, longest_[i].second.c_str());
    }

private:
    int depth_ = 0;
    std::vector<std::pair<double, std::string>> longest_;
};

bool everyPicture(const AppModel& model) {
    return std::all_of(model.rides().begin(), model.rides().end(),
                       [](const auto& ride) { return ride->thumbnail(); }) &&
           std::all_of(model.photos().begin(), model.photos().end(),
                       [](const auto& photo) { return photo->thumbnail() != nullptr; });
}

void measure(int argc, char** argv, bool stalls) {
    const TemporaryFolder folder("bench-app-window");
    const GeneratedMedia media = generate(folder.path());
    useOffscreenScreen(folder.path());

    const double start = nowMs();
    TimedApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Olvara"));
    Colors::useDarkLook();
    QApplication::setWindowIcon(Symbols::applicationIcon());
    TimerScheduler scheduler;
    MemoryStore store(base::Json{{"projectsFolderPath", folder.path().string()}});
    AppModel model(scheduler, store);
    MenuCommands commands;
    ContentView window(model, commands, scheduler);
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.show();
    runUntil([&] { return firstPaint.endedAt.has_value(); }, "the window's first paint", 60);
    const double firstPaintMs = *firstPaint.endedAt - start;

    GuiGaps gaps;
    bool opened = false;
    bool refused = false;
    gaps.start();
    application.timing = stalls;
    const double openStart = nowMs();
    window.openProject(media.projectFile, [&](bool done) {
        opened = true;
        refused = !done;
    });
    runUntil([&] { return opened && (refused || (everyPicture(model) && WorkPools::runningCount() == 0)); },
             "the open and its pictures");
    const double openMs = nowMs() - openStart;
    const double guiMax = gaps.finish();
    application.timing = false;
    application.report();
    if (refused || model.errorMessage())
        throw std::runtime_error("the open was refused: " + model.errorMessage().value_or("no message"));

    auto* sidebar = window.findChild<RideList*>();
    if (!sidebar) throw std::runtime_error("the window has no sidebar");
    const double paintMs = medianMilliseconds([&] { sidebar->repaint(); }, 15);

    std::printf("%s\n", base::formatted("window first_paint_ms=%.0f open_ms=%.0f gui_max_ms=%.1f sidebar_paint_ms=%.2f",
                                        firstPaintMs, openMs, guiMax, paintMs)
                            .c_str());
    std::fflush(stdout);
    if (model.rides().size() != kRides || model.photos().size() != kPhotos)
        std::fprintf(stderr, "bench-app-window: the project opened with %zu rides and %zu photos\n",
                     model.rides().size(), model.photos().size());
    WorkPools::stopAll();
    if (!WorkPools::waitForDone(5)) std::fprintf(stderr, "bench-app-window: work still running at the end\n");
}

}  // namespace

int main(int argc, char** argv) {
    const bool stalls = argc == 2 && std::string_view(argv[1]) == "--stalls";
    if (argc > 1 && !stalls) {
        std::fprintf(stderr, "usage: bench-app-window [--stalls]\n");
        return 2;
    }
    try {
        measure(argc, argv, stalls);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-app-window: %s\n", error.what());
        return 1;
    }
    return 0;
}
