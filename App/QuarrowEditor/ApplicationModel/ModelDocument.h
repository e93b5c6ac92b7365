#pragma once

#include "ApplicationModel/ProjectTimeline.h"
#include "QuarrowKit/Project/ProjectDocument.h"

#include <map>
#include <optional>
#include <vector>

namespace quarrow::app {

class AppModel;

/// The times the rider set that a file cut short since cannot show. The project shows them held to what the file
/// holds; the project file keeps them as set, so that they apply whole once the file is whole again. A time the
/// rider changes since is the rider's: written as it is.
struct HeldTimes {
    struct Span {
        double setStart = 0;
        double setEnd = 0;
        double shownStart = 0;
        double shownEnd = 0;
    };
    /// By ride item (its trim) and by timeline clip.
    std::map<base::Uuid, Span> spans;
    /// A clip of which the file holds nothing: out of its timeline, written back after the clip it followed (first,
    /// where it followed none; last, where that clip is gone) while its ride is in the project.
    struct Out {
        base::Uuid timeline;
        std::optional<base::Uuid> after;
        base::Uuid ride;
        ClipEntry entry;  // its ride index is the ride's place when written
    };
    std::vector<Out> out;

    bool empty() const { return spans.empty() && out.empty(); }
    /// The span to write for what `id` names, showing `start` … `end`.
    std::pair<double, double> written(const base::Uuid& id, double start, double end) const;
};

/// The whole project as the project file holds it; the active timeline from its working fields, the older
/// single-timeline keys from the first timeline. Linux makes no bookmarks: with `bookmarks` each ride entry
/// writes an empty list, and no other entry carries any. Changes nothing. The project files save it, the
/// post renderer hashes it.
/// With `held`, the times the rider set that a file cut short cannot show are written as set.
ProjectDocument projectDocument(const AppModel& model, bool bookmarks, const HeldTimes& held = {});

/// Every file the project names, once each: chapters and GPX tracks, photos, activities, songs and logos.
std::vector<std::filesystem::path> projectFiles(const AppModel& model);

/// The timeline as the project file stores it, naming items by their places in `rides` and `photos`.
ProjectDocument::TimelineEntry timelineEntry(const AppModel& model, const ProjectTimeline& timeline,
                                             const HeldTimes& held = {});

}  // namespace quarrow::app
