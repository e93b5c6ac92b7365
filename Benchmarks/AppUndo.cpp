// bench-app-undo: the memory the project's undo steps hold, on bench-app-project's generated project.
//
//   bench-app-undo
//       the generated project (100 rides of 5 minutes, 200 photos, an activity, a song; 10 timelines of 60
//       clips, 500 titles) opened with the window's undo manager attached; then, in a child process each, a
//       number of edits (the working timeline's start fade), each recorded as a step at once, with the
//       manager's levels as given (0: no limit). Lines:
//         snapshot ms=<median>                                  one whole-project snapshot
//         undo edits=<n> levels=<n> steps=<n> peak_mb=<n>       for each run
//         undo step_kb=<n>                                      what one kept step adds to the peak
//       A step keeps one snapshot of the whole project, so the memory grows with the steps kept; with the
//       window's levels it stops growing once they are reached.
#include "AppBench.h"

#include "AppBenchProject.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/UndoTracker.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "ProjectOpening.h"
#include "Support/Scheduler.h"
#include "Support/UndoManager.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using namespace quarrow::bench;

struct Session {
    Session() { UndoTracker::of(model).history().attach(&undoManager); }
    ~Session() { UndoTracker::of(model).history().attach(nullptr); }

    TimerScheduler scheduler;
    MemoryStore store;
    UndoManager undoManager;
    AppModel model{scheduler, store};
};

void measure() {
    const TemporaryFolder folder("bench-app-undo");
    const GeneratedMedia media = generate(folder.path());
    Session session;
    AppModel& model = session.model;
    openFile(model, media.projectFile);
    if (model.errorMessage()) throw std::runtime_error("the open said: " + *model.errorMessage());
    waitForPools("the open's pictures");

    const double snapshotMs = medianMilliseconds([&] { static_cast<void>(UndoTracker::of(model).undoSnapshot()); });
    std::printf("%s\n", base::formatted("snapshot ms=%.2f", snapshotMs).c_str());
    std::fflush(stdout);

    const auto run = [&](int edits, std::size_t levels) {
        const double peak = peakMegabytes([&] {
            session.undoManager.setLevelsOfUndo(levels);
            auto& history = UndoTracker::of(model).history();
            for (int k = 1; k <= edits; ++k) {
                model.setStartFade(0.01 * k);
                history.flush();
            }
            if (session.undoManager.undoCount() !=
                (levels == 0 || edits < static_cast<int>(levels) ? static_cast<std::size_t>(edits) : levels))
                throw std::runtime_error("the steps kept are not the levels'");
        });
        const std::size_t steps =
            levels == 0 ? static_cast<std::size_t>(edits) : std::min(static_cast<std::size_t>(edits), levels);
        std::printf(
            "%s\n",
            base::formatted("undo edits=%d levels=%zu steps=%zu peak_mb=%.0f", edits, levels, steps, peak).c_str());
        std::fflush(stdout);
        return peak;
    };
    const double none = run(0, UndoManager::kDefaultLevels);
    const double unbounded = run(300, 0);
    run(300, UndoManager::kDefaultLevels);
    run(1000, UndoManager::kDefaultLevels);
    std::printf("%s\n", base::formatted("undo step_kb=%.0f", (unbounded - none) * 1024 / 300).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    try {
        measure();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-app-undo: %s\n", error.what());
        return 1;
    }
    return 0;
}
