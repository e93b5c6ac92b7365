/*
 * Checks the rules behind the music section: which part of a song plays under a montage, the texts
 * shown for it, the fade-out slider, and the edits that change or remove a song. The early tests
 * feed in-memory songs and settings straight to the rules. Later ones work on a model:
 * MusicProject binds its history to an undo manager, so that a state can be compared before an
 * edit, after it, after undo and after redo. The last test loads real files, waits for the
 * completion callback, and checks that a failed load leaves song and settings as they were.
 */
#include "TimelineWorkspace/MusicSectionRules.h"

#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Platform/Foundation/Utf8.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ModelFixture;

/// A song in memory: `seconds` long, with a beat every half second from `firstBeat` when `beat`.
MusicBed song(double seconds, bool beat = true, double firstBeat = 0) {
    MusicBed bed;
    bed.url = "/music/Ride Anthem.m4a";
    bed.duration = seconds;
    if (beat) {
        bed.analysis.bpm = 120;
        // Beats lie strictly before the end: 3.4 s gives 0, 0.5, … 3.0, seven beats, because 3.5
        // is already past it. A song that ends exactly on the grid has no beat at its end.
        for (int k = 0; firstBeat + 0.5 * k < seconds; ++k) bed.analysis.beats.push_back(firstBeat + 0.5 * k);
    }
    return bed;
}

MusicSettings settings(double offset, BeatSnap snap = BeatSnap::off) {
    MusicSettings s;
    s.offset = offset;
    s.snap = snap;
    return s;
}

