#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Maps/MapSnapshotter.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace quarrow::maps {

/// A map source with the worker threads that take its snapshots, each waited for at most a time-out: what
/// the composition builders ask for map pictures. Its owner (the application keeps one for the process)
/// joins the workers when it destroys it, so no snapshot runs on after its owner, nor after the libraries
/// the source uses are torn down.
///
/// At most `workers` snapshots are under way at once, counting those whose callers have given up: a call
/// that finds every worker taken waits for one within its own time-out, so a source that never answers
/// holds that many threads and no more. A call that gives up (its time-out, or its `stop`) asks its snapshot
/// to stop, takes it back when it has not started, and drops its answer when it comes.
///
/// Thread-safe. The destructor asks every snapshot under way to stop and waits for them: a source that
/// ignores its stop holds it up. It must not run while a call is under way.
class SnapshotQueue {
public:
    /// `source` null: no map pictures.
    explicit SnapshotQueue(std::shared_ptr<const MapSnapshotter> source, int workers = 2);
    ~SnapshotQueue();
    SnapshotQueue(const SnapshotQueue&) = delete;
    SnapshotQueue& operator=(const SnapshotQueue&) = delete;

    /// The source's picture for `options`, waited for at most `timeout` (the wait for a worker included) or
    /// until `stop` is requested, whichever comes first. Null for no picture, no source, a time-out, a stop
    /// or a throw. Blocks: call it from a worker, never from the GUI thread.
    std::shared_ptr<const base::Bitmap> snapshot(const SnapshotOptions& options, std::chrono::milliseconds timeout,
                                                 std::stop_token stop = {});

    /// The snapshots waiting for a worker or under way, whether still waited for or not: at most `workers`.
    int pending() const;

private:
    struct Job;

    void work(std::stop_token quit);
    // Requires lock_.
    int pendingLocked() const;

    const std::shared_ptr<const MapSnapshotter> source_;
    const int workers_;
    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    std::deque<std::shared_ptr<Job>> waiting_;   // guarded by lock_
    std::vector<std::shared_ptr<Job>> running_;  // guarded by lock_
    std::vector<std::jthread> threads_;          // last: joined before the rest goes
};

}  // namespace quarrow::maps
