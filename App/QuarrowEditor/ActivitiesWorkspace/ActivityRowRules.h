#pragma once

#include "ActivitiesWorkspace/SidebarTone.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"

#include <string>
#include <vector>

namespace quarrow::app {

class ActivityItem;
class AppModel;

/// One clip on an activity's coverage bar: the length of its camera video (not the trimmed range) and its
/// placement, whose offset puts the clip's time 0 on the activity's time axis.
struct CoverageClip {
    double duration = 0;
    ActivityAlignment alignment;

    bool operator==(const CoverageClip&) const = default;
};

/// A block of the coverage bar in the bar's own coordinates: from the top, the bar's full height.
struct CoverageBlock {
    double x = 0;
    double width = 0;
    bool needsCheck = false;  // drawn orange, else green

    bool operator==(const CoverageBlock&) const = default;
};

/// The blocks of a bar `width` wide, in clip order (later ones are drawn over earlier ones): each clip from
/// its start to its end on an axis of the activity's duration (at least 1 s), cut at both ends of the bar,
/// at least 3 wide, so that a clip outside the activity still shows as a sliver at the edge it lies beyond
/// on the left, and lies past the right edge when it starts after the end.
std::vector<CoverageBlock> coverageBlocks(double activityDuration, const std::vector<CoverageClip>& clips,
                                          double width);

/// The row's last line and its colour.
struct ActivityStatus {
    std::string text;
    SidebarTone tone = SidebarTone::tertiary;

    bool operator==(const ActivityStatus&) const = default;
};

/// "No clips in its time range", or "Lined up with N clip(s)" with " · check sync" (orange) when any of the
/// placements needs checking.
ActivityStatus activityStatus(const std::vector<ActivityAlignment>& placements);

/// The clips lined up with the activity, in project order, as its bar shows them.
std::vector<CoverageClip> coverageClips(const AppModel& model, const ActivityItem& activity);

}  // namespace quarrow::app
