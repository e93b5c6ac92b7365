#pragma once

#include "ApplicationModel/NewPostRequest.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Publish/PublishLibrary.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "Support/MenuEntry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

class AppModel;

/// What the publish workspace's views show, decided from the model without widgets.
namespace publish {

inline constexpr std::string_view kEmptyTitle = "Get your video ready to post";
inline constexpr std::string_view kEmptyText =
    "A post holds everything for one upload: the video in the platform's format, a title and description filled "
    "in from the ride, hashtags, links, and the settings to pick when you upload. Each one is saved in the "
    "project's Publish folder.";
inline constexpr std::string_view kNoSelection = "Select a post";
inline constexpr std::string_view kStravaNote =
    "Text only. A short clip can be added to the activity in the Strava app.";
inline constexpr std::string_view kNotRendered = "Not rendered yet";

/// The symbol name of the platform, in the list, the editor's header and the panel.
std::string_view platformSymbol(PublishPlatform platform);

/// How far a post has come, as its badge in the editor's header, its row in the post list and its row in the
/// sidebar all say it: posted once it has a posting date; else rendered while its video is made of the project as
/// it is now, out of date once the project changed under it (as the Video section says); else a draft.
enum class PostState { draft, rendered, outOfDate, posted };
/// A rendered video made of something other than what the post shows now: it recorded what it was rendered
/// from, and `fingerprintNow` (asked only then) differs.
bool videoOutOfDate(const PublishPost& post, const std::function<std::string()>& fingerprintNow);
PostState postState(const PublishPost& post, const std::function<std::string()>& fingerprintNow);
/// The same with the fingerprint of the project as it is now.
PostState postState(const AppModel& model, const PublishPost& post);

/// The colour family of a status badge: its word and its capsule take it.
enum class BadgeTone { secondary, blue, orange, green };
struct StatusBadgeLook {
    std::string_view word;
    BadgeTone tone = BadgeTone::secondary;
};
StatusBadgeLook statusBadge(PostState state);

/// A request for the New Post sheet: a fresh id, the proposed source and no timeline.
NewPostRequest newPostRequest(const AppModel& model);

// ── The post list ──────────────────────────────────────────────────────────────────────────────────────

/// One group of the list: headed by its timeline's name from two timelines on, else one group without a
/// header holding every post in the order of `posts`.
struct ListSection {
    std::optional<base::Uuid> timelineID;
    std::optional<std::string> header;
    std::vector<PublishPost> posts;
};
/// The list's groups: one per timeline that has posts, in timeline order; a post whose timeline is gone
/// is listed under the first.
std::vector<ListSection> listSections(const AppModel& model);
/// The note over an empty list: "Save the project to make posts." before the project has a file, else
/// "No posts yet."; none while there are posts.
std::optional<std::string> listPlaceholder(const AppModel& model);

/// A post's context menu: "Show in Folder" (through `reveal`), "Move to Timeline" with one item per timeline
/// from two timelines on or while the post's timeline is gone (the post's own disabled), and "Delete Post…"
/// (through `askDelete`, which opens the confirmation).
std::vector<MenuEntry> postMenu(AppModel& model, const PublishPost& post, std::function<void()> reveal,
                                std::function<void()> askDelete);

/// The delete confirmation's texts and its destructive button.
inline constexpr std::string_view kDeleteTitle = "Delete this post?";
inline constexpr std::string_view kDeleteMessage = "Its folder, with the rendered video, goes to the Trash.";
inline constexpr std::string_view kDeleteButton = "Move to Trash";

// ── The post editor ────────────────────────────────────────────────────────────────────────────────────

/// The editor's optional sections; the header, Video, facts, text, hashtags, links and notes always show.
struct EditorSections {
    bool title = false;     // platforms with titles
    bool chapters = false;  // YouTube (not Shorts) posts of a timeline
    bool tags = false;      // platforms with tags
    friend bool operator==(const EditorSections&, const EditorSections&) = default;
};
EditorSections editorSections(const PublishPost& post);

/// "YouTube · made <created>", the date abbreviated and the time short, in the user's locale.
std::string headerCaption(const PublishPost& post, std::string_view locale = {});

/// The timeline picker's help, which depends on whether the video is the timeline itself.
std::string timelineHelp(const PublishPost& post);

/// The ride's current In–Out when a clip post's stretch no longer matches it (by more than 0.05 s at
/// either end); none for other posts, a ride no longer in the project or a match.
struct InOut {
    double start = 0;
    double end = 0;
    friend bool operator==(const InOut&, const InOut&) = default;
};
std::optional<InOut> movedInOut(const AppModel& model, const PublishPost& post);
/// "The ride's In–Out in Edit is now 0:10–1:05".
std::string inOutHelp(const InOut& inOut);

/// A format picker row: "Shorts 9:16 · 1080×1920".
std::string formatText(const ExportPreset& preset);

/// The note that a timeline post's format crops its timeline's clips, when their shapes differ.
std::optional<std::string> cropNote(const AppModel& model, const PublishPost& post);
/// The warning that the video is longer than its format allows; `length` is the video's in seconds.
std::optional<std::string> lengthWarning(const PublishPost& post, std::optional<double> length);

/// The video row's text: the file name, its size, and when it was rendered when that is known.
std::string videoText(const std::string& fileName, std::int64_t bytes, std::optional<base::Date> renderedAt,
                      std::string_view locale = {});

/// What the render row shows. While `progress` is set only the bar, its percent and Cancel show.
struct RenderRowState {
    std::optional<double> progress;
    int percent = 0;
    bool hasVideo = false;
    std::optional<std::string> error;
    std::optional<std::string> outOfDate;
    friend bool operator==(const RenderRowState&, const RenderRowState&) = default;
};
/// `fingerprintNow` is asked only for a rendered post that recorded what it was rendered from.
RenderRowState renderRowState(const PublishPost& post, std::optional<double> progress, std::optional<std::string> error,
                              const std::function<std::string()>& fingerprintNow);

/// The name typed for a hashtag set, without spaces and tabs at either end; none when nothing is left.
std::optional<std::string> hashtagSetName(std::string_view typed);
/// Keeps the hashtags as the set of that name: sets of exactly that name give way, the new one goes last.
void keepHashtagSet(PublishLibrary& library, const std::string& name, const std::vector<std::string>& hashtags);

}  // namespace publish
}  // namespace quarrow::app
