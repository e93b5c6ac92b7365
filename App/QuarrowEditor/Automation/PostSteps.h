#pragma once

#include "ApplicationModel/ProjectTimeline.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Publish/PublishPlatform.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// How the timeline and post options of a run read their values and what the check of renders prints.
/// Pure functions; any thread.

/// How a timeline's option finds its timeline.
enum class TimelineLookup {
    name,              ///< by name only: "2" is a name like any other
    nameThenPosition,  ///< by name, else as a position from 1 when no name matches
};

/// The first timeline whose name equals the text once both are lower-cased by Unicode's full mapping
/// (canonically equivalent forms equal; nothing trimmed, no diacritics folded); else, when `lookup` allows,
/// the timeline at the text's 1-based position ("+2" too). None for any other text.
std::optional<base::Uuid> findTimeline(const std::vector<ProjectTimeline>& timelines, std::string_view text,
                                       TimelineLookup lookup);

/// The platforms a list names by their stored texts, exactly as stored, in the list's order; pieces that
/// name none are dropped, repeats kept (post creation makes one post per platform).
std::vector<PublishPlatform> platformsNamed(const std::vector<std::string>& pieces);

/// The post a render option picks: the first of the platform whose stored text is `wanted`, else the first
/// whose name contains it ignoring letter case (an empty text is in no name), else the first post. None
/// without posts.
std::optional<base::Uuid> postToRender(const std::vector<PublishPost>& posts, const std::optional<std::string>& wanted);

/// "POST <platform> “<name>” timeline=<timeline> rendered=<fingerprint or -> now=<fingerprint>", without
/// its line feed; the name as stored, nothing escaped.
std::string postCheckLine(const PublishPost& post, std::string_view timelineName, std::string_view fingerprint);

}  // namespace quarrow::app
