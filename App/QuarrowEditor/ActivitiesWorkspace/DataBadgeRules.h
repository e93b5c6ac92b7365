#pragma once

#include "ActivitiesWorkspace/SidebarTone.h"
#include "ApplicationModel/ModelRecords.h"

#include <optional>
#include <string>

namespace quarrow::app {

class ActivityItem;
class AppModel;
class RideItem;

/// The data badge of a clip: its title (shown with the activity symbol), colour and help.
struct DataBadgeLook {
    std::string title;
    SidebarTone tone = SidebarTone::secondary;
    std::string help;

    bool operator==(const DataBadgeLook&) const = default;
};

/// Lined up with an activity the project has: its kind and " · " with the method, or "check sync" in orange
/// when the placement needs checking; otherwise "Data · not lined up" while the project has activities; no
/// badge in a project without any. `activity` is the item the link names, null when there is none.
std::optional<DataBadgeLook> dataBadge(const std::optional<DataLink>& link, const ActivityItem* activity,
                                       bool projectHasActivities);
std::optional<DataBadgeLook> dataBadge(const AppModel& model, const RideItem& item);

}  // namespace quarrow::app
