#pragma once

#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quarrow::app {

class ActivityItem;
class AppModel;
class RideItem;

/// How much an automatic placement is trusted: a camera clock alone counts least, then the data's score
/// adds half of itself (an absent score adds nothing).
double linkRating(const ActivityAlignment& placement);

/// The link to keep among one ride's placements, given in activity order (none where an activity does not
/// place the ride): the highest rating, the earliest activity on a tie.
std::optional<DataLink> bestLink(
    const std::vector<std::pair<base::Uuid, std::optional<ActivityAlignment>>>& placements);

/// The links between rides and the project's activities: placing rides on activities by their data, the
/// Align Data sheet's corrections of the camera's or the activity's clock, the activity's GPS in place of
/// the camera's, and taking an activity out. Importing adds activities through `autoLink`; the
/// activities workspace edits them.
class ActivityLinks final : public ModelPart {
public:
    explicit ActivityLinks(AppModel& model);
    ~ActivityLinks() override;
    static ActivityLinks& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// The rides linked to the activity, in ride order.
    Items<RideItem> clips(const ActivityItem& activity) const;
    /// One `longWork` pass placing each ride on the candidates (all activities, or the one `only` names);
    /// the best rating wins, the first activity on a tie. Applied by id; a ride nobody places keeps its link.
    void autoLink(Items<RideItem> rides, OptionalId only = std::nullopt, Done done = {});
    /// Applies every ride's link again with its activity's current recording and the overlay's units.
    void refreshActivityLanes();
    /// Stores the Align Data sheet's result as the ride's link, correcting the camera's clock or the
    /// activity's as asked, moving `alsoShift` along, and re-linking what the corrections touched: one
    /// undo step. Nothing for an activity id the project lacks.
    void commitAlignment(const std::shared_ptr<RideItem>& ride, Id activityID, ActivityAlignment alignment,
                         bool correctCamera, bool correctActivity, Items<RideItem> alsoShift, Done done = {});
    /// The other rides linked to the same activity, from the same camera, placed by camera clock or by hand.
    Items<RideItem> sameCameraClips(const RideItem& ride) const;
    /// The other rides from the same camera without a GPS clock, linked or not.
    Items<RideItem> sameCameraClipsWithoutGPS(const RideItem& ride) const;
    /// Re-dates the activity to `seconds` of total shift and lines its rides up again: one undo step.
    void setTimeShift(const std::shared_ptr<ActivityItem>& activity, double seconds, Done done = {});
    /// Switches the ride between the activity's GPS and the camera's, and says which it now uses.
    void useActivityGPS(const std::shared_ptr<RideItem>& ride, bool value);
    /// Unlinks the activity's rides (back to camera GPS) and takes the activity out of the project.
    void remove(const std::shared_ptr<ActivityItem>& activity);

private:
    struct LinkResult;

    AppModel& model_;
};

}  // namespace quarrow::app
