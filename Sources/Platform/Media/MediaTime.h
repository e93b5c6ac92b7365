#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace quarrow::media {

/// How a time is rounded when it moves to a coarser timescale.
enum class Rounding { nearest, down, up };

/// A point or length on a media time line: `value` ticks of 1/`timescale` second.
///
/// Times are integer ticks rather than seconds as doubles because frame times must add up exactly:
/// frame k of a 29.97 fps track starts at k × 1001/30000 s, and a sum of doubles drifts away from that
/// over an hour of video. Arithmetic between two timescales moves to their least common multiple, so
/// it stays exact; comparison is exact across timescales (1/2 == 2/4).
struct MediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 1;  ///< ticks per second, always > 0

    constexpr MediaTime() = default;
    /// Throws std::invalid_argument for a timescale that is not positive.
    MediaTime(std::int64_t value, std::int32_t timescale);

    /// `seconds` in ticks of 1/`timescale`, rounded half away from zero; NaN gives zero and values
    /// beyond the 64-bit range are clamped.
    static MediaTime fromSeconds(double seconds, std::int32_t timescale);

    double seconds() const { return static_cast<double>(value) / timescale; }

    /// The same time in ticks of 1/`newTimescale`, rounded as asked.
    MediaTime convertedTo(std::int32_t newTimescale, Rounding rounding = Rounding::nearest) const;

    /// How many whole `step`s fit into this time, rounded toward minus infinity (the index of the frame
    /// that contains this time, for frames of length `step` starting at zero). `step` must be positive.
    std::int64_t floorDivided(MediaTime step) const;

    /// This time × `numerator` ÷ `denominator`, in ticks of 1/`newTimescale`, rounded as asked: the exact
    /// rescaling of a stretch of time played faster or slower. `denominator` must not be zero.
    MediaTime scaled(MediaTime numerator, MediaTime denominator, std::int32_t newTimescale,
                     Rounding rounding = Rounding::nearest) const;

    /// "1001/30000" (value/timescale), for messages and test output.
    std::string text() const;

    // Sums and differences are exact; a result beyond the 64-bit range throws std::overflow_error.
    friend MediaTime operator+(MediaTime a, MediaTime b);
    friend MediaTime operator-(MediaTime a, MediaTime b);
    friend MediaTime operator*(MediaTime a, std::int64_t factor);
    MediaTime operator-() const;
    MediaTime& operator+=(MediaTime other) { return *this = *this + other; }

    friend std::strong_ordering operator<=>(MediaTime a, MediaTime b);
    friend bool operator==(MediaTime a, MediaTime b) { return (a <=> b) == 0; }
};

}  // namespace quarrow::media
