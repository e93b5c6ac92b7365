/*
 * Builds time ranges that cannot run backwards: a negative duration throws, a reversed pair of
 * times collapses to nothing.
 */
#include "Platform/Media/TimeRange.h"

#include <stdexcept>

namespace quarrow::media {

TimeRange::TimeRange(MediaTime start, MediaTime duration) : start(start), duration(duration) {
    if (duration.value < 0) throw std::invalid_argument("time range of negative duration");
}

TimeRange TimeRange::fromStartEnd(MediaTime start, MediaTime end) {
    // The zero keeps the start's timescale.
    return end > start ? TimeRange(start, end - start) : TimeRange(start, MediaTime(0, start.timescale));
}

}  // namespace quarrow::media
