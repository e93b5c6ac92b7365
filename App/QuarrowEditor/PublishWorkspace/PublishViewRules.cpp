/*
 * Works out what the publish workspace shows for posts: badges, list sections, menus, captions,
 * hints and warnings. The functions keep no state of their own; they derive their results from the
 * post, the model and the values passed in. Whether a video is out of date is decided in one
 * place, which both the badge state and the render row use, so the two agree given the same
 * fingerprint. Optional results are empty when there is nothing to show. Changes happen in two
 * places: the timeline entries of a post's menu move the post when chosen, and keeping a hashtag
 * set edits the library passed in.
 */
#include "PublishWorkspace/PublishViewRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/TimelineSummary.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostCreation.h"
#include "PublishWorkspace/PostRenderer.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quarrow::app::publish {

namespace {

// What the editor tolerates between a clip post's stretch and its ride's In–Out before offering the new one.
constexpr double kInOutTolerance = 0.05;
// Formats whose shapes differ by less than this crop nothing worth a note.
constexpr double kShapeTolerance = 0.01;

}  // namespace

// The last case breaks out to the return below the switch, so every path returns a symbol, even
// for a value outside the enumerators.
std::string_view platformSymbol(PublishPlatform platform) {
    switch (platform) {
    case PublishPlatform::youtube:
        return "play.rectangle.fill";
    case PublishPlatform::youtubeShorts:
        return "play.rectangle.on.rectangle.fill";
    case PublishPlatform::instagram:
        return "camera.fill";
    case PublishPlatform::facebook:
        return "person.2.fill";
    case PublishPlatform::strava:
        break;
    }
    return "figure.outdoor.cycle";
}

// The fingerprint function is called only when the post has both a video and the fingerprint it
// was rendered from. A video without a recorded fingerprint therefore never counts as out of date.
bool videoOutOfDate(const PublishPost& post, const std::function<std::string()>& fingerprintNow) {
    return post.videoFile && post.renderedFrom && *post.renderedFrom != fingerprintNow();
}

// Only a rendered post is compared with its source: a posted one stays posted however much its
// timeline changes afterwards, and neither it nor a draft asks for the fingerprint.
PostState postState(const PublishPost& post, const std::function<std::string()>& fingerprintNow) {
    switch (post.status()) {
    case PublishPost::Status::draft:
        return PostState::draft;
    case PublishPost::Status::rendered:
        return videoOutOfDate(post, fingerprintNow) ? PostState::outOfDate : PostState::rendered;
    case PublishPost::Status::posted:
        break;
    }
    return PostState::posted;
}

// The lambda holds references to both arguments, which is enough because it is called, if at all,
// before this returns.
PostState postState(const AppModel& model, const PublishPost& post) {
    return postState(post, [&] { return PostRenderer::of(model).sourceFingerprint(post); });
}

StatusBadgeLook statusBadge(PostState state) {
    switch (state) {
    case PostState::draft:
        return {"Draft", BadgeTone::secondary};
    case PostState::rendered:
        return {"Rendered", BadgeTone::blue};
    case PostState::outOfDate:
        return {"Out of date", BadgeTone::orange};
    case PostState::posted:
        break;
    }
    return {"Posted", BadgeTone::green};
}

NewPostRequest newPostRequest(const AppModel& model) {
    NewPostRequest request;
    request.source = defaultPostSource(model);
    return request;
}

// With two or more timelines the sections follow the timelines' order, and the posts within each
// keep the model's order.
std::vector<ListSection> listSections(const AppModel& model) {
    const auto& timelines = model.timelines();
    // One unnamed section, present even when there are no posts.
    if (timelines.size() < 2) return {ListSection{std::nullopt, std::nullopt, model.posts()}};
    std::vector<ListSection> sections;
    const auto& set = TimelineSet::of(model);
    for (const auto& timeline : timelines) {
        std::vector<PublishPost> posts;
        for (const auto& post : model.posts()) {
            const bool gone = set.timelineGone(post);
            // A post whose timeline is gone goes under the first timeline, since it would match
            // none by id and drop out of the list. With timelines A and B, a post of a deleted C
            // is listed under A.
            if (gone ? timeline.id == timelines.front().id : set.timelineID(post) == timeline.id) posts.push_back(post);
        }
        if (posts.empty()) continue;
        sections.push_back({timeline.id, timeline.name, std::move(posts)});
    }
    return sections;
}

