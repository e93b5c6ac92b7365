/*
 * Checks the automation options that choose, copy and switch timelines, make posts, print their
 * render state and start a render. The first tests call the lookup and formatting helpers directly
 * with tables of inputs. The later ones build a model through a chain of fixtures, pass
 * command-line arguments to start() and look at the model and output afterwards. The steps run in
 * an order of their own, whatever the order of the arguments: choose a timeline, copy it, make
 * posts on it, switch back, then print the check lines.
 */
#include "Automation/PostSteps.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "PublishWorkspace/PostCreation.h"
#include "PublishWorkspace/PostRenderer.h"
#include "QuarrowEditor/Automation/ChainFixture.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::Chain;
using ::testing::ElementsAre;
using testing::waitFor;
using P = PublishPlatform;

// Each timeline gets a random id, so two with the same name can still be told apart. The tests
// therefore compare ids, and the order of the names fixes the positions.
std::vector<ProjectTimeline> timelinesNamed(const std::vector<std::string>& names) {
    std::vector<ProjectTimeline> list;
    for (const auto& name : names) list.push_back(ProjectTimeline::fresh(base::Uuid::random(), name));
    return list;
}

// A name is compared whole and without regard to case, and a position is tried only when no name
// fits. "2" shows the order: as a position it would give Hills, but the third timeline bears that
// name and is found first.
TEST(PostSteps, TimelinesAreFoundByNameBeforePosition) {
    // "Café" composed; the text below spells it with a combining accent.
    const auto timelines = timelinesNamed({"Main", "Hills", "2", "main", "Caf\u00e9", "Stra\u00dfe"});
    const struct {
        const char* text;
        TimelineLookup lookup;
        // Index into the list above, counted from 0, while a position in the text counts from 1:
        // "1" expects 0, "6" expects 5, and "7" is one past the six timelines. Empty means nothing
        // is found.
        std::optional<std::size_t> found;
    } rows[] = {
        {"main", TimelineLookup::nameThenPosition, 0},  // the first of two that differ in case
        {"HILLS", TimelineLookup::name, 1},
        {"2", TimelineLookup::nameThenPosition, 2},  // the name wins over the second position
        {"2", TimelineLookup::name, 2},
        {"1", TimelineLookup::nameThenPosition, 0},
        {"+5", TimelineLookup::nameThenPosition, 4},
        {"6", TimelineLookup::nameThenPosition, 5},
        {"1", TimelineLookup::name, std::nullopt},  // no position without the position lookup
        {"7", TimelineLookup::nameThenPosition, std::nullopt},
        {"0", TimelineLookup::nameThenPosition, std::nullopt},
        {"-1", TimelineLookup::nameThenPosition, std::nullopt},
        {"1.0", TimelineLookup::nameThenPosition, std::nullopt},
        {"99999999999999999999", TimelineLookup::nameThenPosition, std::nullopt},
        {"", TimelineLookup::nameThenPosition, std::nullopt},
        {" Main", TimelineLookup::nameThenPosition, std::nullopt},  // nothing trimmed
        {"Hil", TimelineLookup::nameThenPosition, std::nullopt},    // nothing partial
        {"cafe\u0301", TimelineLookup::name, 4},
        {"CAFE\u0301", TimelineLookup::name, 4},
        {"Cafe", TimelineLookup::name, std::nullopt},  // diacritics count
        {"STRA\u1e9eE", TimelineLookup::name, 5},      // capital sharp s lower-cases to "ß"
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto found = findTimeline(timelines, row.text, row.lookup);
        if (row.found)
            EXPECT_EQ(found, timelines[*row.found].id);
        else
            EXPECT_EQ(found, std::nullopt);
    }
    // With no timelines even "1" is out of range, so the first position must not be taken for
    // granted.
    EXPECT_EQ(findTimeline({}, "1", TimelineLookup::nameThenPosition), std::nullopt);
}

