#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/ModelDocument.h"

namespace quarrow::app {

ProjectDocument ProjectSession::makeDocument(bool bookmarks) const { return projectDocument(model_, bookmarks); }

}  // namespace quarrow::app
