#include "TimelineWorkspace/TimelineMapping.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "Support/ModelSamples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

TimelineClip clipOf(const base::Uuid& source, double start, double end, ClipEffects effects = {}) {
    TimelineClip clip;
    clip.sourceID = source;
    clip.start = start;
    clip.end = end;
    clip.effects = std::move(effects);
    return clip;
}

ClipEffects speed(double start, double end, double factor) {
    ClipEffects effects;
    effects.speeds.push_back(SpeedChange(base::Uuid::random(), start, end, factor, 0));
    return effects;
}

TextOverlay textAt(double start, double end) {
    return TextOverlay(base::Uuid::random(), "Pass", "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white, {},
                       start, end);
}

void expectTime(const std::optional<double>& actual, const std::optional<double>& expected) {
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-9);
    }
}

LaneGeometry laneOver(double lo, double hi) {
    LaneGeometry lane;
    lane.timeRange = ClosedRange{lo, hi};
    return lane;
}

/// A 60 s ride and a photo on a timeline of cuts: a plain ride clip 10…20 (montage 0…10), a ride clip
/// 30…34 played at half speed from 31 to 33 (montage 10…16), a photo shown 4 s (16…20), and a clip of a
/// ride that has left the project (20…25).
struct MappedTimeline : ModelFixture {
    std::shared_ptr<RideItem> ride = addRide(60);
    std::shared_ptr<PhotoItem> photo = addPhoto();

    MappedTimeline() {
        model.setTimeline({clipOf(ride->id(), 10, 20), clipOf(ride->id(), 30, 34, speed(31, 33, 0.5)),
                           clipOf(photo->id(), 0, 4), clipOf(base::Uuid::random(), 0, 5)});
    }
    MontageTiming timing() const { return timeline::schedule(model); }
};

TEST(TimelineMapping, TheScheduleLaysClipsEndToEndAtTheirPlayLengths) {
    MappedTimeline t;
    const auto timing = t.timing();
    EXPECT_THAT(timing.starts, ::testing::ElementsAre(0, 10, 16, 20));
    EXPECT_THAT(timing.durations, ::testing::ElementsAre(10, 6, 4, 5));
}

// Ride time → the composition time the preview goes to: through the clip's warp, with 1e-9 s of slack at the
// warp's ends, kept within the clip, 0.001 s past the frame edge; nothing for what has no warp.
TEST(TimelineMapping, ARideMomentIsShownThroughTheClipsWarp) {
    struct Row {
        const char* name;
        std::size_t index;
        double rideTime;
        std::optional<double> expected;
    };
    const std::vector<Row> rows = {
        {"plain clip, inside", 0, 15, 5.001},
        {"plain clip, its first frame", 0, 10, 0.001},
        {"plain clip, a hair past its end still maps", 0, 20 + 5e-10, 10.001},
        {"plain clip, further past its end shows its start", 0, 20 + 1e-6, 0.001},
        {"plain clip, before its start shows its start", 0, 9, 0.001},
        {"slowed clip, before the slow part", 1, 30.5, 10.501},
        {"slowed clip, in the slow part takes twice as long", 1, 32, 13.001},
        {"slowed clip, its last frame", 1, 34, 16.001},
        {"slowed clip, a hair before its start", 1, 30 - 5e-10, 10.001},
        {"photo", 2, 1, std::nullopt},
        {"ride gone", 3, 1, std::nullopt},
        {"off the timeline", 4, 1, std::nullopt},
    };
    MappedTimeline t;
    const auto timing = t.timing();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto shown = timeline::showRideTime(t.model, timing, row.index, row.rideTime);
        expectTime(shown, row.expected);
    }
}

