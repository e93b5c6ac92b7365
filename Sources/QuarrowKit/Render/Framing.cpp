/*
 * Turns a pan and zoom into the source rectangle that a picture area shows, and turns drags back
 * into pans. Dragging works through the same visible rectangle that drawing uses, so both agree on
 * scale and slack. The set files framings under a rounded aspect ratio written as text, which is
 * why lookup, storing and removal all go through one key function.
 */
#include "QuarrowKit/Render/Framing.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/RecordFields.h"

#include <algorithm>
#include <cmath>

namespace quarrow {
namespace {

constexpr ClosedRange kPan{-1, 1};

constexpr auto kFramingFields =
    record::Fields<Framing>().required("x", &Framing::x).required("y", &Framing::y).required("zoom", &Framing::zoom);
constexpr auto kSetFields = record::Fields<FramingSet>().required("byShape", &FramingSet::byShape);

// Pans and zooms are stored unlimited and limited where used; a NaN counts as centred, an infinity as
// the bound it points to.
double usedPan(double pan) { return std::isnan(pan) ? 0 : std::clamp(pan, kPan.lower, kPan.upper); }
double usedZoom(double zoom) {
    // std::clamp would hand a NaN back unchanged, hence the separate test.
    return std::isnan(zoom) ? 1 : std::clamp(zoom, Framing::zoomRange.lower, Framing::zoomRange.upper);
}

}  // namespace

// The tolerance lets a framing dragged back to the middle count as centred despite rounding.
bool Framing::isCentered() const { return std::abs(x) < 1e-6 && std::abs(y) < 1e-6 && std::abs(zoom - 1) < 1e-6; }

base::Rect Framing::visibleRect(base::Size source, base::Size frame) const {
    if (!(source.width > 0 && source.height > 0 && frame.width > 0 && frame.height > 0)) {
        return {0, 0, source.width, source.height};
    }
    // The larger ratio covers the frame on both axes. A 1920×1080 source in a 1080×1920 frame at
    // zoom 1 gives max(0.5625, 1.778), so a 607.5×1080 part shows.
    const double scale = std::max(frame.width / source.width, frame.height / source.height) * usedZoom(zoom);
    const double width = std::min(frame.width / scale, source.width);
    const double height = std::min(frame.height / scale, source.height);
    // The pan's −1 … 1 becomes 0 … 1 of the slack: with 1312.5 pixels to spare, pan 0 starts at
    // 656.25.
    return {(usedPan(x) + 1) / 2 * (source.width - width), (usedPan(y) + 1) / 2 * (source.height - height), width,
            height};
}

Framing Framing::dragged(base::Size by, base::Size source, base::Size frame) const {
    const base::Rect visible = visibleRect(source, frame);
    const double scale = frame.width / visible.width;  // frame units per source pixel
    const double slackX = source.width - visible.width;
    const double slackY = source.height - visible.height;
    Framing moved = *this;
    // Subtracted because a picture pulled right uncovers more of its left. At scale 1.778 and
    // 1312.5 pixels of slack, a drag of 175 moves x by −0.15. The half-pixel test avoids dividing
    // by almost nothing.
    if (slackX > 0.5) moved.x = kPan.clamped(x - by.width / scale * 2 / slackX);
    if (slackY > 0.5) moved.y = kPan.clamped(y - by.height / scale * 2 / slackY);
    return moved;
}

Framing Framing::zoomed(double to) const { return {x, y, usedZoom(to)}; }

Framing Framing::fromJson(const base::Json& object) { return kFramingFields.read(object); }

base::Json Framing::toJson() const { return kFramingFields.write(*this); }

std::string FramingSet::key(base::Size output) {
    if (!(output.height > 0)) return "1.00";
    // Sizes whose ratios round alike share an entry, as 1920×1080 and 3840×2160 do.
    return base::formatted("%.2f", output.width / output.height);
}

Framing FramingSet::operator[](base::Size output) const {
    const auto found = byShape.find(key(output));
    return found == byShape.end() ? Framing::centered() : found->second;
}

void FramingSet::set(base::Size output, const Framing& framing) {
    if (framing.isCentered()) {
        byShape.erase(key(output));
    } else {
        byShape[key(output)] = framing;
    }
}

FramingSet FramingSet::fromJson(const base::Json& object) { return kSetFields.read(object); }

base::Json FramingSet::toJson() const { return kSetFields.write(*this); }

}  // namespace quarrow