// Unknown pieces are dropped without failing the others, and the order and repeats of the input
// are kept. Sorting and merging repeats is left to the step that makes the posts, which a later
// test checks with "strava,youtube" and "youtube,,youtube,".
TEST(PostSteps, PlatformsAreNamedByTheirExactStoredTexts) {
    const struct {
        std::vector<std::string> pieces;
        std::vector<PublishPlatform> platforms;
    } rows[] = {
        {{"youtube", "strava"}, {P::youtube, P::strava}},
        {{"strava", "youtube", "youtube"}, {P::strava, P::youtube, P::youtube}},
        {{"youtubeShorts", "instagram", "facebook"}, {P::youtubeShorts, P::instagram, P::facebook}},
        {{"YouTube", " strava", "youtube ", "tiktok"}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.pieces));
        EXPECT_EQ(platformsNamed(row.pieces), row.platforms);
    }
}

TEST(PostSteps, TheRenderPicksAPlatformThenANameThenTheFirstPost) {
    // The first post is on YouTube but has "Strava" in its name, so a platform match (index 2) and
    // a name match (index 0) give different answers for the same word.
    const std::vector<PublishPost> posts = {
        PublishPost("Strava day", P::youtube, PublishPost::Source::timeline()),
        PublishPost("Evening RIDE", P::youtube, PublishPost::Source::timeline()),
        PublishPost("Hills", P::strava, PublishPost::Source::timeline()),
        PublishPost("\u00c9t\u00e9 climb", P::instagram, PublishPost::Source::timeline()),
    };
    const struct {
        std::optional<std::string> wanted;
        // Not optional, since a wish that fits nothing falls back to the first post. Unlike a
        // timeline's name, a part of a post's name is enough: "ride" picks "Evening RIDE" at index
        // 1.
        std::size_t picked;
    } rows[] = {
        {std::nullopt, 0},    {"strava", 2},  // the platform before the first post's name
        {"instagram", 3},     {"ride", 1},   {"hILLs", 2}, {"\u00e9t\u00e9", 3},  // letter case beyond ASCII
        {"Strava", 0},                                                            // no platform's stored text: by name
        {"youtubeShorts", 0},  // a platform without posts, in no name
        {"nowhere", 0},       {"", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wanted.value_or("(none)"));
        EXPECT_EQ(postToRender(posts, row.wanted), posts[row.picked].id);
    }
    // The fallback needs a post to fall back to, so an empty list is the case without a result.
    EXPECT_EQ(postToRender({}, "strava"), std::nullopt);
}

// The line takes the texts as they are: quotes, backslashes and the trailing space in a post's
// name are not escaped, nor is the space in "Timeline 2". A post that was never rendered shows
// "-", while an empty current fingerprint leaves nothing after "now=".
TEST(PostSteps, CheckLines) {
    PublishPost fresh("Day 1 \u201cHills\u201d \\ / ", P::youtubeShorts, PublishPost::Source::timeline());
    PublishPost rendered("Pass", P::strava, PublishPost::Source::compare());
    rendered.renderedFrom = "0123456789abcdef01234567";
    const struct {
        const PublishPost* post;
        const char* timeline;
        const char* now;
        const char* line;
    } rows[] = {
        {&fresh, "Main", "a1b2c3d4e5f6a7b8c9d0e1f2",
         "POST youtubeShorts \u201cDay 1 \u201cHills\u201d \\ / \u201d timeline=Main rendered=- "
         "now=a1b2c3d4e5f6a7b8c9d0e1f2"},
        {&rendered, "?", "0123456789abcdef01234567",
         "POST strava \u201cPass\u201d timeline=? rendered=0123456789abcdef01234567 now=0123456789abcdef01234567"},
        {&rendered, "Timeline 2", "",
         "POST strava \u201cPass\u201d timeline=Timeline 2 rendered=0123456789abcdef01234567 now="},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(postCheckLine(*row.post, row.timeline, row.now), row.line);
    }
}

/// A chain over a model with the timelines Main, Hills and Coast, Coast active.
struct TimelinesChain : Chain {
    // A new timeline becomes the active one, which is why the loop can rename it through the
    // active id, and why Coast, made last, is active when the tests begin.
    TimelinesChain() {
        auto& set = TimelineSet::of(model);
        // Read before the loop makes other timelines active. Tests need the id because a copy may
        // also be named Main.
        main = model.activeTimelineID();
        for (const char* name : {"Hills", "Coast"}) {
            set.newTimeline();
            set.renameTimeline(model.activeTimelineID(), name);
        }
    }
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const auto& timeline : model.timelines()) list.push_back(timeline.name);
        return list;
    }
    std::string active() const {
        for (const auto& timeline : model.timelines())
            if (timeline.id == model.activeTimelineID()) return timeline.name;
        return "(none)";
    }
    base::Uuid main;
};

