#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

namespace quarrow::app {

/// Carries a worker's progress to the GUI thread without flooding it: the worker stores the latest fraction
/// and at most one delivery is queued at a time; the delivery reads whatever is latest when it runs. The
/// throttles that views apply (0.15 s, 0.25 s, whole percents) stay on the GUI side.
///
/// Made on the GUI thread; `callback()` is handed to the library call and may be called from any thread.
/// Reports after `close()` or after `guard` is gone are dropped.
class ProgressRelay {
public:
    ProgressRelay(const QObject* guard, std::function<void(double)> deliver);

    /// The function for the library's progress parameter. Thread-safe.
    std::function<void(double)> callback() const;

    /// Drops every later report, queued or not (the task ended). GUI thread.
    void close();

private:
    struct Shared {
        std::atomic<double> latest{0};
        std::atomic<bool> queued{false};
        std::atomic<bool> closed{false};
        QPointer<const QObject> guard;
        std::function<void(double)> deliver;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace quarrow::app
