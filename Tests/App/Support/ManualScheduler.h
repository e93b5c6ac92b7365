#pragma once

#include "Support/Scheduler.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace quarrow::app::testing {

/// A scheduler whose clock moves only when a test advances it, so that every timed rule (toasts, settling,
/// debounces, throttles, pauses) is tested without waiting.
class ManualScheduler final : public Scheduler {
public:
    void after(double seconds, const QObject* context, std::function<void()> action) override;
    double now() const override { return now_; }

    /// Moves the clock forward by `seconds`, running every action that falls due on the way in time order
    /// (actions scheduled meanwhile included), each with the clock at its due time.
    void advance(double seconds);

    /// Actions waiting, of contexts still alive.
    int pending() const;

private:
    struct Waiting {
        double due;
        long order;
        QPointer<const QObject> context;
        std::function<void()> action;
    };
    double now_ = 0;
    long scheduled_ = 0;
    std::vector<Waiting> waiting_;
};

}  // namespace quarrow::app::testing