// A warp that the beat snapper cut shorter than its source range: a ride time it no longer reaches is
// clamped to the clip's end, never past it into the next clip.
TEST(TimelineMapping, ARideMomentBeyondTheWarpsLengthIsClampedToTheClipsEnd) {
    MappedTimeline t;
    const auto clipWarp = ClipWarp::forPlaying(10, 4, {}, 60);
    EXPECT_NEAR(timeline::clipOffset(clipWarp, 14 + 5e-10), 4, 1e-9);
    EXPECT_EQ(timeline::clipOffset(clipWarp, 16), 0);  // outside the warp: its start

    MontageTiming shortened = t.timing();
    shortened.durations[0] = 4;  // as the snapper may play it
    const auto shown = timeline::showRideTime(t.model, shortened, 0, 14);
    ASSERT_TRUE(shown);
    EXPECT_NEAR(*shown, 4.001, 1e-9);
}

TEST(TimelineMapping, TheRideTimeUnderThePlayheadFollowsTheWarpWithinTheClipsSpan) {
    struct Row {
        const char* name;
        std::size_t index;
        double playhead;
        std::optional<double> expected;
    };
    const std::vector<Row> rows = {
        {"plain clip", 0, 4, 14},
        {"plain clip's end is included", 0, 10, 20},
        {"slowed clip's start is included", 1, 10, 30},
        {"slowed clip, in the slow part", 1, 12, 31.5},
        {"slowed clip, after the slow part", 1, 15.5, 33.5},
        {"slowed clip's end is included", 1, 16, 34},
        {"playhead before the clip", 1, 9.99, std::nullopt},
        {"playhead after the clip", 1, 16.01, std::nullopt},
        {"photo", 2, 17, std::nullopt},
        {"ride gone", 3, 21, std::nullopt},
        {"off the timeline", 7, 1, std::nullopt},
    };
    MappedTimeline t;
    const auto timing = t.timing();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto rideTime = timeline::playheadRideTime(t.model, timing, row.index, row.playhead);
        expectTime(rideTime, row.expected);
    }
    // And back: the moment under the playhead is shown where the playhead was, one millisecond on.
    for (const double playhead : {10.0, 10.7, 12.0, 14.9, 15.5}) {
        SCOPED_TRACE(playhead);
        const auto shown =
            timeline::showRideTime(t.model, timing, 1, *timeline::playheadRideTime(t.model, timing, 1, playhead));
        EXPECT_NEAR(*shown, playhead + 0.001, 1e-9);
    }
}

TEST(TimelineMapping, AnEffectEditKeepsTheShownRideMomentAtItsNewCompositionTime) {
    MappedTimeline t;
    const timeline::ShownMoment moment{t.model.timeline()[1].id, 32};
    const auto before = timeline::clipEffects(t.model.timeline());
    ASSERT_NEAR(*timeline::pendingShowTime(t.model, moment, 20), 13.001, 1e-9);

    auto clips = t.model.timeline();
    clips[1].effects = speed(31, 33, 0.25);  // 31…32 now plays 4 s
    t.model.setTimeline(clips);
    EXPECT_NE(timeline::clipEffects(t.model.timeline()), before);
    EXPECT_NEAR(*timeline::pendingShowTime(t.model, moment, 30), 15.001, 1e-9);
    EXPECT_EQ(timeline::pendingShowTime(t.model, moment, 12), 12);  // never past the new composition's end

    EXPECT_EQ(timeline::pendingShowTime(t.model, {moment.clipID, 40}, 30), std::nullopt);            // outside
    EXPECT_EQ(timeline::pendingShowTime(t.model, {t.model.timeline()[2].id, 1}, 30), std::nullopt);  // photo
    EXPECT_EQ(timeline::pendingShowTime(t.model, {base::Uuid::random(), 32}, 30), std::nullopt);     // gone
}

