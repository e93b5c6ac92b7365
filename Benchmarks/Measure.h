#pragma once

// Timing and memory figures shared by the benchmark programs.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::bench {

/// The value below which `share` of `values` lie (0.5: the median, the upper one of an even count).
inline double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::min<double>(values.size() - 1, share * values.size()));
    return values[index];
}

/// The median milliseconds of `runs` runs of the work, after one that warms the page cache and the
/// allocator.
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

/// Runs the work in a child process and waits for it, so that its memory never counts in this process's
/// peak. Throws with `what` when the work fails.
template <class Work>
void inChildProcess(Work&& work, const std::string& what) {
    const pid_t child = fork();
    if (child == 0) {
        try {
            work();
            _exit(0);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "cannot %s: %s\n", what.c_str(), error.what());
            _exit(1);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("cannot " + what);
    }
}

/// The peak memory of the work in megabytes, measured in a child process that does nothing else. A child's
/// peak counts the pages it shares with its parent, so this process first hands its freed memory back.
template <class Work>
double peakMegabytes(Work&& work) {
    malloc_trim(0);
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

/// The `main` of a benchmark over camera files: `measure(path)` for each file argument, `syntheticHour()`
/// for "--synthetic-hour". Returns the exit status: 2 without arguments, 1 when a run fails.
template <class Measure, class SyntheticHour>
int overFiles(int argc, char** argv, std::string_view program, Measure&& measure, SyntheticHour&& syntheticHour) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %.*s FILE... [--synthetic-hour]\n", static_cast<int>(program.size()),
                     program.data());
        return 2;
    }
    try {
        for (int i = 1; i < argc; ++i) {
            if (std::string_view(argv[i]) == "--synthetic-hour") {
                syntheticHour();
            } else {
                measure(std::filesystem::path(argv[i]));
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), error.what());
        return 1;
    }
    return 0;
}

/// A fresh folder under the system's temporary folder, removed with everything in it when the object goes.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder in " + pattern);
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quarrow::bench
