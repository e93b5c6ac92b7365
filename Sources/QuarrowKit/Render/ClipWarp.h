#pragma once

#include "QuarrowKit/Align/TimeMap.h"
#include "QuarrowKit/Render/ClipEffects.h"

#include <optional>
#include <vector>

namespace quarrow {

/// A clip's time warp under its speed changes and freeze frames: pieces laid end to end in output time,
/// each playing a stretch of the source at one constant speed or holding one source frame, and the map
/// from the clip's output time to its source time. An eased speed change becomes short runs of constant
/// speed, so that constant-rate track edits reproduce its ramps. An immutable value.
class ClipWarp {
public:
    struct Piece {
        double source = 0;        // source time where the piece starts
        double sourceLength = 0;  // source seconds it covers; 0 for a held frame
        double at = 0;            // output time where it starts, from 0 at the clip's first frame
        double length = 0;        // output seconds it lasts
        bool flash = false;       // a freeze frame marked with a white flash

        bool isFreeze() const { return sourceLength <= 0; }
        double speed() const { return length > 0 ? sourceLength / length : 1; }
        double end() const { return at + length; }
        double sourceEnd() const { return source + sourceLength; }

        friend bool operator==(const Piece&, const Piece&) = default;
    };

    /// One point of the level of the clip's own sound: output seconds and a linear gain.
    struct LevelPoint {
        double t = 0;
        double g = 0;

        friend bool operator==(const LevelPoint&, const LevelPoint&) = default;
    };

    /// The warp of the source range [start, end] of a clip whose source lasts `limit` seconds. An end
    /// before the start gives no pieces; a negative or NaN limit counts as 0. Only the speed changes and
    /// freeze frames of `effects` are used.
    static ClipWarp forRange(double start, double end, const ClipEffects& effects, double limit);
    /// The warp of a clip that starts at source `start` and plays for `playing` output seconds, reading as
    /// far into the source as it needs, at most to `limit`.
    static ClipWarp forPlaying(double start, double playing, const ClipEffects& effects, double limit);

    const std::vector<Piece>& pieces() const { return pieces_; }
    /// The source time where the clip starts.
    double start() const { return start_; }
    /// The source time the last piece reaches.
    double end() const { return end_; }
    /// Output time → source time; one point per piece boundary, flat over held frames.
    const TimeMap& map() const { return map_; }

    /// The output length.
    double duration() const;
    /// The output time at which the clip shows source time `source`: the first instant of a hold for a
    /// frozen one; nothing outside [start, end].
    std::optional<double> clipTime(double source) const;
    /// The output start times of the freeze frames marked with a flash.
    std::vector<double> flashes() const;
    /// The level of the clip's own sound over output time: full up to double speed, fading to silence at
    /// triple speed, silent above and over freezes, with 0.08 s slopes at the changes; nothing when every
    /// piece plays at full level.
    std::optional<std::vector<LevelPoint>> soundLevel() const;
    /// Whether every piece plays at speed 1 without a freeze.
    bool isRealTime() const;
    bool hasSlowMotion() const;

    friend bool operator==(const ClipWarp&, const ClipWarp&) = default;

private:
    ClipWarp(std::vector<Piece> pieces, double start);

    std::vector<Piece> pieces_;
    double start_;
    double end_;
    TimeMap map_;
};

}  // namespace quarrow
