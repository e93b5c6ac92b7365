/*
 * Pins down what creating publish posts does to the model and the disk, and which source a new
 * post is offered by default. The tests set up a project, its timelines, overlay and rides, call
 * createPosts, and then read the outcome back from the model's posts, selection and mode. Files
 * are written by PostStore on a pool, so a test that reads them from disk has to wait for the
 * writes first. Preset, units, sport and borrowed places are each tested with inputs arranged so
 * that a wrong choice would give a different value.
 */
#include "PublishWorkspace/PostCreation.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelFixture;
namespace fs = std::filesystem;
using P = PublishPlatform;

// A model whose project has a location on disk, which createPosts needs: with a plain ModelFixture
// it adds no posts at all. The Trip folder is created up front, and posts are expected under its
// Publish subfolder. The scratch directory belongs to the fixture, so each test works in its own.
struct SavedProject : ModelFixture {
    quarrow::testing::ScratchDirectory scratch;

    SavedProject() {
        model.settings().setProjectsFolder(scratch.path());
        fs::create_directories(scratch / "Trip");
        model.setProjectURL(scratch / "Trip" / "Trip.json");
    }
    std::vector<P> platforms() const {
        std::vector<P> result;
        for (const auto& post : model.posts()) result.push_back(post.platform);
        return result;
    }
    /// Waits for the posts' writes, which run on a pool, to land.
    void written() {
        // A failed ASSERT leaves only this helper, not the test that called it, so a timeout is
        // followed by the caller's own checks.
        ASSERT_TRUE(testing::waitFor([&] { return !PostStore::of(model).writingPosts(); }));
    }
    // Gives the preset of the first post for the platform. No preset is a valid answer, as for
    // Strava, so a missing post is reported as a failure of its own instead of passing for one.
    std::optional<std::string> preset(P platform) const {
        for (const auto& post : model.posts())
            if (post.platform == platform) return post.presetID;
        ADD_FAILURE() << "no post for " << base::storedText(platform);
        return std::nullopt;
    }
};

TEST(CreatePosts, OnePostPerPlatformInPlatformOrderWrittenAtOnceAndTheFirstSelected) {
    SavedProject p;
    // Strava is named first and twice, so the expected youtube, strava shows both the reordering
    // and the dropped duplicate.
    createPosts(p.model, {P::strava, P::youtube, P::strava}, PublishPost::Source::timeline(), "Day 1", std::nullopt);
    p.written();
    EXPECT_THAT(p.platforms(), ElementsAre(P::youtube, P::strava));
    ASSERT_EQ(p.model.posts().size(), 2u);
    EXPECT_EQ(p.model.selectedPostID(), p.model.posts()[0].id);
    EXPECT_EQ(p.model.mode(), WorkspaceMode::publish);
    EXPECT_EQ(p.preset(P::strava), std::nullopt) << "Strava renders with no preset";
    for (const auto& post : p.model.posts()) {
        SCOPED_TRACE(base::storedText(post.platform));
        EXPECT_EQ(post.name, "Day 1");
        EXPECT_EQ(post.timelineID, p.model.activeTimelineID()) << "none stands for the active timeline";
        const auto folder = PostStore::of(p.model).folder(post);
        EXPECT_EQ(folder.parent_path(), p.scratch / "Trip" / "Publish");
        // Decoding the file and comparing it with the post in memory checks the round trip, not
        // just that something was written.
        EXPECT_EQ(PublishPost::decode(base::readFile(folder / "post.json")), post);
        EXPECT_TRUE(fs::exists(folder / "post.txt"));
    }

    // Made again, the same posts go into folders of their own beside the first ones.
    createPosts(p.model, {P::youtube}, PublishPost::Source::timeline(), "Day 1", std::nullopt);
    ASSERT_EQ(p.model.posts().size(), 3u);
    // The selection moves to the first post of the new batch, here index 2, and not back to the
    // first post of the project.
    EXPECT_EQ(p.model.selectedPostID(), p.model.posts()[2].id);
    EXPECT_EQ(PostStore::of(p.model).folder(p.model.posts()[2]).filename().string(),
              p.model.posts()[2].folderName() + " 2");
}

