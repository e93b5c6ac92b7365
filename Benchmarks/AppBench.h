#pragma once

// What the application's benchmark programs share: preferences in memory and the GUI thread's clock.

#include "Platform/Foundation/Json.h"
#include "Support/BackgroundTask.h"
#include "Support/SettingsStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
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
    base::Json read() override { return stored_; }
    base::Json change(Change apply) override {
        apply(stored_);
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
    /// With `waits`, also how long the thread waited for a processor within the longest gap (a file read a tick),
    /// ran on one, and how often it blocked.
    void start(bool waits = false) {
        worst_ = 0;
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
        return worst_;
    }
    /// The longest gap so far.
    double worst() const { return worst_; }
    /// When the longest gap ended, on `nowMs`'s clock.
    double worstEnd() const { return worstEnd_; }
    /// How long the thread waited for a processor within the longest gap.
    double worstWait() const { return worstAccount_.waiting; }
    /// How long the thread ran on a processor within the longest gap.
    double worstProcessor() const { return worstAccount_.processor; }
    /// How often the thread blocked (a lock, a file, the loop's own sleep) within the longest gap.
    long worstBlocked() const { return worstAccount_.blocked; }
    /// A gap between ticks: its start and end on `nowMs`'s clock and the processors the thread ran on at each.
    struct Gap {
        double start = 0;
        double end = 0;
        std::vector<int> processors;
    };
    /// With `waits`, every gap over 6 ms.
    const std::vector<Gap>& longGaps() const { return longGaps_; }
    /// The processors the thread ran on at the longest gap's ends.
    const std::vector<int>& worstProcessors() const { return worstProcessors_; }

private:
    struct Account {
        double waiting = 0;
        double processor = 0;
        long blocked = 0;
    };
    Account account() const {
        if (!waits_) return {};
        return {threadRunQueueWaitMs(), threadProcessorMs(), threadSwitches().first};
    }
    void tick() {
        const double now = nowMs();
        const Account current = account();
        const int processor = waits_ ? ::sched_getcpu() : -1;
        const std::vector<int> processors = {lastProcessor_, processor};
        if (waits_ && now - last_ > 6) longGaps_.push_back({last_, now, processors});
        if (now - last_ > worst_) {
            worstProcessors_ = processors;
            worst_ = now - last_;
            worstEnd_ = now;
            worstAccount_ = {current.waiting - lastAccount_.waiting, current.processor - lastAccount_.processor,
                             current.blocked - lastAccount_.blocked};
        }
        last_ = now;
        lastAccount_ = current;
        lastProcessor_ = processor;
    }
    QTimer timer_;
    double last_ = 0;
    double worst_ = 0;
    double worstEnd_ = 0;
    bool waits_ = false;
    Account lastAccount_;
    Account worstAccount_;
    int lastProcessor_ = -1;
    std::vector<Gap> longGaps_;
    std::vector<int> worstProcessors_;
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

}  // namespace quarrow::bench
