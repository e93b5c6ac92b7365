/*
 * Checks the plain functions around the align sheet's state, without a controller, a model or
 * background work. The signal, its kind, the reference and the offset give the score; the method,
 * margin and score give the pill; and the distance between offset and clock offset decides the
 * clock texts and what Done corrects. Moves by hand come in through drags, the slider and the step
 * buttons, and change the offset, method and anchor together. Offsets are seconds from the start
 * of the activity to the start of the clip, negative when the clip starts first.
 */
#include "ActivitiesWorkspace/AlignState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using Method = ActivityAlignment::Method;
using ActivityAligner::MatchKind;

/// Signals whose correlation at offset −0.5 (camera second j against reference element j exactly) is `rho`:
/// the camera is one of two orthogonal square waves, the reference a blend of both.
void giveScore(AlignState& state, double rho, MatchKind kind = MatchKind::speed) {
    // A multiple of four, so both waves (+ − + − and + + − −) run through whole periods: each
    // averages zero and their products cancel. That makes the correlation exactly the blend's
    // weight. For rho 0.8 the reference is 0.8 of the camera's wave plus 0.6 of the other. Rho
    // must lie between −1 and 1 for the square root.
    constexpr int n = 40;
    std::vector<double> camera(n), reference(n + 1);
    for (int j = 0; j <= n; ++j) {
        const double a = j % 2 == 0 ? 1 : -1;
        const double b = j % 4 < 2 ? 1 : -1;
        if (j < n) camera[j] = a;
        reference[j] = rho * a + std::sqrt(1 - rho * rho) * b;
    }
    ActivityAligner::CameraSignal signal;
    signal.duration = n;
    // The three series are the same, so a row may pick any kind and still get the score it asked
    // for.
    signal.speed = signal.turns = signal.shake = camera;
    state.signal = std::make_shared<const ActivityAligner::CameraSignal>(std::move(signal));
    state.kind = kind;
    state.reference = std::move(reference);
    state.offset = -0.5;
}

// The rows sit on both sides of the limits. A match is orange with a margin of 0.05 and green from
// 0.1; a GPS clock is orange at a score of 0.49 and green from 0.5. A placement by hand stays
// green with a poor score, and the camera clock without a score asks for a check. A turning score
// of −0.7 reads as 0.70, since its sign does not count.
TEST(AlignState, PillSaysHowTheClipWasPlacedAndWarnsWhenItShouldBeChecked) {
    const struct Row {
        const char* name;
        Method method;
        std::optional<double> margin;
        std::optional<double> rho;
        MatchKind kind;
        const char* text;
        PillTone tone;
    } rows[] = {
        {"close rival", Method::matched, 0.05, std::nullopt, MatchKind::speed, "Matched · could be elsewhere",
         PillTone::orange},
        {"margin exactly 0.1", Method::matched, 0.1, std::nullopt, MatchKind::speed, "Matched by the data",
         PillTone::green},
        {"weak clock match", Method::gpsClock, std::nullopt, 0.49, MatchKind::speed, "GPS clock · match 0.49",
         PillTone::orange},
        {"clock match at the bar", Method::gpsClock, std::nullopt, 0.5, MatchKind::speed, "GPS clock · match 0.50",
         PillTone::green},
        {"by hand with a poor score", Method::manual, 0.01, 0.2, MatchKind::speed, "Set by hand · match 0.20",
         PillTone::green},
        {"camera clock", Method::cameraClock, std::nullopt, std::nullopt, MatchKind::speed, "Camera clock · check it",
         PillTone::orange},
        {"reversed camera turning", Method::matched, 0.3, -0.7, MatchKind::turns, "Matched by the data · match 0.70",
         PillTone::green},
        {"matched, rounded score", Method::matched, 0.3, 0.834, MatchKind::speed, "Matched by the data · match 0.83",
         PillTone::green},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AlignState state;
        // Rows without a rho leave the signals unset, so their text has no match figure.
        if (row.rho) giveScore(state, *row.rho, row.kind);
        state.method = row.method;
        state.margin = row.margin;
        EXPECT_EQ(statusText(state), row.text);
        EXPECT_EQ(pillTone(state), row.tone);
        // The margin belongs to matches found by the data only.
        EXPECT_EQ(current(state).margin, row.method == Method::matched ? row.margin : std::nullopt);
    }
}

