#pragma once

#include "Support/BackgroundTask.h"
#include "Support/KilledChild.h"

#include <QThreadPool>

namespace quarrow::testing {

/// A crash test's child is forked only while no thread of the pools can hold a lock it would need: none runs
/// a task, and none ends meanwhile (a thread's end gives its memory back under the allocator's lock). Once,
/// before the tests run.
inline void forkOnlyWhilePoolsAreIdle() {
    for (const auto which : {app::WorkPool::longWork, app::WorkPool::interactiveWork})
        app::WorkPools::pool(which).setExpiryTimeout(-1);
    beforeFork() = [] { app::WorkPools::waitForDone(60); };
}

}  // namespace quarrow::testing
