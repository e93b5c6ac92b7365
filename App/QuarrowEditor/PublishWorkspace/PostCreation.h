#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Publish/PublishPlatform.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// Makes one post per platform, in platform order, from the source: each is appended to `posts` and
/// written at once; the first is selected and the window switches to Publish; then one run refreshes the
/// new posts' facts one after another, looking places up once and lending them to the others.
void createPosts(AppModel& model, const std::vector<PublishPlatform>& platforms, const PublishPost::Source& source,
                 const std::string& name, const std::optional<base::Uuid>& timelineID);

/// The source proposed for a new post request.
PublishPost::Source defaultPostSource(const AppModel& model);

}  // namespace quarrow::app
