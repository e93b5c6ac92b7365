#pragma once

#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/ModelRecords.h"
#include "ApplicationModel/WorkOrigin.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "Support/BackgroundTask.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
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
    /// Places one ride's signal on one activity; off the GUI thread.
    using Placer = std::function<std::optional<ActivityAlignment>(const ActivityAligner::CameraSignal&, const Activity&,
                                                                  std::stop_token)>;

    explicit ActivityLinks(AppModel& model);
    ~ActivityLinks() override;
    static ActivityLinks& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// The rides linked to the activity, in ride order.
    Items<RideItem> clips(const ActivityItem& activity) const;
    /// One `longWork` pass placing each ride on the candidates (all activities, or the one `only` names);
    /// the best rating wins, the first activity on a tie. Applied by id; a ride nobody places keeps its link,
    /// and one whose link the project keeps (`setKeptLinks`) is not placed.
    /// Applied only into the project and undo state it started from (`WorkOrigin`): a pass overtaken by an
    /// undo or redo, or by another project, applies nothing. `done` and the `aligning` count follow every
    /// pass, applied or not. Leaving the project stops the passes under way.
    void autoLink(Items<RideItem> rides, OptionalId only = std::nullopt, Done done = {});
    /// Applies every ride's link again with its activity's current recording and the overlay's units.
    void refreshActivityLanes();
    /// Stores the Align Data sheet's result as the ride's link, correcting the camera's clock or the
    /// activity's as asked, moving `alsoShift` along, and re-linking what the corrections touched: one
    /// undo step. Nothing for an activity id or a ride the project lacks. An undo or redo while it re-links
    /// ends it there: the re-linking lands nothing and none follows.
    void commitAlignment(const std::shared_ptr<RideItem>& ride, Id activityID, ActivityAlignment alignment,
                         bool correctCamera, bool correctActivity, Items<RideItem> alsoShift, Done done = {});
    /// The other rides linked to the same activity, from the same camera, placed by camera clock or by hand.
    Items<RideItem> sameCameraClips(const RideItem& ride) const;
    /// The other rides from the same camera without a GPS clock, linked or not.
    Items<RideItem> sameCameraClipsWithoutGPS(const RideItem& ride) const;
    /// Re-dates the activity to `seconds` of total shift and lines its rides up again: one undo step. Nothing
    /// for an activity the project lacks.
    void setTimeShift(const std::shared_ptr<ActivityItem>& activity, double seconds, Done done = {});
    /// Switches the ride between the activity's GPS and the camera's, and says which it now uses.
    void useActivityGPS(const std::shared_ptr<RideItem>& ride, bool value);
    /// Unlinks the activity's rides (back to camera GPS) and takes the activity out of the project; says what went
    /// in a toast with Undo.
    void remove(const std::shared_ptr<ActivityItem>& activity);

    /// The rides whose link the project writes back without holding its activity (the open left it out), asked
    /// as each pass starts: no pass links them while they have no link of their own. The project files set it.
    using KeptLinks = std::function<std::set<Id>()>;
    void setKeptLinks(KeptLinks keptLinks) { keptLinks_ = std::move(keptLinks); }

    /// Puts `placer` in place of the library's aligner for the passes started from now on.
    void setPlacerForTesting(Placer placer) { placer_ = std::move(placer); }

private:
    struct LinkResult;

    AppModel& model_;
    Placer placer_;
    KeptLinks keptLinks_;
};

}  // namespace quarrow::app
