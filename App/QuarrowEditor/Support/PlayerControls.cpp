/*
 * Works out where a player's picture goes, what its time text says and how its scrubber's whole
 * numbers map to media times, in functions that share no state. `scrubberMaximum` sets the scale
 * the other two scrubber functions count on, so all three need the same `end` to agree.
 */
#include "Support/PlayerControls.h"

#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace quarrow::app {
namespace {

constexpr std::int32_t kMilliseconds = 1000;

// 3725.9 seconds give "1:02:05".
std::string hoursText(double seconds) {
    const auto whole = base::clampedCast<std::int64_t>(std::floor(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    return text;
}

}  // namespace

QRect aspectFitRect(QSize picture, QRect bounds) {
    if (picture.isEmpty() || bounds.isEmpty()) return {};
    // Compared as integer products, so that a picture of exactly the bounds' shape fills them.
    const std::int64_t wide = std::int64_t{picture.width()} * bounds.height();
    const std::int64_t tall = std::int64_t{picture.height()} * bounds.width();
    int width = bounds.width();
    int height = bounds.height();
    // A picture of 1600 × 900 in bounds of 800 × 600 compares 960000 with 720000: the width stays
    // 800, the height becomes 450, and bars of 75 go above and below.
    if (wide >= tall) {
        height = std::max(1, base::clampedRound<int>(double(bounds.width()) * picture.height() / picture.width()));
        height = std::min(height, bounds.height());
    } else {
        width = std::max(1, base::clampedRound<int>(double(bounds.height()) * picture.width() / picture.height()));
        width = std::min(width, bounds.width());
    }
    return {bounds.x() + (bounds.width() - width) / 2, bounds.y() + (bounds.height() - height) / 2, width, height};
}

std::string playerTimeText(double seconds, double length) {
    // Negated because NaN fails every comparison: `length <= 0` would let it through.
    if (!(length > 0)) length = 0;
    if (!(seconds > 0)) seconds = 0;
    seconds = std::min(seconds, length);
    if (length >= 3600) return hoursText(seconds) + " / " + hoursText(length);
    return TimeFormat::clock(seconds) + " / " + TimeFormat::clock(length);
}

int scrubberMaximum(media::MediaTime end) {
    if (end <= media::MediaTime()) return 0;
    const std::int64_t milliseconds = end.convertedTo(kMilliseconds, media::Rounding::up).value;
    return static_cast<int>(std::min<std::int64_t>(milliseconds, INT_MAX));
}

int scrubberValue(media::MediaTime time, media::MediaTime end) {
    const int maximum = scrubberMaximum(end);
    // Tested before rounding down: with an end of 1000.4 ms the maximum is 1001, but the end
    // itself would round down to 1000 and the scrubber would stop one short.
    if (time >= end) return maximum;
    if (time <= media::MediaTime()) return 0;
    const std::int64_t milliseconds = time.convertedTo(kMilliseconds, media::Rounding::down).value;
    return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, maximum));
}

media::MediaTime scrubberTime(int value, media::MediaTime end) {
    if (end <= media::MediaTime() || value <= 0) return media::MediaTime();
    // The maximum may lie past the end by part of a millisecond, or far before it when held at the
    // largest int, so it is answered with `end` itself and not with its count.
    if (value >= scrubberMaximum(end)) return end;
    return std::min(media::MediaTime(value, kMilliseconds), end);
}

}  // namespace quarrow::app