// Rows that find no timeline expect Coast to stay active and the run to finish all the same. The
// switched-back row gives its options in reverse: Hills is chosen by position 2 first, and only
// then does "COAST" lead back.
TEST(PostSteps, TimelineOptionsChooseCopyAndSwitchBack) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> timelines;
        const char* active;
    } rows[] = {
        {"a name in another case", {"--active-timeline=hills"}, {"Main", "Hills", "Coast"}, "Hills"},
        {"a position", {"--active-timeline", "1"}, {"Main", "Hills", "Coast"}, "Main"},
        {"position 0", {"--active-timeline=0"}, {"Main", "Hills", "Coast"}, "Coast"},
        {"a negative position", {"--active-timeline=-1"}, {"Main", "Hills", "Coast"}, "Coast"},
        {"a separate value with a hyphen is none", {"--active-timeline", "-1"}, {"Main", "Hills", "Coast"}, "Coast"},
        {"beyond the last", {"--active-timeline=4"}, {"Main", "Hills", "Coast"}, "Coast"},
        {"switching back by position finds nothing", {"--switch-back=1"}, {"Main", "Hills", "Coast"}, "Coast"},
        {"chosen, then switched back",
         {"--switch-back", "COAST", "--active-timeline", "2"},
         {"Main", "Hills", "Coast"},
         "Coast"},
        {"the chosen timeline copied and named",
         {"--active-timeline=2", "--duplicate-timeline", "Copy"},
         {"Main", "Hills", "Copy", "Coast"},
         "Copy"},
        {"an empty name keeps the copy's own",
         {"--duplicate-timeline="},
         {"Main", "Hills", "Coast", "Coast copy"},
         "Coast copy"},
        {"a blank name too", {"--duplicate-timeline= \t"}, {"Main", "Hills", "Coast", "Coast copy"}, "Coast copy"},
        {"the copy named as a timeline already is",
         {"--duplicate-timeline=  Hills  "},
         {"Main", "Hills", "Coast", "Hills"},
         "Hills"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new chain for each row, since a row changes the active timeline and may add a copy.
        TimelinesChain c;
        c.start(row.arguments);
        // Checked without waiting: these options do their work before start() returns.
        EXPECT_TRUE(c.finished);
        EXPECT_EQ(c.names(), row.timelines);
        EXPECT_EQ(c.active(), row.active);
    }

    // Two timelines named Main: switching back by that name finds the source, which stands before its copy.
    TimelinesChain c;
    // The source is chosen, its copy goes in right after it at index 1 and becomes active, and the
    // name then finds index 0.
    c.start({"--active-timeline=main", "--duplicate-timeline=Main", "--switch-back=Main"});
    EXPECT_EQ(c.names(), (std::vector<std::string>{"Main", "Main", "Hills", "Coast"}));
    // Compared by id, as the name "Main" would fit the copy as well.
    EXPECT_EQ(c.model.activeTimelineID(), c.main);
}

