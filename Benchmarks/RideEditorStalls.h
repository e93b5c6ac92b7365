#pragma once

// The GUI thread's long turns for bench-ride-editor --stalls: every event the loop delivers is timed on the
// wall clock and on the thread's own processor clock, with how long it waited runnable for a processor (the
// scheduler's own account) and the times it blocked (a lock, a file) and was preempted meanwhile, and the
// longest are named on stderr, so that a stall is told apart as the GUI's own work (processor time near the
// wall time), a wait for the processor (the waiting time) or a wait for a lock.

#include "AppBench.h"

#include "Platform/Foundation/NumberText.h"

#include <QApplication>
#include <QEvent>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quarrow::bench {

/// When each processor of the machine stood still: on each, a real-time thread pinned to it sleeps a
/// millisecond at a time and notes every wake that came more than 2 ms late. Nothing in this process can keep
/// a thread of the highest class from its processor, so such a stop is the machine's (a virtual machine's
/// processor taken by its host, or slow to wake), and a GUI gap on a processor that stood still within it is
/// not the editor's doing. Where real-time scheduling is not allowed the threads run at their ordinary class
/// and say so.
class MachineStops {
public:
    MachineStops() {
        cpu_set_t processors;
        CPU_ZERO(&processors);
        ::sched_getaffinity(0, sizeof processors, &processors);
        for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
            if (CPU_ISSET(processor, &processors)) watchers_.push_back(std::make_unique<Watcher>(processor));
        }
        for (const auto& watcher : watchers_) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(watcher->processor, &one);
            ::pthread_setaffinity_np(watcher->thread.native_handle(), sizeof one, &one);
            sched_param priority{};
            priority.sched_priority = 50;
            if (::pthread_setschedparam(watcher->thread.native_handle(), SCHED_FIFO, &priority) != 0) {
                realTime_ = false;
            }
        }
    }
    ~MachineStops() {
        for (const auto& watcher : watchers_) watcher->stopping = true;
        for (const auto& watcher : watchers_) watcher->thread.join();
    }
    MachineStops(const MachineStops&) = delete;
    MachineStops& operator=(const MachineStops&) = delete;

    bool realTime() const { return realTime_; }
    /// How long the processor stood still within `from`–`to` on `nowMs`'s clock; the longest of them for a
    /// thread seen on several.
    double within(double from, double to, std::span<const int> processors) const {
        double longest = 0;
        for (const auto& watcher : watchers_) {
            if (std::find(processors.begin(), processors.end(), watcher->processor) == processors.end()) continue;
            const std::lock_guard lock(watcher->mutex);
            double stood = 0;
            for (const auto& [start, end] : watcher->stops) {
                stood += std::max(0.0, std::min(end, to) - std::max(start, from));
            }
            longest = std::max(longest, stood);
        }
        return longest;
    }

private:
    struct Watcher {
        explicit Watcher(int processor) : processor(processor), thread([this] { watch(); }) {}
        void watch() {
            double last = nowMs();
            while (!stopping) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const double now = nowMs();
                // A wake on time comes a little after the millisecond; only the lateness is a stop.
                if (now - last > 3) {
                    const std::lock_guard lock(mutex);
                    stops.emplace_back(last + 1, now);
                }
                last = now;
            }
        }

        const int processor;
        std::atomic<bool> stopping = false;
        std::mutex mutex;
        std::vector<std::pair<double, double>> stops;
        std::thread thread;  // last: it starts once the rest is made
    };

    bool realTime_ = true;
    std::vector<std::unique_ptr<Watcher>> watchers_;
};

