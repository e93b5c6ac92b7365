#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;
class RideItem;

/// One stretch of a ride that a post's facts cover, in seconds of the ride's time (start never above end).
struct FactRange {
    std::shared_ptr<RideItem> item;
    double start = 0;
    double end = 0;
};

/// The stretches a post's facts cover, by its source and fact scope, in order.
std::vector<FactRange> factRanges(const AppModel& model, const PublishPost& post);

/// Computes the post's facts into `postFacts` (the post's id in `postFactsLoading` meanwhile), fills its
/// places when it has none, and writes the post. The date, time and start place are of one ride: the first
/// stretch with GPS gives them all; without GPS the first stretch gives the date and time. `done` follows on
/// the GUI thread when the run is over, also when the post is gone. GUI thread only; the slow parts wait on
/// their work, never on this thread.
void refreshFacts(AppModel& model, const base::Uuid& postID, std::function<void()> done = {});

/// One line naming a post's source, for the post editor and the New Post sheet.
std::string sourceText(const AppModel& model, const PublishPost::Source& source,
                       const std::optional<base::Uuid>& timelineID);

/// The length in seconds of the video the post will have, or nothing when it can't be told.
std::optional<double> videoLength(const AppModel& model, const PublishPost& post);

}  // namespace quarrow::app
