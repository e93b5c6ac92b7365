/*
 * Builds the document of the project as it stands: the model's state, with the entries of media
 * that did not load put back from leftOut_.
 */
#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/ModelDocument.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"

namespace quarrow::app {

LeftOutMedia::Present ProjectSession::present() const {
    LeftOutMedia::Present present;
    for (const auto& ride : model_.rides()) present.rides.push_back(ride->id());
    for (const auto& photo : model_.photos()) present.photos.push_back(photo->id());
    for (const auto& activity : model_.activities()) present.activities.push_back(activity->id());
    present.kept = model_.leftOutIDs();
    // A compare place can hold the id that stands for a left-out ride, so it need not be among the
    // rides above.
    present.compareA = model_.compareAID();
    present.compareB = model_.compareBID();
    return present;
}

ProjectDocument ProjectSession::makeDocument(bool bookmarks, const std::map<std::string, std::string>& moves) const {
    ProjectDocument document = projectDocument(model_, bookmarks, held_);
    if (!moves.empty()) document = document.relocating(moves);
    if (leftOut_.empty()) return document;
    // The kept entries get the same moves as the document, or they would still name media at the
    // old paths.
    return (moves.empty() ? leftOut_ : leftOut_.relocating(moves)).restored(std::move(document), present());
}

}  // namespace quarrow::app
