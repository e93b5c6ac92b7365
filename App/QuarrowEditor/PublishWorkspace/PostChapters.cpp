#include "PublishWorkspace/PostChapters.h"

#include "ApplicationModel/AppModel.h"

namespace quarrow::app {

// Bodies land with the post chapters.
std::optional<std::vector<VideoChapter>> timelineChapters(const AppModel&, const PublishPost&) { return std::nullopt; }
std::string defaultChapterTitle(const AppModel&, std::size_t, const std::vector<TimelineClip>&, PublishUnits) {
    return {};
}

}  // namespace quarrow::app
