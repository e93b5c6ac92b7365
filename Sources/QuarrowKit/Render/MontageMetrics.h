#pragma once

#include "Platform/Foundation/StoredEnum.h"

#include <array>

namespace quarrow {

/// Whether the trip widgets and the route of a montage's ride clips restart at each clip or count from the
/// start of the ride the clip was cut from. Stored by its text with each timeline of the project file.
enum class MontageMetrics { perClip, sinceRideStart };

constexpr std::array<base::EnumCase<MontageMetrics>, 2> enumCases(MontageMetrics) {
    return {{{MontageMetrics::perClip, "perClip", "Reset each clip"},
             {MontageMetrics::sinceRideStart, "sinceRideStart", "Since ride start"}}};
}

}  // namespace quarrow
