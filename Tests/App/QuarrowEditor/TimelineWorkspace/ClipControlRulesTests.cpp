/*
 * Checks the rules behind the controls for a selected clip: the detail and help texts, the beat
 * note, the move buttons, and the edits made by id. The text rules read the model and return
 * strings, while the edits change the model's timeline or a ride's texts and are checked by
 * reading those back. Edits find their clip, effect or text by id rather than by position, so an
 * id that no longer exists leaves everything as it was. The effect test also attaches an undo
 * manager, to see that a drag becomes one step of the history.
 */
#include "TimelineWorkspace/ClipControlRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

// Sets the source, range and effects and leaves the clip's own id as TimelineClip makes it. Tests
// that edit a clip read that id back from the clip or from the timeline.
TimelineClip clipOf(const base::Uuid& source, double start, double end, ClipEffects effects = {}) {
    TimelineClip clip;
    clip.sourceID = source;
    clip.start = start;
    clip.end = end;
    clip.effects = std::move(effects);
    return clip;
}

// Plays the given source range at half speed, so the range takes twice its length: 14 to 16 lasts
// 4 s and adds 2 s to the clip.
ClipEffects halfSpeed(double start, double end) {
    ClipEffects effects;
    effects.speeds.push_back(SpeedChange(base::Uuid::random(), start, end, 0.5, 0));
    return effects;
}

std::shared_ptr<RideItem> namedRide(ModelFixture& f, const std::string& name) {
    testing::RideShape shape;
    shape.name = name;
    return f.addRide(testing::makeRide(shape));
}

// The range 12.3 to 20 is 7.7 s long. With 2 s of it at half speed the clip plays 9.7 s, and the
// "plays" part is added because the two lengths differ. With the ride gone, range and length still
// come from the clip itself. A photo's line leaves out the range and gives just its length, here 5
// - 1 = 4 s.
TEST(ClipControlRules, DetailLinesNameTheSourceItsRangeAndWhatItPlays) {
    ModelFixture f;
    const auto ride = namedRide(f, "Pass road");
    const auto photo = f.addPhoto();
    const std::string photoName = photo->photo()->name();
    struct Row {
        const char* name;
        TimelineClip clip;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"plain ride clip", clipOf(ride->id(), 12.3, 20), "Pass road · 0:12.3–0:20.0 · 0:07.7"},
        {"half speed for 2 s plays 2 s longer", clipOf(ride->id(), 12.3, 20, halfSpeed(14, 16)),
         "Pass road · 0:12.3–0:20.0 · 0:07.7 · plays 0:09.7"},
        {"ride gone", clipOf(base::Uuid::random(), 0, 5), "Missing · 0:00.0–0:05.0 · 0:05.0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clipcontrols::rideDetail(f.model, row.clip), row.expected);
    }
    EXPECT_EQ(clipcontrols::photoDetail(f.model, clipOf(photo->id(), 1, 5)), photoName + " · photo · 0:04.0");
}

// Both clips have the same range, so the difference in wording can come only from the source.
TEST(ClipControlRules, TheAdjustHelpNamesTheKindOfSource) {
    ModelFixture f;
    const auto ride = f.addRide();
    const auto photo = f.addPhoto();
    EXPECT_EQ(clipcontrols::adjustHelp(f.model, clipOf(photo->id(), 0, 4)),
              "Exposure, colour, looks and Straighten for this photo (in Edit)");
    EXPECT_EQ(clipcontrols::adjustHelp(f.model, clipOf(ride->id(), 0, 4)),
              "Exposure, colour, looks and Straighten for this video (in Edit)");
}

