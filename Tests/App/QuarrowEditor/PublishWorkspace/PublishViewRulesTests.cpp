/*
 * Checks the rules behind the publish workspace as plain function calls, without widgets. Most
 * tests build a model or a post, hand it to one function of the `publish` namespace and compare
 * the returned value, text or menu with the expected one. Cases sit in tables of `Row`, and
 * `SCOPED_TRACE` names the row that failed. What a post shows now comes in as a callback that
 * returns a fingerprint, so the tests can choose any answer and count how often it is asked. Where
 * a menu action or an edit changes the model, the menu or list is asked for again afterwards,
 * since a result describes the model as it was at the call.
 */
#include "PublishWorkspace/PublishViewRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "PublishWorkspace/PostBinding.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using Source = PublishPost::Source;

// The post gets no timeline ID or preset here. Tests that depend on either set it on the returned
// copy.
PublishPost post(std::string name, PublishPlatform platform = PublishPlatform::youtube,
                 Source source = Source::timeline()) {
    return PublishPost(std::move(name), platform, std::move(source));
}

// Keeps order and duplicates, so comparing the result checks the order of the posts as well as
// which ones are there.
std::vector<std::string> names(const std::vector<PublishPost>& posts) {
    std::vector<std::string> found;
    for (const auto& p : posts) found.push_back(p.name);
    return found;
}

// A project with the first timeline "Main" and a second one, "Trail", active after it is made.
struct TwoTimelines : testing::ModelFixture {
    base::Uuid main;
    base::Uuid trail;
    // The order of the steps matters: `main` is read while the model still has its original first
    // timeline, and `trail` is taken from the back only after `newTimeline()` has added it there.
    // The rename gives the second timeline a known header to compare with.
    TwoTimelines() {
        main = model.timelines().front().id;
        TimelineSet::of(model).newTimeline();
        trail = model.timelines().back().id;
        TimelineSet::of(model).renameTimeline(trail, "Trail");
    }
    // The ID is stored as given and not checked against the model, which is how tests make a post
    // whose timeline is gone: they pass a random one.
    PublishPost on(std::string name, const std::optional<base::Uuid>& timelineID) {
        auto made = post(std::move(name));
        made.timelineID = timelineID;
        return made;
    }
};

