#pragma once

#include "ApplicationModel/ProjectTimeline.h"
#include "QuarrowKit/Project/ProjectDocument.h"

namespace quarrow::app {

class AppModel;

/// The whole project as the project file holds it; the active timeline from its working fields, the older
/// single-timeline keys from the first timeline. Linux makes no bookmarks: with `bookmarks` each ride entry
/// writes an empty list, and no other entry carries any. Changes nothing. The project files save it, the
/// post renderer hashes it.
ProjectDocument projectDocument(const AppModel& model, bool bookmarks);

/// Every file the project names, once each: chapters and GPX tracks, photos, activities, songs and logos.
std::vector<std::filesystem::path> projectFiles(const AppModel& model);

/// The timeline as the project file stores it, naming items by their places in `rides` and `photos`.
ProjectDocument::TimelineEntry timelineEntry(const AppModel& model, const ProjectTimeline& timeline);

}  // namespace quarrow::app
