#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <string>

namespace quarrow::app {

/// 24 lower-case hexadecimal digits (the first 12 bytes of a SHA-256) naming what the post's video is
/// made of in `document`, the project as it would be saved now without bookmarks: the post's timeline
/// (`timelineID`) shown as the document's own, the post's preset id, and by source only what it shows:
/// the rides and photos it shows and the activities of those rides, renumbered among themselves, so that
/// media imported or removed beside them change nothing. A timeline post keeps those of its clips and
/// leaves out the comparison and the rides' In–Out (its clips carry their own ranges); a comparison post
/// keeps rides A and B and leaves out the clips and music; a clip post keeps its ride, leaves out the clips,
/// music and comparison, and adds its range. Everything else of the project (looks, framings, the
/// timeline's overlay, the bike, …) counts for every source. Any thread.
std::string sourceFingerprint(ProjectDocument document, const PublishPost& post, const base::Uuid& timelineID);

}  // namespace quarrow::app
