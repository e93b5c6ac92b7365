#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Widgets/TextPlacement.h"

#include <array>
#include <string>

namespace quarrow {

/// A title laid over a stretch of a ride or photo clip: a main line and an optional second line in one of
/// four looks, white or in the accent colour, placed in the frame and shown from `start` to `end` seconds on
/// the clock of the ride or photo it belongs to. A plain value; `end` is never before `start` after
/// construction or reading.
struct TextOverlay {
    enum class Style { panel, title, tag, plain };
    enum class Tint { white, accent };

    base::Uuid id;
    std::string text;
    std::string subtitle;  // empty for none
    Style style = Style::panel;
    double size = 1.0;  // 1 is the style's normal size; kept as set, limited only when drawn
    Tint tint = Tint::white;
    TextPlacement placement;
    double start = 0;
    double end = 0;

    /// Stores `end` as the later of `start` and `end`.
    TextOverlay(base::Uuid id, std::string text, std::string subtitle, Style style, double size, Tint tint,
                TextPlacement placement, double start, double end);

    /// From `start` to the later of `start` and `end`.
    ClosedRange range() const;
    /// Both lines are blank but for spaces and tabs (a line break counts as text).
    bool isEmpty() const;

    /// Each key is read on its own: a missing, null, mistyped or unknown value takes its default (a new
    /// identifier, empty lines, `panel`, 1, `white`, top centre, start 0, end `start` + 5). Throws
    /// `DataError` only for a value that is not an object.
    static TextOverlay fromJson(const base::Json& object);
    /// All nine keys.
    base::Json toJson() const;

    bool operator==(const TextOverlay&) const = default;
};

constexpr std::array<base::EnumCase<TextOverlay::Style>, 4> enumCases(TextOverlay::Style) {
    using enum TextOverlay::Style;
    return {{{panel, "panel", "Panel"}, {title, "title", "Title"}, {tag, "tag", "Tag"}, {plain, "plain", "Plain"}}};
}

constexpr std::array<base::EnumCase<TextOverlay::Tint>, 2> enumCases(TextOverlay::Tint) {
    using enum TextOverlay::Tint;
    return {{{white, "white", "White"}, {accent, "accent", "Accent"}}};
}

}  // namespace quarrow
