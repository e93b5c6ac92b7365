#pragma once

#include "Platform/Media/Player.h"
#include "Support/Scheduler.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

namespace quarrow::app {

/// Makes a paused preview draw its current frame again after a live edit (a framing, picture or text
/// change the compositor reads from its shared boxes), at most once per player per 1/30 s however many
/// edits a slider or a drag sends, and always once more after the last request of a burst, so that the
/// final value is the one on screen.
///
/// Players are known by a serial number of their own (`newSerial`), never by their address: a player
/// made after another was freed may get the freed one's address, and would inherit its window. A
/// deferred redraw holds its player weakly; a player gone by then is left alone. One throttle serves
/// any number of players, each throttled on its own; what it remembers goes with it.
///
/// GUI thread only; the wait goes through the Scheduler, and no timer runs while nothing is edited.
class RedrawThrottle {
public:
    static constexpr double kWindow = 1.0 / 30;  // seconds between two redraws of one player

    /// What a redraw does; by default the player's own `redrawCurrentFrame`.
    using Redraw = std::function<void(media::Player&)>;

    explicit RedrawThrottle(Scheduler& scheduler, Redraw redraw = {});
    RedrawThrottle(const RedrawThrottle&) = delete;
    RedrawThrottle& operator=(const RedrawThrottle&) = delete;

    /// A number no other player of this process has had; any thread.
    static std::uint64_t newSerial();

    /// Redraws the player now when its last redraw is at least 1/30 s ago (or there was none), else once
    /// when that window ends, unless that redraw is already on its way.
    void request(std::uint64_t serial, const std::weak_ptr<media::Player>& player);

    /// Players with a deferred redraw on its way.
    int pendingCount() const { return static_cast<int>(pending_.size()); }

private:
    void redrawNow(std::uint64_t serial, media::Player& player);

    Scheduler& scheduler_;
    Redraw redraw_;
    QObject context_;                                 // deferred redraws are dropped with the throttle
    std::unordered_map<std::uint64_t, double> last_;  // serial → scheduler time of its last real redraw
    std::set<std::uint64_t> pending_;                 // serials with a deferred redraw scheduled
};

}  // namespace quarrow::app
