/*
 * Builds the project menu in order from what the model reports at the moment of the call. Optional
 * groups bring their own closing separator, so a group left out leaves no stray line, and a blank
 * project's menu starts at "Save Project As…".
 */
#include "Shell/ProjectMenuItems.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Core/CountText.h"

namespace quarrow::app {

std::vector<ProjectMenuItem> projectMenuItems(const AppModel& model) {
    using A = ProjectMenuItem::Action;
    std::vector<ProjectMenuItem> items;
    const auto separator = [&] { items.push_back({A::separator, {}, true}); };
    if (ProjectSession::of(model).hasContent()) {
        const int outside = MediaLibrary::of(model).mediaOutsideCount();
        if (outside > 0) {
            // Stays listed while copying is refused, but disabled, so the count of outside files
            // remains visible.
            items.push_back({A::copyMedia, "Copy Media into Project… (" + countText(outside, "file") + ")",
                             !RunningWork::of(model).decide(ProjectChange::copyMedia).refused()});
        } else {
            items.push_back({A::none, "All Media Is in the Project", false});
        }
        if (!model.rides().empty()) {
            // One engine job in the model is enough to disable this, so a second analysis of all
            // rides can't be started over it.
            items.push_back({A::analyzeEngine, "Analyze Engine Sound of All Rides…", model.engineJobs().empty()});
        }
        separator();
    }
    if (!model.leftOutIDs().empty()) {
        items.push_back({A::keptMedia, "Kept Media…", true});
        separator();
    }
    if (model.projectURL()) {
        items.push_back({A::showInFolder, "Show in Folder", true});
        items.push_back({A::rename, "Rename Project…", true});
    }
    items.push_back({A::saveAs, "Save Project As…", true});
    items.push_back({A::newProject, "New Project", true});
    separator();
    items.push_back({A::settings, "Project Settings…", true});
    return items;
}

}  // namespace quarrow::app
