#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "RideEditor/TrimClipActions.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// The clip between In and Out as the ride editor offers it: which timeline clip already uses exactly it,
/// the add commands and their texts, and the clip bar's rules. GUI thread (they read and write the model).
namespace clips {

/// How near a timeline clip's ends must lie to In and Out to count as this clip, in seconds (strictly less).
inline constexpr double kSameClip = 0.05;

/// The first use whose start and end each lie less than 0.05 s from In and Out.
std::optional<TimelineUse> matchingUse(const std::vector<TimelineUse>& uses, ClosedRange clip);
/// The same among the item's uses on the working timeline, for its current In–Out.
std::optional<TimelineUse> matchingUse(const AppModel& model, const RideItem& item);

/// "Add Clip to Timeline" with fewer than two timelines, else "Add Clip to " and the active one's name
/// ("Timeline" when the active id names none).
std::string addClipTitle(const AppModel& model);
/// A timeline clip is selected: the 1-based place of the selected id on the working timeline.
std::optional<int> selectedNumber(const AppModel& model);

/// A timeline the clip can be added to, other than the active one.
struct OtherTimeline {
    base::Uuid id;
    std::string name;
};
/// The timelines other than the active one, in their order, but those that already hold a clip of the item's
/// current In–Out (as `matchingUse` tells one): adding it there again is not offered.
std::vector<OtherTimeline> otherTimelines(const AppModel& model, const RideItem& item);

/// The strip's clip menu for `item`. `play` plays the clip from its In point.
TrimClipActions clipActions(AppModel& model, const std::shared_ptr<RideItem>& item, std::function<void()> play);

/// The clip spans the whole ride, within 0.01 s at each end: Clear has nothing to do.
bool isWholeRide(double clipStart, double clipEnd, double duration);
/// The Add button's help text, naming the matching use's number when there is one.
std::string addHelp(const std::optional<TimelineUse>& use);

/// Selects a title from the strip and shows the inspector's Text tab; the caller shows the inspector.
void selectText(AppModel& model, const base::Uuid& textID);

}  // namespace clips
}  // namespace quarrow::app