std::optional<std::string> listPlaceholder(const AppModel& model) {
    if (!model.posts().empty()) return std::nullopt;
    // Posts live in folders under the project folder, so a project without a place on disk must be
    // saved first.
    if (!model.projectURL()) return "Save the project to make posts.";
    return "No posts yet.";
}

std::vector<MenuEntry> postMenu(AppModel& model, const PublishPost& post, std::function<void()> reveal,
                                std::function<void()> askDelete) {
    std::vector<MenuEntry> entries;
    entries.push_back(MenuEntry::command("Show in Folder", std::move(reveal)));
    // A post whose timeline is gone is moved to one from here, also when one timeline is left.
    if (model.timelines().size() >= 2 || TimelineSet::of(model).timelineGone(post)) {
        const auto current = TimelineSet::of(model).timelineID(post);
        std::vector<MenuEntry> targets;
        for (const auto& timeline : model.timelines()) {
            // The entry runs after this function has returned, so it copies both ids; the model is
            // held by reference and must outlive the menu.
            auto entry = MenuEntry::command(timeline.name, [&model, postID = post.id, timelineID = timeline.id] {
                TimelineSet::of(model).move(postID, timelineID);
            });
            entry.enabled = timeline.id != current;
            targets.push_back(std::move(entry));
        }
        entries.push_back(MenuEntry::submenu("Move to Timeline", std::move(targets)));
    }
    auto remove = MenuEntry::command("Delete Post…", std::move(askDelete));
    remove.destructive = true;
    entries.push_back(std::move(remove));
    return entries;
}

// Chapters need both a YouTube post and a timeline source, the same condition under which a post's
// texts carry chapters; a clip post or a Shorts post has none.
EditorSections editorSections(const PublishPost& post) {
    EditorSections sections;
    sections.title = hasTitle(post.platform);
    sections.chapters =
        post.platform == PublishPlatform::youtube && post.source.kind == PublishPost::Source::Kind::timeline;
    sections.tags = hasTags(post.platform);
    return sections;
}

std::string headerCaption(const PublishPost& post, std::string_view locale) {
    return std::string(title(post.platform)) + " · made " +
           base::localizedDate(post.created, base::DateStyle::abbreviated, base::TimeStyle::shortened, locale);
}

std::string timelineHelp(const PublishPost& post) {
    if (post.source.kind == PublishPost::Source::Kind::timeline) return "The timeline this video is";
    return "The timeline whose widgets and texts this video has";
}

// Returns the ride's present stretch when either end has moved by more than the tolerance. For a
// post of 10.00–20.00 s, a ride now at 10.04–20.00 gives nothing, while 10.00–20.20 is returned. A
// ride no longer found gives nothing.
std::optional<InOut> movedInOut(const AppModel& model, const PublishPost& post) {
    if (post.source.kind != PublishPost::Source::Kind::clip) return std::nullopt;
    const auto item = rideOfClip(model, post.source.path);
    if (!item) return std::nullopt;
    const InOut now{item->clipStart(), item->clipEnd()};
    const bool moved = std::abs(now.start - post.source.start) > kInOutTolerance ||
                       std::abs(now.end - post.source.end) > kInOutTolerance;
    if (!moved) return std::nullopt;
    return now;
}

std::string inOutHelp(const InOut& inOut) {
    return "The ride's In–Out in Edit is now " + TimeFormat::clock(inOut.start) + "–" + TimeFormat::clock(inOut.end);
}

std::string formatText(const ExportPreset& preset) {
    return preset.name + " · " + std::to_string(preset.width) + "×" + std::to_string(preset.height);
}

