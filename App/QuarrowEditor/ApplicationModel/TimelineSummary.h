#pragma once

#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <array>
#include <string>

namespace quarrow::app {

/// The eight colours that tell timelines apart, in the order timelines take them; the views map each name
/// to a colour of their own.
enum class TimelineColor { orange, cyan, green, pink, purple, yellow, mint, indigo };

constexpr std::array<base::EnumCase<TimelineColor>, 8> enumCases(TimelineColor) {
    return {{{TimelineColor::orange, "orange"},
             {TimelineColor::cyan, "cyan"},
             {TimelineColor::green, "green"},
             {TimelineColor::pink, "pink"},
             {TimelineColor::purple, "purple"},
             {TimelineColor::yellow, "yellow"},
             {TimelineColor::mint, "mint"},
             {TimelineColor::indigo, "indigo"}}};
}

/// A preset's shape in lowest terms: "16:9", "9:16", "4:5".
std::string aspectName(const ExportPreset& preset);

/// What the timeline list shows of a timeline.
struct TimelineSummary {
    int clips = 0;
    double duration = 0;  // seconds of the montage
    ExportPreset preset;
};

}  // namespace quarrow::app
