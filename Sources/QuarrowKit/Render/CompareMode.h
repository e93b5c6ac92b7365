#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/StoredEnum.h"

#include <array>

namespace quarrow {

/// How the two rides of a comparison are played: each at its own speed from their aligned starts, or ride B
/// time-warped so that both riders are always at the same place on the route. Stored by its text in the
/// project file's compare entry.
enum class CompareMode { race, positionLocked };

constexpr std::array<base::EnumCase<CompareMode>, 2> enumCases(CompareMode) {
    return {{{CompareMode::race, "race", "Race (real time)"},
             {CompareMode::positionLocked, "positionLocked", "Position-locked"}}};
}

/// How a comparison splits the frame into its two lanes: A left and B right, or A above B.
enum class CompareLayout { sideBySide, stacked };

constexpr std::array<base::EnumCase<CompareLayout>, 2> enumCases(CompareLayout) {
    return {
        {{CompareLayout::sideBySide, "sideBySide", "Side by side"}, {CompareLayout::stacked, "stacked", "Stacked"}}};
}

/// Stacked for a portrait frame (narrower than high), side by side otherwise.
constexpr CompareLayout automaticCompareLayout(base::Size renderSize) {
    return renderSize.width < renderSize.height ? CompareLayout::stacked : CompareLayout::sideBySide;
}

/// Whose camera sound a comparison plays.
enum class CompareAudio { a, b, none };

constexpr std::array<base::EnumCase<CompareAudio>, 3> enumCases(CompareAudio) {
    return {{{CompareAudio::a, "a"}, {CompareAudio::b, "b"}, {CompareAudio::none, "none"}}};
}

}  // namespace quarrow