/// The application whose `notify` times what the event loop delivers while `timing` is on.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool timing = false;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!timing) return QApplication::notify(receiver, event);
        if (depth_ > 0) {
            if (event->type() != QEvent::Paint) return QApplication::notify(receiver, event);
            // A widget painted within the turn: its share of the turn, by class.
            const char* name = className(receiver);
            const double start = nowMs();
            const double startProcessor = threadProcessorMs();
            const bool result = QApplication::notify(receiver, event);
            Share& share = paints_[name];
            share.wall += nowMs() - start;
            share.processor += threadProcessorMs() - startProcessor;
            return result;
        }
        paints_.clear();
        ++depth_;
        const double start = nowMs();
        const double startProcessor = threadProcessorMs();
        const double startWaiting = threadRunQueueWaitMs();
        const int startCpu = ::sched_getcpu();
        const auto [blocked, preempted] = threadSwitches();
        const int type = static_cast<int>(event->type());
        const char* name = className(receiver);  // the receiver may be gone after its event
        const bool result = QApplication::notify(receiver, event);
        const double took = nowMs() - start;
        --depth_;
        turns_.push_back({start, took, threadProcessorMs() - startProcessor, name, type});
        if (took > 6) {
            const auto [blockedAfter, preemptedAfter] = threadSwitches();
            std::string turn = base::formatted(
                "%s event %d (%.1f ms on the processor, %.1f waiting for one, blocked %ld, preempted %ld)", name, type,
                threadProcessorMs() - startProcessor, threadRunQueueWaitMs() - startWaiting, blockedAfter - blocked,
                preemptedAfter - preempted);
            std::vector<std::pair<std::string, Share>> paints(paints_.begin(), paints_.end());
            std::sort(paints.begin(), paints.end(),
                      [](const auto& a, const auto& b) { return a.second.wall > b.second.wall; });
            for (std::size_t i = 0; i < std::min<std::size_t>(paints.size(), 3); ++i) {
                turn += base::formatted("; %s paint %.1f ms (%.1f)", paints[i].first.c_str(), paints[i].second.wall,
                                        paints[i].second.processor);
            }
            longest_.push_back({took, start, {startCpu, ::sched_getcpu()}, std::move(turn)});
        }
        return result;
    }

    /// Names the longest turns since the last report under `title` on stderr, and every turn of the longest of
    /// `gaps`, finished: a gap of short turns shows as many of them, one between turns as the thread waiting in the
    /// loop itself (blocked, or neither running nor waiting: its processor taken from the machine under it). Each says
    /// how long the machine stood still within it. Returns the longest gap less the machine's stops within it, the
    /// stall the editor itself is answerable for. Forgets them.
    double report(const std::string& title, const GuiGaps& gaps, const MachineStops& stops) {
        std::sort(longest_.begin(), longest_.end(), [](const auto& a, const auto& b) { return a.took > b.took; });
        std::fprintf(stderr, "%s: %zu turns over 6 ms\n", title.c_str(), longest_.size());
        for (std::size_t i = 0; i < std::min<std::size_t>(longest_.size(), 10); ++i) {
            const LongTurn& turn = longest_[i];
            std::fprintf(stderr, "  %.1f ms: %s; the machine stood still %.1f ms of it\n", turn.took, turn.text.c_str(),
                         stops.within(turn.start, turn.start + turn.took, turn.processors));
        }
        longest_.clear();
        const GuiGaps::Gap& worst = gaps.worst();
        double covered = 0;
        std::string inGap;
        int count = 0;
        for (const Turn& turn : turns_) {
            if (turn.start + turn.took < worst.start || turn.start > worst.end) continue;
            covered += std::min(turn.start + turn.took, worst.end) - std::max(turn.start, worst.start);
            if (++count <= 12) {
                inGap += base::formatted(" %s/%d %.1f (%.1f);", turn.name, turn.type, turn.took, turn.processor);
            }
        }
        std::fprintf(stderr,
                     "  longest gap %.1f ms, %.1f waiting for a processor, %.1f on one, blocked %ld, the machine "
                     "stood still %.1f: %d turns, %.1f ms in them:%s\n",
                     worst.length(), gaps.worstWait(), gaps.worstProcessor(), gaps.worstBlocked(),
                     stops.within(worst.start, worst.end, worst.processors), count, covered, inGap.c_str());
        turns_.clear();
        double own = 0;
        for (const GuiGaps::Gap& stalled : gaps.longGaps()) {
            own = std::max(own, stalled.length() - stops.within(stalled.start, stalled.end, stalled.processors));
        }
        return gaps.longGaps().empty() ? worst.length() : own;
    }

private:
    static const char* className(QObject* receiver) {
        return receiver && receiver->metaObject() ? receiver->metaObject()->className() : "?";
    }

    struct Share {
        double wall = 0;
        double processor = 0;
    };

    struct Turn {
        double start;
        double took;
        double processor;
        const char* name;
        int type;
    };

    struct LongTurn {
        double took;
        double start;
        std::array<int, 2> processors;  // the thread ran on at its start and end
        std::string text;
    };

    int depth_ = 0;
    std::vector<Turn> turns_;
    std::vector<LongTurn> longest_;
    std::map<std::string, Share> paints_;  // of the turn under way, by the painted widget's class
};

}  // namespace quarrow::bench