// The run goes on only once the copy has ended: the later steps see the project pointing at its copies.
TEST(PostSteps, CopyMediaAwaitsTheCopy) {
    Chain c;
    c.addPhoto();
    const fs::path file = c.scratch / "Trip" / "Trip.json";
    // The photo counts as outside only in relation to a project's place, so the project is saved
    // before the count is taken.
    ASSERT_TRUE(ProjectSession::of(c.model).saveProject(file));
    ASSERT_EQ(MediaLibrary::of(c.model).mediaOutsideCount(), 1);

    c.start({"--copy-media", "--settings"});
    // Neither finished nor any event yet: the settings step behind the copy must not have run when
    // start() returns.
    EXPECT_FALSE(c.finished);
    EXPECT_THAT(c.host.events, ::testing::IsEmpty());
    ASSERT_TRUE(waitFor([&] { return c.finished; }));
    EXPECT_EQ(c.host.whats(), std::vector<std::string>{"settings"});
    EXPECT_EQ(MediaLibrary::of(c.model).mediaOutsideCount(), 0);
    EXPECT_EQ(c.model.photos().front()->photo()->url(), c.scratch / "Trip" / "media" / "Canon_40D.jpg");

    // Without the exact flag nothing is copied.
    Chain d;
    d.addPhoto();
    ASSERT_TRUE(ProjectSession::of(d.model).saveProject(d.scratch / "Trip" / "Trip.json"));
    // With a value attached the argument is a different text from the flag, so the run has nothing
    // to wait for and finishes at once.
    d.start({"--copy-media=1"});
    EXPECT_TRUE(d.finished);
    EXPECT_EQ(MediaLibrary::of(d.model).mediaOutsideCount(), 1);
}

/// A chain over a saved project whose posts are on disk, as the store would read them back: a YouTube post
/// rendered on Hills and a Strava post of a timeline the project no longer has (its creation undone), which
/// the post keeps.
struct PostsChain : TimelinesChain {
    PostsChain() {
        EXPECT_TRUE(ProjectSession::of(model).saveProject(scratch / "Trip" / "Trip.json"));
        PublishPost first("Day 1", P::youtube, PublishPost::Source::timeline());
        // Index 1 is Hills, after Main, in the order the base fixture made them.
        first.timelineID = model.timelines()[1].id;
        first.renderedFrom = "00112233445566778899aabb";
        first.created = base::Date{1'700'000'000};
        PublishPost second("Evening ride", P::strava, PublishPost::Source::timeline());
        // An id that no timeline of the project has, which the check line shows as "timeline=?".
        second.timelineID = base::Uuid::random();
        second.presetID = "youtube-1080p";  // a Strava post starts without one, and then nothing renders
        // A minute after the first post, so that order by date and order in the list agree. The
        // tests rely on the YouTube post being at index 0 and the Strava post at 1.
        second.created = base::Date{1'700'000'060};
        for (const auto& post : {first, second})
            post.writeFiles(scratch / "Trip" / "Publish" / post.folderName(), post.plainText("", "", {}));
        // The model gets the same two posts that were just written to disk.
        model.setPosts({first, second});
    }
};

TEST(PostSteps, CheckRendersPrintsALinePerStoredPostWithoutFlushing) {
    PostsChain c;
    c.start({"--check-renders"});
    EXPECT_TRUE(c.finished);
    ASSERT_EQ(c.model.posts().size(), 2u);
    const auto& renderer = PostRenderer::of(c.model);
    // The fingerprints are taken from the renderer, as the random timeline ids leave no fixed text
    // to rely on. The match covers the number and order of the entries too, so an extra entry
    // would fail.
    EXPECT_THAT(c.output.entries,
                ElementsAre("POST youtube \u201cDay 1\u201d timeline=Hills rendered=00112233445566778899aabb now=" +
                                renderer.sourceFingerprint(c.model.posts()[0]),
                            "POST strava \u201cEvening ride\u201d timeline=? rendered=- now=" +
                                renderer.sourceFingerprint(c.model.posts()[1])));
}

TEST(PostSteps, NewPostsAreMadeForTheNamedPlatformsOnTheActiveTimeline) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<PublishPlatform> made;
    } rows[] = {
        {"platform order", {"--new-posts", "strava,youtube"}, {P::youtube, P::strava}},
        {"one post per platform", {"--new-posts=youtube,,youtube,"}, {P::youtube}},
        {"pieces are not trimmed nor case-folded", {"--new-posts=youtube, strava,YouTube"}, {P::youtube}},
        {"no valid piece", {"--new-posts=YouTube"}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TimelinesChain c;
        ASSERT_TRUE(ProjectSession::of(c.model).saveProject(c.scratch / "Trip" / "Trip.json"));
        // Set to edit first, so that finding the publish mode afterwards proves the step changed
        // it.
        c.model.setMode(WorkspaceMode::edit);
        // Made on the copy, which is active then; switching back leaves them there.
        auto arguments = row.arguments;
        // Appended after --new-posts on purpose: the posts must still land on the copy, which
        // shows that the place of an argument does not decide when its step runs.
        arguments.insert(arguments.end(), {"--duplicate-timeline=Copy", "--switch-back=main"});
        c.start(arguments);
        std::vector<PublishPlatform> platforms;
        for (const auto& post : c.model.posts()) {
            platforms.push_back(post.platform);
            EXPECT_EQ(post.name, "Trip");
            EXPECT_EQ(post.timelineID, findTimeline(c.model.timelines(), "Copy", TimelineLookup::name));
        }
        // Expects YouTube before Strava even where the argument names them the other way round.
        EXPECT_EQ(platforms, row.made);
        EXPECT_EQ(c.model.mode(), WorkspaceMode::publish) << "even when no post is made";
        EXPECT_EQ(c.model.activeTimelineID(), c.main);
    }

    TimelinesChain c;
    ASSERT_TRUE(ProjectSession::of(c.model).saveProject(c.scratch / "Trip" / "Trip.json"));
    c.start({"--duplicate-timeline=Copy", "--new-posts=youtube,strava", "--switch-back=main", "--check-renders"});
    const auto lines = c.output.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The fingerprint is checked by shape alone, 24 lower-case hex digits. The whole line has to
    // match, so text before or after it fails.
    const std::regex line("POST (youtube|strava) \u201cTrip\u201d timeline=Copy rendered=- now=[0-9a-f]{24}");
    EXPECT_TRUE(std::regex_match(lines[0], line) && lines[0].starts_with("POST youtube")) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], line) && lines[1].starts_with("POST strava")) << lines[1];

    // A project without a file gets no post, and the workspace stays.
    TimelinesChain unsaved;
    // This chain never saves its project. The check step then has no posts to print, hence the
    // empty output.
    unsaved.start({"--new-posts=youtube", "--check-renders"});
    EXPECT_TRUE(unsaved.model.posts().empty());
    EXPECT_TRUE(unsaved.output.entries.empty());
    EXPECT_EQ(unsaved.model.mode(), WorkspaceMode::edit);
}

