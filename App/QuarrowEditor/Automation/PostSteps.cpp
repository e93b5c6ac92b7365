/*
 * Resolves the text values of automation options against a project's timelines, platforms and
 * posts, and formats the line that reports a post's render state. Names are compared through one
 * normalizing helper, platforms by their exact stored text. No state is kept between calls, so
 * they need no order.
 */
#include "Automation/PostSteps.h"

#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Support/LaunchArguments.h"

namespace quarrow::app {

namespace {

/// The text as names are compared: lower-cased, then composed, so that a decomposed accent still matches.
std::string comparable(std::string_view text) { return base::canonicallyComposed(base::lowercased(text)); }

}  // namespace

std::optional<base::Uuid> findTimeline(const std::vector<ProjectTimeline>& timelines, std::string_view text,
                                       TimelineLookup lookup) {
    const std::string wanted = comparable(text);
    for (const auto& timeline : timelines)
        if (comparable(timeline.name) == wanted) return timeline.id;
    if (lookup != TimelineLookup::nameThenPosition) return std::nullopt;
    const auto position = LaunchArguments::readInteger(text);
    // The range is checked before the cast, since position 0 would otherwise wrap to a huge index.
    // With three timelines "3" gives index 2, while "0" and "4" give none.
    if (!position || *position < 1 || *position > static_cast<std::int64_t>(timelines.size())) return std::nullopt;
    return timelines[static_cast<std::size_t>(*position - 1)].id;
}

std::vector<PublishPlatform> platformsNamed(const std::vector<std::string>& pieces) {
    std::vector<PublishPlatform> platforms;
    for (const auto& piece : pieces)
        if (const auto platform = base::fromStoredText<PublishPlatform>(piece)) platforms.push_back(*platform);
    return platforms;
}

std::optional<base::Uuid> postToRender(const std::vector<PublishPost>& posts,
                                       const std::optional<std::string>& wanted) {
    if (posts.empty()) return std::nullopt;
    if (wanted) {
        // The whole list is searched by platform before any name is looked at, so a later post on
        // the wanted platform wins over an earlier one whose name merely contains the text.
        for (const auto& post : posts)
            if (base::storedText(post.platform) == *wanted) return post.id;
        if (!wanted->empty()) {
            const std::string part = comparable(*wanted);
            for (const auto& post : posts)
                if (comparable(post.name).find(part) != std::string::npos) return post.id;
        }
    }
    return posts.front().id;
}

std::string postCheckLine(const PublishPost& post, std::string_view timelineName, std::string_view fingerprint) {
    std::string line = "POST ";
    line += base::storedText(post.platform);
    line += " \u201c";
    line += post.name;
    line += "\u201d timeline=";
    line += timelineName;
    line += " rendered=";
    // A dash stands for a post that holds no render fingerprint.
    line += post.renderedFrom.value_or("-");
    line += " now=";
    line += fingerprint;
    return line;
}

}  // namespace quarrow::app
