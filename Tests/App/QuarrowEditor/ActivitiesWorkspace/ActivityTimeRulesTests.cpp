/*
 * Checks the texts and arithmetic for moving an activity's start: the labels of the shift buttons,
 * the text for the current shift, and the start that results from picking a minute. Shifts are
 * differences between instants, so wall clocks and time zones matter only where a date is built or
 * shown.
 */
#include "ActivitiesWorkspace/ActivityTimeRules.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

TEST(ActivityTime, ShiftButtonsAreLabelledWithATrueMinusSign) {
    std::vector<std::string> labels;
    for (const double step : kTimeShiftSteps) labels.push_back(timeShiftLabel(step));
    EXPECT_EQ(labels, (std::vector<std::string>{"\u22121 d", "\u22121 h", "\u22121 m", "\u22121 s", "+1 s", "+1 m",
                                                "+1 h", "+1 d"}));
    // Values that are not steps still get a one-second label, and zero falls on the minus side.
    EXPECT_EQ(timeShiftLabel(0), "\u22121 s");
    EXPECT_EQ(timeShiftLabel(7), "+1 s");
}

TEST(ActivityTime, ShiftTextAndResetNeedHalfASecond) {
    const struct {
        double shift;
        bool shown;
        const char* text;
    } rows[] = {
        {0, false, ""},
        {0.4, false, ""},
        {-0.49, false, ""},
        {0.5, true, "\u00b7 +0.5 s"},
        {1, true, "\u00b7 +1.0 s"},
        {3600, true, "\u00b7 +1:00:00"},
        {-86400 - 3600, true, "\u00b7 \u22121 d 1:00:00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shift);
        EXPECT_EQ(timeShiftShown(row.shift), row.shown);
        // A missing text and an empty one count as the same here. In the last row -90000 s is one
        // day and one hour back, with a single minus sign for both parts.
        EXPECT_EQ(timeShiftText(row.shift).value_or(""), row.text);
    }
}

TEST(ActivityTime, ShiftIsTheTimeBetweenTheInstantsAcrossAChangeOfTheClocks) {
    // Berlin moved its clocks from 02:00 to 03:00 on 31 March 2024: 10:00 on the 30th is 09:00 UTC, 10:00
    // on the 31st is 08:00 UTC. A day later by the buttons is 24 h later, 11:00 on the wall clock.
    const base::Date recorded = base::dateAtOffset({2024, 3, 30, 10, 0, 0}, 3600);
    const base::Date sameWallClock = *base::dateInTimeZone({2024, 3, 31, 10, 0, 0}, "Europe/Berlin");
    // From 09:00 UTC to 08:00 UTC the next day is 23 h.
    EXPECT_EQ(timeShift(sameWallClock, recorded), 23 * 3600);
    EXPECT_EQ(timeShift(recorded + 86400, recorded), 86400);
    EXPECT_EQ(*base::dateInTimeZone({2024, 3, 31, 11, 0, 0}, "Europe/Berlin"), recorded + 86400);
}

TEST(ActivityTime, PickingAMinuteKeepsTheSecondsOfTheStart) {
    const base::Date current{1'700'000'017.25};  // 22:13:37.25 UTC
    EXPECT_DOUBLE_EQ(pickedStart(current, base::Date{1'700'000'100}).secondsSince1970, 1'700'000'137.25);
    // The picked time's own seconds are dropped before the start's are added; otherwise 37.25 s
    // would count twice.
    EXPECT_DOUBLE_EQ(pickedStart(current, current).secondsSince1970, current.secondsSince1970);
    // Before 1970 the seconds past the minute still count forwards.
    EXPECT_DOUBLE_EQ(pickedStart(base::Date{-45}, base::Date{-120}).secondsSince1970, -105);
}

TEST(ActivityTime, RecordedStartShowsTheSeconds) {
    const base::Date recorded = *base::parseISO8601("2024-06-01T14:30:15Z");
    // Berlin is two hours ahead of UTC in June, and a narrow no-break space precedes PM.
    EXPECT_EQ(recordedAsText(recorded, "en_US", "Europe/Berlin"), "Recorded as Jun 1, 2024, 4:30:15\u202fPM");
}

}  // namespace
}  // namespace quarrow::app
