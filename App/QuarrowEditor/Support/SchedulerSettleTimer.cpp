#include "Support/SchedulerSettleTimer.h"

#include "Support/Scheduler.h"

#include <QObject>

namespace quarrow::app {
namespace {

// The scheduler drops a call whose context object is gone, which is how a pending wait is cancelled,
// also from inside its own call.
class ContextPending final : public SettleTimer::Pending {
public:
    QObject context;
};

}  // namespace

std::unique_ptr<SettleTimer::Pending> SchedulerSettleTimer::after(std::chrono::duration<double> delay,
                                                                  std::function<void()> action) {
    auto pending = std::make_unique<ContextPending>();
    scheduler_.after(delay.count(), &pending->context, std::move(action));
    return pending;
}

}  // namespace quarrow::app
