#pragma once

// What the application's benchmark programs share: preferences in memory and the GUI thread's clock.

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NumberText.h"
#include "Support/BackgroundTask.h"
#include "Support/SettingsStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow::bench {

inline double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// The processor time the calling thread has used so far.
inline double threadProcessorMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// How often the calling thread has blocked (waited for a lock, a reply or a read) and been preempted so far.
inline std::pair<long, long> threadSwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

/// How long the calling thread has waited for a processor while runnable so far, from the scheduler's own
/// account; 0 where the kernel keeps none.
inline double threadRunQueueWaitMs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    double running = 0;
    double waiting = 0;
    stat >> running >> waiting;
    return waiting / 1e6;
}

/// Preferences in memory, so that nothing reads or changes the person's own; "recentProjectPaths" is empty so
/// that nothing scans their projects folder.
class MemoryStore final : public app::SettingsStore {
public:
    explicit MemoryStore(base::Json stored = base::Json::object()) : stored_(std::move(stored)) {
        stored_["recentProjectPaths"] = base::Json::array();
    }
    using app::SettingsStore::change;
    base::Json read() override { return stored_; }
    base::Json change(Change apply, QObject* /*context*/ = nullptr, RefusalReport /*refused*/ = {}) override {
        // What a newer version's form would refuse is shown here all the same: nothing is shared with it.
        apply(stored_, base::OtherForms::replace);
        return stored_;
    }

private:
    base::Json stored_;
};

/// The longest wait between the ticks of a 1 ms timer on the GUI thread from `start` to `finish`.
class GuiGaps {
public:
    GuiGaps() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    /// A gap between ticks: its start and end on `nowMs`'s clock and the processors the thread ran on at each.
    struct Gap {
        double start = 0;
        double end = 0;
        std::array<int, 2> processors{-1, -1};

        double length() const { return end - start; }
    };

    /// With `waits`, also how long the thread waited for a processor within the longest gap (a file read a tick),
    /// ran on one, and how often it blocked, and every gap over 2 ms.
    void start(bool waits = false) {
        worst_ = {};
        longGaps_.clear();
        waits_ = waits;
        last_ = nowMs();
        lastAccount_ = account();
        lastProcessor_ = waits_ ? ::sched_getcpu() : -1;
        timer_.start();
    }
    double finish() {
        tick();
        timer_.stop();
        return worst_.length();
    }
    /// The longest gap so far.
    const Gap& worst() const { return worst_; }
    /// How long the thread waited for a processor within the longest gap.
    double worstWait() const { return worstAccount_.waiting; }
    /// How long the thread ran on a processor within the longest gap.
    double worstProcessor() const { return worstAccount_.processor; }
    /// How often the thread blocked (a lock, a file, the loop's own sleep) within the longest gap.
    long worstBlocked() const { return worstAccount_.blocked; }
    /// With `waits`, every gap over 2 ms (a tick comes every millisecond).
    const std::vector<Gap>& longGaps() const { return longGaps_; }

private:
    struct Account {
        double waiting = 0;
        double processor = 0;
        long blocked = 0;

        Account operator-(const Account& before) const {
            return {waiting - before.waiting, processor - before.processor, blocked - before.blocked};
        }
    };
    Account account() const {
        if (!waits_) return {};
        return {threadRunQueueWaitMs(), threadProcessorMs(), threadSwitches().first};
    }
    void tick() {
        const Account current = account();
        const Gap gap{last_, nowMs(), {lastProcessor_, waits_ ? ::sched_getcpu() : -1}};
        if (waits_ && gap.length() > 2) longGaps_.push_back(gap);
        if (gap.length() > worst_.length()) {
            worst_ = gap;
            worstAccount_ = current - lastAccount_;
        }
        last_ = gap.end;
        lastAccount_ = current;
        lastProcessor_ = gap.processors[1];
    }
    QTimer timer_;
    bool waits_ = false;
    double last_ = 0;
    int lastProcessor_ = -1;
    Account lastAccount_;
    Gap worst_;
    Account worstAccount_;
    std::vector<Gap> longGaps_;
};

/// Turns the GUI thread's event loop until `done` holds; throws naming `what` after `seconds`.
inline void runUntil(const std::function<bool()>& done, const std::string& what, double seconds = 600) {
    const double deadline = nowMs() + seconds * 1000;
    QTimer wake;  // the loop must look at `done` again even when no event comes
    wake.start(5);
    while (!done()) {
        if (nowMs() > deadline) throw std::runtime_error("gave up waiting for " + what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

inline void waitForPools(const std::string& what) {
    runUntil([] { return app::WorkPools::runningCount() == 0; }, what);
}

/// Points the offscreen platform at one 1920 × 1080 screen described in `folder` (its own screen is 800 × 800,
/// smaller than the window), unless the caller chose a platform. Before the application object is made.
inline void useOffscreenScreen(const std::filesystem::path& folder) {
    const std::filesystem::path screens = folder / "screens.json";
    std::ofstream(screens) << R"({"screens":[{"name":"Desktop","x":0,"y":0,"width":1920,"height":1080,)"
                              R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 0);
}

/// What a benchmark that renders the first seconds of one camera file runs:
///   <program> CAMERA_FILE [--preset ID] [--seconds N] [--runs N]
struct RenderRuns {
    std::filesystem::path camera;
    std::string preset;
    double seconds = 10;
    int runs = 3;
};

/// `defaults` with what the command line sets; throws with the usage line where it sets nothing to run.
inline RenderRuns readRenderRuns(int argc, char** argv, std::string_view program, RenderRuns defaults) {
    RenderRuns options = std::move(defaults);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(std::string(argument) + " needs a value");
            return argv[++i];
        };
        if (argument == "--preset") {
            options.preset = value();
        } else if (argument == "--seconds") {
            options.seconds = base::parseNumber(value()).value_or(0);
        } else if (argument == "--runs") {
            options.runs = static_cast<int>(base::parseNumber(value()).value_or(0));
        } else {
            options.camera = argument;
        }
    }
    if (options.camera.empty() || options.seconds <= 0 || options.runs < 1)
        throw std::runtime_error("usage: " + std::string(program) +
                                 " CAMERA_FILE [--preset ID] [--seconds N] [--runs N]");
    return options;
}

}  // namespace quarrow::bench
