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

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::bench {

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
            longest_.push_back({took, std::move(turn)});
        }
        return result;
    }

    /// Names the longest turns since the last report under `title` on stderr, and every turn of the longest
    /// gap, which ended at `gapEnd` after `gap` ms with `waited` ms of them spent waiting for a processor: a
    /// gap of short turns shows as many of them, one between turns as the thread waiting in the loop itself.
    /// Forgets them.
    void report(const std::string& title, double gap, double gapEnd, double waited) {
        std::sort(longest_.begin(), longest_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::fprintf(stderr, "%s: %zu turns over 6 ms\n", title.c_str(), longest_.size());
        for (std::size_t i = 0; i < std::min<std::size_t>(longest_.size(), 10); ++i) {
            std::fprintf(stderr, "  %.1f ms: %s\n", longest_[i].first, longest_[i].second.c_str());
        }
        longest_.clear();
        const double gapStart = gapEnd - gap;
        double covered = 0;
        std::string inGap;
        int count = 0;
        for (const Turn& turn : turns_) {
            if (turn.start + turn.took < gapStart || turn.start > gapEnd) continue;
            covered += std::min(turn.start + turn.took, gapEnd) - std::max(turn.start, gapStart);
            if (++count <= 12) {
                inGap += base::formatted(" %s/%d %.1f (%.1f);", turn.name, turn.type, turn.took, turn.processor);
            }
        }
        std::fprintf(stderr, "  longest gap %.1f ms, %.1f waiting for a processor: %d turns, %.1f ms in them:%s\n", gap,
                     waited, count, covered, inGap.c_str());
        turns_.clear();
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

    int depth_ = 0;
    std::vector<Turn> turns_;
    std::vector<std::pair<double, std::string>> longest_;
    std::map<std::string, Share> paints_;  // of the turn under way, by the painted widget's class
};

}  // namespace quarrow::bench
