#pragma once

#include "Support/BackgroundTask.h"
#include "Support/KilledChild.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarrow::testing {

/// Whether a thread of this process carries one of the pools' names (the system keeps 15 bytes of it).
inline bool poolThreadsRemain() {
    std::vector<std::string> names;
    for (const auto which : {app::WorkPool::longWork, app::WorkPool::interactiveWork})
        names.push_back(app::WorkPools::pool(which).objectName().toStdString().substr(0, 15));
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && std::find(names.begin(), names.end(), name) != names.end()) return true;
    }
    return false;
}

/// A crash test's child is forked only while no thread of the pools can hold a lock it would need: none runs
/// a task, and none ends meanwhile (a thread's end gives its memory back under the allocator's lock). The wait
/// for the pools ends their threads, and Qt's threads are detached: they still run their last steps after the
/// wait returns, so the fork also waits until they are gone. Once, before the tests run.
inline void forkOnlyWhilePoolsAreIdle() {
    for (const auto which : {app::WorkPool::longWork, app::WorkPool::interactiveWork})
        app::WorkPools::pool(which).setExpiryTimeout(-1);
    beforeFork() = [] {
        app::WorkPools::waitForDone(60);
        const QDeadlineTimer deadline(60'000);
        while (poolThreadsRemain() && !deadline.hasExpired()) QThread::msleep(1);
    };
}

}  // namespace quarrow::testing
