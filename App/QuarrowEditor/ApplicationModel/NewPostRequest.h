#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <optional>

namespace quarrow::app {

/// Asks the main window to show the New Post sheet for a source. No equality: every request is a new one.
struct NewPostRequest {
    base::Uuid id = base::Uuid::random();
    PublishPost::Source source;
    std::optional<base::Uuid> timelineID;  // none for a clip
};

}  // namespace quarrow::app
