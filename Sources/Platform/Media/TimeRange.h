#pragma once

#include "Platform/Media/MediaTime.h"

#include <optional>

namespace quarrow::media {

/// A stretch of a media time line: from `start` for `duration` (never negative), the end excluded.
struct TimeRange {
    MediaTime start;
    MediaTime duration;

    constexpr TimeRange() = default;
    /// Throws std::invalid_argument for a negative duration.
    TimeRange(MediaTime start, MediaTime duration);
    /// From `start` to `end`; an end before the start gives an empty range at `start`.
    static TimeRange fromStartEnd(MediaTime start, MediaTime end);

    MediaTime end() const { return start + duration; }
    bool isEmpty() const { return duration.value == 0; }
    /// start ≤ time < end.
    bool containsTime(MediaTime time) const { return start <= time && time < end(); }

    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

}  // namespace quarrow::media
