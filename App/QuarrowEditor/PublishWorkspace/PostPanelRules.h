#pragma once

#include "Platform/Foundation/Date.h"
#include "QuarrowKit/Publish/PublishPlatform.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::app {

/// The texts and rules of the post panel, the publish workspace's column that previews one post and helps
/// put it up by hand. Plain functions of the post and its resolved texts; any thread.
namespace postPanel {

/// A caption as the platform shows it before "more": cut after the platform's fold length, counted in
/// characters as people see them (an emoji or an accented letter is one).
struct Folded {
    std::string text;  // the shown text: whole, or the cut piece trimmed at both ends and "… "
    bool cut = false;  // "more" follows
    int limit = 0;     // the fold length (a text's own length where the platform folds nothing)

    friend bool operator==(const Folded&, const Folded&) = default;
};

Folded folded(std::string_view text, PublishPlatform platform);

/// The caption's tooltip: how many characters show before "more".
std::string foldTooltip(int limit);

/// The first three hashtags above a YouTube title; none for other platforms or a post without hashtags.
std::optional<std::string> hashtagLine(const PublishPost& post);

/// The title line: the resolved title or "No title" for YouTube kinds, "No name" for Strava; none where the
/// platform shows no title.
std::optional<std::string> titleLine(PublishPlatform platform, const std::string& title);

/// Whether the platform's caption folds (Strava shows the whole text in a few lines).
bool foldsText(PublishPlatform platform);

/// The thumbnail box's width over its height: the post's preset, else 16:9.
double thumbnailAspect(const std::optional<std::string>& presetID);

/// What the thumbnail shows without a picture: the platform's symbol when the post has no known preset,
/// else a note to render.
enum class Placeholder { symbol, renderNote };
Placeholder placeholder(const std::optional<std::string>& presetID);
inline constexpr std::string_view kRenderNote = "Render the video to see it here";

/// The rendered video in the post's folder; none without a video file, or for a recorded name that is not
/// a plain file name (one with "/", or "." or "..") so that a hand-edited post.json points nowhere else.
std::optional<std::filesystem::path> videoPath(const std::filesystem::path& folder,
                                               const std::optional<std::string>& videoFile);

/// The link row's address: the post's link when it reads as an address; none otherwise.
std::optional<std::string> postLink(const std::optional<std::string>& postURL);

/// "Posted " and the date, abbreviated with a short time, in the user's locale and time zone.
std::string postedLabel(base::Date postedAt);

/// Mark as Posted: the date, and the typed link trimmed of white space and line breaks, none when blank.
void markPosted(PublishPost& post, std::string_view link, base::Date now);
/// Not Posted Yet: neither date nor link.
void markNotPosted(PublishPost& post);

/// Writes a hand-set setting's value; an empty text is kept, so that it wins over the template field.
void setSetting(PublishPost& post, const std::string& id, const std::string& value);

}  // namespace postPanel

}  // namespace quarrow::app
