/*
 * Checks how long the clips of a timeline play and what is built from those lengths. A clip's
 * length starts as its source range, is stretched by speed changes and freezes, may be moved onto
 * a beat of the song, and then feeds the segments, the summary and the montage. Each test fills
 * the model of its own ModelFixture and reads the results through TimelineSet::of(model). Montages
 * and horizon reads answer later through a callback, so those tests must wait for a flag or a
 * result before they check anything.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Render/MontageTiming.h"
#include "QuarrowKit/Rides/Composition/OverlayInstruction.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelFixture;
using testing::waitFor;

using testing::clipOf;

TextOverlay title(std::string text) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, {}, 0, 2);
}

// Turns the montage callback into a return value: the error message, or nullopt when the build
// succeeded. The callback writes to message and done by reference, which is why the wait comes
// before the return.
std::optional<std::string> failureOf(AppModel& model, const base::Uuid& timeline) {
    std::optional<std::string> message;
    bool done = false;
    TimelineSet::of(model).montage(timeline, ExportPreset::defaultPreset(), [&](TaskResult<BuiltComposition> result) {
        if (result.failed()) message = result.errorMessage();
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return message;
}

TEST(TimelineLengths, AnEmptyOrDeletedTimelineHasNothingToBuild) {
    ModelFixture fixture;
    auto& model = fixture.model;
    EXPECT_THAT(TimelineSet::of(model).timelineDurations(), IsEmpty());
    EXPECT_THAT(TimelineSet::of(model).segments(TimelineSet::of(model).currentTimeline(), {1920, 1080}), IsEmpty());
    EXPECT_EQ(failureOf(model, model.activeTimelineID()), "Export failed: The timeline Main is empty.");
    // A random id stands for a timeline that has been deleted. It gets a message of its own, apart
    // from the one for a timeline that exists but has no clips.
    EXPECT_EQ(failureOf(model, base::Uuid::random()), "Export failed: This timeline isn't in the project any more.");
    // Asking for the summary of an unknown id is no error: it gives no clips, no length and the
    // youtube-1080p preset.
    const auto summary = TimelineSet::of(model).summary(base::Uuid::random());
    EXPECT_EQ(summary.clips, 0);
    EXPECT_EQ(summary.duration, 0);
    EXPECT_EQ(summary.preset.id, "youtube-1080p");
}

TEST(TimelineLengths, OnlySpeedChangesAndFreezesChangeAClipsLength) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto ride = fixture.addRide(60);
    const auto photo = fixture.addPhoto();
    const auto id = [] { return base::Uuid::random(); };
    // Each row is a clip of source seconds 10 to 20, so 10 s when nothing changes it. Half speed
    // from 12 to 16 turns 4 s into 8, and 6 + 8 = 14. The freeze holds one frame for 1.5 s more,
    // giving 11.5. A punch-in takes no time. The photo's freeze and the speed change on a source
    // that isn't in the project have no effect, so both stay at 10.
    const struct {
        const char* name;
        base::Uuid source;
        ClipEffects effects;
        double length;
    } rows[] = {
        {"plain", ride->id(), {}, 10},
        {"half speed for 4 s", ride->id(), {{SpeedChange(id(), 12, 16, 0.5, 0)}, {}, {}, {}}, 14},
        {"a 1.5 s freeze", ride->id(), {{}, {FreezeFrame(id(), 15, 1.5, false)}, {}, {}}, 11.5},
        {"a punch-in", ride->id(), {{}, {}, {PunchIn(id(), 12, 1.5, 1.6, 0, 0)}, {}}, 10},
        {"a photo", photo->id(), {{}, {FreezeFrame(id(), 1, 1.5, false)}, {}, {}}, 10},
        {"a removed source", base::Uuid::random(), {{SpeedChange(id(), 12, 16, 0.5, 0)}, {}, {}, {}}, 10},
    };
    std::vector<TimelineClip> clips;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto clip = clipOf(row.source, 10, 20);
        clip.effects = row.effects;
        EXPECT_NEAR(TimelineSet::of(model).playLength(clip), row.length, 1e-9);
        clips.push_back(clip);
    }
    model.setTimeline(clips);
    const auto lengths = TimelineSet::of(model).timelineDurations();
    ASSERT_EQ(lengths.size(), clips.size());
    // Compared exactly, not within a tolerance: with no song, the timeline's lengths are the very
    // values playLength gives clip by clip.
    for (std::size_t i = 0; i < clips.size(); ++i) EXPECT_EQ(lengths[i], TimelineSet::of(model).playLength(clips[i]));

    // A song without snapping changes nothing.
    MusicBed song;
    song.duration = 100;
    song.analysis.bpm = 120;
    // Beats at 0, 0.5 and so on up to 99.5 s, the spacing of 120 bpm across the 100 s song. The
    // music settings are left alone here, so snapping stays at its default.
    for (int beat = 0; beat < 200; ++beat) song.analysis.beats.push_back(beat * 0.5);
    model.setMusic(song);
    EXPECT_EQ(TimelineSet::of(model).timelineDurations(), lengths);
}

TEST(TimelineLengths, WithSnappingCutsFallOnTheSongsBeatsWithinWhatEachSourceHolds) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto ride = fixture.addRide(60);
    const auto shortRide = fixture.addRide(10);
    const auto photo = fixture.addPhoto();
    // Before snapping the clips last 3.3, 2.7, 1.7 and 2.2 s. The third starts at 8.3 s of a 10 s
    // ride, so its source holds just 1.7 s and it can be shortened to reach a beat but not
    // lengthened.
    model.setTimeline({clipOf(ride->id(), 0, 3.3), clipOf(photo->id(), 0, 2.7), clipOf(shortRide->id(), 8.3, 10),
                       clipOf(ride->id(), 30, 32.2)});
    auto song = MusicBed::load(testing::clickSong());
    // The cuts below are measured against the grid taken from this song, so a song without a beat
    // ends the test here.
    ASSERT_TRUE(song.analysis.hasBeat());
    EXPECT_NEAR(song.analysis.bpm, 120, 1.5);
    MusicSettings settings;
    settings.snap = BeatSnap::beat;
    model.setMusic(song);
    model.setMusicSettings(settings);

    const auto grid = song.cutGrid(settings);
    const auto lengths = TimelineSet::of(model).timelineDurations();
    ASSERT_EQ(lengths.size(), 4u);
    EXPECT_GT(std::abs(lengths[0] - 3.3), 0.05);  // moved off its own length onto a beat
    double cut = 0;
    // A cut is where one clip ends and the next begins, so cut is the running sum of the lengths.
    // The end of the last clip is no cut: four clips give three.
    for (std::size_t i = 0; i + 1 < lengths.size(); ++i) {
        SCOPED_TRACE(i);
        cut += lengths[i];
        // Finds the beat closest to the cut. Which beat it is doesn't matter, as long as the cut
        // lies on one of them.
        const auto nearest = *std::min_element(
            grid.begin(), grid.end(), [&](double a, double b) { return std::abs(a - cut) < std::abs(b - cut); });
        EXPECT_NEAR(nearest, cut, 1e-6);
    }
    EXPECT_LE(lengths[2], 1.7 + 1e-9);  // never past the end of its video

    // The segments play the snapped lengths: a ride clip re-timed from its start.
    const auto segments = TimelineSet::of(model).segments(TimelineSet::of(model).currentTimeline(), {1920, 1080});
    ASSERT_EQ(segments.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(segments[i].duration(), lengths[i], 1e-6);
    EXPECT_EQ(segments[0].start(), 0);
    const auto summary = TimelineSet::of(model).summary(model.activeTimelineID());
    EXPECT_EQ(summary.clips, 4);
    // The expected length comes from MontageTiming, which takes the transitions into account as
    // well, and not from adding up the four lengths.
    EXPECT_NEAR(summary.duration, MontageTiming(lengths, TimelineSet::of(model).workingTransitions()).duration, 1e-9);

    // Parked, the timeline gives the same lengths and length.
    const auto active = model.activeTimelineID();
    // Making a new timeline parks the first one, so timelines()[0] now holds its clips,
    // transitions, music and settings as stored values, while the model's working state belongs to
    // the new timeline.
    TimelineSet::of(model).newTimeline();
    EXPECT_NEAR(TimelineSet::of(model).summary(active).duration, summary.duration, 1e-9);
    EXPECT_EQ(TimelineSet::of(model).durations(model.timelines()[0].clips, model.timelines()[0].transitions(),
                                               model.timelines()[0].music, model.timelines()[0].musicSettings),
              lengths);
}

TEST(TimelineLengths, SegmentsTakeTitlesFromTheItemsOrTheParkedTimelineAndSkipRemovedSources) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto ride = fixture.addRide(60);
    const auto photo = fixture.addPhoto();
    ImageAdjustments warm;
    warm.set(ImageAdjustments::Key::temperature, 20);
    ride->setAdjust(warm);
    ride->setTexts({title("on the item")});
    // The middle clip's source is not in the project. It gives no segment, so the photo, third in
    // the timeline, becomes segments[1].
    model.setTimeline({clipOf(ride->id(), 5, 10), clipOf(base::Uuid::random(), 0, 3), clipOf(photo->id(), 0, 4)});
    model.setDefaultTransition(ClipTransition(TransitionKind::dissolve, 0.5));

    const auto segments = TimelineSet::of(model).segments(TimelineSet::of(model).currentTimeline(), {1920, 1080});
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].ride(), ride->ride());
    EXPECT_EQ(segments[0].texts()[0].text, "on the item");
    // The key is the id of the source item, the same id under which a parked timeline stores its
    // titles in texts.
    EXPECT_EQ(segments[0].textKey(), ride->id());
    EXPECT_EQ(segments[0].adjust(), TimelineSet::of(model).adjustments(*ride));
    EXPECT_EQ(segments[1].photo(), photo->photo());
    // The default transition reaches the photo although the clip right before it was skipped.
    EXPECT_EQ(segments[1].transition(), ClipTransition(TransitionKind::dissolve, 0.5));
    EXPECT_EQ(TimelineSet::of(model).timelineDurations().size(), 3u);  // the removed source keeps its length

    // A changed copy with an id other than the active one, titles of its own and a cut. The ride
    // item still carries "on the item", so the text "parked" can come only from the copy.
    auto parked = TimelineSet::of(model).currentTimeline();
    parked.id = base::Uuid::random();
    parked.texts = {{ride->id(), {title("parked")}}};
    parked.transition = ClipTransition::cut();
    const auto fromParked = TimelineSet::of(model).segments(parked, {1080, 1920});
    ASSERT_EQ(fromParked.size(), 2u);
    EXPECT_EQ(fromParked[0].texts()[0].text, "parked");
    // The copy's texts have no entry for the photo, which means no titles and not an error.
    EXPECT_THAT(fromParked[1].texts(), IsEmpty());
    EXPECT_TRUE(fromParked[1].transition().isCut());
}

TEST(TimelineLengths, HorizonsAreLoadedOnceForTheRidesWhoseLockIsOn) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto file = quarrow::testing::sharedFixture("camera/max-heromode.mp4");
    // Three rides from one file: the first gets the horizon lock, the second doesn't, and the
    // third has its sensors read beforehand.
    const auto locked = fixture.addRide(Ride::load({file}));
    const auto unlocked = fixture.addRide(Ride::load({file}));
    const auto loaded = fixture.addRide(Ride::load({file}));
    ImageAdjustments level;
    level.set(ImageAdjustments::Key::horizon, 60);
    locked->setAdjust(level);
    bool ready = false;
    // This read has to finish before the observer below is attached, so that loadedReads counts
    // only what loadHorizons causes.
    loaded->loadSensors([&] { ready = true; });
    ASSERT_TRUE(waitFor([&] { return ready; }));
    loaded->setAdjust(level);
    int reads = 0;
    QObject context;
    observe(locked.get(), {RideItem::Field::sensors}, &context, [&] { ++reads; });
    int loadedReads = 0;
    observe(loaded.get(), {RideItem::Field::sensors}, &context, [&] { ++loadedReads; });

    int done = 0;
    // The locked ride is named three times and one id is unknown. Still there is a single read for
    // the locked ride, none for the unlocked or the already loaded one, and the callback comes
    // once the read is over.
    TimelineSet::of(model).loadHorizons(
        {locked->id(), unlocked->id(), locked->id(), base::Uuid::random(), loaded->id(), locked->id()},
        [&] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 1; }));
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(locked->horizon());
    EXPECT_FALSE(unlocked->sensors());
    EXPECT_EQ(loadedReads, 0);

    // The project look turns the lock on for every ride.
    model.setLook(level);
    // Set back to 0 so that the next wait is for the second call's callback and doesn't pass on
    // the first one's.
    done = 0;
    TimelineSet::of(model).loadHorizons({unlocked->id()}, [&] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 1; }));
    EXPECT_TRUE(unlocked->sensors());
}

TEST(TimelineLengths, AMontageIsBuiltForThePresetsSize) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto ride = fixture.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    model.setTimeline({clipOf(ride->id(), 0, 3), clipOf(ride->id(), 5, 8)});
    // The preset is handed to montage and never set on the model, so the square size checked at
    // the end can come only from this argument.
    const auto preset = *ExportPreset::named("instagram-square");
    std::optional<TaskResult<BuiltComposition>> built;
    TimelineSet::of(model).montage(model.activeTimelineID(), preset,
                                   [&](TaskResult<BuiltComposition> result) { built = result; });
    ASSERT_TRUE(waitFor([&] { return built.has_value(); }, 120));
    ASSERT_TRUE(built->ok()) << built->errorMessage();
    // Two ranges of 3 s from the same ride make 6 s.
    EXPECT_NEAR(built->value().duration, 6, 0.05);
    EXPECT_EQ(built->value().renderSize, preset.size());
}

// The horizon reads take a while: what is edited meanwhile belongs to the next export, and the read's
// horizon still reaches this one.
TEST(TimelineLengths, AMontageShowsTheTimelineAndRidesOfTheMomentItStarted) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto ride = fixture.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    ImageAdjustments level;
    level.set(ImageAdjustments::Key::horizon, 60);
    ride->setAdjust(level);
    model.setTimeline({clipOf(ride->id(), 0, 3), clipOf(ride->id(), 5, 8)});

    std::optional<TaskResult<BuiltComposition>> built;
    TimelineSet::of(model).montage(model.activeTimelineID(), ExportPreset::defaultPreset(),
                                   [&](TaskResult<BuiltComposition> result) { built = result; });
    // The edits below must fall between the start of the montage and the end of the horizon read.
    // Had the sensors been read already, the test would prove nothing about that gap.
    ASSERT_FALSE(ride->sensors()) << "the horizon is still to be read";
    ImageAdjustments warmer = level;
    warmer.set(ImageAdjustments::Key::temperature, 30);
    ride->setAdjust(warmer);
    // The new timeline lasts 1 s with one clip. A build that looked at the model again after the
    // read would show that instead of 6 s and two lanes.
    model.setTimeline({clipOf(ride->id(), 0, 1)});

    ASSERT_TRUE(waitFor([&] { return built.has_value(); }, 120));
    ASSERT_TRUE(built->ok()) << built->errorMessage();
    EXPECT_NEAR(built->value().duration, 6, 0.05);
    ASSERT_EQ(built->value().lanes.size(), 2u);
    for (const auto& lane : built->value().lanes) EXPECT_EQ(lane.adjust->value(), level);
    ASSERT_TRUE(ride->horizon());
    // Casting to a reference throws std::bad_cast when the instruction is of another type, and
    // at(0) throws when there is none, so either case fails the test instead of reading a wrong
    // object.
    const auto& plan =
        dynamic_cast<const OverlayInstruction&>(*built->value().videoComposition->instructions.at(0)).plan();
    ASSERT_FALSE(plan.lanes.empty());
    ASSERT_TRUE(plan.lanes[0].clock);
    // The lane's clock must carry the horizon that the ride received after the montage had
    // started, although the adjustments above are still those from before.
    EXPECT_EQ(plan.lanes[0].clock->horizon, ride->horizon());
}

}  // namespace
}  // namespace quarrow::app
