#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Core/ClosedRange.h"

#include <array>
#include <string>

namespace quarrow {

/// Slow motion or fast-forward over a stretch of a clip's source, with eased ramps in and out. Times
/// are source seconds; the constructor (and so the reader) orders them and keeps the speed and the ease
/// in range.
class SpeedChange {
public:
    static constexpr ClosedRange speedRange{0.25, 8};
    static constexpr ClosedRange easeRange{0, 2};
    /// The factors the effects panel offers.
    static constexpr std::array<double, 3> slowSpeeds = {0.25, 1.0 / 3, 0.5};
    static constexpr std::array<double, 3> fastSpeeds = {2, 4, 8};
    /// Seconds of a new speed change.
    static constexpr double defaultLength = 2.0;

    /// Start and end in either order; the speed clamped to `speedRange` and the ease to `easeRange` (a
    /// value that is not finite gives the range's lower bound).
    SpeedChange(base::Uuid id, double start, double end, double speed, double ease);

    const base::Uuid& id() const { return id_; }
    double start() const { return start_; }
    double end() const { return end_; }
    /// The playback factor: below 1 slow motion, above 1 fast-forward.
    double speed() const { return speed_; }
    /// Output seconds over which the speed ramps from 1 to `speed` at the start, and back at the end.
    double ease() const { return ease_; }
    bool isSlow() const { return speed_ < 1; }
    double length() const { return end_ - start_; }

    /// The text of a speed factor: "¼×", "⅓×", "½×", "⅔×", "¾×", "2×", "1.5×".
    static std::string format(double factor);

    /// Needs "start" and "end"; a missing "id" gets a new one, "speed" 0.5 and "ease" 0.4.
    static SpeedChange fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const SpeedChange&, const SpeedChange&) = default;

private:
    base::Uuid id_;
    double start_;
    double end_;
    double speed_;
    double ease_;
};

}  // namespace quarrow
