#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Publish/PostOptions.h"
#include "QuarrowKit/Publish/PublishPost.h"

namespace quarrow::app {

/// What the post editor's facts run depends on: the post, its source and its fact scope. The editor runs
/// the facts again when this changes, and only then: units, place detail and texts change how the facts
/// are written, not the facts. A value.
struct PostFactsKey {
    base::Uuid id;
    PublishPost::Source source;
    FactScope scope = FactScope::ride;

    static PostFactsKey of(const PublishPost& post) { return {post.id, post.source, post.scope}; }

    friend bool operator==(const PostFactsKey&, const PostFactsKey&) = default;
};

}  // namespace quarrow::app