// The note shows only where the beat snapping moved a clip's play length by more than 0.05 s.
TEST(ClipControlRules, TheBeatNoteShowsOnlyWhereSnappingChangedTheLength) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    // Two clips take the indexes 0 and 1, which makes index 2 below the first one past the end.
    f.model.setTimeline({clipOf(ride->id(), 0, 3.3), clipOf(ride->id(), 10, 12.2)});
    EXPECT_EQ(clipcontrols::beatNote(f.model, 0), std::nullopt);  // no song

    f.model.setMusic(MusicBed::load(testing::clickSong()));
    MusicSettings settings;
    settings.snap = BeatSnap::beat;
    f.model.setMusicSettings(settings);
    const auto lengths = TimelineSet::of(f.model).timelineDurations();
    // Makes sure the song really moves this clip by more than the tolerance; without that the note
    // would rightly be absent and the next check would mean nothing. The expected text uses the
    // measured length, so it doesn't depend on where the song's beats fall.
    ASSERT_GT(std::abs(lengths[0] - 3.3), 0.05);
    EXPECT_EQ(clipcontrols::beatNote(f.model, 0), "plays " + TimeFormat::clock(lengths[0], true) + " on the beat");
    EXPECT_EQ(clipcontrols::beatNote(f.model, 2), std::nullopt);  // off the timeline

    // The song stays loaded, so this shows that switching the snapping off is enough to remove the
    // note.
    settings.snap = BeatSnap::off;
    f.model.setMusicSettings(settings);
    EXPECT_EQ(clipcontrols::beatNote(f.model, 0), std::nullopt);
}

// The expected pairs are left, then right. Left needs a clip before this one and right one after
// it, so a lone clip has neither and the last of three has left alone.
TEST(ClipControlRules, MoveLeftAndRightStopAtTheTimelinesEnds) {
    struct Row {
        std::size_t index;
        std::size_t count;
        clipcontrols::MoveButtons expected;
    };
    const std::vector<Row> rows = {
        {0, 1, {false, false}}, {0, 3, {false, true}}, {1, 3, {true, true}}, {2, 3, {true, false}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + " of " + std::to_string(row.count));
        EXPECT_EQ(clipcontrols::moveButtons(row.index, row.count), row.expected);
    }
}

// What the header's Move left and Move right call: one step, swapping with the neighbour, nothing at an end.
TEST(ClipControlRules, AStepMoveSwapsAClipWithItsNeighbour) {
    struct Row {
        char clip;
        int by;
        std::string expected;
    };
    const std::vector<Row> rows = {{'C', -1, "ACBDE"}, {'C', +1, "ABDCE"}, {'A', -1, "ABCDE"},
                                   {'A', +1, "BACDE"}, {'E', +1, "ABCDE"}, {'E', -1, "ABCED"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(1, row.clip) + (row.by < 0 ? " left" : " right"));
        ModelFixture f;
        const auto ride = f.addRide(60);
        std::vector<TimelineClip> clips;
        // The clips start at 0, 10, 20, 30 and 40, and that start serves as their name when the
        // order is read back.
        for (int i = 0; i < 5; ++i) clips.push_back(clipOf(ride->id(), i * 10, i * 10 + 5));
        f.model.setTimeline(clips);
        const auto letters = [&] {
            std::string order;
            // A start of 20 gives 'A' + 2, which is 'C'. Moving a clip does not alter its start,
            // so the letters follow the clips and not their places.
            for (const auto& clip : f.model.timeline()) order += static_cast<char>('A' + clip.start / 10);
            return order;
        };
        // The id comes from the clips as they were first laid out. For 'C' and -1 the third clip
        // changes places with 'B' and the order becomes ACBDE; for 'A' and -1 there is no place
        // further left and the order stays.
        TimelineSet::of(f.model).moveClip(clips[static_cast<std::size_t>(row.clip - 'A')].id, row.by);
        EXPECT_EQ(letters(), row.expected);
    }
}

TEST(ClipControlRules, EditsGoToTheClipWithTheirIdWhereverItStandsNow) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    const auto photo = f.addPhoto();
    f.model.setTimeline({clipOf(ride->id(), 0, 5), clipOf(photo->id(), 1, 5)});
    const auto rideClip = f.model.timeline()[0].id;
    const auto photoClip = f.model.timeline()[1].id;
    // The ids were taken before this move, which puts the photo first and the ride second. An edit
    // that went by the old positions would now hit the wrong clip.
    TimelineSet::of(f.model).moveClip(photoClip, -1);

    // The photo clip ran from 1 to 5. Setting a duration of 6 does not keep its start: the range
    // becomes 0 to 6.
    clipcontrols::setPhotoClipDuration(f.model, photoClip, 6);
    EXPECT_EQ(f.model.timeline()[0].start, 0);
    EXPECT_EQ(f.model.timeline()[0].end, 6);
    clipcontrols::setSlowZoom(f.model, photoClip, false);
    EXPECT_FALSE(f.model.timeline()[0].slowZoom);

    clipcontrols::setClipRange(f.model, rideClip, {2.5, 8});
    EXPECT_EQ(f.model.timeline()[1].start, 2.5);
    EXPECT_EQ(f.model.timeline()[1].end, 8);

    // The whole timeline is compared, so neither of the two edits with unknown ids may touch or
    // add a clip.
    const auto before = f.model.timeline();
    clipcontrols::setClipRange(f.model, base::Uuid::random(), {1, 2});  // a clip deleted meanwhile
    clipcontrols::setPhotoClipDuration(f.model, base::Uuid::random(), 3);
    EXPECT_EQ(f.model.timeline(), before);
}

