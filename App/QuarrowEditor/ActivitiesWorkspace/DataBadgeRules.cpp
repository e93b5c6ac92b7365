/*
 * Decides which data badge a clip gets. The overload taking the model looks up the linked activity
 * and passes it on; the other chooses between lined up, not lined up and no badge from its
 * arguments alone.
 */
#include "ActivitiesWorkspace/DataBadgeRules.h"

#include "ActivitiesWorkspace/ActivityKind.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/NumberText.h"

namespace quarrow::app {

std::optional<DataBadgeLook> dataBadge(const std::optional<DataLink>& link, const ActivityItem* activity,
                                       bool projectHasActivities) {
    // Both are needed: a link whose activity isn't found is treated like no link and falls through
    // to the cases below.
    if (link && activity) {
        const ActivityAlignment& alignment = link->alignment;
        // Decides title and colour together, so "check sync" is always orange. The help names the
        // method in either case, since the title then no longer does.
        const bool check = alignment.needsCheck();
        DataBadgeLook look;
        look.title = activityKind(activity->url()) + " \u00b7 " +
                     (check ? std::string("check sync") : std::string(alignment.summary()));
        look.tone = check ? SidebarTone::orange : SidebarTone::green;
        look.help = "Lined up with " + activity->activity()->name + " (" + std::string(alignment.summary());
        // Tested for presence, so a score of 0 is still shown, as "match 0.00".
        if (alignment.score) look.help += base::formatted(", match %.2f", *alignment.score);
        look.help += "). Click to check or adjust.";
        return look;
    }
    if (!projectHasActivities) return std::nullopt;
    return DataBadgeLook{"Data \u00b7 not lined up", SidebarTone::secondary,
                         "This clip's time isn't inside any activity. Click to line it up anyway: by matching its "
                         "data, or by hand."};
}

std::optional<DataBadgeLook> dataBadge(const AppModel& model, const RideItem& item) {
    // The local keeps hold of the item while the other overload works with its raw pointer.
    const auto activity = item.link() ? model.activity(item.link()->activityID) : nullptr;
    return dataBadge(item.link(), activity.get(), !model.activities().empty());
}

}  // namespace quarrow::app
