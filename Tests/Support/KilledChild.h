#pragma once

// Crashes at a chosen step: work runs in a child process that ends itself with SIGKILL where it calls
// `dieNow()`, as a crash or a power cut ends the editor, so that what it leaves on disk, and the locks the
// system lets go of, are those of a crash at that step. No timing decides where it stops.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>

namespace quarrow::testing {

/// Ends the calling process at once, running nothing more of it: no destructor, no handler.
[[noreturn]] inline void dieNow() {
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();
}

/// Runs `work` in a child process and waits for it; true when it ended by `dieNow()`. Work that returns
/// (or throws) instead ends the child quietly, and gives false. The child must not report to the test
/// framework: only what it leaves behind is checked.
inline bool killedWhile(const std::function<void()>& work) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            work();
        } catch (...) {
        }
        ::_exit(0);
    }
    if (child < 0) return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace quarrow::testing