/// A writer that writes nothing: the render's start is what the render option is checked by.
fs::path writeNothing(const BuiltComposition&, const ExportPreset&, const fs::path& to, const base::NumberedName&,
                      const std::function<void(double)>&, std::stop_token) {
    // Hands back the path it was given, though no file is made there.
    return to;
}

TEST(PostSteps, RenderPostStartsTheChosenPostsRenderAndGoesOn) {
    const struct {
        std::vector<std::string> arguments;
        // Index into the fixture's posts: 0 is "Day 1" on YouTube, 1 is "Evening ride" on Strava.
        // Empty means no render starts, as for the option in another letter case. In the
        // "--render-posts" row the "strava" that follows does not select post 1.
        std::optional<std::size_t> rendered;
    } rows[] = {
        {{"--render-post"}, 0},
        {{"--render-post=strava"}, 1},
        {{"--render-post=EVENING"}, 1},
        {{"--render-post=nothing"}, 0},
        {{"--render-post="}, 0},
        {{"--render-posts", "strava"}, 0},
        {{"--Render-post"}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.arguments));
        PostsChain c;
        // Set before start(), which already begins the render.
        PostRenderer::of(c.model).setWriter(writeNothing);
        c.start(row.arguments);
        EXPECT_TRUE(c.finished) << "the run does not wait for the render";
        // The posts' timelines are empty, so a started render may already have failed: it then left its error.
        std::vector<base::Uuid> rendering;
        // Other kinds of work may be running too, so only post renders count. Their key is the id
        // of the post.
        for (const auto& task : RunningWork::of(c.model).tasks())
            if (task->kind == WorkKind::postRender) rendering.push_back(*task->key);
        // A render that has already failed is no longer among the tasks, but its error is stored
        // under the same post id. Looking in both places makes the check independent of how fast
        // the render ends.
        for (const auto& [id, error] : c.model.renderErrors()) rendering.push_back(id);
        if (row.rendered)
            EXPECT_THAT(rendering, ElementsAre(c.model.posts()[*row.rendered].id));
        else
            EXPECT_THAT(rendering, ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace quarrow::app