TEST(CreatePosts, AnEmptyListSelectsNothingAndAnUnsavedProjectChangesNothing) {
    SavedProject p;
    createPosts(p.model, {P::youtube}, PublishPost::Source::timeline(), "Kept", std::nullopt);
    // The first call left the model in publish mode, so it is set back to make the next switch
    // visible.
    p.model.setMode(WorkspaceMode::timeline);
    // With nothing to create, the call still enters publish mode and clears the selection of
    // "Kept", while the post itself stays.
    createPosts(p.model, {}, PublishPost::Source::timeline(), "None", std::nullopt);
    EXPECT_EQ(p.model.posts().size(), 1u);
    EXPECT_EQ(p.model.selectedPostID(), std::nullopt);
    EXPECT_EQ(p.model.mode(), WorkspaceMode::publish);

    ModelFixture unsaved;
    // Starting from timeline mode shows that the refused call leaves the mode alone too, unlike
    // the empty list above.
    unsaved.model.setMode(WorkspaceMode::timeline);
    createPosts(unsaved.model, {P::youtube, P::instagram}, PublishPost::Source::timeline(), "Day 1", std::nullopt);
    EXPECT_THAT(unsaved.model.posts(), IsEmpty());
    EXPECT_EQ(unsaved.model.selectedPostID(), std::nullopt);
    EXPECT_EQ(unsaved.model.mode(), WorkspaceMode::timeline);
}

TEST(CreatePosts, EachPlatformTakesTheTimelinesPresetElseOneOfItsShapeElseItsFirst) {
    struct Row {
        const char* timelinePreset;
        const char* youtube;
        const char* shorts;
        const char* instagram;
        const char* facebook;
    };
    // Take the timeline preset youtube-shorts: YouTube has no such preset and falls back to
    // youtube-1080p, Shorts takes it as it is, and Facebook picks facebook-reel for its shape
    // where it would otherwise use facebook-1080p. An unknown preset has no shape to match, so the
    // platforms land on their first one.
    const Row rows[] = {
        {"youtube-4k", "youtube-4k", "youtube-shorts", "instagram-reel", "facebook-1080p"},
        {"youtube-shorts", "youtube-1080p", "youtube-shorts", "instagram-reel", "facebook-reel"},
        {"no-such-preset", "youtube-1080p", "youtube-shorts", "instagram-reel", "facebook-1080p"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.timelinePreset);
        SavedProject p;
        p.model.setPresetID(row.timelinePreset);
        createPosts(p.model, base::allCases<P>(), PublishPost::Source::timeline(), "Ride", std::nullopt);
        EXPECT_EQ(p.preset(P::youtube), row.youtube);
        EXPECT_EQ(p.preset(P::youtubeShorts), row.shorts);
        EXPECT_EQ(p.preset(P::instagram), row.instagram);
        EXPECT_EQ(p.preset(P::facebook), row.facebook);
        EXPECT_EQ(p.preset(P::strava), std::nullopt);
    }
}

TEST(CreatePosts, PresetAndUnitsComeFromTheRequestedTimelineOrTheWorkingOnesWhenItIsGone) {
    SavedProject p;
    auto& timelines = TimelineSet::of(p.model);
    // The id has to be taken before newTimeline makes another timeline active. The two timelines
    // then get different presets and units, so the posts below reveal which one was read.
    const auto parked = p.model.activeTimelineID();
    p.model.setPresetID("youtube-shorts");
    edit(p.model, &AppModel::overlay, &AppModel::setOverlay, [](OverlayConfig& o) { o.units = UnitSystem::metric; });
    timelines.newTimeline();
    p.model.setPresetID("youtube-4k");
    edit(p.model, &AppModel::overlay, &AppModel::setOverlay, [](OverlayConfig& o) { o.units = UnitSystem::imperial; });

    createPosts(p.model, {P::youtube}, PublishPost::Source::timeline(), "Parked", parked);
    // The parked timeline's youtube-shorts does not suit YouTube, hence youtube-1080p. Had the
    // working timeline been read, this would be youtube-4k.
    EXPECT_EQ(p.model.posts().back().presetID, "youtube-1080p");
    EXPECT_EQ(p.model.posts().back().units, PublishUnits::metric);
    EXPECT_EQ(p.model.posts().back().timelineID, parked);

    // A random id matches no timeline, so the working preset and units are used.
    createPosts(p.model, {P::youtube}, PublishPost::Source::timeline(), "Gone", base::Uuid::random());
    EXPECT_EQ(p.model.posts().back().presetID, "youtube-4k");
    EXPECT_EQ(p.model.posts().back().units, PublishUnits::imperial);
}

