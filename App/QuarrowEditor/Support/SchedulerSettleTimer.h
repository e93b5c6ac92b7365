#pragma once

#include "QuarrowKit/Project/SettleTimer.h"

namespace quarrow::app {

class Scheduler;

/// The undo history's settle wait on the application's scheduler, so that edits settle on the program's
/// steady clock and, in tests, on a clock the test moves. GUI thread only; the scheduler must outlive it.
class SchedulerSettleTimer final : public SettleTimer {
public:
    explicit SchedulerSettleTimer(Scheduler& scheduler) : scheduler_(scheduler) {}

    std::unique_ptr<Pending> after(std::chrono::duration<double> delay, std::function<void()> action) override;

private:
    Scheduler& scheduler_;
};

}  // namespace quarrow::app
