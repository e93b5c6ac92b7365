/*
 * Checks the facts shown for a publish post: the stretches of rides its source covers, the
 * statistics over them, and the place and time zone found for the start. The fixture holds a model
 * with rides, timelines and posts; refresh starts a run for one post and waits until its callback
 * has fired and no post write is pending. Numbers are then read from the model's postFacts by post
 * id, while places and time zones are read from the post itself. The tables that count geocoder
 * requests build a new fixture for each row, since a post already in the model can lend its places
 * to the next one.
 */
#include "PublishWorkspace/PostFacts.h"

#include "ApplicationModel/ActivityItem.h"
#include "PublishWorkspace/PlaceNames.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowEditor/PublishWorkspace/PublishSamples.h"
#include "QuarrowEditor/PublishWorkspace/ScriptedGeocoder.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>

namespace quarrow::app {
namespace {

using testing::clipOf;
using testing::firstPath;
using testing::geocoded;
using testing::pathRide;
using testing::postOf;
using testing::ScriptedGeocoder;
using testing::waitFor;
using Source = PublishPost::Source;

// One minute of an activity sampled every second: power 100 W for the first 30 s and 300 W after, with one
// 900 W spike at 45 s; heart rate 150, cadence 80, 21 °C throughout.
std::shared_ptr<const Activity> powerActivity() {
    std::vector<Activity::Sample> samples;
    // Both ends are included, so there are 61 samples: 30 at 100 W (0 to 29 s), 30 at 300 W (30 to
    // 60 s without 45) and the spike. The averages expected further down divide by these counts,
    // so moving a bound or the spike changes them.
    for (int t = 0; t <= 60; ++t) {
        Activity::Sample sample(testing::kRideStart + t);
        sample.set(ActivityMetric::power, t == 45 ? 900 : t < 30 ? 100 : 300);
        sample.set(ActivityMetric::heartRate, 150);
        sample.set(ActivityMetric::cadence, 80);
        sample.set(ActivityMetric::temperature, 21);
        samples.push_back(sample);
    }
    return std::make_shared<const Activity>(*Activity::build("ride", samples, {}, std::nullopt, std::nullopt));
}

// Follows one post at a time. The observers look up watched whenever a field changes, and
// published gets a copy of its facts on each change of postFacts for as long as it has an entry
// there. Nothing is cleared between runs, so a test that reuses the fixture and reads published or
// loadingSeen has to reset them itself. The observers capture this, so the fixture has to stay
// where it was built.
struct FactsFixture {
    FactsFixture() {
        observe(&model, {AppModel::Field::postFacts}, &model, [this] {
            if (const auto facts = model.postFacts().find(watched); facts != model.postFacts().end())
                published.push_back(facts->second);
        });
        // Latched, because the post leaves postFactsLoading again before the run is over: a plain
        // assignment would be back to false by the time a test looks.
        observe(&model, {AppModel::Field::postFactsLoading}, &model,
                [this] { loadingSeen = loadingSeen || model.postFactsLoading().contains(watched); });
    }

    std::shared_ptr<RideItem> add(std::shared_ptr<const Ride> ride) { return fixture.addRide(std::move(ride)); }
    std::shared_ptr<RideItem> addWithActivity(const std::string& name) {
        auto item = add(pathRide(name, 60));
        const auto activity = powerActivity();
        // With a default alignment, and samples that begin at the ride's own start, second t of
        // the ride meets sample t. A clip from 10 to 40 s therefore averages the samples 10 to 40.
        item->apply(DataLink{base::Uuid::random(), ActivityAlignment{}}, activity, model.overlay().units);
        return item;
    }
    // The reference is good only until the model's posts change again, so callers copy the id out
    // in the same expression. A run stores places in the model's post; what it stored is read
    // afresh with post(id).
    const PublishPost& addPost(PublishPost post) {
        auto posts = model.posts();
        posts.push_back(std::move(post));
        model.setPosts(std::move(posts));
        return model.posts().back();
    }
    // Runs the facts of a post to their end; false when the run never ended.
    bool refresh(const base::Uuid& id) {
        // Has to come before refreshFacts, which has already put the post among the loading ones
        // when it returns; with the old id the observers would miss that change.
        watched = id;
        bool ended = false;
        refreshFacts(model, id, [&] { ended = true; });
        // The run ends by writing the post, on a pool.
        return waitFor([&] { return ended && !PostStore::of(model).writingPosts(); });
    }
    // A post without an entry gives empty facts, which look the same as an entry with nothing in
    // it. Tests that need to tell the two apart look at postFacts() directly.
    RideFacts facts(const base::Uuid& id) const {
        const auto found = model.postFacts().find(id);
        return found != model.postFacts().end() ? found->second : RideFacts{};
    }
    // Returns a copy and throws when the post is no longer in the model, so it has to be called
    // again after a run to see what the run stored.
    PublishPost post(const base::Uuid& id) const { return postWithID(model, id).value(); }
    void useGeocoder(std::shared_ptr<const maps::PlaceGeocoder> geocoder) {
        PlaceLookup::of(model).setGeocoder(std::move(geocoder));
    }

