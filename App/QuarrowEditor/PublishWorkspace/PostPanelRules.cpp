/*
 * Turns one post, its texts and its preset id into what the post panel displays, and writes the
 * posted state and hand-set settings back into the post. No state is kept between calls. `folded`
 * and `foldsText` rest on the same fold length, and `thumbnailAspect` and `placeholder` on the
 * same preset lookup, so each pair has to stay in agreement. A typed link is stored by
 * `markPosted` without a check and is judged only when `postLink` reads it.
 */
#include "PublishWorkspace/PostPanelRules.h"

#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <QString>
#include <QUrl>

#include <algorithm>

namespace quarrow::app::postPanel {

Folded folded(std::string_view text, PublishPlatform platform) {
    const auto characters = base::characters(text);
    const int count = static_cast<int>(characters.size());
    // Without a fold length the text's own count becomes the limit, so the next line returns the
    // text whole and untrimmed.
    const int limit = foldLength(platform).value_or(count);
    if (count <= limit) return {std::string(text), false, limit};
    // The characters are views into `text`, in order: the piece ends where the last kept one ends.
    const auto& last = characters[static_cast<std::size_t>(limit) - 1];
    // The limit counts characters but `substr` takes bytes: "añob" with a limit of 3 keeps "año",
    // which is 4 bytes in UTF-8.
    const std::string_view piece = text.substr(0, static_cast<std::size_t>(last.data() + last.size() - text.data()));
    // Trimming comes after the cut, so a cut just behind a space leaves no gap before the
    // ellipsis.
    return {std::string(base::trimmed(piece, base::Blanks::unicodeWhiteSpace)) + "\u2026 ", true, limit};
}

std::string foldTooltip(int limit) {
    return "About the first " + std::to_string(limit) +
           " characters show before \u201cmore\u201d: put the best part first";
}

std::optional<std::string> hashtagLine(const PublishPost& post) {
    const bool youtube = post.platform == PublishPlatform::youtube || post.platform == PublishPlatform::youtubeShorts;
    if (!youtube || post.hashtags.empty()) return std::nullopt;
    std::string line;
    const std::size_t shown = std::min<std::size_t>(post.hashtags.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) line += ' ';
        line += post.hashtags[i];
    }
    return line;
}

std::optional<std::string> titleLine(PublishPlatform platform, const std::string& title) {
    switch (platform) {
    case PublishPlatform::youtube:
    case PublishPlatform::youtubeShorts:
        return title.empty() ? "No title" : title;
    case PublishPlatform::strava:
        return title.empty() ? "No name" : title;
    case PublishPlatform::instagram:
    case PublishPlatform::facebook:
        break;
    }
    return std::nullopt;
}

bool foldsText(PublishPlatform platform) { return foldLength(platform).has_value(); }

double thumbnailAspect(const std::optional<std::string>& presetID) {
    if (presetID) {
        // An unknown preset or a height of zero falls through to 16:9; the cast keeps the
        // fraction, so 1080 by 1920 gives 0.5625.
        if (const auto preset = ExportPreset::named(*presetID); preset && preset->height > 0) {
            return static_cast<double>(preset->width) / preset->height;
        }
    }
    return 16.0 / 9.0;
}

Placeholder placeholder(const std::optional<std::string>& presetID) {
    return presetID && ExportPreset::named(*presetID) ? Placeholder::renderNote : Placeholder::symbol;
}

std::optional<std::filesystem::path> videoPath(const std::filesystem::path& folder,
                                               const std::optional<std::string>& videoFile) {
    // A NUL is refused too, because system file calls would end the name there. Whether the file
    // exists is not checked.
    if (!videoFile || videoFile->empty() || *videoFile == "." || *videoFile == ".." ||
        videoFile->find('/') != std::string::npos || videoFile->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return folder / *videoFile;
}

std::optional<std::string> postLink(const std::optional<std::string>& postURL) {
    if (!postURL || postURL->empty()) return std::nullopt;
    // Strict mode rejects a malformed address instead of repairing it; the stored text is
    // returned, not Qt's parsed form.
    const QUrl parsed(QString::fromStdString(*postURL), QUrl::StrictMode);
    if (!parsed.isValid()) return std::nullopt;
    return postURL;
}

std::string postedLabel(base::Date postedAt) {
    return "Posted " + base::localizedDate(postedAt, base::DateStyle::abbreviated, base::TimeStyle::shortened);
}

void markPosted(PublishPost& post, std::string_view link, base::Date now) {
    post.postedAt = now;
    const auto trimmed = base::trimmed(link, base::Blanks::unicodeWhiteSpace);
    // A blank link also clears one stored by an earlier call.
    post.postURL = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

void markNotPosted(PublishPost& post) {
    post.postedAt.reset();
    post.postURL.reset();
}

void setSetting(PublishPost& post, const std::string& id, const std::string& value) { post.settings[id] = value; }

}  // namespace quarrow::app::postPanel
