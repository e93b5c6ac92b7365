/*
 * Reads the steady clock and sleeps on it until a deadline or a stop request.
 */
#include "Platform/Media/PlaybackClock.h"

#include <condition_variable>
#include <mutex>

namespace quarrow::media {
namespace {

class SteadyClock final : public PlaybackClock {
public:
    std::chrono::nanoseconds now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }

    void waitUntil(std::chrono::nanoseconds deadline, std::stop_token interrupt) const override {
        std::mutex mutex;
        // Local to each call and never notified: the predicate stays false through spurious
        // wakeups, so only the stop token or the deadline ends the wait.
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        const auto never = [] { return false; };
        // The untimed wait keeps the largest nanosecond count out of deadline arithmetic, where it
        // could overflow.
        if (deadline == kNever) {
            wake.wait(lock, interrupt, never);
        } else {
            wake.wait_until(lock, interrupt, std::chrono::steady_clock::time_point(deadline), never);
        }
    }
};

}  // namespace

std::shared_ptr<const PlaybackClock> PlaybackClock::steady() {
    static const auto clock = std::make_shared<const SteadyClock>();
    return clock;
}

}  // namespace quarrow::media
