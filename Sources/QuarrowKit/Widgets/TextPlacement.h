#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quarrow {

/// Where a text box sits relative to an area of the frame: which point of the box (`anchorX`, `anchorY`: 0
/// its left or top edge, 0.5 its middle, 1 its right or bottom edge) lands at the same fraction of the area,
/// moved by `dx` and `dy` fractions of the area's width and height (y grows downward). Also the geometry
/// shared by drawing and editing: the box for a placement, the placement for a dropped box, and snapping a
/// dragged box to guide lines.
struct TextPlacement {
    /// Named placements for the panel and the command line; a placement is always stored as its numbers.
    enum class Preset { topLeft, topCenter, topRight, center, lowerThird, bottomCenter };

    /// A line a dragged box snapped to: vertical at an x position, or horizontal at a y position.
    struct Guide {
        bool vertical = true;
        double position = 0;
        bool operator==(const Guide&) const = default;
    };

    struct Snapped {
        base::Rect rect;
        std::vector<Guide> guides;  // at most two, the vertical one first
    };

    double anchorX = 0.5;
    double anchorY = 0;
    double dx = 0;
    double dy = 0;

    /// The placement of a new text: the top middle of the area.
    static const TextPlacement topCenter;

    static TextPlacement of(Preset preset);
    /// The preset with exactly these four numbers, if any.
    std::optional<Preset> preset() const;

    /// The rectangle of a box of `box` size placed in `area`, kept inside `bounds` (a box larger than the
    /// bounds sits at their left or top edge), at whole-pixel x and y.
    base::Rect rect(base::Size box, const base::Rect& area, const base::Rect& bounds) const;
    /// The placement that puts `box` where it is: anchored by the third of `area` its middle lies in, with
    /// offsets rounded to millionths and tiny ones dropped. `topCenter` for an area without size.
    static TextPlacement at(const base::Rect& box, const base::Rect& area);
    /// `box` moved onto the nearest of the area's edge, third and middle lines that one of its edges or its
    /// middle lies within `tolerance` of, on each axis; its size never changes.
    static Snapped snap(const base::Rect& box, const base::Rect& area, double tolerance);

    /// The four numbers, all written and all required.
    static TextPlacement fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const TextPlacement&) const = default;
};

inline constexpr TextPlacement TextPlacement::topCenter{0.5, 0, 0, 0};

constexpr std::array<base::EnumCase<TextPlacement::Preset>, 6> enumCases(TextPlacement::Preset) {
    using enum TextPlacement::Preset;
    return {{{topLeft, "topLeft", "Top left"},
             {topCenter, "topCenter", "Top center"},
             {topRight, "topRight", "Top right"},
             {center, "center", "Center"},
             {lowerThird, "lowerThird", "Lower third"},
             {bottomCenter, "bottomCenter", "Bottom center"}}};
}

/// The preset a command-line text names, in any letter case, with "_" read as "-" ("Lower_Third", "top").
std::optional<TextPlacement::Preset> textPresetFromCliName(std::string_view text);

}  // namespace quarrow
