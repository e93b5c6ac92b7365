#pragma once

#include <functional>

namespace quarrow::detail {

/// How many threads `runParallelTasks` runs `count` tasks on: one per core, no more than there are tasks.
int parallelWorkers(int count);

/// Runs `task(i, worker)` for every i in 0 … count − 1 on `parallelWorkers(count)` threads, the calling thread
/// being worker 0, and returns when all have finished; `worker` (0 … workers − 1) lets a task use scratch
/// space of its own thread. `afterCallerTask` runs on the calling thread after each task that thread finished
/// (where progress is reported). When a task throws, no further task starts and the first exception is
/// rethrown once the running ones have ended.
void runParallelTasks(int count, const std::function<void(int task, int worker)>& task,
                      const std::function<void()>& afterCallerTask = {});

}  // namespace quarrow::detail
