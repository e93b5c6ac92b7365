/*
 * Checks when the fingerprint of a post's source changes and when it must stay the same. `Project`
 * sets up a model with two rides on two timelines and a comparison, and makes timeline, compare
 * and clip posts from it. Fingerprints are asked through `PostRenderer::of(model)`, so the tests
 * cover its cache as well as the computation. The usual course is to take a fingerprint, edit the
 * model or the post, ask again and compare the two. The values themselves are never spelled out,
 * only their form and whether two are equal.
 */
#include "PublishWorkspace/SourceFingerprint.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "PublishWorkspace/PostRenderer.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

using testing::clipOf;

// The name is the same for each post made here, so differences between fingerprints come from the
// source, the timeline or the preset.
PublishPost postOf(PublishPost::Source source, const base::Uuid& timeline, std::string preset = "youtube-1080p") {
    PublishPost post("Day 1", PublishPlatform::youtube, std::move(source));
    post.timelineID = timeline;
    post.presetID = std::move(preset);
    return post;
}

// A ride of one minute whose first file is `path`.
std::shared_ptr<const Ride> rideAt(const std::string& path) {
    // Made in memory. The path is passed twice, once for the ride and once for its single chapter,
    // and the two should stay the same.
    return std::make_shared<const Ride>(path, std::vector<Ride::Chapter>{{path, nullptr, 0, 60, {}, std::nullopt}},
                                        base::Size{1920, 1080}, media::Transform{}, 30, std::nullopt, Telemetry{},
                                        std::nullopt, 0, RideExtras{});
}

// Two rides on two timelines, a comparison of the two, and posts of every kind: enough that an edit can
// reach one post and miss another.
struct Project : ModelFixture {
    // Both rides are added by member initialisers, after the `ModelFixture` base is ready and
    // before the constructor body runs, so the body can rely on them.
    std::shared_ptr<RideItem> a = addRide(rideAt("/rides/GX010001.MP4"));
    std::shared_ptr<RideItem> b = addRide(rideAt("/rides/GX010002.MP4"));
    base::Uuid main;
    base::Uuid second;

    // `setTimeline()` works on the active timeline, so the order counts: ride A's clip goes in
    // while the first timeline is active, and ride B's only after `newTimeline()` has made the
    // second one active.
    Project() {
        a->setClipStart(10);
        a->setClipEnd(40);
        main = model.activeTimelineID();
        model.setTimeline({clipOf(a->id(), 0, 20)});
        TimelineSet::of(model).newTimeline();
        second = model.activeTimelineID();
        model.setTimeline({clipOf(b->id(), 5, 15)});
        // Back to the first timeline, so that a later `setTimeline()` in a test edits the one the
        // posts are on.
        TimelineSet::of(model).switchTimeline(main);
        model.setCompareAID(a->id());
        model.setCompareBID(b->id());
        model.setNameA("Anna");
        model.setNameB("Ben");
    }

    std::string path(const RideItem& item) const { return item.ride()->urls().front().string(); }
    PublishPost timelinePost() const { return postOf(PublishPost::Source::timeline(), main); }
    PublishPost comparePost() const { return postOf(PublishPost::Source::compare(), main); }
    // The range equals ride A's In–Out at the start, but the post carries its own numbers. Moving
    // the ride's In point later does not move the post's.
    PublishPost clipPost() const { return postOf(PublishPost::Source::clip(path(*a), 10, 40), main); }
    std::string fingerprint(const PublishPost& post) const { return PostRenderer::of(model).sourceFingerprint(post); }
};

TEST(SourceFingerprint, IsTwentyFourLowerCaseHexadecimalDigits) {
    Project project;
    for (const auto& post : {project.timelinePost(), project.comparePost(), project.clipPost()}) {
        // `regex_match` must cover the whole string, so a longer or shorter fingerprint fails, and
        // so does one with capital letters.
        EXPECT_TRUE(std::regex_match(project.fingerprint(post), std::regex("[0-9a-f]{24}")))
            << project.fingerprint(post);
    }
}

