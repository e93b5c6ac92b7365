#pragma once

#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <array>

namespace quarrow {

/// The three choices a post makes about its ride facts, stored by their text; the title is what pickers show.

/// Which span the facts cover: the whole ride or rides of the post's source, or only what the video shows.
enum class FactScope { ride, video };

constexpr std::array<base::EnumCase<FactScope>, 2> enumCases(FactScope) {
    return {{{FactScope::ride, "ride", "Whole ride"}, {FactScope::video, "video", "Just the video"}}};
}

/// The units of the formatted facts; `both` writes the imperial text with the metric one in parentheses.
enum class PublishUnits { imperial, metric, both };

constexpr std::array<base::EnumCase<PublishUnits>, 3> enumCases(PublishUnits) {
    return {{{PublishUnits::imperial, "imperial", "mi, ft"},
             {PublishUnits::metric, "metric", "km, m"},
             {PublishUnits::both, "both", "Both"}}};
}

constexpr PublishUnits publishUnits(UnitSystem units) {
    return units == UnitSystem::metric ? PublishUnits::metric : PublishUnits::imperial;
}

/// How much of the place name the texts use.
enum class PlaceDetail { area, town, region, none };

constexpr std::array<base::EnumCase<PlaceDetail>, 4> enumCases(PlaceDetail) {
    return {{{PlaceDetail::area, "area", "Place"},
             {PlaceDetail::town, "town", "Town"},
             {PlaceDetail::region, "region", "State"},
             {PlaceDetail::none, "none", "None"}}};
}

}  // namespace quarrow
