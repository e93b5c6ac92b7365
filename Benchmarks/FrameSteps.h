#pragma once

// One-picture steps through a player, as the mark editor makes them: shared by the benchmark programs that
// report how long a step takes.

#include "Platform/Media/Player.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace quarrow::bench {

/// The milliseconds of each of `count` steps of `direction` (+1 or −1) pictures through a player of `item`
/// from `from`, each timed from the request to the step's completion (its picture shown). A few steps
/// before warm the decoders. Throws when a step does not complete.
inline std::vector<double> frameStepMilliseconds(const media::PlayerItem& item, media::MediaTime from, int count,
                                                 int direction = 1) {
    media::Player player(media::Player::Options{});
    player.replaceCurrentItem(item);
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    bool moved = true;
    const auto wait = [&](int target) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return done >= target; })) {
            throw std::runtime_error("a step did not complete");
        }
    };
    const auto completion = [&](bool ok) {
        const std::lock_guard lock(mutex);
        ++done;
        moved = moved && ok;
        changed.notify_all();
    };
    player.seek(from, media::MediaTime(), media::MediaTime(), completion);
    wait(1);
    constexpr int kWarmUp = 3;
    for (int i = 0; i < kWarmUp; ++i) {
        player.step(direction, completion);
        wait(2 + i);
    }
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        player.step(direction, completion);
        wait(2 + kWarmUp + i);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (!moved) throw std::runtime_error("a step did not move (the end of the pictures?)");
    return times;
}

}  // namespace quarrow::bench
