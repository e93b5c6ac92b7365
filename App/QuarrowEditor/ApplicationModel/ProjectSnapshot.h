#pragma once

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/ProjectTimeline.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Align/SyncMark.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Render/CompareMode.h"
#include "QuarrowKit/Render/ImageAdjustments.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarrow::app {

/// Everything of the open project that undo puts back, as one value: the edits of each ride, photo and
/// activity (holding the items themselves, so that an item removed from the project stays alive while a
/// step refers to it), every timeline with the active one packed from the working fields, the comparison,
/// the look, the bike, the posts and which of what the open left out the file still holds. Selections, the
/// workspace and the saved state are outside it; so are a post's render output and looked-up places.
///
/// A plain value once taken; the items it holds are GUI-thread objects, so snapshots are used there.
struct ProjectSnapshot {
    struct RideState {
        std::shared_ptr<RideItem> item;
        double clipStart = 0;
        double clipEnd = 0;
        FramingSet framings;
        ImageAdjustments adjust;
        double clockCorrection = 0;
        std::optional<DataLink> link;
        bool activityGPS = false;
        std::shared_ptr<const EngineAnalysis> engine;

        explicit RideState(std::shared_ptr<RideItem> ride);
        /// The same item object and equal values; readings compare by their analysis time only.
        friend bool operator==(const RideState&, const RideState&);
    };
    struct PhotoState {
        std::shared_ptr<PhotoItem> item;
        double duration = 0;
        bool slowZoom = true;
        FramingSet framings;
        ImageAdjustments adjust;

        friend bool operator==(const PhotoState& a, const PhotoState& b) {
            return a.item == b.item && a.duration == b.duration && a.slowZoom == b.slowZoom &&
                   a.framings == b.framings && a.adjust == b.adjust;
        }
    };
    struct ActivityState {
        std::shared_ptr<ActivityItem> item;
        double timeShift = 0;

        friend bool operator==(const ActivityState&, const ActivityState&) = default;
    };
    struct CompareState {
        std::optional<base::Uuid> a;
        std::optional<base::Uuid> b;
        CompareMode mode = CompareMode::race;
        LayoutChoice layout = LayoutChoice::automatic;
        std::vector<std::string> names;
        RideAlignment::Method sync = RideAlignment::Method::gps;
        std::map<std::string, std::vector<SyncMark>> marks;
        std::map<std::string, std::vector<FramingSet>> framings;

        friend bool operator==(const CompareState&, const CompareState&) = default;
    };

    std::vector<RideState> rides;
    std::vector<PhotoState> photos;
    std::vector<ActivityState> activities;
    std::vector<ProjectTimeline> timelines;  // no selected clip, no empty title lists
    base::Uuid activeTimelineID;
    CompareState compare;
    ImageAdjustments look;
    std::optional<EngineProfile> bike;
    std::map<base::Uuid, PublishPost> posts;
    std::set<base::Uuid> leftOutIDs;  // what the project file still holds of what its open left out

    /// Equal for undo: every part but `activeTimelineID`, so that switching timelines alone is no step.
    friend bool operator==(const ProjectSnapshot&, const ProjectSnapshot&);
    /// Two timelines equal for undo: all but the selected clip, the song by its file only.
    static bool same(const ProjectTimeline& a, const ProjectTimeline& b);
    /// Copies into `old` what undo must not take back: the set of posts (creating or deleting one is no
    /// step) and an engine reading redone for another speed source alone.
    static void carry(ProjectSnapshot& old, const ProjectSnapshot& now);
    /// The step's name from the older to the newer snapshot ("Add Clip", "Import", …; "Edit" when no
    /// rule names it).
    static std::string name(const ProjectSnapshot& old, const ProjectSnapshot& now);
};

}  // namespace quarrow::app
