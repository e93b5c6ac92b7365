#include "Shell/ExitBound.h"

#include "Support/BackgroundTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace quarrow::app {
namespace {

// Each case runs in a process of its own: the bound ends that process, and the first stop request it
// counts from is process-wide.
TEST(ExitBound, WorkThatIgnoresItsStopEndsTheProcessAndWorkThatStopsLetsItGoOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        bool ignoresStop;
        int code;
        const char* stderrText;
    } rows[] = {
        {"ignores its stop token", true, 0, "longWork still busy 1 s after it was asked to stop"},
        {"stops when asked", false, 3, "went on after the work"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bool ignoresStop = row.ignoresStop;
        EXPECT_EXIT(
            {
                std::atomic<bool> started = false;
                QObject guard;
                startTask(
                    WorkPool::longWork, &guard,
                    [&started, ignoresStop](std::stop_token stop) {
                        started = true;
                        // Work that never looks at its token, or looks every few milliseconds.
                        std::mutex lock;
                        std::condition_variable_any never;
                        std::unique_lock hold(lock);
                        if (ignoresStop)
                            never.wait(hold, [] { return false; });
                        else
                            never.wait(hold, stop, [] { return false; });
                    },
                    [](TaskResult<void>) {});
                while (!started) std::this_thread::yield();
                ExitBound::stopWork(1.0);
                std::fputs("went on after the work\n", stderr);
                std::exit(3);
            },
            ::testing::ExitedWithCode(row.code), ::testing::HasSubstr(row.stderrText));
    }
}

}  // namespace
}  // namespace quarrow::app