// The score is worked out from the state on each call, so it comes and goes with the offset and
// the series. Where there is none, the pill falls back to the method alone.
TEST(AlignState, ScoreFollowsTheOffsetAndNeedsBothSeries) {
    AlignState state;
    EXPECT_FALSE(score(state));  // signals still loading
    giveScore(state, 0.8);
    ASSERT_TRUE(score(state));
    EXPECT_NEAR(*score(state), 0.8, 1e-9);
    state.offset = 1000;  // the clip beside the activity: nothing paired
    EXPECT_FALSE(score(state));
    EXPECT_EQ(statusText(state), "Set by hand");
    state.offset = -0.5;
    // The camera's series is still there, but without a reference there is nothing to pair it
    // with.
    state.reference.clear();
    EXPECT_FALSE(score(state));
    // With no kind set, none of the three camera series is chosen, even though the signal holds
    // them.
    state.kind.reset();
    EXPECT_EQ(cameraSeries(state), nullptr);
}

TEST(AlignState, ReadoutCutsTenthsAndNamesTheClockItDiffersFrom) {
    EXPECT_EQ(readoutText(-75.25), "Clip starts \u22121:15.2 into the activity");
    EXPECT_EQ(readoutText(75.29), "Clip starts 1:15.2 into the activity");
    EXPECT_EQ(readoutText(0), "Clip starts 0:00.0 into the activity");

    // The difference is rounded, not cut: 0.05 shows as +0.1, while 0.04 rounds to nothing and
    // shows no text. An hour switches to the longer form, and without a clock offset there is
    // nothing to compare with.
    const struct Row {
        double offset;
        std::optional<double> clockOffset;
        bool gpsClock;
        std::optional<std::string> text;
    } rows[] = {
        {0.04, 0, false, std::nullopt},
        {0.05, 0, false, "· +0.1 s from the camera's clock"},
        {-12.3, 0, true, "· \u221212.3 s from the camera's GPS clock"},
        {3600, 0, false, "· +1:00:00 from the camera's clock"},
        {500, std::nullopt, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        AlignState state;
        state.offset = row.offset;
        state.clockOffset = row.clockOffset;
        // The flag on the signal decides whether the text says "clock" or "GPS clock"; without a
        // signal it is the plain clock.
        if (row.gpsClock) {
            ActivityAligner::CameraSignal signal;
            signal.clockIsGPS = true;
            state.signal = std::make_shared<const ActivityAligner::CameraSignal>(signal);
        }
        EXPECT_EQ(clockDifferenceText(state), row.text);
    }
}

// Without a kind the camera's legend names no series, while the activity's falls back to speed.
// Shake also goes with the activity's speed.
TEST(AlignState, LegendAndExplanationFollowTheSignals) {
    EXPECT_EQ(cameraLegend(std::nullopt), "Camera");
    EXPECT_EQ(cameraLegend(MatchKind::turns), "Camera turning (gyro)");
    EXPECT_EQ(activityLegend(std::nullopt, std::string("GPX")), "GPX speed");
    EXPECT_EQ(activityLegend(MatchKind::turns, std::string("FIT")), "FIT turning (GPS track)");
    EXPECT_EQ(activityLegend(MatchKind::shake, std::nullopt), "Activity speed");
    // 3723.9 s is 1 h, 2 min and 3.9 s; the fraction is cut.
    EXPECT_EQ(overviewCaption(3723.9), "Whole activity · 1:02:03 · drag your clip to place it roughly");

    AlignState state;
    EXPECT_FALSE(explanation(state));  // loading: no explanation yet
    // A signal that has arrived without a kind means there is nothing to match on, which is
    // explained but is not a warning.
    state.signal = std::make_shared<const ActivityAligner::CameraSignal>();
    ASSERT_TRUE(explanation(state));
    EXPECT_FALSE(explanation(state)->warning);
    EXPECT_TRUE(explanation(state)->text.starts_with("Nothing to match: "));
    state.kind = MatchKind::turns;
    EXPECT_TRUE(explanation(state)->text.starts_with("No GPS fix in the clip, so it's matched on turns"));
    // A note takes the place of the explanation for the kind and turns it into a warning.
    state.note = "Couldn't find the clip by matching. Drag it into place on the overview.";
    EXPECT_EQ(explanation(state)->text, *state.note);
    EXPECT_TRUE(explanation(state)->warning);
    // Matching on speed is the plain case and needs no explanation once the note is gone.
    state.kind = MatchKind::speed;
    state.note.reset();
    EXPECT_FALSE(explanation(state));
}

// Moves by hand turn the method to manual and drop the margin and note, which described the
// earlier match. They keep the clock offset, because the clocks have not changed. The overview
// drag takes the press position, the distance moved, the chart width, and the lengths of the
// activity and the clip.
TEST(AlignState, EveryMoveByHandGoesThroughSet) {
    // Overview 600 points for a 3600 s activity (6 s a point), a clip of 120 s at 1200.
    {
        AlignState state;
        state.offset = 1200;
        state.method = Method::matched;
        state.margin = 0.4;
        state.clockOffset = 1190;
        state.note = "No clear match: it could be elsewhere. Check it, or drag it into place.";
        // At 6 s a point the clip covers points 200 to 220, so a press at 210 grabs it and must
        // not make it jump.
        overviewDrag(state, 210, 0, 600, 3600, 120);  // on the clip: held where it is
        EXPECT_EQ(state.offset, 1200);
        // Ten points are 60 s, counted from where the clip was when the drag began.
        overviewDrag(state, 210, 10, 600, 3600, 120);
        EXPECT_EQ(state.offset, 1260);
        EXPECT_EQ(state.method, Method::manual);
        EXPECT_FALSE(state.margin);
        EXPECT_FALSE(state.note);
        EXPECT_EQ(state.clockOffset, 1190);  // the clock fix keeps following
        EXPECT_EQ(state.anchor, 1260);
        // Forgets where the drag began; otherwise the next one would still be measured from the
        // old position.
        dragEnded(state);
        EXPECT_FALSE(state.dragStart);
        // Point 300 is 1800 s; less half of the 120 s clip, that gives 1740.
        overviewDrag(state, 300, 0, 600, 3600, 120);  // beside the clip: centred on 1800 s
        EXPECT_EQ(state.offset, 1740);
    }
    // With 600 points for 600 s, a point is a second, so these show the rounding to whole seconds:
    // halves go away from zero. The press at 50 is on the clip, which covers points 0 to 100, and
    // a result below zero is allowed.
    const struct Rounding {
        double translation;
        double offset;
    } roundings[] = {{62.5, 63}, {-0.5, -1}, {0.4, 0}};
    for (const Rounding& row : roundings) {
        SCOPED_TRACE(row.translation);
        AlignState state;
        overviewDrag(state, 50, row.translation, 600, 600, 100);
        EXPECT_EQ(state.offset, row.offset);
    }
    {
        // Detail 300 points over a 60 s clip: 0.2 s a point, against the pointer, not rounded.
        AlignState state;
        state.offset = 100;
        // Fifteen points are 3 s, and moving right lowers the offset: 100 becomes 97.
        detailDrag(state, 15, 300, 60);
        EXPECT_DOUBLE_EQ(state.offset, 97);
        detailDrag(state, -15, 300, 60);  // the same drag: still measured from where it began
        EXPECT_DOUBLE_EQ(state.offset, 103);
        detailDrag(state, -1, 300, 60);
        EXPECT_DOUBLE_EQ(state.offset, 100.2);
        // Fixes 100.2 as the start of the next drag. Its width of 0.5 counts as 1, so one point is
        // the whole 60 s and the offset ends at 40.2.
        dragEnded(state);
        detailDrag(state, 1, 0.5, 60);  // a chart narrower than a point counts as one
        EXPECT_DOUBLE_EQ(state.offset, 40.2);
    }
}

TEST(AlignState, SliderRecentresOnlyPastFiftyFiveSeconds) {
    AlignState state;
    set(state, 55);
    EXPECT_EQ(state.anchor, 0);
    set(state, 55.1);
    EXPECT_EQ(state.anchor, 55.1);
    EXPECT_EQ(slider(state).minimum, -49);
    EXPECT_EQ(slider(state).maximum, 1151);
    EXPECT_EQ(slider(state).value, 551);

    AlignState moved;
    moved.method = Method::gpsClock;
    // This takes seconds, not the slider's tenths, and rounds them to a tenth.
    sliderMoved(moved, 12.34);
    EXPECT_EQ(moved.offset, 12.3);
    EXPECT_EQ(moved.method, Method::manual);
}

// The table lists the buttons from left to right, the earlier steps before the later ones. Steps
// of 60 are labelled in minutes, the others in seconds.
TEST(AlignState, StepButtonsRoundToTenthsAndSayWhichWayTheClipMoves) {
    const struct Step {
        double step;
        const char* label;
        const char* tooltip;
    } steps[] = {
        {-60, "\u22121 m", "Move the clip 1 minute earlier in the activity"},
        {-10, "\u221210", "Move the clip 10.0 s earlier in the activity"},
        {-1, "\u22121", "Move the clip 1.0 s earlier in the activity"},
        {-0.1, "\u22120.1", "Move the clip 0.1 s earlier in the activity"},
        {0.1, "+0.1", "Move the clip 0.1 s later in the activity"},
        {1, "+1", "Move the clip 1.0 s later in the activity"},
        {10, "+10", "Move the clip 10.0 s later in the activity"},
        {60, "+1 m", "Move the clip 1 minute later in the activity"},
    };
    std::vector<double> order;
    for (const double step : kStepsBefore) order.push_back(step);
    for (const double step : kStepsAfter) order.push_back(step);
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(order.size(), std::size(steps));
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(steps[i].label);
        EXPECT_EQ(order[i], steps[i].step);
        EXPECT_EQ(stepLabel(steps[i].step), steps[i].label);
        EXPECT_EQ(stepTooltip(steps[i].step), steps[i].tooltip);
    }

    // The sum is rounded, not the step: 1.23 + 0.1 = 1.33 becomes 1.3, and −0.75 + 1 = 0.25
    // becomes 0.3.
    const struct Nudge {
        double from;
        double step;
        double to;
    } nudges[] = {{1.23, 0.1, 1.3}, {30, -60, -30}, {-0.75, 1, 0.3}, {0, -0.1, -0.1}};
    for (const Nudge& row : nudges) {
        SCOPED_TRACE(row.from);
        AlignState state;
        state.offset = row.from;
        nudge(state, row.step);
        EXPECT_DOUBLE_EQ(state.offset, row.to);
        EXPECT_EQ(state.method, Method::manual);
    }
}

