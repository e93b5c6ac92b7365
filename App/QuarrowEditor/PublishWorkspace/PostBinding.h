#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quarrow::app {

class AppModel;
class RideItem;

/// The post with this id as the model holds it now, or nothing when it is gone.
std::optional<PublishPost> postWithID(const AppModel& model, const base::Uuid& id);

/// The ride a clip post is made of: the first whose first chapter file has exactly that path; none when no
/// ride has it.
std::shared_ptr<RideItem> rideOfClip(const AppModel& model, const std::string& path);

/// The clip source a post of this ride has: its first chapter file with its In and Out; none for a ride
/// without files.
std::optional<PublishPost::Source> clipSourceOf(const RideItem& item);

/// Every view edits a post through here: `change` is applied to the post with this id in `posts` at once
/// (the window's watch then schedules its save). Nothing happens when the post is gone or `change` leaves
/// it equal. GUI thread only.
void editPost(AppModel& model, const base::Uuid& id, const std::function<void(PublishPost&)>& change);

}  // namespace quarrow::app
