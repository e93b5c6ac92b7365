#pragma once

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

}  // namespace quarrow