// A bar dragged on the trimmer moves the effect of that clip, as one named step of the history.
TEST(ClipControlRules, DraggingAnEffectBarMovesThatEffectOfThatClip) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    ClipEffects effects = halfSpeed(12, 14);
    FreezeFrame freeze(base::Uuid::random(), 16, 1.5, false);
    effects.freezes.push_back(freeze);
    // Both clips carry copies of the same effects with the same effect ids. The effect id alone
    // can't tell them apart, so the clip id has to decide which one changes.
    f.model.setTimeline({clipOf(ride->id(), 10, 20, effects), clipOf(ride->id(), 10, 20, effects)});
    UndoManager manager;
    UndoTracker::of(f.model).history().attach(&manager);
    const auto before = f.model.timeline();
    const auto speedID = effects.speeds[0].id();
    // Speed changes come before freezes in the marks. A freeze sits at a single moment of the
    // source, so its range begins and ends at 16.
    const auto marks = clipcontrols::effectMarks(before[1]);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].id, speedID);
    EXPECT_EQ(marks[1].range, (ClosedRange{16, 16}));

    clipcontrols::moveEffect(f.model, before[1].id, speedID, {13, 15.5});
    const auto after = f.model.timeline();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1].effects.speeds[0].start(), 13);
    EXPECT_EQ(after[1].effects.speeds[0].end(), 15.5);
    EXPECT_EQ(after[1].effects.freezes, before[1].effects.freezes);
    // Moves the fixture's scheduler on by 0.3 s before the undo steps are counted, so that what
    // was due on it by then has run.
    f.scheduler.advance(0.3);
    ASSERT_EQ(manager.undoCount(), 1u);
    EXPECT_EQ(manager.undoActionName(), "Change Slow Motion");
    UndoTracker::of(f.model).history().undo();
    EXPECT_EQ(f.model.timeline(), before);
    UndoTracker::of(f.model).history().redo();
    EXPECT_EQ(f.model.timeline(), after);

    // The clip exists but the effect id does not, and the timeline stays as the redo left it.
    clipcontrols::moveEffect(f.model, before[1].id, base::Uuid::random(), {1, 2});
    EXPECT_EQ(f.model.timeline(), after);
    // The manager is declared after the fixture and so is destroyed first. Detaching it keeps the
    // history from holding a pointer to it while the model is taken down.
    UndoTracker::of(f.model).history().attach(nullptr);
}

TEST(ClipControlRules, DraggingATextBarSetsThatTextsTimesOnTheRide) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    const TextOverlay moved(base::Uuid::random(), "Pass", "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white,
                            {}, 1, 2);
    const TextOverlay other(base::Uuid::random(), "Top", "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white, {},
                            10, 12);
    ride->setTexts({moved, other});
    // The text ran from 1 to 2, so the new start of 3 lies beyond the old end. Both ends have to
    // change together; with the start alone the text would run from 3 to 2.
    clipcontrols::setTextRange(*ride, moved.id, {3, 7});  // wholly past its old end
    ASSERT_EQ(ride->texts().size(), 2u);
    EXPECT_EQ(ride->texts()[0].start, 3);
    EXPECT_EQ(ride->texts()[0].end, 7);
    EXPECT_EQ(ride->texts()[1], other);

    // An id that no text has must leave both texts as they are, including the one just moved.
    const auto before = ride->texts();
    clipcontrols::setTextRange(*ride, base::Uuid::random(), {0, 1});
    EXPECT_EQ(ride->texts(), before);
}

}  // namespace
}  // namespace quarrow::app
