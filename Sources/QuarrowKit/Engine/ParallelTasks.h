#pragma once

#include <functional>

namespace quarrow::detail {

/// How many tasks of one `runParallelTasks` call can run at once: the process's worker pool and the caller,
/// no more than there are tasks. Every `worker` the call passes lies below this.
int parallelWorkers(int count);

/// Runs `task(i, worker)` for every i in 0 … count − 1 on the process's one worker pool (the imaging layer's,
/// which pictures and OpenCV use too, so that an analysis during an export shares the cores instead of
/// oversubscribing them) with the calling thread working through tasks too, and returns when all have
/// finished. `worker` (0 … parallelWorkers(count) − 1) is held by one running task of the call at a time, so a
/// task may use scratch space indexed by it. `afterCallerTask` runs on the calling thread after each task that
/// thread finished (where progress is reported). When a task throws, no further task starts and the first
/// exception is rethrown once the running ones have ended. Tasks may themselves run parallel work, and any
/// number of threads may call at once.
void runParallelTasks(int count, const std::function<void(int task, int worker)>& task,
                      const std::function<void()>& afterCallerTask = {});

}  // namespace quarrow::detail