TEST(PublishListTest, OneTimelineListsEveryPostFlatInModelOrder) {
    testing::ModelFixture fixture;
    auto b = post("b");
    b.timelineID = base::Uuid::random();  // a timeline that is gone changes nothing with one timeline
    fixture.model.setPosts({post("a"), b, post("c")});
    const auto sections = publish::listSections(fixture.model);
    // An assertion rather than an expectation, because the next lines index `sections[0]` and must
    // not run on an empty list.
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_FALSE(sections[0].header);
    EXPECT_EQ(names(sections[0].posts), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(PublishListTest, TwoTimelinesGroupByTimelineInTimelineOrder) {
    struct Row {
        const char* name;
        // The number is an index into `ids` below, where 2 picks a random ID that matches neither
        // timeline.
        std::vector<std::pair<std::string, int>> posts;  // name, timeline (0 Main, 1 Trail, 2 a deleted one)
        std::vector<std::string> headers;
        std::vector<std::vector<std::string>> rows;
    };
    // In the second row x and z belong to Trail and y to Main. Main comes first although x is the
    // first post, so the result is Main with y, then Trail with x and z. Within a section the
    // posts keep their model order, also when one of them is there only because its own timeline
    // is gone: y in the fourth row stays between x and z. A timeline without posts gets no
    // section.
    const std::vector<Row> rows = {
        {"all on the second: one section", {{"x", 1}, {"y", 1}}, {"Trail"}, {{"x", "y"}}},
        {"sections follow timeline order, not post order",
         {{"x", 1}, {"y", 0}, {"z", 1}},
         {"Main", "Trail"},
         {{"y"}, {"x", "z"}}},
        {"a timeline that is gone is listed under the first", {{"x", 2}, {"y", 1}}, {"Main", "Trail"}, {{"x"}, {"y"}}},
        {"in the order of the posts", {{"x", 0}, {"y", 2}, {"z", 0}}, {"Main"}, {{"x", "y", "z"}}},
        {"no posts, no sections", {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new project for each row, so no posts carry over. Its timeline IDs are new as well,
        // which is why `ids` is filled inside the loop.
        TwoTimelines project;
        const std::vector<std::optional<base::Uuid>> ids = {project.main, project.trail, base::Uuid::random()};
        std::vector<PublishPost> posts;
        for (const auto& [name, timeline] : row.posts) posts.push_back(project.on(name, ids[timeline]));
        project.model.setPosts(posts);
        const auto sections = publish::listSections(project.model);
        std::vector<std::string> headers;
        std::vector<std::vector<std::string>> listed;
        for (const auto& section : sections) {
            // With two timelines each section needs a header. No row expects "(none)", so a
            // section without one fails the comparison instead of being passed over.
            headers.push_back(section.header.value_or("(none)"));
            listed.push_back(names(section.posts));
        }
        EXPECT_EQ(headers, row.headers);
        EXPECT_EQ(listed, row.rows);
    }
}

TEST(PublishListTest, AnEmptyListSaysWhatToDoFirst) {
    testing::ModelFixture fixture;
    // The three checks build on one another: first no project URL, then a URL but no posts, then a
    // post. As soon as there is a post the placeholder is absent altogether, not an empty string.
    EXPECT_EQ(publish::listPlaceholder(fixture.model), "Save the project to make posts.");
    fixture.model.setProjectURL(std::filesystem::path("/tmp/Ride.olvara/project.json"));
    EXPECT_EQ(publish::listPlaceholder(fixture.model), "No posts yet.");
    fixture.model.setPosts({post("a")});
    EXPECT_EQ(publish::listPlaceholder(fixture.model), std::nullopt);
}

TEST(PublishListTest, TheMenuMovesBetweenTimelinesOfAProjectWithSeveralOrAPostWhoseTimelineIsGone) {
    testing::ModelFixture one;
    one.model.setPosts({post("a")});
    int reveals = 0;
    int asks = 0;
    // The two callbacks only count, so the test can tell which entry called which. With one
    // timeline, and a post that is not tied to a missing one, there is nowhere to move to and the
    // submenu is left out.
    auto menu = publish::postMenu(
        one.model, one.model.posts()[0], [&] { ++reveals; }, [&] { ++asks; });
    EXPECT_EQ(menuTitles(menu), (std::vector<std::string>{"Show in Folder", "Delete Post…"}));
    // Delete is the last entry, and the only one whose destructive flag is checked.
    EXPECT_TRUE(menu.back().destructive);
    findEntry(menu, "Show in Folder")->action();
    findEntry(menu, "Delete Post…")->action();
    EXPECT_EQ(reveals, 1);
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(one.model.posts().size(), 1u);  // asking is all the menu does

    // A post whose timeline is gone is listed with the first but belongs to neither: each is offered, also
    // when only one is left.
    const auto lost = one.model.posts()[0].id;
    // The edit goes through the model by post ID, and the menu is then built again from the
    // changed post.
    editPost(one.model, lost, [](PublishPost& p) { p.timelineID = base::Uuid::random(); });
    menu = publish::postMenu(
        one.model, one.model.posts()[0], [] {}, [] {});
    EXPECT_EQ(menuTitles(menu),
              (std::vector<std::string>{"Show in Folder", "Move to Timeline ▸ [Main]", "Delete Post…"}));
    // Entry 1 is the submenu, as the titles above show, and its only target is Main. Running the
    // action writes the timeline's ID into the post held by the model, so the post is no longer
    // lost.
    menu[1].entries[0].action();
    EXPECT_EQ(one.model.posts()[0].timelineID, one.model.timelines()[0].id);

    TwoTimelines two;
    two.model.setPosts({two.on("lost", base::Uuid::random())});
    menu = publish::postMenu(
        two.model, two.model.posts()[0], [] {}, [] {});
    EXPECT_EQ(menuTitles(menu),
              (std::vector<std::string>{"Show in Folder", "Move to Timeline ▸ [Main, Trail]", "Delete Post…"}));
    // A reference into `menu`, so `menu` must not be assigned again while `targets` is in use.
    // Both targets are enabled because the post belongs to neither timeline, even though the list
    // shows it under Main.
    const auto& targets = menu[1].entries;
    EXPECT_TRUE(targets[0].enabled);
    EXPECT_TRUE(targets[1].enabled);
    targets[1].action();
    EXPECT_EQ(two.model.posts()[0].timelineID, two.trail);
    // After the move the only post is in Trail. Main is then empty and gets no section, so Trail
    // is section 0.
    EXPECT_EQ(names(publish::listSections(two.model)[0].posts), std::vector<std::string>{"lost"});
    EXPECT_EQ(publish::listSections(two.model)[0].header, "Trail");
}

// One state for a post wherever it shows: a rendered video made of what the post no longer shows is out of
// date; a posted one stays posted, the video handed on already.
TEST(PublishBadgeTest, EachStateHasItsWordAndColourAndAnOldVideoIsOutOfDate) {
    // The posts are made by copying, and the order decides what each one holds. `unrecorded` is
    // copied before `renderedFrom` is set, so it has a video but no fingerprint. `posted` is
    // copied afterwards, so it has the video, the fingerprint and a posting date.
    auto draft = post("d");
    auto rendered = post("r");
    rendered.videoFile = "video.mp4";
    auto unrecorded = rendered;  // rendered before the fingerprint was kept
    rendered.renderedFrom = "aaaaaaaaaaaaaaaaaaaaaaaa";
    auto posted = rendered;
    posted.postedAt = base::Date::now();
    struct Row {
        const char* name;
        PublishPost post;
        std::string now;  // the fingerprint of what the post shows now
        publish::PostState state;
        std::string word;
        publish::BadgeTone tone;
    };
    // The rendered post was made from the "aaaa…" fingerprint. If the post still shows "aaaa…" it
    // counts as rendered; if it now shows "bbbb…" it is out of date. Without a recorded
    // fingerprint there is nothing to compare, so the video counts as rendered. A posting date
    // outranks the comparison: the posted row has the same mismatch and still reads as posted.
    const std::vector<Row> rows = {
        {"draft", draft, "bbbbbbbbbbbbbbbbbbbbbbbb", publish::PostState::draft, "Draft", publish::BadgeTone::secondary},
        {"rendered from what it shows", rendered, "aaaaaaaaaaaaaaaaaaaaaaaa", publish::PostState::rendered, "Rendered",
         publish::BadgeTone::blue},
        {"rendered from something else", rendered, "bbbbbbbbbbbbbbbbbbbbbbbb", publish::PostState::outOfDate,
         "Out of date", publish::BadgeTone::orange},
        {"rendered, from what is not known", unrecorded, "bbbbbbbbbbbbbbbbbbbbbbbb", publish::PostState::rendered,
         "Rendered", publish::BadgeTone::blue},
        {"posted, from something else", posted, "bbbbbbbbbbbbbbbbbbbbbbbb", publish::PostState::posted, "Posted",
         publish::BadgeTone::green},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto state = publish::postState(row.post, [&] { return row.now; });
        EXPECT_EQ(state, row.state);
        const auto look = publish::statusBadge(state);
        EXPECT_EQ(look.word, row.word);
        EXPECT_EQ(look.tone, row.tone);
        // The Video section says the same.
        const bool noted = publish::renderRowState(row.post, std::nullopt, std::nullopt, [&] {
                               return row.now;
                           }).outOfDate.has_value();
        EXPECT_EQ(noted, publish::videoOutOfDate(row.post, [&] { return row.now; }));
        // Checked in one direction only. A posted post keeps its posted state whatever its
        // fingerprint, so for that row the two functions need only agree with each other; for an
        // out-of-date post the note must be there.
        if (row.state == publish::PostState::outOfDate) {
            EXPECT_TRUE(noted);
        }
    }
}

TEST(PublishEditorTest, OptionalSectionsFollowPlatformAndSource) {
    struct Row {
        PublishPlatform platform;
        Source source;
        publish::EditorSections shown;  // title, chapters, tags
    };
    const auto clip = Source::clip("/rides/GX010001.MP4", 0, 30);
    // Chapters need both the regular YouTube platform and a timeline source: changing either one,
    // as the clip, compare and Shorts rows do, takes them away. Title and tags follow the platform
    // alone in these rows. Strava keeps the title but has no tags, while Instagram and Facebook
    // have none of the three.
    const std::vector<Row> rows = {
        {PublishPlatform::youtube, Source::timeline(), {true, true, true}},
        {PublishPlatform::youtube, clip, {true, false, true}},
        {PublishPlatform::youtube, Source::compare(), {true, false, true}},
        {PublishPlatform::youtubeShorts, Source::timeline(), {true, false, true}},
        {PublishPlatform::instagram, Source::timeline(), {false, false, false}},
        {PublishPlatform::facebook, Source::timeline(), {false, false, false}},
        {PublishPlatform::strava, Source::timeline(), {true, false, false}},
    };
    for (const Row& row : rows) {
        // The kind is added as a number because three rows share the YouTube title and would
        // otherwise look alike in a failure message.
        SCOPED_TRACE(std::string(title(row.platform)) + " " + std::to_string(static_cast<int>(row.source.kind)));
        EXPECT_EQ(publish::editorSections(post("p", row.platform, row.source)), row.shown);
    }
}

TEST(PublishEditorTest, TheTimelineHelpSaysWhatTheTimelineGivesTheVideo) {
    EXPECT_EQ(publish::timelineHelp(post("p")), "The timeline this video is");
    EXPECT_EQ(publish::timelineHelp(post("p", PublishPlatform::youtube, Source::compare())),
              "The timeline whose widgets and texts this video has");
    // `rfind(text, 0) == 0` tests for a prefix. What follows "made " depends on when the post was
    // created, so it is left out of the comparison.
    EXPECT_EQ(publish::headerCaption(post("p", PublishPlatform::youtubeShorts)).rfind("YouTube Shorts · made ", 0), 0u);
}

TEST(PublishEditorTest, UseCurrentInOutShowsOnlyForAMoveOverTwentiethOfASecond) {
    testing::ModelFixture fixture;
    auto ride = fixture.addRide(120);
    // The clip rows must use the ride's own file path, because that is how a post is matched to a
    // ride. The "another file" row differs in its path and gets no offer.
    const std::string path = ride->ride()->urls().front().string();
    ride->setClipStart(10);
    ride->setClipEnd(65);
    struct Row {
        const char* name;
        Source source;
        std::optional<publish::InOut> offered;
    };
    // The ride's In–Out is 10 to 65. In the first row both ends are off by 0.04 s, below the limit
    // of 0.05 s, so nothing is offered. A move of 0.2 s at one end is enough, and the offer is the
    // ride's whole current range, not the post's own. A timeline post has no range to compare.
    const std::vector<Row> rows = {
        {"moved 0.04 s", Source::clip(path, 10.04, 64.96), std::nullopt},
        {"moved 0.2 s at the start", Source::clip(path, 9.8, 65), publish::InOut{10, 65}},
        {"moved 0.2 s at the end", Source::clip(path, 10, 65.2), publish::InOut{10, 65}},
        {"another file", Source::clip("/elsewhere/GX010001.MP4", 0, 1), std::nullopt},
        {"a timeline post", Source::timeline(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(publish::movedInOut(fixture.model, post("p", PublishPlatform::youtube, row.source)), row.offered);
    }
    // 65 seconds are written as 1:05, in minutes and two-digit seconds.
    EXPECT_EQ(publish::inOutHelp({10, 65}), "The ride's In–Out in Edit is now 0:10–1:05");
}

TEST(PublishEditorTest, TheCropNoteNamesBothShapesWhenTheyDiffer) {
    testing::ModelFixture fixture;
    // Two presets are compared: the project's, which gives the timeline its shape, and the post's
    // own. The platform passed here does not replace `presetID`, so it is set as well.
    auto shorts = post("s", PublishPlatform::youtubeShorts);
    shorts.presetID = "youtube-shorts";
    fixture.model.setPresetID("youtube-1080p");
    EXPECT_EQ(publish::cropNote(fixture.model, shorts),
              "Main is 16:9 and this format is 9:16, so its clips are cropped to fit.");

    // Each variant takes away one condition for the note: a preset whose shape can be looked up, a
    // timeline as the source, and a shape that differs from the project's.
    auto unknown = shorts;
    unknown.presetID = "youtube-8k";
    auto clip = shorts;
    clip.source = Source::clip("/r/GX010001.MP4", 0, 5);
    auto landscape = post("y");
    landscape.presetID = "youtube-4k";
    for (const auto& [why, p] : std::vector<std::pair<const char*, PublishPost>>{
             {"unknown preset", unknown}, {"clip post", clip}, {"same shape", landscape}}) {
        SCOPED_TRACE(why);
        EXPECT_EQ(publish::cropNote(fixture.model, p), std::nullopt);
    }
    // Here the project changes instead of the post, which shows that the note follows the
    // project's current preset.
    fixture.model.setPresetID("instagram-reel");  // 9:16 like the post
    EXPECT_EQ(publish::cropNote(fixture.model, shorts), std::nullopt);
}

TEST(PublishEditorTest, TheLengthWarningShowsOnlyPastTheFormatsLimit) {
    struct Row {
        const char* presetID;
        std::optional<double> length;
        std::optional<std::string> warning;
    };
    // The limit itself is still allowed: 180 s passes for Shorts, while 200 s is 3:20 and over the
    // 3:00 limit. For the Facebook reel the limit is 90 s, so 91 s gives 1:31 against 1:30. An
    // unknown length or an unknown preset gives no warning, and neither does the 1080p preset at
    // 5000 s.
    const std::vector<Row> rows = {
        {"youtube-shorts", 200,
         "YouTube – Shorts 9:16 allows up to 3:00; this video is 3:20. Shorten it or pick another format."},
        {"youtube-shorts", 180, std::nullopt},
        {"facebook-reel", 91,
         "Facebook – Reel 9:16 allows up to 1:30; this video is 1:31. Shorten it or pick another format."},
        {"youtube-1080p", 5000, std::nullopt},
        {"youtube-shorts", std::nullopt, std::nullopt},
        {"nothing-like-it", 5000, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.presetID);
        // The platform stays YouTube Shorts in each row, yet the Facebook row is worded for
        // Facebook: both limit and name come from the preset.
        auto p = post("p", PublishPlatform::youtubeShorts);
        p.presetID = row.presetID;
        EXPECT_EQ(publish::lengthWarning(p, row.length), row.warning);
    }
    // Unlike the warning, this text leaves out the platform and adds the pixel size.
    EXPECT_EQ(publish::formatText(*ExportPreset::named("youtube-shorts")), "Shorts 9:16 · 1080×1920");
}

TEST(PublishEditorTest, TheRenderRowShowsProgressAloneElseVideoErrorAndStaleness) {
    auto rendered = post("r");
    rendered.videoFile = "video.mp4";
    rendered.renderedFrom = "aaaa";
    auto clipRendered = rendered;
    clipRendered.source = Source::clip("/r/GX010001.MP4", 0, 5);
    // Each variant lacks one of the two things a staleness check needs: `noRecord` has a video but
    // no fingerprint, `recordWithoutVideo` a fingerprint but no video.
    auto noRecord = rendered;
    noRecord.renderedFrom.reset();
    auto recordWithoutVideo = rendered;
    recordWithoutVideo.videoFile.reset();
    const std::string stale = "Out of date: the timeline or its settings changed since this was rendered.";
    struct Row {
        const char* name;
        PublishPost post;
        std::optional<double> progress;
        std::optional<std::string> error;
        std::string now;
        publish::RenderRowState state;
    };
    // The expected state lists the progress, the whole percent, whether the video shows, the error
    // and the out-of-date text. Percent is cut off, not rounded: 0.426 gives 42, not 43. While
    // there is progress, even at 1.0, the video, the error and the staleness stay hidden. The
    // out-of-date text says "timeline" or "video" depending on the post's source.
    const std::vector<Row> rows = {
        {"rendering hides the rest", rendered, 0.426, "Export failed: disk full", "bbbb", {0.426, 42, false, {}, {}}},
        {"done", rendered, 1.0, std::nullopt, "aaaa", {1.0, 100, false, {}, {}}},
        {"up to date", rendered, std::nullopt, std::nullopt, "aaaa", {{}, 0, true, {}, {}}},
        {"timeline changed", rendered, std::nullopt, std::nullopt, "bbbb", {{}, 0, true, {}, stale}},
        {"clip changed",
         clipRendered,
         std::nullopt,
         std::nullopt,
         "bbbb",
         {{}, 0, true, {}, "Out of date: the video or its settings changed since this was rendered."}},
        {"failed after a render",
         rendered,
         std::nullopt,
         "Export failed: disk full",
         "aaaa",
         {{}, 0, true, "Export failed: disk full", {}}},
        {"no record never stale", noRecord, std::nullopt, std::nullopt, "bbbb", {{}, 0, true, {}, {}}},
        {"no video never stale", recordWithoutVideo, std::nullopt, std::nullopt, "bbbb", {{}, 0, false, {}, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int asked = 0;
        // Counts its calls, so that a fingerprint asked for needlessly makes the test fail even
        // when the resulting state is right.
        const auto state = publish::renderRowState(row.post, row.progress, row.error, [&asked, &now = row.now] {
            ++asked;
            return now;
        });
        EXPECT_EQ(state, row.state);
        // The fingerprint is asked only where it can matter.
        EXPECT_EQ(asked, !row.progress && row.post.videoFile && row.post.renderedFrom ? 1 : 0);
    }
}

TEST(PublishEditorTest, SavingAHashtagSetReplacesItsNamesakeAndGoesLast) {
    struct Row {
        const char* typed;
        std::optional<std::string> name;
    };
    // Spaces and tabs are cut from both ends, but the space inside "Two words" stays. If nothing
    // is left there is no name at all, rather than an empty one.
    for (const Row& row : std::vector<Row>{
             {"  Enduro\t", "Enduro"}, {" \t ", std::nullopt}, {"", std::nullopt}, {"Two words ", "Two words"}}) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(publish::hashtagSetName(row.typed), row.name);
    }
    PublishLibrary library;
    // "Enduro" and "enduro" count as different names, so only the first is replaced. The old set
    // is taken out and the new one appended: the size stays 3, "enduro" moves up to 0, "Trail" to
    // 1, and the new "Enduro" is last.
    library.hashtagSets = {{"Enduro", {"#old"}}, {"enduro", {"#lower"}}, {"Trail", {"#trail"}}};
    publish::keepHashtagSet(library, "Enduro", {"#enduro", "#mx"});
    ASSERT_EQ(library.hashtagSets.size(), 3u);
    EXPECT_EQ(library.hashtagSets[0].name, "enduro");
    EXPECT_EQ(library.hashtagSets[1].name, "Trail");
    EXPECT_EQ(library.hashtagSets[2], (PublishLibrary::HashtagSet{"Enduro", {"#enduro", "#mx"}}));
}

TEST(PublishEditorTest, TheVideoTextAddsTheRenderDateOnlyWhenKnown) {
    const auto without = publish::videoText("video.mp4", 1'500'000, std::nullopt);
    const auto with = publish::videoText("video.mp4", 1'500'000, base::Date::now());
    // Only the start is compared, so the wording of the file size is left open. The text with a
    // date must begin with the whole text without one, which shows that the date is added at the
    // end and changes nothing before it.
    EXPECT_EQ(without.rfind("video.mp4 · ", 0), 0u);
    EXPECT_EQ(with.rfind(without + " · ", 0), 0u);
    EXPECT_GT(with.size(), without.size() + 3);
}

}  // namespace
}  // namespace quarrow::app