// Each edit is made to a fresh project; the posts' fingerprints before and after tell which it reaches. The
// renderer's cached answer is asked both times, so a cache kept across an edit shows as "unchanged".
TEST(SourceFingerprint, ChangesForWhatThePostShowsOnly) {
    struct Row {
        const char* edit;
        std::function<void(Project&)> apply;
        bool timeline;
        bool compare;
        bool clip;
    };
    // The three flags say whether the timeline, compare and clip post must change. Moving ride A's
    // In point from 10 to 12 reaches only the comparison, which uses the ride's current range; the
    // timeline clip and the clip post have ranges of their own. Changing the timeline clip from
    // 0–20 to 0–25 reaches only the timeline post.
    const std::vector<Row> rows = {
        {"the ride's In point", [](Project& p) { p.a->setClipStart(12); }, false, true, false},
        {"the clip range in the timeline", [](Project& p) { p.model.setTimeline({clipOf(p.a->id(), 0, 25)}); }, true,
         false, false},
        {"ride B's name", [](Project& p) { p.model.setNameB("Bea"); }, false, true, false},
        {"another timeline's clip",
         [](Project& p) {
             // Works on a copy of the timelines and sets it back whole, which changes the second
             // timeline without making it active. None of the three posts is on that one.
             auto timelines = p.model.timelines();
             for (auto& timeline : timelines)
                 if (timeline.id == p.second) timeline.clips = {clipOf(p.b->id(), 0, 50)};
             p.model.setTimelines(std::move(timelines));
         },
         false, false, false},
        {"the project look",
         [](Project& p) {
             ImageAdjustments look;
             look.set(ImageAdjustments::Key::temperature, 20);
             p.model.setLook(look);
         },
         true, true, true},
        {"ride A's own adjustments",
         [](Project& p) {
             // Ride A is in the first timeline, in the comparison and in the clip post, so all
             // three must change.
             ImageAdjustments warm;
             warm.set(ImageAdjustments::Key::temperature, 20);
             p.a->setAdjust(warm);
         },
         true, true, true},
        {"ride B's own adjustments, which the timeline and clip posts do not show",
         [](Project& p) {
             ImageAdjustments warm;
             warm.set(ImageAdjustments::Key::temperature, 20);
             p.b->setAdjust(warm);
         },
         false, true, false},
        {"a ride imported that no post shows", [](Project& p) { p.addRide(rideAt("/rides/GX010003.MP4")); }, false,
         false, false},
        {"a ride imported before the others",
         [](Project& p) {
             // Inserting at the front moves each ride already there back by one place. The
             // fingerprints must not change, so they may not depend on a ride's position in the
             // list.
             auto rides = p.model.rides();
             rides.insert(rides.begin(), std::make_shared<RideItem>(rideAt("/rides/GX010000.MP4")));
             p.model.setRides(std::move(rides));
         },
         false, false, false},
        {"a photo imported", [](Project& p) { p.addPhoto(); }, false, false, false},
        {"an activity imported",
         [](Project& p) {
             auto activities = p.model.activities();
             activities.push_back(testing::hourActivity());
             p.model.setActivities(std::move(activities));
         },
         false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.edit);
        Project project;
        // The posts are made once, before the edit, and used for both questions. Their IDs stay
        // the same, so the second question can meet an answer cached by the first.
        const auto timeline = project.timelinePost();
        const auto compare = project.comparePost();
        const auto clip = project.clipPost();
        const std::string before[] = {project.fingerprint(timeline), project.fingerprint(compare),
                                      project.fingerprint(clip)};
        row.apply(project);
        // Comparing "has changed" with the expected flag catches both mistakes: an edit that is
        // missed and a change without cause.
        EXPECT_EQ(project.fingerprint(timeline) != before[0], row.timeline) << "timeline post";
        EXPECT_EQ(project.fingerprint(compare) != before[1], row.compare) << "compare post";
        EXPECT_EQ(project.fingerprint(clip) != before[2], row.clip) << "clip post";
    }
}

TEST(SourceFingerprint, TellsPostsApartByTheirRangePresetAndTimeline) {
    Project project;
    // Makes a new post on each call, so equal fingerprints cannot come from asking about the same
    // post twice.
    const auto clip = [&](double start, double end, std::string preset = "youtube-1080p") {
        return postOf(PublishPost::Source::clip(project.path(*project.a), start, end), project.main, preset);
    };
    // Two posts of the same stretch are made of the same, whatever their ids.
    EXPECT_EQ(project.fingerprint(clip(10, 40)), project.fingerprint(clip(10, 40)));
    // Half a second at the end is enough to tell two clips apart; the next line does the same for
    // the start.
    EXPECT_NE(project.fingerprint(clip(10, 40)), project.fingerprint(clip(10, 40.5)));
    EXPECT_NE(project.fingerprint(clip(10, 40)), project.fingerprint(clip(11, 40)));
    EXPECT_NE(project.fingerprint(clip(10, 40)), project.fingerprint(clip(10, 40, "youtube-4k")));

    auto other = project.timelinePost();
    other.timelineID = project.second;
    EXPECT_NE(project.fingerprint(project.timelinePost()), project.fingerprint(other));
    auto preset = project.timelinePost();
    preset.presetID = "youtube-4k";
    EXPECT_NE(project.fingerprint(project.timelinePost()), project.fingerprint(preset));
    // Having no preset must also differ from having the 1080p one, so a missing preset may not
    // pass for it.
    auto none = project.timelinePost();
    none.presetID.reset();
    EXPECT_NE(project.fingerprint(project.timelinePost()), project.fingerprint(none));
}

// The cache is keyed by post id: the same post asked again after its own source or preset changed must not
// get the old answer.
TEST(SourceFingerprint, FollowsAnEditOfThePostItself) {
    Project project;
    // One post object is edited throughout, which keeps its ID the same while its content changes.
    auto post = project.timelinePost();
    const std::string asTimeline = project.fingerprint(post);
    post.source = PublishPost::Source::compare();
    const std::string asCompare = project.fingerprint(post);
    EXPECT_NE(asTimeline, asCompare);
    // A different answer alone would not show that it is the right one. It must also equal that of
    // a newly made compare post.
    EXPECT_EQ(asCompare, project.fingerprint(project.comparePost()));
    post.presetID = "youtube-4k";
    EXPECT_NE(project.fingerprint(post), asCompare);
    // The post is a timeline post again, but on the second timeline and with the 4K preset, so the
    // very first answer must not come back.
    post.timelineID = project.second;
    post.source = PublishPost::Source::timeline();
    EXPECT_NE(project.fingerprint(post), asTimeline);
}

// A post whose timeline is gone is made from the first timeline, as its render is.
TEST(SourceFingerprint, AnUnknownTimelineCountsAsTheFirst) {
    Project project;
    auto lost = project.timelinePost();
    lost.timelineID = base::Uuid::random();
    // `project.main` is the first timeline, so the lost post must match a post that names it
    // directly.
    EXPECT_EQ(project.fingerprint(lost), project.fingerprint(project.timelinePost()));
}

}  // namespace
}  // namespace quarrow::app
