/*
 * Copies and compares pictures row by row, gives a clip its least extent, and turns a save
 * request's kind into a fixed text.
 */
#include "ApplicationModel/ModelRecords.h"

#include "Platform/Media/VideoFrame.h"

#include <algorithm>
#include <cstring>

namespace quarrow::app {

Image imageOf(const media::VideoFrame& frame) {
    auto bitmap = base::Bitmap::make(frame.width(), frame.height());
    const auto rowBytes = static_cast<std::size_t>(frame.width()) * 4;
    for (int y = 0; y < frame.height(); ++y) {
        // Rows are copied one at a time, width × 4 bytes each, because the bitmap's stride may be
        // longer than a row of pixels.
        std::memcpy(bitmap->mutableData() + y * bitmap->stride(), frame.row(y), rowBytes);
    }
    return bitmap;
}

bool sameImage(const Image& a, const Image& b) {
    if (a == b) return true;
    if (!a || !b || a->width() != b->width() || a->height() != b->height()) return false;
    const auto rowBytes = static_cast<std::size_t>(a->width()) * 4;
    for (int y = 0; y < a->height(); ++y) {
        if (std::memcmp(a->row(y), b->row(y), rowBytes) != 0) return false;
    }
    return true;
}

// With `start` 10 and `end` 10.2 the range is 10 to 10.5; with `end` 12 it is 10 to 12.
ClosedRange TimelineClip::range() const { return {start, std::max(end, start + 0.5)}; }

std::string SaveSheetRequest::identity() const {
    switch (kind) {
    case Kind::beforeImport:
        return "beforeImport";
    case Kind::save:
        return "save";
    case Kind::saveAs:
        return "saveAs";
    case Kind::beforeCopyMedia:
        return "beforeCopyMedia";
    }
    return "save";
}

}  // namespace quarrow::app
