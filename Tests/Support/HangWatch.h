#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace quarrow::testing {

/// Ends the test program, naming `what`, when the thread that made it has not let it go within `bound`: a call
/// on the GUI thread that never returns would otherwise keep the program waiting until the test runner kills
/// it, without a word of which step it was. The bound only catches a hang, far beyond any step's time.
class HangWatch {
public:
    explicit HangWatch(std::string what, std::chrono::seconds bound = std::chrono::seconds(60))
        : what_(std::move(what)), watch_([this, bound] {
              std::unique_lock lock(mutex_);
              if (done_.wait_for(lock, bound, [this] { return finished_; })) return;
              std::fprintf(stderr, "%s never returned\n", what_.c_str());
              std::fflush(stderr);
              std::_Exit(1);
          }) {}
    ~HangWatch() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        watch_.join();
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watch_;  // last: it reads the members above
};

}  // namespace quarrow::testing
