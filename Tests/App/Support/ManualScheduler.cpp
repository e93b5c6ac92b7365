/*
 * Keeps the waiting actions in an unsorted list and picks the earliest due at each step, with the
 * order of scheduling settling ties.
 */
#include "Support/ManualScheduler.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::testing {

void ManualScheduler::after(double seconds, const QObject* context, std::function<void()> action) {
    const double delay = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    waiting_.push_back({now_ + delay, scheduled_++, context, std::move(action)});
}

void ManualScheduler::advance(double seconds) {
    const double end = now_ + seconds;
    for (;;) {
        const auto next = std::min_element(waiting_.begin(), waiting_.end(), [](const Waiting& a, const Waiting& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        // The tolerance absorbs rounding: ten advances of 0.1 add up to 0.9999999999999999 and
        // still reach an action due at 1.
        if (next == waiting_.end() || next->due > end + 1e-12) break;
        // Taken out of the list before it runs, since the action may schedule another and so
        // invalidate `next`.
        Waiting due = std::move(*next);
        waiting_.erase(next);
        now_ = std::max(now_, due.due);
        if (due.context) due.action();
    }
    now_ = end;
}

// Actions of destroyed contexts stay listed until they fall due, so they are left out here.
int ManualScheduler::pending() const {
    return static_cast<int>(std::count_if(waiting_.begin(), waiting_.end(),
                                          [](const Waiting& waiting) { return !waiting.context.isNull(); }));
}

}  // namespace quarrow::app::testing
