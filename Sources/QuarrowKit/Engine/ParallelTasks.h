#pragma once

#include <functional>

namespace quarrow::detail {

/// Runs `task(i)` for every i in 0 … count − 1 on up to one thread per core, the calling thread being one
/// of them, and returns when all have finished. `afterCallerTask` runs on the calling thread after each
/// task that thread finished (where progress is reported). When a task throws, no further task starts and
/// the first exception is rethrown once the running ones have ended.
void runParallelTasks(int count, const std::function<void(int)>& task,
                      const std::function<void()>& afterCallerTask = {});

}  // namespace quarrow::detail
