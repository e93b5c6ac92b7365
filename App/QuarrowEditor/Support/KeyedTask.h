#pragma once

#include "Support/BackgroundTask.h"
#include "Support/Scheduler.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace quarrow::app {

/// A view's task keyed by a value holding everything its result depends on (a build key): asking again
/// with an equal key does nothing, a new key stops the old run before starting, and the owner's
/// destruction stops the run and drops its result. An optional pause before the start lets a burst of
/// changes settle; it goes through the Scheduler. GUI thread only.
template <class Key>
class KeyedTask {
public:
    KeyedTask(Scheduler& scheduler, const QObject* owner) : scheduler_(scheduler), owner_(owner) {}
    ~KeyedTask() { handle_.cancel(); }
    KeyedTask(const KeyedTask&) = delete;
    KeyedTask& operator=(const KeyedTask&) = delete;

    /// Runs `work(stop_token)` on `pool` after `pause` seconds and hands its `TaskResult` to `done`,
    /// unless `key` equals the key of the current or last run.
    template <class Work, class Done>
    void run(const Key& key, double pause, WorkPool pool, Work work, Done done) {
        if (key_ && *key_ == key) return;
        restart(key, pause, pool, std::move(work), std::move(done));
    }

    /// Like `run`, but starts again even for an equal key (a retry).
    template <class Work, class Done>
    void restart(const Key& key, double pause, WorkPool pool, Work work, Done done) {
        handle_.cancel();
        handle_ = {};
        key_ = key;
        const auto generation = ++generation_;
        auto start = [this, generation, pool, work = std::move(work), done = std::move(done)]() mutable {
            if (generation != generation_) return;
            handle_ = startTask(pool, owner_, std::move(work),
                                [this, generation, done = std::move(done)](auto result) mutable {
                                    if (generation != generation_) return;
                                    done(std::move(result));
                                });
        };
        if (pause > 0) {
            scheduler_.after(pause, owner_, std::move(start));
        } else {
            start();
        }
    }

    /// Stops the run and forgets its key, so that the next `run` starts whatever its key.
    void reset() {
        handle_.cancel();
        handle_ = {};
        key_.reset();
        ++generation_;
    }

    const std::optional<Key>& key() const { return key_; }
    bool isRunning() const { return handle_.isRunning(); }

private:
    Scheduler& scheduler_;
    const QObject* owner_;
    std::optional<Key> key_;
    TaskHandle handle_;
    std::uint64_t generation_ = 0;
};

}  // namespace quarrow::app
