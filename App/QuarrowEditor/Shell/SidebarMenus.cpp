/*
 * Builds the context menus for rides, photos, activities and files as lists of entries whose
 * actions run later, when the user picks one. Labels, enabled states and the choice of entries are
 * fixed when the menu is built, while the actions work on the model as it is when they run. The
 * actions hold plain pointers to the model or desktop, which must therefore outlive the entries.
 * Items are held by shared pointer or by a copied id, so an action does not depend on the caller's
 * reference.
 */
#include "Shell/SidebarMenus.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ProjectFiles/TimelineTexts.h"
#include "Support/Desktop.h"

#include <algorithm>

namespace quarrow::app {
namespace {

// Marks the entry as destructive in one place, so the removals in the three item menus are
// presented alike.
MenuEntry removeEntry(std::function<void()> action) {
    auto entry = MenuEntry::command("Remove", std::move(action));
    entry.destructive = true;
    return entry;
}

// Skips the call when the mode is already set, so choosing the second ride to compare does not
// switch the workspace again.
void compare(AppModel& model) {
    if (model.mode() != WorkspaceMode::compare) model.setMode(WorkspaceMode::compare);
}

}  // namespace

// With one timeline the add entry uses a general label. From two on it names the active timeline,
// and a submenu offers the others, since the target would otherwise be unclear.
std::vector<MenuEntry> rideMenu(AppModel& model, const std::shared_ptr<RideItem>& ride) {
    AppModel* m = &model;
    const bool several = model.timelines().size() >= 2;
    std::vector<MenuEntry> entries;
    auto add = MenuEntry::command(
        several ? "Add Clip to " + timelineName(model, model.activeTimelineID()) : "Add Clip to Timeline",
        [m, ride] { TimelineSet::of(*m).addToTimeline(ride, false); });
    add.help = "Adds the ride's In–Out clip (the whole ride if none is set)";
    entries.push_back(std::move(add));
    if (several) {
        entries.push_back(MenuEntry::submenu("Add Clip to", addToOtherTimelines(model, [m, ride](base::Uuid id) {
                                                 TimelineSet::of(*m).addToTimeline(ride, id);
                                             })));
    }
    entries.push_back(MenuEntry::divider());
    auto engine = MenuEntry::command(ride->engine() ? "Analyze Engine Sound Again…" : "Analyze Engine Sound…",
                                     [m, id = ride->id()] {
                                         EngineSheetRequest request;
                                         request.rides = {id};
                                         m->setEngineSheet(std::move(request));
                                     });
    const auto& jobs = model.engineJobs();
    // Disabled while a job for this ride is in the list, so the same ride is not queued twice from
    // here. Jobs for other rides do not matter.
    engine.enabled = std::none_of(jobs.begin(), jobs.end(), [&](const EngineJob& job) { return job.id == ride->id(); });
    entries.push_back(std::move(engine));
    // Offered once there is an activity to align with; without one the entry is left out, not
    // greyed.
    if (!model.activities().empty()) {
        entries.push_back(MenuEntry::command("Align Data…", [m, id = ride->id()] { m->setAlignRideID(id); }));
    }
    entries.push_back(MenuEntry::command("Compare as A", [m, id = ride->id()] {
        // The ride is set before the workspace switches, so the compare view opens with the choice
        // in place.
        m->setCompareAID(id);
        compare(*m);
    }));
    entries.push_back(MenuEntry::command("Compare as B", [m, id = ride->id()] {
        m->setCompareBID(id);
        compare(*m);
    }));
    entries.push_back(MenuEntry::divider());
    entries.push_back(removeEntry([m, ride] { TimelineSet::of(*m).remove(ride); }));
    return entries;
}

// The first entry gets its label from TimelineSet; the submenu for the other timelines needs at
// least two, as for rides.
std::vector<MenuEntry> photoMenu(AppModel& model, const std::shared_ptr<PhotoItem>& photo) {
    AppModel* m = &model;
    std::vector<MenuEntry> entries;
    entries.push_back(MenuEntry::command(TimelineSet::of(model).addToTimelineTitle(),
                                         [m, photo] { TimelineSet::of(*m).addToTimeline(photo); }));
    if (model.timelines().size() >= 2) {
        entries.push_back(MenuEntry::submenu("Add to", addToOtherTimelines(model, [m, photo](base::Uuid id) {
                                                 TimelineSet::of(*m).addToTimeline(photo, id);
                                             })));
    }
    entries.push_back(MenuEntry::divider());
    entries.push_back(removeEntry([m, photo] { TimelineSet::of(*m).remove(photo); }));
    return entries;
}

std::vector<MenuEntry> activityMenu(AppModel& model, const std::shared_ptr<ActivityItem>& activity) {
    AppModel* m = &model;
    std::vector<MenuEntry> entries;
    entries.push_back(MenuEntry::command("Adjust Time…", [m, id = activity->id()] { m->setAdjustTimeActivityID(id); }));
    entries.push_back(MenuEntry::command("Line Up Clips Again", [m, activity] { lineUpClipsAgain(*m, activity); }));
    entries.push_back(MenuEntry::divider());
    entries.push_back(removeEntry([m, activity] { ActivityLinks::of(*m).remove(activity); }));
    return entries;
}

// Gathers the rides that may be matched with this activity and hands them to autoLink along with
// the completion callback. Take ride 1 linked to this activity, ride 2 unlinked and ride 3 linked
// to another: 1 and 2 become candidates, 1 is reset first, and 3 keeps its link.
void lineUpClipsAgain(AppModel& model, const std::shared_ptr<ActivityItem>& activity, AppModel::Done done) {
    AppModel::Items<RideItem> candidates;
    for (const auto& ride : model.rides()) {
        if (ride->link() && ride->link()->activityID != activity->id()) continue;
        // Comes before the next test, so unlinked rides are candidates too and merely skip the
        // reset.
        candidates.push_back(ride);
        if (!ride->link()) continue;
        ride->apply(std::nullopt, nullptr, model.overlay().units);
        // A ride that took its GPS from the activity is switched back and then refreshed, in that
        // order, so the refresh sees the new setting.
        if (ride->activityGPS()) {
            ride->setActivityGPS(false);
            ride->refreshRide();
        }
    }
    ActivityLinks::of(model).autoLink(std::move(candidates), activity->id(), std::move(done));
}

// The file path is copied into the actions, so the row it came from may be rebuilt while the menu
// is open. When canOpen is false, "Open" is left out and the other two entries remain.
std::vector<MenuEntry> fileActions(Desktop& desktop, const std::filesystem::path& file, bool canOpen) {
    Desktop* d = &desktop;
    std::vector<MenuEntry> entries;
    if (canOpen) entries.push_back(MenuEntry::command("Open", [d, file] { d->openFile(file); }));
    entries.push_back(MenuEntry::command("Show in Folder", [d, file] { d->reveal(file); }));
    entries.push_back(MenuEntry::command("Share…", [d, file] { d->share(file); }));
    return entries;
}

}  // namespace quarrow::app