// With the clock offset at 0, a row's offset is its distance from the clock. Beyond 60 s in either
// direction, with the fix on, Done corrects one clock: the activity's if the camera has GPS time,
// otherwise the camera's. Exactly 60 corrects neither. When the camera is corrected, the other
// clips are not shifted as well, whatever the toggle says.
TEST(AlignState, DoneArgumentsFollowTheClockAndTheToggles) {
    const base::Uuid activity = base::Uuid::random();
    const struct Row {
        const char* name;
        bool hasGPSClock;
        double offset;
        bool fixClock;
        bool shiftOthers;
        bool correctCamera;
        bool correctActivity;
        bool movesOthers;
        bool alsoMoveShown;  // with three other clips
    } rows[] = {
        {"time zone error, camera without GPS time", false, 3600, true, true, true, false, false, false},
        {"the same with the fix off", false, 3600, false, true, false, false, true, true},
        {"the fix off and the others left", false, 3600, false, false, false, false, false, true},
        {"camera with GPS time, two minutes late", true, 120, true, true, false, true, true, true},
        {"camera with GPS time, fix off", true, 120, false, true, false, false, true, true},
        {"exactly a minute", false, 60, true, true, false, false, true, true},
        {"a minute ahead and a bit", false, -60.01, true, true, true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AlignState state;
        state.activityID = activity;
        state.offset = row.offset;
        state.clockOffset = 0;
        state.method = Method::manual;
        state.fixClock = row.fixClock;
        state.shiftOthers = row.shiftOthers;
        state.useActivityGPS = true;
        const auto arguments = doneArguments(state, row.hasGPSClock);
        ASSERT_TRUE(arguments);
        EXPECT_EQ(arguments->activityID, activity);
        EXPECT_EQ(arguments->alignment, current(state));
        EXPECT_EQ(arguments->correctCamera, row.correctCamera);
        EXPECT_EQ(arguments->correctActivity, row.correctActivity);
        EXPECT_EQ(arguments->shiftOthers, row.movesOthers);
        EXPECT_TRUE(arguments->useActivityGPS);
        // The toggle for the other clips is hidden in just those rows where the camera is
        // corrected, because there it has no effect.
        EXPECT_EQ(alsoMoveText(state, 3, row.hasGPSClock).has_value(), row.alsoMoveShown);
    }

    // Without an activity there are no arguments to commit. The text for the other clips depends
    // on their number and disappears at zero.
    AlignState none;
    EXPECT_FALSE(doneArguments(none, false));  // Done only closes
    EXPECT_EQ(alsoMoveText(none, 1, false), "Also move 1 other clip");
    EXPECT_EQ(alsoMoveText(none, 3, false), "Also move 3 other clips");
    EXPECT_FALSE(alsoMoveText(none, 0, false));
}

// The panel offers to correct the clock that is taken to be wrong: the activity's if the camera
// has GPS time, otherwise the camera's own.
TEST(AlignState, ClockFixNamesTheClockThatIsWrong) {
    AlignState state;
    state.clockOffset = 0;
    ClockFacts facts;
    facts.activityName = "Morning Ride";
    facts.activityStart = base::Date{1'717'236'000};  // 2024-06-01 10:00 UTC
    facts.cameraDate = base::Date{1'717'236'000 - 3600};

    // The clip lies 120 s later than the clocks say and the camera's time is right, so the
    // activity's time must go back by 2:00; the sign is opposite to the offset's.
    state.offset = 120;
    facts.hasGPSClock = true;
    auto fix = clockFix(state, facts);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->toggle, "Correct Morning Ride's time by \u22122:00");
    EXPECT_TRUE(fix->caption.starts_with("The camera's GPS time is right"));
    // 75 s is still written in seconds, where 120 s was written as minutes.
    state.offset = 75;
    EXPECT_EQ(clockFix(state, facts)->toggle, "Correct Morning Ride's time by \u221275.0 s");

    facts.hasGPSClock = false;
    state.offset = 0;
    facts.clockCorrection = 0;
    // The corrected camera date is the activity's start plus the offset: 10:00:00 plus 61 s is
    // 10:01:01 UTC, shown in place of the recorded 09:00.
    state.offset = 61;
    // A fixed locale and time zone keep the dates in the text from depending on the machine.
    fix = clockFix(state, facts, "en_US", "UTC");
    ASSERT_TRUE(fix);
    // Uses the same formatter as the expected text needs, so the check is about which two dates
    // appear and in what order, not how a date is spelled.
    const auto date = [](base::Date d) {
        return base::localizedDate(d, base::DateStyle::abbreviated, base::TimeStyle::shortened, "en_US", "UTC");
    };
    EXPECT_EQ(fix->toggle,
              "Correct the camera's clock: " + date(*facts.cameraDate) + " → " + date(facts.activityStart + 61));
    const struct Count {
        std::size_t n;
        const char* ending;
    } counts[] = {
        {0, "Its date shows corrected in the sidebar."},
        {1, "Also corrects 1 other clip from this camera without GPS time, and lines them up."},
        {3, "Also corrects 3 other clips from this camera without GPS time, and lines them up."},
    };
    for (const Count& row : counts) {
        SCOPED_TRACE(row.n);
        // The count picks the caption's ending: none, one or several other clips. The caption
        // holds no date, so the locale can be left out here.
        facts.sameCameraWithoutGPS = row.n;
        EXPECT_EQ(clockFix(state, facts)->caption,
                  std::string("Saved in the project; the video files aren't changed. ") + row.ending);
    }

    state.offset = 60;  // within a minute: no panel
    EXPECT_FALSE(clockFix(state, facts));
    state.offset = 3600;
    facts.cameraDate.reset();  // nothing to show the correction on
    EXPECT_FALSE(clockFix(state, facts));
}

// The share is shown as a whole percentage: 83.4 becomes 83, 83.6 becomes 84, and a half goes up,
// so 0.5 reads as 1% and not as 0%.
TEST(AlignState, GPSChoiceRoundsTheCameraShareHalfUp) {
    EXPECT_EQ(gpsChoice(true, "ride.gpx", 0.834).caption,
              "The camera's GPS is good for 83% of the clip. With this on, position, speed and gears come from this "
              "file instead.");
    EXPECT_TRUE(gpsChoice(true, "ride.gpx", 0.836).caption.starts_with("The camera's GPS is good for 84% "));
    EXPECT_TRUE(gpsChoice(true, "ride.gpx", 0.005).caption.starts_with("The camera's GPS is good for 1% "));
    const auto choice = gpsChoice(true, "ride.gpx", 1);
    EXPECT_TRUE(choice.toggle);
    EXPECT_EQ(choice.label, "Use ride.gpx's GPS for this whole clip");
    // Without a fix the file is the one source of position, so there is nothing to choose and the
    // toggle is off.
    const auto noFix = gpsChoice(false, "ride.gpx", 0);
    EXPECT_FALSE(noFix.toggle);
    EXPECT_EQ(noFix.caption, "The camera never got a GPS fix, so position, speed and gears come from this file.");
}

}  // namespace
}  // namespace quarrow::app
