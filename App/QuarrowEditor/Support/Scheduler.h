#pragma once

#include <functional>

class QObject;

namespace quarrow::app {

/// Timed continuations on the GUI thread: toasts, settling, debounces, the automation's sleeps, the redraw
/// throttle and the progress throttles all wait through one of these, so that tests can drive time by hand.
/// GUI thread only.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    /// Runs `action` on the GUI thread once `seconds` have passed, unless `context` is destroyed first.
    virtual void after(double seconds, const QObject* context, std::function<void()> action) = 0;

    /// Seconds on a steady clock; only differences mean anything.
    virtual double now() const = 0;
};

/// The program's scheduler: precise single-shot timers on the steady clock, which stops while the
/// computer sleeps (Qt's timers offer no other clock; the waits are seconds long).
class TimerScheduler final : public Scheduler {
public:
    void after(double seconds, const QObject* context, std::function<void()> action) override;
    double now() const override;
};

}  // namespace quarrow::app
