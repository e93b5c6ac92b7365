#pragma once

#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

/// The video platforms a post is made for, in the order the publish workspace lists them. The stored text
/// (the "platform" of "post.json", also the `id`) is matched exactly, letter case included; the title is
/// the platform's display name.
enum class PublishPlatform { youtube, youtubeShorts, instagram, facebook, strava };

constexpr std::array<base::EnumCase<PublishPlatform>, 5> enumCases(PublishPlatform) {
    return {{{PublishPlatform::youtube, "youtube", "YouTube"},
             {PublishPlatform::youtubeShorts, "youtubeShorts", "YouTube Shorts"},
             {PublishPlatform::instagram, "instagram", "Instagram"},
             {PublishPlatform::facebook, "facebook", "Facebook"},
             {PublishPlatform::strava, "strava", "Strava"}}};
}

/// One setting the user sets by hand on the platform's own site; the post keeps its value under `id`.
struct PublishSetting {
    std::string id;
    std::string title;                 // shown beside the value and in the post's plain text
    std::vector<std::string> options;  // the values to pick from; empty means free text
    /// A template field whose text stands in for the value while the user has set none.
    std::optional<std::string> field;
    std::optional<std::string> help;

    friend bool operator==(const PublishSetting&, const PublishSetting&) = default;
};

/// Every platform's conventions are constants of its case; any thread may read them. Limits count
/// user-perceived characters; nothing means no limit.

std::string_view id(PublishPlatform platform);
/// "YouTube", "YouTube Shorts", …: pickers, badges, the post folder's name, the plain text's first line.
std::string_view title(PublishPlatform platform);
/// Ids of the export presets that suit the platform; a new post renders with the first.
const std::vector<std::string>& presetIDs(PublishPlatform platform);
/// The built-in presets of `presetIDs`, in order; an id without a preset is skipped.
std::vector<ExportPreset> presets(PublishPlatform platform);

bool hasTitle(PublishPlatform platform);
/// What the platform calls a post's title ("Title", "Activity name").
std::string_view titleName(PublishPlatform platform);
std::optional<int> titleLimit(PublishPlatform platform);
/// What the platform calls a post's text ("Description", "Caption", "Post text").
std::string_view textName(PublishPlatform platform);
std::optional<int> textLimit(PublishPlatform platform);
/// How many characters of the text show before the platform folds the rest away.
std::optional<int> foldLength(PublishPlatform platform);
std::optional<int> hashtagLimit(PublishPlatform platform);
/// Whether the platform has a separate field of keyword tags.
bool hasTags(PublishPlatform platform);
/// The most characters of the tags field, as `PublishPost::tagsLength` counts them, wherever there is one.
inline constexpr int kTagsLimit = 500;
bool linksClickable(PublishPlatform platform);
/// Characters the platform refuses in titles and texts, each code point one character.
std::u32string_view forbiddenCharacters(PublishPlatform platform);

/// The label of the button that opens the platform in the browser, and the web address it opens.
std::string_view uploadTitle(PublishPlatform platform);
std::string_view uploadURL(PublishPlatform platform);
/// The heading of the hand-set settings ("Set in YouTube Studio").
std::string_view settingsPlace(PublishPlatform platform);
const std::vector<PublishSetting>& settings(PublishPlatform platform);

/// The templates and hashtags of a new post.
std::string_view defaultTitleTemplate(PublishPlatform platform);
std::string_view defaultTextTemplate(PublishPlatform platform);
const std::vector<std::string>& defaultHashtags(PublishPlatform platform);

}  // namespace quarrow
