#include "Automation/RunSleeps.h"

#include "Support/Scheduler.h"

#include <QMetaObject>

namespace quarrow::app {

void RunSleeps::sleep(double seconds, std::function<void()> next) {
    if (cancelled_ || !(seconds > 0)) {
        next();
        return;
    }
    // Whichever comes first, the timer or a cancel, wakes the run; the other finds the function spent.
    auto waking = std::make_shared<std::function<void()>>(std::move(next));
    waking_ = waking;
    scheduler_.after(seconds, context_, [waking] {
        if (auto next = std::exchange(*waking, nullptr)) next();
    });
}

void RunSleeps::cancel() {
    cancelled_ = true;
    auto waking = std::exchange(waking_, nullptr);
    if (!waking || !*waking || !context_) return;
    QMetaObject::invokeMethod(
        context_.data(),
        [waking] {
            if (auto next = std::exchange(*waking, nullptr)) next();
        },
        Qt::QueuedConnection);
}

}  // namespace quarrow::app