// `play` is the smaller of the montage and what the song has left after `start`; `window` equals
// it but never drops below 0.5 s. An offset of 60 in a 40 s song is held at 39, which leaves 1 s
// to play. Under a 0.2 s montage 0.2 s plays, while the window stays at 0.5.
TEST(MusicSectionRules, TheSpanStartsWhereTheSongDoesAndPlaysNoLongerThanSongOrMontage) {
    const struct Row {
        std::string name;
        MusicBed song;
        MusicSettings settings;
        double montage;
        MusicSpan span;
    } rows[] = {
        {"a long song under a short montage", song(40), settings(0), 30, {30, 0, 30, 30}},
        {"a short song runs out", song(20), settings(0), 30, {30, 0, 20, 20}},
        {"the offset shortens what is left", song(40), settings(25), 30, {30, 25, 15, 15}},
        {"the offset is kept a second before the end", song(40), settings(60), 30, {30, 39, 1, 1}},
        {"a negative offset starts at the beginning", song(40), settings(-3), 30, {30, 0, 30, 30}},
        // Beats at 0.2, 0.7, 1.2, …: 3.1 is nearest to 3.2.
        {"snapped to the nearest beat", song(40, true, 0.2), settings(3.1, BeatSnap::beat), 10, {10, 3.2, 10, 10}},
        {"without a beat nothing snaps", song(40, false), settings(3.1, BeatSnap::beat), 10, {10, 3.1, 10, 10}},
        {"snapping off keeps the raw offset", song(40, true, 0.2), settings(3.1), 10, {10, 3.1, 10, 10}},
        {"an empty montage plays nothing, the window keeps half a second", song(40), settings(5), 0, {0, 5, 0, 0.5}},
        {"a tiny montage keeps the window at half a second", song(40), settings(0), 0.2, {0.2, 0, 0.2, 0.5}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const MusicSpan span = musicSpan(row.song, row.settings, row.montage);
        EXPECT_DOUBLE_EQ(span.montage, row.span.montage);
        EXPECT_DOUBLE_EQ(span.start, row.span.start);
        EXPECT_DOUBLE_EQ(span.play, row.span.play);
        EXPECT_DOUBLE_EQ(span.window, row.span.window);
    }
}

// The time in the note counts from the start of the montage, not of the song: 45 s from offset 25
// leaves 20 s, hence 0:20. Seconds are cut, not rounded, so 29.9 reads 0:29. An empty timeline has
// nothing to run out under and gets no note.
TEST(MusicSectionRules, TheNoteSaysWhenTheSongRunsOutBeforeTheMontageEnds) {
    const std::string at20 = "The song runs out at 0:20; ride audio comes back up after that.";
    const struct Row {
        std::string name;
        MusicSpan span;
        std::optional<std::string> note;
    } rows[] = {
        {"a 20 s song under 30 s", musicSpan(song(20), settings(0), 30), at20},
        {"a 40 s song under 30 s", musicSpan(song(40), settings(0), 30), std::nullopt},
        {"an empty timeline", musicSpan(song(20), settings(0), 0), std::nullopt},
        {"an offset leaves 20 s of a 45 s song", musicSpan(song(45), settings(25), 30), at20},
        // Only short by more than 0.05 s; the clock has no tenths.
        {"short by exactly 0.05 s", {30, 0, 29.95, 29.95}, std::nullopt},
        {"short by a little more",
         {30, 0, 29.9, 29.9},
         "The song runs out at 0:29; ride audio comes back up after that."},
        {"a song of 1:05 under two minutes",
         {120, 0, 65, 65},
         "The song runs out at 1:05; ride audio comes back up after that."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(runsOutNote(row.span), row.note);
    }
}

TEST(MusicSectionRules, TextsOfTheSongAndItsControls) {
    MusicBed withBeat = song(225);
    // A fractional tempo shows that the text rounds it: 127.6 becomes 128 BPM.
    withBeat.analysis.bpm = 127.6;
    const MusicBed steady = song(3, false);
    // Seven beats are no steady beat, even with a tempo.
    MusicBed fewBeats = song(3.4);
    // Guards the premise of the "too few beats" row: if song() produced another number of beats,
    // that row would no longer test the limit it is meant for.
    ASSERT_EQ(fewBeats.analysis.beats.size(), 7u);

    const struct Row {
        std::string name;
        std::string text;
        std::string expected;
    } rows[] = {
        {"details with a beat", musicDetails(withBeat), "3:45 · 128 BPM"},
        {"details without a beat", musicDetails(steady), "0:03 · no steady beat"},
        {"details with too few beats", musicDetails(fewBeats), "0:03 · no steady beat"},
        {"title", songTitle(withBeat), "Ride Anthem"},
        {"music level", musicLevelLabel(0.9), "Music 90%"},
        {"ride level", rideAudioLabel(0.25), "Ride audio 25%"},
        {"half a percent rounds away from zero", levelPercent(0.125), "13%"},
        {"silent", levelPercent(0), "0%"},
        {"full", levelPercent(1), "100%"},
        {"fade out", fadeOutLabel(2), "Fade out 2.0 s"},
        {"fade out in halves", fadeOutLabel(4.5), "Fade out 4.5 s"},
        {"cuts off", cutsTitle(BeatSnap::off), "Where I trimmed"},
        {"cuts on beats", cutsTitle(BeatSnap::beat), "On every beat"},
        {"cuts on bars", cutsTitle(BeatSnap::bar), "On every bar"},
        {"cuts help with a beat", cutsToolTip(true), "Move each cut (and the song start) to the nearest beat or bar"},
        {"cuts help without", cutsToolTip(false), "No steady beat found in this song"},
        {"start with tenths", startsAtText(72.45), "Starts at 1:12.4"},
        {"the kinds of song", musicKindsNote(),
         "MP3, M4A, WAV or AIFF (not copy-protected downloads). The engine is turned down under it, and cuts can "
         "follow the beat."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text, row.expected);
    }
}

TEST(MusicSectionRules, TheFadeOutSliderMovesInHalfSecondsFromZeroToSix) {
    EXPECT_EQ(fadeOutSeconds(0), 0);
    EXPECT_EQ(fadeOutSeconds(4), 2);
    // A step is half a second, so the last one, at 6 s, is step 12. Steps beyond either end are
    // held at 6 and 0.
    EXPECT_EQ(fadeOutSeconds(kFadeOutSteps), 6);
    EXPECT_EQ(fadeOutSeconds(kFadeOutSteps + 3), 6);
    EXPECT_EQ(fadeOutSeconds(-1), 0);
    // Each slider position must survive the trip to seconds and back, or the handle would jump
    // after being set.
    for (int step = 0; step <= kFadeOutSteps; ++step) EXPECT_EQ(fadeOutStep(fadeOutSeconds(step)), step);
    // A fade read from a file need not be on the grid, nor within it.
    EXPECT_EQ(fadeOutStep(2.2), 4);
    // Values off the grid go to the nearest step, 2.2 s being 4.4 steps and so 4, and values past
    // the end go to the last one. NaN needs its own answer, since converting it to an integer is
    // undefined in C++.
    EXPECT_EQ(fadeOutStep(9), kFadeOutSteps);
    EXPECT_EQ(fadeOutStep(std::numeric_limits<double>::quiet_NaN()), 0);
}

using testing::clipOf;

// Three clips of 10 s make 30 s. A default dissolve of 1 s overlaps both joins, giving 28. When
// the third clip carries a plain cut, only the first join still uses the default, giving 29; a
// clip's own transition therefore belongs to the join before it.
TEST(MusicSectionRules, TheMontageLengthOverlapsEachCutByItsTransitionOrTheDefault) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    // A ride that has been added but not placed on the timeline counts for nothing.
    EXPECT_EQ(montageLength(f.model), 0);
    f.model.setTimeline({clipOf(ride->id(), 0, 10), clipOf(ride->id(), 20, 30), clipOf(ride->id(), 40, 50)});
    EXPECT_DOUBLE_EQ(montageLength(f.model), 30);
    f.model.setDefaultTransition(ClipTransition(TransitionKind::dissolve, 1));
    EXPECT_DOUBLE_EQ(montageLength(f.model), 28);
    // The last cut has its own: a plain cut.
    f.model.setTimeline(
        {clipOf(ride->id(), 0, 10), clipOf(ride->id(), 20, 30), clipOf(ride->id(), 40, 50, ClipTransition::cut())});
    EXPECT_DOUBLE_EQ(montageLength(f.model), 29);
}

/// A project of one ride on the timeline with a song, whose history is bound to a real undo manager.
struct MusicProject : ModelFixture {
    UndoManager manager;
    std::shared_ptr<RideItem> ride = addRide(60);

    MusicProject() {
        model.setTimeline({clipOf(ride->id(), 0, 10), clipOf(ride->id(), 20, 30)});
        model.setMusic(song(40));
        UndoTracker::of(model).history().attach(&manager);
    }
    // `manager` is a member of this struct and is destroyed before the model in the base class, so
    // the history must let go of it here or be left with a dangling pointer.
    ~MusicProject() { UndoTracker::of(model).history().attach(nullptr); }
    // Moves the fixture's scheduler on by 0.3 s instead of really waiting. The tests call it
    // before they read the undo count, so that an edit has become a step by then.
    void settle() { scheduler.advance(0.3); }

    struct State {
        std::optional<fs::path> song;
        MusicSettings settings;
        // Compares each setting exactly, doubles included, so undo has to bring back the very same
        // values, not close ones.
        bool operator==(const State&) const = default;
    };
    State state() const {
        return {model.music() ? std::optional<fs::path>(model.music()->url) : std::nullopt, model.musicSettings()};
    }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MusicProject. Without it a failed comparison would not print these fields by name.
void PrintTo(const MusicProject::State& state, std::ostream* out) {
    *out << (state.song ? state.song->string() : "no song") << ", offset " << state.settings.offset << ", volume "
         << state.settings.volume << ", ride " << state.settings.rideVolume << ", fades " << state.settings.fadeIn
         << "/" << state.settings.fadeOut << ", snap " << static_cast<int>(state.settings.snap);
}

TEST(MusicSectionRules, EachSettingEditIsOneNamedStepThatUndoesAndRedoes) {
    const struct Row {
        std::string name;
        std::function<void(AppModel&)> edit;
        // Receives the state before the edit and alters just what the edit should touch. Since the
        // whole state is compared, a setting that changes by accident fails the row too.
        std::function<MusicProject::State(MusicProject::State)> expected;
        std::string step;
    } rows[] = {
        {"offset", [](AppModel& m) { editMusicSettings(m, [](MusicSettings& s) { s.offset = 12.3; }); },
         [](MusicProject::State s) {
             s.settings.offset = 12.3;
             return s;
         },
         "Change Music Settings"},
        {"music level", [](AppModel& m) { editMusicSettings(m, [](MusicSettings& s) { s.volume = 0.4; }); },
         [](MusicProject::State s) {
             s.settings.volume = 0.4;
             return s;
         },
         "Change Music Settings"},
        {"ride audio", [](AppModel& m) { editMusicSettings(m, [](MusicSettings& s) { s.rideVolume = 0.75; }); },
         [](MusicProject::State s) {
             s.settings.rideVolume = 0.75;
             return s;
         },
         "Change Music Settings"},
        {"fade out", [](AppModel& m) { editMusicSettings(m, [](MusicSettings& s) { s.fadeOut = fadeOutSeconds(9); }); },
         [](MusicProject::State s) {
             // Step 9 of the slider is 9 × 0.5 = 4.5 s.
             s.settings.fadeOut = 4.5;
             return s;
         },
         "Change Music Settings"},
        {"cuts", [](AppModel& m) { editMusicSettings(m, [](MusicSettings& s) { s.snap = BeatSnap::bar; }); },
         [](MusicProject::State s) {
             s.settings.snap = BeatSnap::bar;
             return s;
         },
         "Change Music Settings"},
        // Remove takes the snapping with the song, in the same step.
        {"remove", [](AppModel& m) { TimelineSet::of(m).removeMusic(); },
         [](MusicProject::State s) {
             s.song.reset();
             // Offset, levels and fades are expected to outlive the song; only the snapping goes
             // with it.
             s.settings.snap = BeatSnap::off;
             return s;
         },
         "Remove Music"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MusicProject p;
        // Snapping is switched on first so that the "remove" row has something to clear and undo
        // has something to restore. Settling before the count keeps this edit out of the step
        // under test.
        editMusicSettings(p.model, [](MusicSettings& s) { s.snap = BeatSnap::beat; });
        p.settle();
        const auto steps = p.manager.undoCount();
        const MusicProject::State before = p.state();
        row.edit(p.model);
        const MusicProject::State after = row.expected(before);
        // Compared before settling: the model must show the edit at once, even though its undo
        // step may be recorded later.
        EXPECT_EQ(p.state(), after) << "after the edit";
        p.settle();
        // Stops the test here on a wrong count, because the undo below would then take back
        // something other than this edit.
        ASSERT_EQ(p.manager.undoCount(), steps + 1);
        EXPECT_EQ(p.manager.undoActionName(), row.step);
        UndoTracker::of(p.model).history().undo();
        EXPECT_EQ(p.state(), before) << "after undo";
        UndoTracker::of(p.model).history().redo();
        EXPECT_EQ(p.state(), after) << "after redo";
    }
}

TEST(MusicSectionRules, AnEqualSettingMakesNoStep) {
    MusicProject p;
    p.settle();
    const auto steps = p.manager.undoCount();
    // Depends on 0.9 being the volume the project starts with, as MusicProject never sets one. If
    // that default changes, this becomes a real edit and the test fails.
    editMusicSettings(p.model, [](MusicSettings& s) { s.volume = 0.9; });
    p.settle();
    EXPECT_EQ(p.manager.undoCount(), steps);
}

/// Files a song cannot be read from, each made in `folder`.
struct Unreadable {
    std::string name;
    // Returns the path to load. The file need not exist: the "gone" row returns a name without
    // creating anything.
    std::function<fs::path(const fs::path& folder)> make;
};

TEST(MusicSectionRules, ASongThatCannotBeReadLeavesTheOldOneAndTheAlertNamesTheFile) {
    const Unreadable rows[] = {
        {"not a song at all",
         [](const fs::path& folder) {
             const auto file = folder / "notes.m4a";
             std::ofstream(file) << "these are notes, not music";
             return file;
         }},
        {"gone", [](const fs::path& folder) { return folder / "gone.mp3"; }},
        {"too short",
         [](const fs::path& folder) {
             const auto file = folder / "blip.wav";
             fs::copy_file(quarrow::testing::ffmpegFile("blip.wav",
                                                        "-f lavfi -i \"sine=frequency=440:duration=0.5\" "
                                                        "-c:a pcm_s16le"),
                           file);
             return file;
         }},
        // The project file holds UTF-8 paths: such a song would make every later save fail.
        {"a name that is not UTF-8 text",
         [](const fs::path& folder) {
             // The bytes FF and FE never occur in UTF-8. The content is the tone song that loads
             // well elsewhere in this test, so the name alone is the reason for refusal.
             const auto file = folder / "\xff\xfe.wav";
             fs::copy_file(testing::toneSong(), file);
             return file;
         }},
        {"cut off half way",
         [](const fs::path& folder) {
             const auto whole = testing::clickSong();
             const auto file = folder / "cut off.m4a";
             // Works on a copy, since shortening the click song in place would spoil it for
             // whoever uses it next.
             fs::copy_file(whole, file);
             fs::resize_file(file, fs::file_size(whole) / 2);
             return file;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        quarrow::testing::ScratchDirectory scratch;
        ModelFixture f;
        bool loaded = false;
        TimelineSet::of(f.model).setMusic(testing::toneSong(), std::nullopt, [&] { loaded = true; });
        // The song is loaded asynchronously, so the test waits for the callback before it looks at
        // the model.
        ASSERT_TRUE(testing::waitFor([&] { return loaded; }));
        ASSERT_TRUE(f.model.music());
        // An offset other than the initial one makes a reset visible: if the failed load put the
        // settings back to their defaults, the comparison with `kept` would fail.
        editMusicSettings(f.model, [](MusicSettings& s) { s.offset = 1.5; });
        const MusicSettings kept = f.model.musicSettings();

        const fs::path file = row.make(scratch.path());
        bool done = false;
        TimelineSet::of(f.model).setMusic(file, std::nullopt, [&] { done = true; });
        // The callback has to come after a failure as well; otherwise this wait would not succeed.
        ASSERT_TRUE(testing::waitFor([&] { return done; }));
        ASSERT_TRUE(f.model.music());
        EXPECT_EQ(f.model.music()->url, testing::toneSong()) << "the old song stays";
        EXPECT_EQ(f.model.musicSettings(), kept);
        EXPECT_FALSE(f.model.musicLoading());
        ASSERT_TRUE(f.model.errorMessage());
        // The alert shows the name as valid UTF-8, so the expected text is repaired the same way.
        // This matters for the row whose name is not UTF-8.
        EXPECT_THAT(*f.model.errorMessage(), HasSubstr(base::repairedUtf8(file.filename().string())));
        EXPECT_EQ(f.model.errorTitle(), "Couldn't use the song");
    }
}

}  // namespace
}  // namespace quarrow::app
