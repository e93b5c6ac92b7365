#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "QuarrowKit/Publish/PostOptions.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Publish/VideoChapter.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// The chapter list of the post's timeline in time order, or nothing when it gives no valid list.
std::optional<std::vector<VideoChapter>> timelineChapters(const AppModel& model, const PublishPost& post);

/// The default title of the clip at `index` (from 0, within `clips`) of a timeline.
std::string defaultChapterTitle(const AppModel& model, std::size_t index, const std::vector<TimelineClip>& clips,
                                PublishUnits units);

}  // namespace quarrow::app
