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

/// What the chapter list of a post's timeline is made of, taken from the model on the GUI thread: where each clip
/// starts, the timeline's length, and each clip's default title in either unit. The titles the post stores are its
/// own, so that a list made later is that of the post as it is then.
struct ChapterBasis {
    std::vector<double> starts;
    double duration = 0;
    std::vector<std::string> metricTitles;
    std::vector<std::string> imperialTitles;
};
/// None where the post's timeline has no clips or gives no schedule.
std::optional<ChapterBasis> chapterBasis(const AppModel& model, const PublishPost& post);
/// The chapter list of `post` made from `basis`, as `timelineChapters` makes it. Any thread.
std::optional<std::vector<VideoChapter>> chaptersFrom(const ChapterBasis& basis, const PublishPost& post);

/// The default title of the clip at `index` (from 0, within `clips`) of a timeline.
std::string defaultChapterTitle(const AppModel& model, std::size_t index, const std::vector<TimelineClip>& clips,
                                PublishUnits units);

}  // namespace quarrow::app