std::optional<std::string> cropNote(const AppModel& model, const PublishPost& post) {
    if (post.source.kind != PublishPost::Source::Kind::timeline || !post.presetID) return std::nullopt;
    const auto format = ExportPreset::named(*post.presetID);
    if (!format) return std::nullopt;
    const auto& set = TimelineSet::of(model);
    // Falls back to the current timeline when the post's own has no state, and below to the
    // default format when the timeline's preset is unknown.
    const auto timeline = set.timelineState(set.timelineID(post)).value_or(set.currentTimeline());
    const ExportPreset shape = ExportPreset::named(timeline.presetID).value_or(ExportPreset::defaultPreset());
    // The cast keeps this from being an integer division, which would make 1080×1920 zero. That
    // shape gives 0.5625 and 1920×1080 about 1.778, far enough apart for a note; 3840×2160 against
    // 1920×1080 differs by nothing.
    const auto ratio = [](const ExportPreset& p) { return static_cast<double>(p.width) / p.height; };
    if (std::abs(ratio(*format) - ratio(shape)) < kShapeTolerance) return std::nullopt;
    return timeline.name + " is " + aspectName(shape) + " and this format is " + aspectName(*format) +
           ", so its clips are cropped to fit.";
}

std::optional<std::string> lengthWarning(const PublishPost& post, std::optional<double> length) {
    if (!post.presetID || !length) return std::nullopt;
    const auto format = ExportPreset::named(*post.presetID);
    // A video exactly as long as the limit gets no warning, nor does a format without a limit.
    if (!format || !format->maxDuration || !(*format->maxDuration < *length)) return std::nullopt;
    return format->title() + " allows up to " + TimeFormat::clock(*format->maxDuration) + "; this video is " +
           TimeFormat::clock(*length) + ". Shorten it or pick another format.";
}

std::string videoText(const std::string& fileName, std::int64_t bytes, std::optional<base::Date> renderedAt,
                      std::string_view locale) {
    // SI units count in thousands with one decimal, so 12,345,678 bytes reads "12.3 MB" in an
    // English locale. The size follows Qt's default locale, the date below the one passed in.
    std::string text =
        fileName + " · " + QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat).toStdString();
    if (renderedAt) {
        text +=
            " · " + base::localizedDate(*renderedAt, base::DateStyle::abbreviated, base::TimeStyle::shortened, locale);
    }
    return text;
}

RenderRowState renderRowState(const PublishPost& post, std::optional<double> progress, std::optional<std::string> error,
                              const std::function<std::string()>& fingerprintNow) {
    RenderRowState state;
    // While a render runs the row carries progress alone: the old video, the last error and the
    // out-of-date note are left unset, and the fingerprint is not asked for.
    if (progress) {
        state.progress = progress;
        // Clamped, then cut rather than rounded: 0.678 shows 67, and 100 appears only once
        // progress reaches 1.
        state.percent = static_cast<int>(std::clamp(*progress, 0.0, 1.0) * 100);
        return state;
    }
    state.hasVideo = post.videoFile.has_value();
    state.error = std::move(error);
    if (videoOutOfDate(post, fingerprintNow)) {
        const bool timeline = post.source.kind == PublishPost::Source::Kind::timeline;
        state.outOfDate = std::string("Out of date: the ") + (timeline ? "timeline" : "video") +
                          " or its settings changed since this was rendered.";
    }
    return state;
}

// Trims spaces and tabs at both ends and keeps those inside; nothing is returned when no other
// character was typed.
std::optional<std::string> hashtagSetName(std::string_view typed) {
    const auto first = typed.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    const auto last = typed.find_last_not_of(" \t");
    // Both ends are inclusive, hence the + 1: in two spaces, "Alps rides" and a tab, first is 2
    // and last is 11, giving 10 characters.
    return std::string(typed.substr(first, last - first + 1));
}

// Replaces every set of exactly this name and puts the new one last, so applying the change twice
// leaves the same library as once. The name and hashtags must not refer into the library's own
// sets, because the erase comes before they are copied.
void keepHashtagSet(PublishLibrary& library, const std::string& name, const std::vector<std::string>& hashtags) {
    std::erase_if(library.hashtagSets, [&](const PublishLibrary::HashtagSet& set) { return set.name == name; });
    library.hashtagSets.push_back({name, hashtags});
}

}  // namespace quarrow::app::publish