TEST(TimelineMapping, ShowingALaneGoesHalfwayAtMostOneAndAHalfSecondsAndClearOfItsEnd) {
    struct Row {
        const char* name;
        LaneGeometry lane;
        std::optional<double> expected;
    };
    const std::vector<Row> rows = {
        {"10 s lane", laneOver(20, 30), 21.5},
        {"1 s lane", laneOver(20, 21), 20.5},
        {"0.06 s lane", laneOver(20, 20.06), 20.01},
        {"shown throughout", LaneGeometry{}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto at = timeline::laneShowTime(row.lane);
        expectTime(at, row.expected);
    }
}

// The builder keeps only clips whose source is present and that play longer than 0.1 s: a 0.3 s clip at 4×
// plays 0.075 s and gets no lane, so the clips after it take the lanes one place earlier.
TEST(TimelineMapping, TheSelectedLaneCountsOnlyTheClipsTheMontageKeeps) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    const auto photo = f.addPhoto();
    f.model.setTimeline({clipOf(ride->id(), 0, 10), clipOf(ride->id(), 20, 20.3, speed(20, 20.3, 4)),
                         clipOf(base::Uuid::random(), 0, 5), clipOf(ride->id(), 40, 40.05), clipOf(photo->id(), 0, 4),
                         clipOf(ride->id(), 30, 35)});
    BuiltComposition built;
    for (int lane = 0; lane < 3; ++lane) {
        LaneGeometry geometry;
        geometry.rect = {static_cast<double>(lane), 0, 10, 10};
        built.lanes.push_back(geometry);
    }
    struct Row {
        const char* name;
        std::size_t selected;
        std::optional<std::size_t> lane;
    };
    const std::vector<Row> rows = {
        {"first clip", 0, 0},
        {"the fast clip the builder drops", 1, std::nullopt},
        {"the clip whose ride is gone", 2, std::nullopt},
        {"a range shorter than 0.1 s", 3, std::nullopt},
        {"the photo after them", 4, 1},
        {"the last clip", 5, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        f.model.setSelectedClipID(f.model.timeline()[row.selected].id);
        const auto found = timeline::selectedLane(f.model, &built);
        ASSERT_EQ(found.has_value(), row.lane.has_value());
        if (!row.lane) continue;
        EXPECT_EQ(found->index, row.selected);
        EXPECT_EQ(found->lane.rect.x, static_cast<double>(*row.lane));
    }
    // The segments the preview and export build from follow the same rule, one per lane.
    const auto segments = TimelineSet::of(f.model).segments(TimelineSet::of(f.model).currentTimeline(), {1280, 720});
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[1].photo(), photo->photo());
    EXPECT_EQ(segments[2].start(), 30);

    f.model.setSelectedClipID(f.model.timeline()[5].id);
    built.lanes.pop_back();
    EXPECT_EQ(timeline::selectedLane(f.model, &built), std::nullopt);   // fewer lanes than counted
    EXPECT_EQ(timeline::selectedLane(f.model, nullptr), std::nullopt);  // nothing built
    f.model.setSelectedClipID(std::nullopt);
    EXPECT_EQ(timeline::selectedLane(f.model, &built), std::nullopt);
}

// The text inspector's show: a little into the part of the text the clip shows.
TEST(TimelineMapping, ShowingATextGoesALittleIntoWhatTheClipShowsOfIt) {
    struct Row {
        const char* name;
        std::size_t index;
        TextOverlay text;
        std::optional<double> expected;
    };
    const std::vector<Row> rows = {
        // Ride texts are ride seconds, mapped through the clip's warp: clip 1 is 30…34, slowed 31…33.
        {"ride text in the slow part", 1, textAt(31, 32), 11.5},
        {"ride text running past the clip's end", 1, textAt(33.5, 40), 15.75},
        {"ride text begun before the clip", 1, textAt(28, 30.2), 10.1},
        {"ride text on the plain clip", 0, textAt(12, 12.4), 2.2},
        {"ride text outside the clip", 1, textAt(20, 25), std::nullopt},
        {"ride text ending at the clip's start", 1, textAt(25, 30), std::nullopt},
        // Photo texts are seconds into the photo's showing; the photo starts at 16 and plays 4 s.
        {"photo text", 2, textAt(1, 2), 17.5},
        {"photo text running past the photo", 2, textAt(3.5, 10), 20},
        {"photo text starting when the photo ends", 2, textAt(4, 6), std::nullopt},
        {"clip whose ride is gone", 3, textAt(0, 2), std::nullopt},
        {"off the timeline", 9, textAt(0, 2), std::nullopt},
    };
    MappedTimeline t;
    const auto timing = t.timing();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto at = timeline::textShowTime(t.model, timing, row.index, row.text);
        expectTime(at, row.expected);
    }
}

