#include "Support/RedrawThrottle.h"

#include <atomic>

namespace quarrow::app {

RedrawThrottle::RedrawThrottle(Scheduler& scheduler, Redraw redraw)
    : scheduler_(scheduler), redraw_(std::move(redraw)) {
    if (!redraw_) redraw_ = [](media::Player& player) { player.redrawCurrentFrame(); };
}

std::uint64_t RedrawThrottle::newSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void RedrawThrottle::request(std::uint64_t serial, const std::weak_ptr<media::Player>& player) {
    const std::shared_ptr<media::Player> alive = player.lock();
    if (!alive) return;
    const double now = scheduler_.now();
    const auto last = last_.find(serial);
    // Strictly inside: a request exactly one window after the last redraw draws at once (a nanosecond's
    // leeway, so the deferred redraw never misses its window by a rounding of the clock's sums).
    if (last != last_.end() && now - last->second < kWindow - 1e-9) {
        if (!pending_.insert(serial).second) return;
        scheduler_.after(kWindow, &context_, [this, serial, player] {
            pending_.erase(serial);
            request(serial, player);
        });
        return;
    }
    redrawNow(serial, *alive);
}

void RedrawThrottle::redrawNow(std::uint64_t serial, media::Player& player) {
    // The time counts even when the player has nothing to draw, so the next request waits all the same.
    last_[serial] = scheduler_.now();
    redraw_(player);
}

}  // namespace quarrow::app
