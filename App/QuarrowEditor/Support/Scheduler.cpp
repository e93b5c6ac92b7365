/*
 * Delays actions with Qt single-shot timers and tells time from one process-wide elapsed timer.
 */
#include "Support/Scheduler.h"

#include "Platform/Foundation/CheckedCast.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>

namespace quarrow::app {

void TimerScheduler::after(double seconds, const QObject* context, std::function<void()> action) {
    // A negative, infinite or NaN wait becomes 0, so the action still runs, from the event loop.
    const double milliseconds = std::isfinite(seconds) ? std::max(0.0, seconds * 1000.0) : 0.0;
    QTimer::singleShot(std::chrono::milliseconds(base::clampedCast<std::int64_t>(std::round(milliseconds))),
                       Qt::PreciseTimer, context, std::move(action));
}

double TimerScheduler::now() const {
    // Started by the first call, which therefore gives nearly 0; all instances share this zero.
    static const QElapsedTimer start = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return static_cast<double>(start.nsecsElapsed()) / 1e9;
}

}  // namespace quarrow::app