TEST(CreatePosts, TheSportFollowsTheOverlaysWidgets) {
    struct Row {
        std::set<WidgetKind> widgets;
        const char* sport;
    };
    // Lean and g-force decide for Motorcycle even next to power. Without them, power or cadence
    // gives Bike, and an overlay with none of these falls back to Motorcycle.
    const Row rows[] = {
        {{WidgetKind::power, WidgetKind::lean}, "Motorcycle"},
        {{WidgetKind::gForce}, "Motorcycle"},
        {{WidgetKind::power}, "Bike"},
        {{WidgetKind::cadence, WidgetKind::speedometer}, "Bike"},
        {{WidgetKind::speedometer}, "Motorcycle"},
    };
    for (const auto& row : rows) {
        SavedProject p;
        edit(p.model, &AppModel::overlay, &AppModel::setOverlay,
             [&row = row](OverlayConfig& o) { o.widgets = row.widgets; });
        createPosts(p.model, {P::strava}, PublishPost::Source::timeline(), "Ride", std::nullopt);
        EXPECT_EQ(p.model.posts().front().sport, row.sport) << row.sport << " for " << row.widgets.size() << " widgets";
    }
}

TEST(CreatePosts, ARideFasterThan20MetresASecondIsAMotorcycleRideWhateverTheWidgets) {
    // The limit is exclusive: at exactly 20.0 the widgets still decide, and 20.01 is already too
    // fast for a bike.
    for (const double topSpeed : {20.0, 20.01}) {
        SCOPED_TRACE(topSpeed);
        SavedProject p;
        const auto ride = p.addRide(testing::rideWithGPS(60, topSpeed));
        // Power alone means Bike, so a Motorcycle result can only come from the ride's speed.
        edit(p.model, &AppModel::overlay, &AppModel::setOverlay,
             [](OverlayConfig& o) { o.widgets = {WidgetKind::power}; });
        const auto source = PublishPost::Source::clip(ride->ride()->urls().front().string(), 0, 60);
        createPosts(p.model, {P::strava}, source, "Ride", std::nullopt);
        EXPECT_EQ(p.model.posts().front().sport, topSpeed > 20 ? "Motorcycle" : "Bike");
    }
}

// Only the name is filled in; the tests below compare nothing else of a place.
PlaceName place(std::string name) {
    PlaceName result;
    result.name = std::move(name);
    return result;
}