TEST(TimelineMapping, ClickingATextSelectsTheClipUnderThePlayheadThatHoldsIt) {
    MappedTimeline t;
    const auto rideText = textAt(12, 16);
    t.ride->setTexts({rideText});
    const auto photoText = textAt(0, 2);
    t.photo->setTexts({photoText});
    const auto timing = t.timing();
    const auto& clips = t.model.timeline();
    struct Row {
        const char* name;
        base::Uuid text;
        double playhead;
        std::size_t selectedBefore;
        std::size_t selectedAfter;
    };
    const std::vector<Row> rows = {
        {"the ride's second clip under the playhead", rideText.id, 12, 0, 1},
        {"at a cut the first clip that holds it wins", rideText.id, 10, 3, 0},
        {"the photo under the playhead", photoText.id, 18, 0, 2},
        {"a text whose clip is elsewhere leaves the clip selection", photoText.id, 5, 1, 1},
        {"an unknown text leaves it too", base::Uuid::random(), 5, 3, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        t.model.setSelectedClipID(clips[row.selectedBefore].id);
        timeline::selectText(t.model, timing, row.playhead, row.text);
        EXPECT_EQ(t.model.selectedTextID(), row.text);
        EXPECT_EQ(t.model.selectedClipID(), clips[row.selectedAfter].id);
    }
}

TEST(TimelineMapping, ChoosingAClipInTheStripSelectsItAndGoesToItsStart) {
    MappedTimeline t;
    const auto timing = t.timing();
    const auto id = t.model.timeline()[2].id;
    EXPECT_EQ(timeline::selectFromStrip(t.model, timing, id), 16);
    EXPECT_EQ(t.model.selectedClipID(), id);
    EXPECT_EQ(timeline::selectFromStrip(t.model, timing, base::Uuid::random()), std::nullopt);
    EXPECT_EQ(timeline::selectFromStrip(t.model, MontageTiming(), id), std::nullopt);  // off the schedule
}

// Cropping and moving widgets exclude each other; only turning one on asks the view for anything.
TEST(TimelineMapping, ThePreviewsEditingModesExcludeEachOther) {
    using timeline::PreviewModes;
    struct Row {
        const char* name;
        PreviewModes from;
        bool cropping;  // which mode is switched
        bool on;
        PreviewModes to;
        bool show;
        bool pause;
    };
    const std::vector<Row> rows = {
        {"crop from nothing", {false, false}, true, true, {true, false}, true, false},
        {"crop while moving widgets", {false, true}, true, true, {true, false}, true, false},
        {"crop again changes nothing", {true, false}, true, true, {true, false}, false, false},
        {"stop cropping", {true, false}, true, false, {false, false}, false, false},
        {"move widgets from nothing", {false, false}, false, true, {false, true}, false, true},
        {"move widgets while cropping", {true, false}, false, true, {false, true}, false, true},
        {"stop moving widgets", {false, true}, false, false, {false, false}, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto change =
            row.cropping ? timeline::setCropping(row.from, row.on) : timeline::setMovingWidgets(row.from, row.on);
        EXPECT_EQ(change.modes, row.to);
        EXPECT_EQ(change.showSelectedClip, row.show);
        EXPECT_EQ(change.pause, row.pause);
    }
}

}  // namespace
}  // namespace quarrow::app
