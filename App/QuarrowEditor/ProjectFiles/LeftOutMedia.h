#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Project/ProjectDocument.h"

#include <cstddef>
#include <map>
#include <set>
#include <vector>

namespace quarrow::app {

/// What an open left out of a project file because its files were missing or could not be read: rides,
/// photos, activities and songs, with their trims, framings, links, titles, comparison places and timeline
/// clips, exactly as the file held them. Every write of the project puts them back, so that a card that was not
/// there loses nothing: its media load again at the next open with it in place. A plain value.
class LeftOutMedia {
public:
    using Id = base::Uuid;

    LeftOutMedia() = default;
    /// The entries of `opened` that did not load: those missing from `rides`, `photos` and `activities`
    /// (document index → the item made of it), and the songs of the timelines in `songsOf` (by timeline id).
    LeftOutMedia(ProjectDocument opened, const std::map<std::size_t, Id>& rides,
                 const std::map<std::size_t, Id>& photos, const std::map<std::size_t, Id>& activities,
                 std::set<Id> songsOf);

    bool empty() const;

    /// `document`, made from the project as it is now (its rides and activities those of `rideIDs` and
    /// `activityIDs`, in order), with what was left out added back after its own items and every index
    /// renumbered: the left-out items' links to loaded activities follow them, and loaded rides keep their
    /// links to left-out activities; a left-out clip goes back among its timeline's clips where it stood, and a
    /// left-out song back to its timeline unless that timeline has another now. A comparison place the
    /// project left empty takes its left-out ride again. What the project no longer holds (a timeline, an
    /// activity) takes nothing back with it.
    ProjectDocument restored(ProjectDocument document, const std::vector<Id>& rideIDs,
                             const std::vector<Id>& activityIDs) const;

private:
    ProjectDocument opened_;
    std::map<std::size_t, Id> rides_;  // loaded, by document index
    std::map<std::size_t, Id> photos_;
    std::map<std::size_t, Id> activities_;
    std::vector<std::size_t> leftRides_;  // document indexes, in order
    std::vector<std::size_t> leftPhotos_;
    std::vector<std::size_t> leftActivities_;
    std::set<Id> songsOf_;
};

}  // namespace quarrow::app
