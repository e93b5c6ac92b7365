#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/Uuid.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// What a clip card of the strip shows and does, without pixels. GUI thread only.
namespace clipcard {

/// Beat snapping changed a clip's length only when it moved by more than this many seconds.
inline constexpr double kBeatSlack = 0.05;

struct Badge {
    enum class Kind { adjusted, effects, beat };
    Kind kind = Kind::adjusted;
    std::string symbol;
    std::string help;

    friend bool operator==(const Badge&, const Badge&) = default;
};

/// The line under a card's picture.
struct Content {
    /// "1" for the first clip.
    std::string number;
    bool photo = false;
    /// The ride's or photo's name, "Missing" when the source left the project.
    std::string name;
    bool missing = false;
    /// Adjusted, effects and beat, each only when it applies, in that order.
    std::vector<Badge> badges;
    /// The play length as a clock without tenths.
    std::string length;

    friend bool operator==(const Content&, const Content&) = default;
};

/// The card of the clip at `index` that plays `plays` seconds on the timeline.
Content content(const AppModel& model, const TimelineClip& clip, std::size_t index, double plays);

/// What a card's thumbnail is loaded for: the source and the whole second of the in-point (truncated
/// toward zero), so that trimming within a second, a new length, selection or progress load nothing.
struct ThumbKey {
    base::Uuid source;
    int start = 0;

    friend bool operator==(const ThumbKey&, const ThumbKey&) = default;
};

ThumbKey thumbKey(const TimelineClip& clip);
/// The ride second a ride clip's thumbnail shows: up to a second past the in-point, at most half the clip.
double thumbTime(const TimelineClip& clip);

/// "Open in Edit": a photo becomes the selected photo; a ride becomes the list selection with its In–Out
/// range set to the clip's (at least half a second); the edit workspace shows.
void openInEdit(AppModel& model, const TimelineClip& clip);

}  // namespace clipcard

}  // namespace quarrow::app