    // Has to stay above model: members are initialised in the order they are declared, and the
    // reference binds into this one.
    testing::ModelFixture fixture;
    AppModel& model = fixture.model;
    base::Uuid watched;
    std::vector<RideFacts> published;
    bool loadingSeen = false;
};

// With video scope a timeline gives one range for each ride clip, in timeline order and without
// joining those of the same ride; photos give none, and a clip that ends before it starts shrinks
// to nothing at its start, so 40 to 35 becomes 40 to 40. With ride scope each ride counts once,
// whole, in the order of first appearance: 0 to 90 for alpha (60 s and 30 s of chapters), then 0
// to 40 for bravo. A clip source finds its ride by the path of the first chapter file only.
TEST(PostFacts, RangesFollowTheSourceAndTheScope) {
    FactsFixture f;
    const auto a = f.add(pathRide("alpha", 60, true, {}, 30));  // 90 s in two chapter files
    const auto b = f.add(pathRide("bravo", 40));
    f.add(a->ride());  // a second clip of the same files: the first in the project wins
    const auto photo = f.fixture.addPhoto();
    f.model.setTimeline({clipOf(a->id(), 5, 15), clipOf(photo->id(), 0, 4), clipOf(a->id(), 20, 30),
                         clipOf(b->id(), 0, 10), clipOf(a->id(), 40, 35)});
    const auto photos = testing::parkTimeline(f.model, "Photos", {clipOf(photo->id(), 0, 4)});
    // The ride's own In and Out points matter to the compare source alone: its video row expects
    // 10 to 20, while the clip and timeline rows keep the bounds they were given.
    a->setClip(10, 20);

    struct Row {
        const char* label;
        PublishPost post;
        std::vector<FactRange> ranges;
        bool compareA = true;
    };
    const Row rows[] = {
        {"clip, video", postOf(Source::clip(firstPath(*a), 5, 15), FactScope::video), {{a, 5, 15}}},
        {"clip ending before its start", postOf(Source::clip(firstPath(*a), 12, 8), FactScope::video), {{a, 12, 12}}},
        {"clip, ride", postOf(Source::clip(firstPath(*a), 5, 15)), {{a, 0, 90}}},
        {"clip of a second chapter file", postOf(Source::clip("/rides/alpha/GX020001.MP4", 5, 15)), {}},
        {"clip of no ride", postOf(Source::clip("/rides/gone/GX010001.MP4", 5, 15)), {}},
        {"timeline, video",
         postOf(Source::timeline(), FactScope::video),
         {{a, 5, 15}, {a, 20, 30}, {b, 0, 10}, {a, 40, 40}}},
        {"timeline, ride", postOf(Source::timeline()), {{a, 0, 90}, {b, 0, 40}}},
        {"timeline of photos", postOf(Source::timeline(), FactScope::video, photos), {}},
        {"compare, video", postOf(Source::compare(), FactScope::video), {{a, 10, 20}}},
        {"compare, ride", postOf(Source::compare()), {{a, 0, 90}}},
        {"compare without ride A", postOf(Source::compare()), {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        f.model.setCompareAID(row.compareA ? std::optional(a->id()) : std::nullopt);
        // Ride B stays set in every row, also in the one without ride A. Since that row expects no
        // ranges, and the other compare rows expect only ride A's, B never contributes one.
        f.model.setCompareBID(b->id());
        const auto ranges = factRanges(f.model, row.post);
        // An assertion rather than an expectation, because the loop below indexes the expected
        // ranges by the number of actual ones.
        ASSERT_EQ(ranges.size(), row.ranges.size());
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].item, row.ranges[i].item) << i;
            EXPECT_EQ(ranges[i].start, row.ranges[i].start) << i;
            EXPECT_EQ(ranges[i].end, row.ranges[i].end) << i;
        }
    }
}

TEST(PostFacts, AClipWithGPSAndAnActivityGivesEveryFactButLeanAndG) {
    FactsFixture f;
    f.model.setProjectURL("/projects/Trip/Trip.olvara");
    const auto ride = f.addWithActivity("Morning");

    struct Row {
        const char* label;
        FactScope scope;
        double distance;
        double rideTime;
        double avgPower;
    };
    // The path is ridden at 10 m/s, so 30 s make 300 m and 60 s make 600 m. A range counts the
    // samples at both of its ends, which is why 10 to 40 s has 31 of them: 5300 / 31 is about 171
    // W, and the whole ride gives 12900 / 61, about 211 W.
    const Row rows[] = {
        // 20 s at 100 W and 11 s at 300 W: the samples from 10 s to 40 s.
        {"just the video", FactScope::video, 300, 30, (20 * 100 + 11 * 300) / 31.0},
        // 30 samples at 100 W, 30 at 300 W and the spike.
        {"the whole ride", FactScope::ride, 600, 60, (30 * 100 + 30 * 300 + 900) / 61.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The rows share one clip source, and a post of the same source can lend its place.
        // Emptying the list makes the second row find its own.
        f.model.setPosts({});
        const auto id = f.addPost(postOf(Source::clip(firstPath(*ride), 10, 40), row.scope)).id;
        f.published.clear();
        f.loadingSeen = false;
        ASSERT_TRUE(f.refresh(id));

        const auto facts = f.facts(id);
        ASSERT_TRUE(facts.distance && facts.rideTime && facts.start);
        EXPECT_NEAR(*facts.distance, row.distance, row.distance * 0.03);
        EXPECT_NEAR(*facts.rideTime, row.rideTime, 0.2);
        EXPECT_NEAR(facts.topSpeed.value_or(0), 10, 0.5);
        // Position and date are those of the first second covered: 10 s into the ride for just the
        // video, 0 for the whole ride. The tolerance of 1e-4 degrees of latitude is about 11 m,
        // roughly one second of riding.
        EXPECT_NEAR(facts.start->lat, testing::fixAt(row.scope == FactScope::video ? 10 : 0).lat, 1e-4);
        EXPECT_EQ(facts.date, testing::kRideStart + (row.scope == FactScope::video ? 10 : 0));
        EXPECT_EQ(facts.camera, "GoPro HERO9 Black");
        EXPECT_EQ(facts.rideName, "Morning");
        EXPECT_EQ(facts.project, "Trip");
        EXPECT_EQ(facts.videoLength, 30) << "the video's length, whatever the scope";
        EXPECT_EQ(facts.clips, 1);
        EXPECT_EQ(facts.music, std::nullopt);
        ASSERT_TRUE(facts.avgPower && facts.maxPower);
        EXPECT_NEAR(*facts.avgPower, row.avgPower, 0.01);
        // The spike at 45 s lies past the clip's end at 40 s, so only the whole ride reaches 900
        // W.
        EXPECT_EQ(*facts.maxPower, row.scope == FactScope::video ? 300 : 900);
        EXPECT_EQ(facts.avgHeartRate, 150);
        EXPECT_EQ(facts.maxHeartRate, 150);
        EXPECT_EQ(facts.avgCadence, 80);
        EXPECT_EQ(facts.temperature, 21);
        // Files that are not there read as no sensor data: no lanes, and the run goes on to its end.
        EXPECT_EQ(facts.maxLean, std::nullopt);
        EXPECT_EQ(facts.peakG, std::nullopt);

        EXPECT_FALSE(f.published.empty());
        EXPECT_TRUE(f.loadingSeen);
        EXPECT_FALSE(f.model.postFactsLoading().contains(id));
        // The model's own map service names the start, in Ljubljana.
        EXPECT_EQ(f.model.toast(), std::nullopt);
        EXPECT_EQ(f.post(id).startPlace, (PlaceName{std::nullopt, "Ljubljana", "Ljubljana", "Slovenia"}));
        EXPECT_EQ(f.post(id).timeZone, "Europe/Ljubljana");
    }
}

// Each range's mean is weighted by its seconds, not by its number of samples. In the first row 10
// s at 100 W and 12 s at 300 W give 4600 / 22, about 209.09 W; counting the 11 and 13 samples
// instead would give 208.33 W, which the tolerance of 0.01 rejects. The range at 45 s has no
// length and so no weight, yet it lifts the maximum to 900 W. When no range has any length there
// is no average, and the maximum is left out with it.
TEST(PostFacts, ActivityAveragesAreWeightedByLengthAndEmptyRangesOnlyRaiseTheMaximum) {
    FactsFixture f;
    const auto ride = f.addWithActivity("Morning");
    struct Row {
        const char* label;
        std::vector<TimelineClip> clips;
        std::optional<double> avgPower;
        std::optional<double> maxPower;
    };
    const Row rows[] = {
        {"10 s at 100 W, 12 s at 300 W and the spike at 45 s without length",
         {clipOf(ride->id(), 0, 10), clipOf(ride->id(), 31, 43), clipOf(ride->id(), 45, 45)},
         (10 * 100 + 12 * 300) / 22.0,
         900},
        {"only ranges without length",
         {clipOf(ride->id(), 45, 45), clipOf(ride->id(), 20, 20)},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        f.model.setTimeline(row.clips);
        f.model.setPosts({});
        const auto id = f.addPost(postOf(Source::timeline(), FactScope::video)).id;
        ASSERT_TRUE(f.refresh(id));
        const auto facts = f.facts(id);
        ASSERT_EQ(facts.avgPower.has_value(), row.avgPower.has_value());
        if (row.avgPower) {
            EXPECT_NEAR(*facts.avgPower, *row.avgPower, 0.01);
        }
        EXPECT_EQ(facts.maxPower, row.maxPower);
        EXPECT_EQ(facts.avgHeartRate.has_value(), row.avgPower.has_value());
        EXPECT_EQ(facts.temperature.has_value(), row.avgPower.has_value());
    }
}

TEST(PostFacts, VideoLengthClipsAndMusicFollowTheSource) {
    FactsFixture f;
    const auto a = f.add(pathRide("alpha", 90));
    const auto three =
        std::vector<TimelineClip>{clipOf(a->id(), 0, 20), clipOf(a->id(), 20, 40), clipOf(a->id(), 40, 60)};
    // A dissolve overlaps its two neighbours, so each one shortens the video by its second. Three
    // clips of 20 s have two joins: 60 s with cuts, 58 s with two dissolves, and 59 s in the
    // parked timeline, where one clip's own cut replaces the timeline's dissolve at one join.
    const ClipTransition dissolve(TransitionKind::dissolve, 1);
    const auto parked = testing::parkTimeline(
        f.model, "Parked",
        {clipOf(a->id(), 0, 20), clipOf(a->id(), 20, 40, ClipTransition::cut()), clipOf(a->id(), 40, 60)}, dissolve);
    {
        auto timelines = f.model.timelines();
        // The back of the list is the timeline parked just above, so this has to happen before the
        // empty one is parked. The title the facts show is the file name without its extension.
        timelines.back().music = MusicBed{"/music/Vibe Ace.m4a", nullptr, {}, 60, {}};
        f.model.setTimelines(std::move(timelines));
    }
    const auto empty = testing::parkTimeline(f.model, "Empty", {});
    // The compare row takes its 15 s from these points of ride A. No ride B is set here, and
    // compare still counts two clips.
    a->setClip(10, 25);

    struct Row {
        const char* label;
        PublishPost post;
        std::optional<double> length;
        int clips;
        std::optional<std::string> music;
        ClipTransition activeTransition;
        bool compareA = true;
    };
    const Row rows[] = {
        {"active timeline of cuts", postOf(Source::timeline()), 60, 3, std::nullopt, {}},
        {"active timeline of 1 s dissolves", postOf(Source::timeline()), 58, 3, std::nullopt, dissolve},
        {"parked timeline: its own transition, its clip's cut and its song",
         postOf(Source::timeline(), FactScope::ride, parked), 59, 3, "Vibe Ace", dissolve},
        {"empty timeline", postOf(Source::timeline(), FactScope::ride, empty), std::nullopt, 0, std::nullopt, {}},
        {"clip", postOf(Source::clip(firstPath(*a), 5, 35)), 30, 1, std::nullopt, {}},
        {"compare", postOf(Source::compare()), 15, 2, std::nullopt, {}},
        {"compare without ride A", postOf(Source::compare()), std::nullopt, 2, std::nullopt, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        f.model.setTimeline(three);
        f.model.setDefaultTransition(row.activeTransition);
        f.model.setCompareAID(row.compareA ? std::optional(a->id()) : std::nullopt);
        f.model.setPosts({});
        const auto id = f.addPost(row.post).id;

        // The length is asked for directly as well as through a run, so that the function and the
        // published fact are held to the same value. An empty timeline has no length at all rather
        // than a length of 0.
        const auto length = videoLength(f.model, row.post);
        ASSERT_EQ(length.has_value(), row.length.has_value());
        if (length) {
            EXPECT_NEAR(*length, *row.length, 1e-9);
        }
        ASSERT_TRUE(f.refresh(id));
        const auto facts = f.facts(id);
        ASSERT_EQ(facts.videoLength.has_value(), row.length.has_value());
        if (row.length) {
            EXPECT_NEAR(*facts.videoLength, *row.length, 1e-9);
        }
        EXPECT_EQ(facts.clips, row.clips);
        EXPECT_EQ(facts.music, row.music);
    }
}

TEST(PostFacts, SourceTextNamesTheTimelineOnlyAmongSeveral) {
    FactsFixture f;
    const auto a = f.add(pathRide("alpha", 90));
    TimelineSet::of(f.model).renameTimeline(f.model.activeTimelineID(), "Short");
    // The clips last 20, 25 and 30 s, 75 s together, hence 1:15 in the texts below. The gap
    // between 45 and 50 s of the ride does not count.
    f.model.setTimeline({clipOf(a->id(), 0, 20), clipOf(a->id(), 20, 45), clipOf(a->id(), 50, 80)});
    const auto active = f.model.activeTimelineID();
    f.model.setNameA("Me");
    f.model.setNameB("Ben");
    // Has to be checked before a second timeline is parked: while there is only one, the text says
    // "Timeline" although it has been renamed to "Short".
    EXPECT_EQ(sourceText(f.model, Source::timeline(), active), "Timeline · 3 clips · 1:15");

    testing::parkTimeline(f.model, "Long", {clipOf(a->id(), 0, 20)});
    const auto parked = f.model.timelines().back().id;
    struct Row {
        const char* label;
        Source source;
        std::optional<base::Uuid> timeline;
        std::string text;
    };
    // An id that matches no timeline gives the general word and zeros instead of falling back to
    // the active timeline, which only a missing id does. A clip's times are positions in its ride,
    // so 5 and 70 s read 0:05–1:10, and a clip whose ride is gone is named after its file.
    const Row rows[] = {
        {"the active one", Source::timeline(), active, "Short · 3 clips · 1:15"},
        {"no timeline given: the active one", Source::timeline(), std::nullopt, "Short · 3 clips · 1:15"},
        {"one clip", Source::timeline(), parked, "Long · 1 clip · 0:20"},
        {"a timeline no longer there", Source::timeline(), base::Uuid::random(), "Timeline · 0 clips · 0:00"},
        {"compare", Source::compare(), active, "Compare · Me vs Ben"},
        {"clip of a ride", Source::clip(firstPath(*a), 5, 70), active, "alpha · 0:05–1:10"},
        {"clip of a ride removed", Source::clip("/rides/gone/GX010042.MP4", 0, 30), active, "GX010042 · 0:00–0:30"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(sourceText(f.model, row.source, row.timeline), row.text);
    }
}

// A post without a place first takes the places and time zone of another post with an equal
// source, and asks the geocoder only when there is none. Equal is strict: for a clip one second
// more at the Out point is enough to differ, and for a timeline it has to be the same one. The
// lender's names differ from the scripted answer, so the result shows which way was taken.
TEST(PostFacts, PlacesComeFromThePostItselfAnotherOfTheSameSourceOrALookup) {
    const PlaceName lent{"Lent Trailhead", "Moab", "Utah", "United States"};
    const auto start = testing::fixAt(0);
    struct Row {
        const char* label;
        Source lender;
        std::optional<int> lenderTimeline;  // index into the timelines
        Source subject;
        std::optional<int> subjectTimeline;
        bool lends;
    };
    const Row rows[] = {
        {"the same clip", Source::clip("", 0, 30), {}, Source::clip("", 0, 30), {}, true},
        {"the same ride, another Out point", Source::clip("", 0, 30), {}, Source::clip("", 0, 31), {}, false},
        {"both compare", Source::compare(), {}, Source::compare(), {}, true},
        {"the same timeline", Source::timeline(), 1, Source::timeline(), 1, true},
        {"another timeline", Source::timeline(), 0, Source::timeline(), 1, false},
        {"another kind of source", Source::compare(), {}, Source::clip("", 0, 30), {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        FactsFixture f;
        const auto geocoder = std::make_shared<ScriptedGeocoder>(std::vector<ScriptedGeocoder::Answer>{
            {start.lat, start.lon, geocoded("Slickrock Trailhead", "Moab", "Moab, UT", "United States")}});
        f.useGeocoder(geocoder);
        const auto a = f.add(pathRide("alpha", 60));
        f.model.setCompareAID(a->id());
        f.model.setTimeline({clipOf(a->id(), 0, 30)});
        // Holds the same clip as the active timeline on purpose: the row with another timeline
        // lends nothing, so it is the timeline's id that counts and not its content.
        testing::parkTimeline(f.model, "Second", {clipOf(a->id(), 0, 30)});
        const auto timelineAt = [&](std::optional<int> index) -> std::optional<base::Uuid> {
            if (!index) return std::nullopt;
            return f.model.timelines()[static_cast<std::size_t>(*index)].id;
        };
        // The rows are made before any ride exists, so a clip source gets its path here. Lender
        // and subject both pass through, which keeps equal sources equal.
        const auto withPath = [&](Source source) {
            if (source.kind == Source::Kind::clip) source.path = firstPath(*a);
            return source;
        };
        auto lender = postOf(withPath(row.lender), FactScope::ride, timelineAt(row.lenderTimeline));
        lender.startPlace = lent;
        lender.endPlace = PlaceName{"Lent End", std::nullopt, std::nullopt, std::nullopt};
        lender.timeZone = "America/Denver";
        f.addPost(lender);
        const auto id = f.addPost(postOf(withPath(row.subject), FactScope::ride, timelineAt(row.subjectTimeline))).id;

        ASSERT_TRUE(f.refresh(id));
        const auto post = f.post(id);
        EXPECT_EQ(geocoder->requests(), row.lends ? 0 : 1);
        if (row.lends) {
            EXPECT_EQ(post.startPlace, lender.startPlace);
            EXPECT_EQ(post.endPlace, lender.endPlace);
            EXPECT_EQ(post.timeZone, lender.timeZone);
        } else {
            // The scripted answer gives the state as "UT"; the stored place has its full name.
            EXPECT_EQ(post.startPlace, (PlaceName{"Slickrock Trailhead", "Moab", "Utah", "United States"}));
        }
    }
}

TEST(PostFacts, PostsMadeTogetherLookUpOnceUnlessTheLookupFails) {
    const auto start = testing::fixAt(0);
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "found" : "not found");
        FactsFixture f;
        std::vector<ScriptedGeocoder::Answer> answers;
        if (found)
            answers.push_back({start.lat, start.lon, geocoded("Trailhead", "Moab", "Moab, UT", "United States")});
        const auto geocoder = std::make_shared<ScriptedGeocoder>(answers);
        f.useGeocoder(geocoder);
        const auto a = f.add(pathRide("alpha", 60));
        std::vector<base::Uuid> ids;
        for (const auto platform : {PublishPlatform::youtube, PublishPlatform::instagram, PublishPlatform::strava}) {
            ids.push_back(f.addPost(postOf(Source::clip(firstPath(*a), 0, 30), FactScope::ride, {}, platform)).id);
        }
        // One run after another, each waited for to its end, so a place found for the first post
        // is already in the model when the second starts. That is why success costs one request
        // for three posts; a failure leaves nothing to lend, and each of the three asks again.
        for (const auto& id : ids) ASSERT_TRUE(f.refresh(id));

        EXPECT_EQ(geocoder->requests(), found ? 1 : 3) << "each later post tries again after a failure";
        for (const auto& id : ids) EXPECT_EQ(f.post(id).startPlace.has_value(), found);
        // A post that has a place keeps it on every later run.
        if (found) {
            editPost(f.model, ids[0], [](PublishPost& post) { post.startPlace = PlaceName{"Mine", {}, {}, {}}; });
            ASSERT_TRUE(f.refresh(ids[0]));
            EXPECT_EQ(f.post(ids[0]).startPlace->name, "Mine");
            EXPECT_EQ(geocoder->requests(), 1);
        }
    }
}

// A timeline of rides with and without GPS: the date, time and place are all of one ride, the first with GPS,
// so that its date is read in its own place's zone, never another ride's date in it.
TEST(PostFacts, TheDateTimeAndPlaceAreOfOneRide) {
    // Thirty days before the other ride, so that the date alone tells which of the two rides a
    // fact came from.
    const base::Date earlier = testing::kRideStart + (-30.0 * 86'400);
    // A ride with GPS gets its start from the time of its fixes, one without from the creation
    // date of its file. Both kinds thus have a date, but only the first kind has a position to
    // look up.
    const auto rideOf = [](bool gps, base::Date start, std::string name) {
        testing::RideShape shape;
        shape.name = std::move(name);
        if (gps) {
            shape.gps = testing::fixes(0, 60);
            shape.utcAtZero = start;
        } else {
            shape.creationDate = start;
        }
        return testing::makeRide(shape);
    };
    struct Row {
        const char* label;
        bool firstGPS;
        bool secondGPS;
        double secondFrom;  // where the second clip starts; past 0, the facts cover just the video
        std::optional<base::Date> date;
        std::optional<double> placedAt;  // the second of its ride whose position the place is looked up at
    };
    // The first ride with GPS wins over an earlier one without, in date as well as place. In the
    // second row its clip starts at 10 s, so both move on by 10 s. Only when no ride has GPS does
    // the date come from the first ride, and then nothing is looked up.
    const Row rows[] = {
        {"a ride without GPS, then one with", false, true, 0, testing::kRideStart, 0},
        {"the same, just the video", false, true, 10, testing::kRideStart + 10, 10},
        {"a ride with GPS, then one without", true, false, 0, earlier, 0},
        {"rides without GPS", false, false, 0, earlier, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        FactsFixture f;
        std::vector<ScriptedGeocoder::Answer> answers;
        // Both possible positions have an answer, so a lookup at the wrong one would succeed too;
        // it is the check of the position asked for that tells them apart.
        for (const double at : {0.0, 10.0}) {
            const auto fix = testing::fixAt(at);
            answers.push_back({fix.lat, fix.lon, geocoded("Trailhead", "Moab", "Moab, UT", "United States")});
        }
        const auto geocoder = std::make_shared<ScriptedGeocoder>(answers);
        f.useGeocoder(geocoder);
        const auto first = f.add(rideOf(row.firstGPS, earlier, "first"));
        const auto second = f.add(rideOf(row.secondGPS, testing::kRideStart, "second"));
        f.model.setTimeline({clipOf(first->id(), 0, 30), clipOf(second->id(), row.secondFrom, 40)});
        const auto id =
            f.addPost(postOf(Source::timeline(), row.secondFrom > 0 ? FactScope::video : FactScope::ride)).id;
        ASSERT_TRUE(f.refresh(id));

        EXPECT_EQ(f.facts(id).date, row.date);
        // Stops the row when the count is wrong, since the first entry of asked() is read just
        // below.
        ASSERT_EQ(geocoder->requests(), row.placedAt ? 1 : 0);
        if (row.placedAt) {
            const auto fix = testing::fixAt(*row.placedAt);
            EXPECT_NEAR(geocoder->asked()[0].first, fix.lat, 1e-6);
            EXPECT_EQ(f.post(id).timeZone, "America/Denver");
        }
    }
}

// The scope is the whole ride, so the ride time is 60 s while the video length stays the clip's 30
// s. Distance and start are absent rather than zero, and skipping the lookup is no failure, so no
// toast appears.
TEST(PostFacts, WithoutGPSThereIsNoLookupAndOnlyTheSourceFacts) {
    FactsFixture f;
    const auto geocoder = std::make_shared<ScriptedGeocoder>();
    f.useGeocoder(geocoder);
    const auto a = f.add(pathRide("alpha", 60, false));
    const auto id = f.addPost(postOf(Source::clip(firstPath(*a), 0, 30))).id;
    ASSERT_TRUE(f.refresh(id));
    const auto facts = f.facts(id);
    EXPECT_EQ(facts.rideTime, 60) << "a stretch without GPS adds only its time";
    EXPECT_EQ(facts.distance, std::nullopt);
    EXPECT_EQ(facts.start, std::nullopt);
    EXPECT_EQ(facts.videoLength, 30);
    EXPECT_EQ(geocoder->requests(), 0);
    EXPECT_EQ(f.model.toast(), std::nullopt);
    EXPECT_EQ(f.post(id).startPlace, std::nullopt);
}

TEST(PostFacts, AMissingOrDeletedPostEndsTheRunWithoutFacts) {
    FactsFixture f;
    const auto a = f.add(pathRide("alpha", 60));
    bool ended = false;
    // The callback runs before refreshFacts returns when no post has the id, so the check that
    // follows needs no wait.
    refreshFacts(f.model, base::Uuid::random(), [&] { ended = true; });
    EXPECT_TRUE(ended) << "a post no post has: nothing to wait for";
    EXPECT_TRUE(f.model.postFacts().empty());

    const auto id = f.addPost(postOf(Source::clip(firstPath(*a), 0, 30))).id;
    // Set by hand, as refresh cannot be used here: it would wait for the run to end, and the post
    // has to be deleted while the run is still going.
    f.watched = id;
    ended = false;
    refreshFacts(f.model, id, [&] { ended = true; });
    EXPECT_TRUE(f.model.postFactsLoading().contains(id));
    f.model.setPosts({});  // deleted while the statistics run
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_TRUE(f.model.postFacts().empty()) << "a deleted post's facts are not brought back";
    EXPECT_TRUE(f.model.postFactsLoading().empty());
    EXPECT_TRUE(f.model.posts().empty());
}

TEST(PostFacts, EveryRunEndsByWritingThePost) {
    FactsFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    f.model.setProjectURL(scratch / "Trip.olvara");
    const auto a = f.add(pathRide("alpha", 60));
    auto post = postOf(Source::clip(firstPath(*a), 0, 30));
    // With a place already there the run has nothing to look up, and it still has to write both
    // files at its end.
    post.startPlace = PlaceName{"Kept", {}, {}, {}};
    const auto id = f.addPost(post).id;
    ASSERT_TRUE(f.refresh(id));
    const auto folder = PostStore::of(f.model).folder(f.post(id));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "post.json"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "post.txt"));
}

// The real recording's accelerometer and orientation streams give lean and g once its sensors are read.
TEST(PostFacts, LeanAndGAwaitTheSensorDataEvenWhenAnotherReadStartedIt) {
    const auto ride = Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
    // Each pass makes a new ride item from the one loaded ride. In the second pass the item's
    // sensor read is under way before the run starts, and the run has to wait for that read
    // instead of ending without lean and g.
    for (const bool readingElsewhere : {false, true}) {
        SCOPED_TRACE(readingElsewhere ? "a read already running" : "the run reads");
        FactsFixture f;
        const auto item = f.add(ride);
        if (readingElsewhere) {
            item->loadSensors();
            ASSERT_TRUE(item->sensorsLoading());
        }
        const auto id = f.addPost(postOf(Source::clip(firstPath(*item), 0, 10), FactScope::ride)).id;
        ASSERT_TRUE(f.refresh(id));

        ASSERT_TRUE(item->sensors());
        const auto lanes = item->lanes();
        const auto lean = lanes.find(DataLaneKind::lean);
        const auto g = lanes.find(DataLaneKind::gForce);
        ASSERT_NE(g, lanes.end()) << "the recording has an accelerometer";
        // The scope is the whole ride, so the peaks are taken over its full duration although the
        // clip covers only the first 10 s.
        const std::vector<ClosedRange> whole = {{0, ride->duration()}};
        const auto facts = f.facts(id);
        EXPECT_EQ(facts.peakG, largest(g->second, whole));
        EXPECT_TRUE(facts.peakG.has_value());
        if (lean != lanes.end()) {
            EXPECT_EQ(facts.maxLean, largest(lean->second, whole));
        }
        // One publication for the statistics and one more once the sensors are read. Facts are
        // shown early this way, and lean and g are filled in later.
        ASSERT_EQ(f.published.size(), 2u);
        EXPECT_EQ(f.published.front().peakG, std::nullopt) << "the first publication comes before the sensors";
    }
}

// A run waiting on a ride's sensor read is held by the model, not by the ride: a model that goes before the
// read reports takes the run and the ride with it, where they once kept each other for good.
TEST(PostFacts, ARunWaitingOnSensorsGoesWithItsModel) {
    const auto ride = Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
    // Weak, so that the test does not keep the item alive itself. The strong reference in the
    // block goes before the fixture does, and whatever still held the item after that would show
    // in the check below.
    std::weak_ptr<RideItem> kept;
    {
        FactsFixture f;
        const auto item = f.add(ride);
        kept = item;
        const auto id = f.addPost(postOf(Source::clip(firstPath(*item), 0, 10), FactScope::ride)).id;
        refreshFacts(f.model, id);
        // The statistics first, then the wait on the sensors.
        ASSERT_TRUE(waitFor([&] { return item->sensorsLoading(); }));
    }
    EXPECT_TRUE(kept.expired());
    // The sensor read may still be running on a pool after its model is gone. Waiting for the
    // pools to empty, and then handling the events queued for this thread, lets the end of that
    // read play out within this test, with neither model nor ride there any more.
    ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace quarrow::app
