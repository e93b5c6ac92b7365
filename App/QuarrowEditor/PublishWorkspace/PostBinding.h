#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <functional>
#include <optional>

namespace quarrow::app {

class AppModel;

/// The post with this id as the model holds it now, or nothing when it is gone.
std::optional<PublishPost> postWithID(const AppModel& model, const base::Uuid& id);

/// Every view edits a post through here: `change` is applied to the post with this id in `posts` at once
/// (the window's watch then schedules its save). Nothing happens when the post is gone or `change` leaves
/// it equal. GUI thread only.
void editPost(AppModel& model, const base::Uuid& id, const std::function<void(PublishPost&)>& change);

}  // namespace quarrow::app
