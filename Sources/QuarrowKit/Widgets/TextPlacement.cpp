/*
 * Converts text placements to pixel rectangles and back, and snaps dragged boxes to guide lines.
 * `rect` and `at` share one equation: `rect` computes a position from an anchor and an offset,
 * while `at` picks the anchor first and then solves the same equation for the offset, so a change
 * to one needs the matching change in the other. Presets are plain rows of numbers, recognised
 * again by exact comparison.
 */
#include "QuarrowKit/Widgets/TextPlacement.h"

#include "QuarrowKit/Core/CliName.h"
#include "QuarrowKit/Core/RecordFields.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quarrow {
namespace {

using enum TextPlacement::Preset;

// In the order of the cases.
constexpr std::array<TextPlacement, 6> kPresets = {{
    {0, 0, 0, 0},
    {0.5, 0, 0, 0},
    {1, 0, 0, 0},
    {0.5, 0.5, 0, 0},
    {0, 1, 0, -0.33},
    {0.5, 1, 0, 0},
}};

/// 0, 0.5 or 1 by the third of the area a fraction lies in.
double anchorOf(double fraction) {
    // Exactly one third or two thirds counts as the middle. A box centred outside the area still
    // gets the outer anchor on its side.
    if (fraction < 1.0 / 3.0) return 0;
    if (fraction > 2.0 / 3.0) return 1;
    return 0.5;
}

/// The offset that puts the box's anchor point where it is, rounded to millionths; below 0.0002 it is 0.
double offsetOf(double boxMin, double boxSize, double areaMin, double areaSize, double anchor) {
    // This is the equation of `rect` solved for the offset. With an area from 0 to 1000, a box at
    // 410 that is 200 wide and anchor 0.5, it gives (410 + 100) / 1000 - 0.5 = 0.01.
    const double offset = (boxMin + anchor * boxSize - areaMin) / areaSize - anchor;
    // Across 1920 pixels 0.0002 is 0.384 pixels, so the box moves by less than half a pixel, and
    // the clean zero lets `preset` match by equality.
    if (std::abs(offset) < 0.0002) return 0;
    return std::round(offset * 1'000'000) / 1'000'000;
}

struct Match {
    double shift;
    double line;
};

/// The closest feature-to-line pair within the tolerance; ties keep the earlier feature, then line.
std::optional<Match> bestMatch(const std::array<double, 3>& features, const std::array<double, 5>& lines,
                               double tolerance) {
    std::optional<Match> best;
    for (const double feature : features) {
        for (const double line : lines) {
            const double shift = line - feature;
            // The negated comparison also rejects a tolerance that is NaN, and a negative one
            // matches nothing.
            if (!std::isfinite(shift) || !(std::abs(shift) <= tolerance)) continue;
            if (!best || std::abs(shift) < std::abs(best->shift)) best = Match{shift, line};
        }
    }
    return best;
}

constexpr auto kFields = record::Fields<TextPlacement>()
                             .required("anchorX", &TextPlacement::anchorX)
                             .required("anchorY", &TextPlacement::anchorY)
                             .required("dx", &TextPlacement::dx)
                             .required("dy", &TextPlacement::dy);

}  // namespace

// The enumerator's value is the row number, so reordering the cases without reordering `kPresets`
// would silently swap placements.
TextPlacement TextPlacement::of(Preset preset) { return kPresets[static_cast<std::size_t>(preset)]; }

std::optional<TextPlacement::Preset> TextPlacement::preset() const {
    for (const auto candidate : base::allCases<Preset>()) {
        if (of(candidate) == *this) return candidate;
    }
    return std::nullopt;
}

base::Rect TextPlacement::rect(base::Size box, const base::Rect& area, const base::Rect& bounds) const {
    const double x = area.minX() + (anchorX + dx) * area.width - box.width * anchorX;
    const double y = area.minY() + (anchorY + dy) * area.height - box.height * anchorY;
    // The upper limit is never below `minX`: for bounds 0 to 1000 and a box 1200 wide it is max(0,
    // -200) = 0, which pins the box to the left edge.
    const double keptX = std::min(std::max(x, bounds.minX()), std::max(bounds.minX(), bounds.maxX() - box.width));
    const double keptY = std::min(std::max(y, bounds.minY()), std::max(bounds.minY(), bounds.maxY() - box.height));
    return {std::round(keptX), std::round(keptY), box.width, box.height};
}

TextPlacement TextPlacement::at(const base::Rect& box, const base::Rect& area) {
    // Written as a negated test so that NaN sizes are caught too, before the divisions below.
    if (!(area.width > 0) || !(area.height > 0)) return topCenter;
    const double anchorX = anchorOf((box.midX() - area.minX()) / area.width);
    const double anchorY = anchorOf((box.midY() - area.minY()) / area.height);
    return {anchorX, anchorY, offsetOf(box.minX(), box.width, area.minX(), area.width, anchorX),
            offsetOf(box.minY(), box.height, area.minY(), area.height, anchorY)};
}

TextPlacement::Snapped TextPlacement::snap(const base::Rect& box, const base::Rect& area, double tolerance) {
    Snapped snapped{box, {}};
    // Each axis is matched on its own. For an area from 0 to 900 and a box at 295 that is 100
    // wide, with tolerance 8, the left edge is 5 from the line at 300, so x becomes 300 and the
    // guide is drawn there.
    const std::array<double, 5> verticalLines = {area.minX(), area.minX() + area.width / 3, area.midX(),
                                                 area.minX() + 2 * area.width / 3, area.maxX()};
    if (const auto match = bestMatch({box.minX(), box.midX(), box.maxX()}, verticalLines, tolerance)) {
        snapped.rect.x += match->shift;
        snapped.guides.push_back({true, match->line});
    }
    const std::array<double, 5> horizontalLines = {area.minY(), area.minY() + area.height / 3, area.midY(),
                                                   area.minY() + 2 * area.height / 3, area.maxY()};
    if (const auto match = bestMatch({box.minY(), box.midY(), box.maxY()}, horizontalLines, tolerance)) {
        snapped.rect.y += match->shift;
        snapped.guides.push_back({false, match->line});
    }
    return snapped;
}

TextPlacement TextPlacement::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json TextPlacement::toJson() const { return kFields.write(*this); }

std::optional<TextPlacement::Preset> textPresetFromCliName(std::string_view text) {
    static constexpr std::array<CliNames<TextPlacement::Preset>, 6> kNames = {{
        {topLeft, {"top-left"}},
        {topCenter, {"top", "top-center"}},
        {topRight, {"top-right"}},
        {center, {"center", "centre", "middle"}},
        {lowerThird, {"lower-third", "lower-left"}},
        {bottomCenter, {"bottom", "bottom-center"}},
    }};
    return fromCliName(text, kNames, Underscores::asDashes);
}

}  // namespace quarrow
