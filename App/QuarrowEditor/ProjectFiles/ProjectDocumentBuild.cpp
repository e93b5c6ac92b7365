#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/ModelDocument.h"
#include "ApplicationModel/RideItem.h"

namespace quarrow::app {

ProjectDocument ProjectSession::makeDocument(bool bookmarks) const {
    ProjectDocument document = projectDocument(model_, bookmarks);
    if (leftOut_.empty()) return document;
    std::vector<Id> rides;
    for (const auto& ride : model_.rides()) rides.push_back(ride->id());
    std::vector<Id> activities;
    for (const auto& activity : model_.activities()) activities.push_back(activity->id());
    return leftOut_.restored(std::move(document), rides, activities);
}

}  // namespace quarrow::app
