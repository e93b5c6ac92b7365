#pragma once

#include "Platform/Foundation/Cancellation.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class QThreadPool;

namespace quarrow::app {

/// Which pool a task runs on: long jobs (renders, exports, copies, engine readings, alignments, imports)
/// never take the threads of what the user is looking at (thumbnails, filmstrips, preview builds); the rider's
/// small files (a post's) are written on a pool of their own, never queued behind an export or an analysis.
enum class WorkPool { longWork, interactiveWork, fileWrites };

/// A running or finished background task: it can be asked to stop, and it equals only itself, so a task
/// table can tell an old run from a new one. Copies share the task. GUI thread only.
class TaskHandle {
public:
    TaskHandle() = default;

    /// Asks the task to stop and returns at once; the work ends at its next stop check.
    void cancel() const;
    bool isRunning() const;
    explicit operator bool() const { return state_ != nullptr; }

    friend bool operator==(const TaskHandle& a, const TaskHandle& b) { return a.state_ == b.state_; }

    struct State {
        std::stop_source stop;
        std::atomic<bool> finished{false};
    };
    explicit TaskHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

/// How a task ended: its value, its failure, or a stop. A stop (`base::CancellationError`, or any end of
/// a task that was asked to stop) is not a failure and is shown nowhere.
template <class R>
class TaskResult {
public:
    using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

    static TaskResult success(Value value) { return TaskResult(std::move(value), nullptr, false); }
    static TaskResult failure(std::exception_ptr error) { return TaskResult(std::nullopt, std::move(error), false); }
    static TaskResult stopped() { return TaskResult(std::nullopt, nullptr, true); }

    bool ok() const { return value_.has_value(); }
    bool cancelled() const { return cancelled_; }
    bool failed() const { return error_ != nullptr; }
    /// The value; rethrows the failure, or `CancellationError` after a stop.
    Value& value() {
        if (error_) std::rethrow_exception(error_);
        if (!value_) throw base::CancellationError();
        return *value_;
    }
    std::exception_ptr error() const { return error_; }
    /// The failure's message (`what()`), empty when the task did not fail.
    std::string errorMessage() const;

private:
    TaskResult(std::optional<Value> value, std::exception_ptr error, bool cancelled)
        : value_(std::move(value)), error_(std::move(error)), cancelled_(cancelled) {}

    std::optional<Value> value_;
    std::exception_ptr error_;
    bool cancelled_ = false;
};

std::string messageOf(const std::exception_ptr& error);

template <class R>
std::string TaskResult<R>::errorMessage() const {
    return error_ ? messageOf(error_) : std::string();
}

/// The thread pools of the process, each at least two threads: `longWork` `QThread::idealThreadCount()`,
/// `interactiveWork` `base::interactiveProcessors` of them, its threads kept off the processor left to the
/// interface, and `fileWrites` two.
/// Every started task is remembered until its result has been handed over, so that quitting can ask them
/// all to stop. Thread-safe.
class WorkPools {
public:
    static QThreadPool& pool(WorkPool which);

    /// Asks every running task to stop; the first stop request unless one was noted before.
    static void stopAll();
    /// Waits up to `seconds` for both pools to run dry; false when work is still running.
    static bool waitForDone(double seconds);
    /// Tasks started and not yet ended.
    static int runningCount();
    /// The names of the pools ("longWork", "interactiveWork") with a task still running on a thread.
    static std::vector<std::string> busyPools();

    /// Notes that quitting has asked the work to stop; only the first note counts. Quitting's bound on
    /// waiting for work is counted from it.
    static void noteStopRequest();
    static std::optional<std::chrono::steady_clock::time_point> firstStopRequest();

    /// Qt's raster engine hands the bands of a large fill or picture to the threads of Qt's global pool and
    /// waits for them, so a paint would wait for as long as those threads wait behind a playing preview's
    /// decoders. Where a processor is left to the interface, makes the global pool that many threads for
    /// good, each kept to those processors. Call once on the GUI thread before the first paint.
    static void keepDrawingHelpersToInterface();

    static void remember(const std::shared_ptr<TaskHandle::State>& state);
    static void forget(const TaskHandle::State* state);
};

namespace detail {
void post(std::function<void()> delivery);
void runOnPool(WorkPool pool, std::function<void()> job);
}  // namespace detail

/// Runs `work(stop_token)` on a pool and hands its `TaskResult` to `done` on the GUI thread, unless `guard`
/// has been destroyed by then (its result is then dropped). The work gets values captured beforehand, never
/// the model, an item or a widget. Call on the GUI thread.
template <class Work, class Done>
TaskHandle startTask(WorkPool pool, const QObject* guard, Work work, Done done) {
    using R = std::invoke_result_t<Work&, std::stop_token>;
    auto state = std::make_shared<TaskHandle::State>();
    WorkPools::remember(state);
    QPointer<const QObject> weakGuard(guard);
    detail::runOnPool(pool, [state, weakGuard, work = std::move(work), done = std::move(done)]() mutable {
        std::shared_ptr<TaskResult<R>> result;
        try {
            base::throwIfStopped(state->stop.get_token());
            if constexpr (std::is_void_v<R>) {
                work(state->stop.get_token());
                result = std::make_shared<TaskResult<R>>(TaskResult<R>::success({}));
            } else {
                result = std::make_shared<TaskResult<R>>(TaskResult<R>::success(work(state->stop.get_token())));
            }
        } catch (const base::CancellationError&) {
            result = std::make_shared<TaskResult<R>>(TaskResult<R>::stopped());
        } catch (...) {
            result = std::make_shared<TaskResult<R>>(state->stop.stop_requested()
                                                         ? TaskResult<R>::stopped()
                                                         : TaskResult<R>::failure(std::current_exception()));
        }
        detail::post([state, weakGuard, result, done = std::move(done)]() mutable {
            state->finished = true;
            WorkPools::forget(state.get());
            if (weakGuard) done(std::move(*result));
        });
    });
    return TaskHandle(std::move(state));
}

}  // namespace quarrow::app