TEST(CreatePosts, PlacesAreBorrowedFromTheFirstEarlierPostOfTheSameSourceThatHasThem) {
    SavedProject p;
    auto& timelines = TimelineSet::of(p.model);
    const auto first = p.model.activeTimelineID();
    timelines.newTimeline();
    const auto second = p.model.activeTimelineID();
    const auto clip = PublishPost::Source::clip("/rides/GX010001.MP4", 10, 70);
    // Appends a post straight to the model without going through createPosts, so it holds exactly
    // the given places and zone and borrows nothing itself. A null start leaves the post without a
    // start place.
    const auto earlier = [&](PublishPost::Source source, std::optional<base::Uuid> timeline, const char* start,
                             std::optional<std::string> end, std::optional<std::string> zone) {
        PublishPost post("earlier", P::strava, std::move(source));
        post.timelineID = timeline;
        if (start) post.startPlace = place(start);
        if (end) post.endPlace = place(*end);
        post.timeZone = std::move(zone);
        auto posts = p.model.posts();
        posts.push_back(post);
        p.model.setPosts(std::move(posts));
    };
    // Differs from the clip only in its end, 71 instead of 70, and stands first, so a match on the
    // path alone would borrow "Other end".
    earlier(PublishPost::Source::clip("/rides/GX010001.MP4", 10, 71), first, "Other end", "x", "Europe/Rome");
    earlier(clip, first, "Moab", "Arches", "America/Denver");
    // Has an end and a zone but no start place, so it is passed over in favour of the next post of
    // the same timeline.
    earlier(PublishPost::Source::timeline(), second, nullptr, "ignored", "Europe/Paris");
    earlier(PublishPost::Source::timeline(), second, "Second's start", std::nullopt, std::nullopt);
    earlier(PublishPost::Source::timeline(), first, "First's start", "First's end", "Europe/Berlin");
    const auto count = p.model.posts().size();

    struct Row {
        const char* name;
        PublishPost::Source source;
        base::Uuid timeline;
        std::optional<std::string> start;
        std::optional<std::string> end;
        std::optional<std::string> zone;
    };
    // The first row asks with the second timeline although the lending post has the first: a clip
    // matches by file and range, whatever the timeline. For timeline sources the timeline id
    // decides. The second row stays without end and zone, because the values come from one post
    // and are not pieced together from several.
    const Row rows[] = {
        {"same clip", clip, second, "Moab", "Arches", "America/Denver"},
        {"same timeline, the first with places", PublishPost::Source::timeline(), second, "Second's start",
         std::nullopt, std::nullopt},
        {"other timeline", PublishPost::Source::timeline(), first, "First's start", "First's end", "Europe/Berlin"},
        {"same file, other range", PublishPost::Source::clip("/rides/GX010001.MP4", 10, 69), first, std::nullopt,
         std::nullopt, std::nullopt},
        {"compare", PublishPost::Source::compare(), first, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        createPosts(p.model, {P::youtube, P::instagram}, row.source, row.name, row.timeline);
        ASSERT_EQ(p.model.posts().size(), count + 2);
        for (const auto& post : {p.model.posts()[count], p.model.posts()[count + 1]}) {
            EXPECT_EQ(post.startPlace ? post.startPlace->name : std::nullopt, row.start);
            EXPECT_EQ(post.endPlace ? post.endPlace->name : std::nullopt, row.end);
            EXPECT_EQ(post.timeZone, row.zone);
        }
        // Removes the two posts just made; left in place, they could lend their places to a later
        // row.
        auto posts = p.model.posts();
        posts.erase(posts.begin() + static_cast<std::ptrdiff_t>(count), posts.end());
        p.model.setPosts(std::move(posts));
    }
}

TEST(DefaultPostSource, TheTimelineWithClipsElseTheSelectedRidesClipElseTheComparison) {
    ModelFixture f;
    EXPECT_EQ(defaultPostSource(f.model), PublishPost::Source::timeline()) << "nothing at all";

    const auto ride = f.addRide(60);
    ride->setClipStart(5);
    ride->setClipEnd(50);
    f.model.setCompareAID(ride->id());
    EXPECT_EQ(defaultPostSource(f.model), PublishPost::Source::compare()) << "only ride A chosen";

    // Ride A is still set for the comparison, so this also shows that the selected ride's clip
    // goes first.
    f.model.setSelectedRideID(ride->id());
    EXPECT_EQ(defaultPostSource(f.model), PublishPost::Source::clip(ride->ride()->urls().front().string(), 5, 50));

    TimelineSet::of(f.model).addToTimeline(ride, false);
    ASSERT_FALSE(f.model.timeline().empty());
    EXPECT_EQ(defaultPostSource(f.model), PublishPost::Source::timeline());
}

TEST(DefaultPostSource, ASelectedRideWithoutFilesGoesOnToTheComparison) {
    ModelFixture f;
    testing::RideShape shape;
    // A ride without chapters has no file to name as a clip source, which the assertion below
    // confirms before the test relies on it.
    shape.chapters = {};
    const auto empty = f.addRide(testing::makeRide(shape));
    ASSERT_TRUE(empty->ride()->urls().empty());
    f.model.setSelectedRideID(empty->id());
    // With neither a clip nor a comparison to offer, the answer is the timeline, even though it is
    // empty.
    EXPECT_EQ(defaultPostSource(f.model), PublishPost::Source::timeline());
    f.model.setCompareAID(empty->id());
    EXPECT_EQ(defaultPostSource(f.model), PublishPost::Source::compare());
}

}  // namespace
}  // namespace quarrow::app
