#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <string>

namespace quarrow::app {

/// 24 lower-case hexadecimal digits (the first 12 bytes of a SHA-256) naming what the post's video is
/// made of in `document`, the project as it would be saved now without bookmarks: the post's timeline
/// (`timelineID`) shown as the document's own, the post's preset id, and by source only what it shows. A
/// timeline post leaves out the comparison and the rides' In–Out (its clips carry their own ranges); a
/// comparison post the clips, photos and music; a clip post every other ride, the clips, photos, music and
/// comparison, and adds its range. Everything else of the project (activities, looks, framings, the
/// timeline's overlay, the bike, …) counts for every source. Any thread.
std::string sourceFingerprint(ProjectDocument document, const PublishPost& post, const base::Uuid& timelineID);

}  // namespace quarrow::app
