#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

namespace quarrow::media {

/// The time a player plays by: a monotonic clock and a way to wait for it. The player's threads wait on
/// it for the moment a frame is due, so a test can drive playback by moving a clock of its own instead of
/// sleeping. Both members are called from any thread.
class PlaybackClock {
public:
    static constexpr std::chrono::nanoseconds kNever = std::chrono::nanoseconds::max();

    virtual ~PlaybackClock() = default;
    virtual std::chrono::nanoseconds now() const = 0;
    /// Returns once `now()` has reached `deadline` (never for `kNever`) or `interrupt` is asked to stop,
    /// whichever comes first.
    virtual void waitUntil(std::chrono::nanoseconds deadline, std::stop_token interrupt) const = 0;

    /// The system's steady clock.
    static std::shared_ptr<const PlaybackClock> steady();
};

}  // namespace quarrow::media
