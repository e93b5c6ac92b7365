#pragma once

// Timing and memory figures shared by the benchmark programs.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace quarrow::bench {

/// The median time in milliseconds of `runs` calls of `work`, after one call that warms the page cache and
/// the allocator.
template <class Work>
double medianMilliseconds(Work&& work, int runs = 5) {
    work();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// The peak memory in megabytes of a child process that runs `work` and nothing else. Call it while this
/// process is still small: a child's peak counts the pages it shares with its parent. Throws
/// std::runtime_error when the child cannot run or `work` throws.
template <class Work>
double peakMegabytes(Work&& work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("cannot open a pipe");
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        long peak = -1;
        try {
            work();
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            peak = usage.ru_maxrss;
        } catch (...) {
        }
        const bool sent = ::write(pipeFds[1], &peak, sizeof peak) == sizeof peak;
        _exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    long peak = -1;
    const bool received = child > 0 && ::read(pipeFds[0], &peak, sizeof peak) == sizeof peak;
    ::close(pipeFds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (!received || peak < 0) throw std::runtime_error("cannot measure the peak memory");
    return static_cast<double>(peak) / 1024;
}

}  // namespace quarrow::bench
