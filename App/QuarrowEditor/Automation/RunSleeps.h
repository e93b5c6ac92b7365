#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quarrow::app {

class Scheduler;

/// The sleeps of one automation run, on the model's `Scheduler`. Cancelling the run ends the sleep under
/// way at once (on the next turn of the event loop, never inside `cancel`) and every later sleep without
/// waiting: a cut-short sleep counts as slept. GUI thread only; `context` must outlive the sleeps.
class RunSleeps {
public:
    RunSleeps(Scheduler& scheduler, QObject* context) : scheduler_(scheduler), context_(context) {}

    void sleep(double seconds, std::function<void()> next);
    void cancel();
    bool cancelled() const { return cancelled_; }

private:
    Scheduler& scheduler_;
    QPointer<QObject> context_;
    bool cancelled_ = false;
    std::shared_ptr<std::function<void()>> waking_;  // the sleep under way, empty once it woke
};

}  // namespace quarrow::app
