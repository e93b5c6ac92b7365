#pragma once

#include "ApplicationModel/AppModel.h"
#include "Support/MenuEntry.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace quarrow::app {

class Desktop;

/// The context menu of a ride row: add to the active timeline (and, with several, to another), analyze the
/// engine sound, align data (only with activities), compare as A or B, and Remove last, at once.
std::vector<MenuEntry> rideMenu(AppModel& model, const std::shared_ptr<RideItem>& ride);
/// The context menu of a photo row: add to the active timeline (and, with several, to another), Remove.
std::vector<MenuEntry> photoMenu(AppModel& model, const std::shared_ptr<PhotoItem>& photo);
/// The context menu of an activity row: adjust its time, line its clips up again, Remove.
std::vector<MenuEntry> activityMenu(AppModel& model, const std::shared_ptr<ActivityItem>& activity);

/// Unlinks the rides linked to the activity (back to camera GPS), then lines them and every unlinked ride
/// up with that activity alone; rides linked to other activities are left as they are.
void lineUpClipsAgain(AppModel& model, const std::shared_ptr<ActivityItem>& activity, AppModel::Done done = {});

/// The file rows' menu: "Open" when `canOpen`, "Show in Folder", "Share…".
std::vector<MenuEntry> fileActions(Desktop& desktop, const std::filesystem::path& file, bool canOpen);

}  // namespace quarrow::app
