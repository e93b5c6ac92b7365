#pragma once

// Crashes at a chosen step: work runs in a child process that ends itself with SIGKILL where it calls
// `dieNow()`, as a crash or a power cut ends the editor, so that what it leaves on disk, and the locks the
// system lets go of, are those of a crash at that step. No timing decides where it stops. And the work of
// another editor, going on while the test looks.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>

namespace quarrow::testing {

/// Runs before each fork. A child forked while another thread holds a lock of the allocator would wait for it
/// for ever (the sanitizers' allocator takes no lock around a fork): a program whose threads may be at work
/// sets it to wait until they are idle.
inline std::function<void()>& beforeFork() {
    static std::function<void()> hook;
    return hook;
}

/// Ends the calling process at once, running nothing more of it: no destructor, no handler.
[[noreturn]] inline void dieNow() {
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();
}

/// Runs `work` in a child process and waits for it; true when it ended by `dieNow()`. Work that returns
/// (or throws) instead ends the child quietly, and gives false. The child must not report to the test
/// framework: only what it leaves behind is checked.
inline bool killedWhile(const std::function<void()>& work) {
    if (beforeFork()) beforeFork()();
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

/// Work of another process that goes on until the test ends it: `work` runs in a child process and calls the
/// function it is given with what it holds (a file it writes, a lock) still alive; the child then waits, and
/// at `end()` ends at once, without running anything more of it (no destructor), as a process that dies.
class ChildAtWork {
public:
    explicit ChildAtWork(const std::function<void(const std::function<void()>& holdUntilEnded)>& work) {
        int ready[2];
        int ending[2];
        if (::pipe(ready) != 0) return;
        if (::pipe(ending) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        if (beforeFork()) beforeFork()();
        std::fflush(nullptr);
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(ending[1]);  // so that the end of the test's side ends the wait below
            try {
                work([&] {
                    char byte = 0;
                    if (::write(ready[1], "x", 1) == 1) (void)!::read(ending[0], &byte, 1);
                    ::_exit(0);
                });
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(ready[1]);
        ::close(ending[0]);
        ending_ = ending[1];
        char byte = 0;
        working_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~ChildAtWork() { end(); }
    ChildAtWork(const ChildAtWork&) = delete;
    ChildAtWork& operator=(const ChildAtWork&) = delete;

    /// The child got as far as holding what its work made.
    bool working() const { return working_; }
    /// Stops the child where it is, as a hung program stands: it answers nothing until it ends.
    void stop() {
        if (child_ > 0 && ::kill(child_, SIGSTOP) == 0) stopped_ = true;
    }
    /// Ends the child and waits for it.
    void end() {
        if (ending_ >= 0) ::close(ending_);
        ending_ = -1;
        // A stopped child reads nothing: it is killed, as its holds go with it all the same.
        if (child_ > 0 && stopped_) ::kill(child_, SIGKILL);
        if (child_ > 0) {
            while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int ending_ = -1;
    bool working_ = false;
    bool stopped_ = false;
};

}  // namespace quarrow::testing
