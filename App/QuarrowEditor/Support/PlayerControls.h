#pragma once

#include "Platform/Media/MediaTime.h"

#include <QRect>
#include <QSize>

#include <string>

namespace quarrow::app {

/// The rectangle inside `bounds` where a picture of size `picture` shows whole, as large as it fits and
/// keeping its shape, centred between bars. In whole pixels, so that the picture's edges stay sharp: the
/// side that fits fills `bounds` exactly, the other is rounded to the nearest pixel (at least one), and an
/// odd pixel of the bars goes to the right or bottom one. Empty when either size is empty.
QRect aspectFitRect(QSize picture, QRect bounds);

/// The player's time over its length, "0:12 / 1:23": whole seconds, rounded down. Once the length
/// reaches an hour both sides carry hours ("0:00:12 / 1:02:03"), so the text keeps its width while it
/// plays. The time is held within 0 … length; NaN and negative values count as 0.
std::string playerTimeText(double seconds, double length);

/// The scrubber counts milliseconds from 0 to `scrubberMaximum(end)`, the playable range's end rounded up
/// (at most the largest int).
int scrubberMaximum(media::MediaTime end);
/// The scrubber value that shows `time`: its milliseconds rounded down, held within 0 … maximum; a time
/// at or past the end is the maximum.
int scrubberValue(media::MediaTime time, media::MediaTime end);
/// The time a scrubber value asks for: its milliseconds, held within 0 … end; the maximum is exactly
/// `end`, so dragging to the right edge reaches the last frame.
media::MediaTime scrubberTime(int value, media::MediaTime end);

}  // namespace quarrow::app
