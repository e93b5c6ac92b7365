/*
 * Drives the sheet that moves an activity's start in time, through its buttons, picker and keys,
 * and compares the shift it holds with the one the activity ends up with. SheetFixture puts one
 * activity in a model and shows a sheet on it. Edits stay in the sheet until it is accepted, and
 * Escape drops them. Where wall-clock times matter, LocalZone sets the program's zone and is
 * declared before the fixture, so that the sheet lives wholly within it.
 */
#include "ActivitiesWorkspace/Views/ActivityTimeSheet.h"

#include "ApplicationModel/ActivityItem.h"
#include "Platform/Foundation/LocaleSettings.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

namespace quarrow::app {
namespace {

/// The program's current zone for one test.
struct LocalZone {
    // The old zone is read in the initialiser, before the body replaces it. The setting belongs to
    // the whole program, so a change left behind would reach later tests.
    explicit LocalZone(const char* zone) : previous(base::currentTimeZone()) { base::setCurrentTimeZone(zone); }
    ~LocalZone() { base::setCurrentTimeZone(previous); }
    std::string previous;
};

struct SheetFixture : testing::ModelFixture {
    std::shared_ptr<ActivityItem> activity;
    // Declared last so that it is destroyed first, while the activity and the base's model it was
    // built on still exist.
    std::unique_ptr<ActivityTimeSheet> sheet;

    // `recorded` is the start without the shift: with a shift of 3600 the sheet opens an hour
    // later than that.
    explicit SheetFixture(base::Date recorded, double shift = 0) {
        activity = std::make_shared<ActivityItem>("/rides/evening.fit",
                                                  std::make_shared<const Activity>("Evening Ride", recorded), shift);
        model.setActivities({activity});
        sheet = std::make_unique<ActivityTimeSheet>(model, activity);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }
    // The number is the button's position: by the expectations below, 3 takes off a second, 4 adds
    // one and 7 adds a day.
    void press(std::size_t button) { QTest::mouseClick(&sheet->shiftButton(button), Qt::LeftButton); }
    QString shiftText() const {
        // A hidden label reads as empty, so text left over in it cannot pass for a shift on
        // display.
        return sheet->shiftLabel().isVisibleTo(sheet.get()) ? sheet->shiftLabel().text() : QString();
    }
};

// Berlin's clocks went from 02:00 to 03:00 on 31 March 2024.
const base::Date kBeforeTheChange = *base::parseISO8601("2024-03-30T09:00:00Z");  // 10:00 in Berlin

TEST(ActivityTimeSheet, OpensOnTheShiftedStartAndStepsBetweenInstants) {
    const LocalZone berlin("Europe/Berlin");
    SheetFixture f(kBeforeTheChange, 3600);
    EXPECT_EQ(f.sheet->shift(), 3600);
    EXPECT_EQ(f.shiftText(), QString::fromUtf8("\u00b7 +1:00:00"));
    EXPECT_TRUE(f.sheet->resetButton().isEnabled());
    // 09:00 UTC and the hour's shift make 10:00 UTC, which is 11:00 in Berlin's winter time.
    EXPECT_EQ(f.sheet->picker().dateTime().time().hour(), 11);

    // A day later is 86,400 s later: 12:00 on the wall clock once summer time has begun.
    f.press(7);
    EXPECT_EQ(f.sheet->shift(), 86400 + 3600);
    EXPECT_EQ(f.sheet->picker().dateTime().time().hour(), 12);
    EXPECT_EQ(f.sheet->picker().dateTime().date(), QDate(2024, 3, 31));
    QTest::mouseClick(&f.sheet->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(f.sheet->result() == QDialog::Accepted);
    // The sheet's result is there at once, but the shift is waited for, as it may reach the
    // activity later.
    ASSERT_TRUE(testing::waitFor([&] { return f.activity->timeShift() == 86400 + 3600; }));
    EXPECT_EQ(f.activity->activity()->start, kBeforeTheChange + 86400 + 3600);
}

TEST(ActivityTimeSheet, ThePickerShowsAndReadsTheClocksOfTheCurrentZone) {
    // Mexico City keeps UTC-6 all year since October 2022, whatever the clocks of the process's environment.
    const LocalZone mexico("America/Mexico_City");
    SheetFixture f(*base::parseISO8601("2026-07-15T17:00:00Z"));
    EXPECT_EQ(f.sheet->picker().dateTime().date(), QDate(2026, 7, 15));
    EXPECT_EQ(f.sheet->picker().dateTime().time(), QTime(11, 0));
    // The value is marked UTC but holds the wall clock of the current zone, so Qt applies no zone
    // of its own. 09:30 at UTC-6 is 15:30 UTC, 22.5 hours after the old start, hence 86,400 -
    // 5,400 s.
    f.sheet->picker().setDateTime(QDateTime(QDate(2026, 7, 16), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(f.sheet->start(), *base::parseISO8601("2026-07-16T15:30:00Z"));
    EXPECT_EQ(f.sheet->shift(), 86400 - 5400);
}

TEST(ActivityTimeSheet, ShiftButtonsAndResetFollowTheHalfSecondRule) {
    SheetFixture f(kBeforeTheChange);
    {
        SCOPED_TRACE("never shifted");
        EXPECT_EQ(f.shiftText(), QString());
        EXPECT_FALSE(f.sheet->resetButton().isEnabled());
    }
    // Presses add up: 0 and 1 take off a day and an hour, 86,400 + 3,600 = 90,000 s, while 5 and 2
    // cancel out and leave the one second of button 3.
    const struct {
        std::vector<std::size_t> presses;
        double shift;
        const char* text;
    } rows[] = {
        {{4}, 1, "\u00b7 +1.0 s"},
        {{4, 3}, 0, ""},
        {{0, 1}, -90000, "\u00b7 \u22121 d 1:00:00"},
        {{5, 2, 3}, -1, "\u00b7 \u22121.0 s"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        SheetFixture g(kBeforeTheChange);
        for (const auto button : row.presses) g.press(button);
        EXPECT_EQ(g.sheet->shift(), row.shift);
        EXPECT_EQ(g.shiftText(), QString::fromUtf8(row.text));
        EXPECT_EQ(g.sheet->resetButton().isEnabled(), row.shift != 0);
        if (row.shift != 0) {
            QTest::mouseClick(&g.sheet->resetButton(), Qt::LeftButton);
            EXPECT_EQ(g.sheet->shift(), 0);
            EXPECT_FALSE(g.sheet->resetButton().isEnabled());
        }
    }

    // 0.4 s shows nothing and cannot be reset, yet is applied as it is.
    SheetFixture small(kBeforeTheChange, 0.4);
    EXPECT_EQ(small.shiftText(), QString());
    EXPECT_FALSE(small.sheet->resetButton().isEnabled());
    QTest::keyClick(small.sheet.get(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitFor([&] { return small.sheet->result() == QDialog::Accepted; }));
    EXPECT_EQ(small.activity->timeShift(), 0.4);
}

TEST(ActivityTimeSheet, EveryControlFitsTheSheet) {
    // A shift of a day and an hour back gives the label its long form, so the row is tried with
    // more than its shortest text.
    SheetFixture f(kBeforeTheChange, -86400 - 3600);
    const QRect inside = f.sheet->rect();
    for (const QWidget* control : f.sheet->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(f.sheet.get())) continue;
        const QRect at(control->mapTo(f.sheet.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(inside.contains(at)) << control->metaObject()->className();
        // A control narrower than this would cut off its content. A plain widget with neither a
        // layout nor a hint of its own reports -1 and passes.
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << control->metaObject()->className();
    }
}

// Berlin's clocks went back from 03:00 summer time to 02:00 on 27 October 2024: 02:00–02:59 came twice, at
// 00:00–00:59 and at 01:00–01:59 UTC. A minute picked was once read as the second, moving a start on the first
// by an hour and a minute, and no pick reached the first.
TEST(ActivityTimeSheet, InTheRepeatedHourThePickerKeepsTheOccurrenceTheStartIsOn) {
    const LocalZone berlin("Europe/Berlin");
    const struct {
        const char* name;
        const char* start;
        QTime picked;  // on 27 October
        const char* expected;
    } rows[] = {
        {"a minute on, the first 02:30", "2024-10-27T00:30:00Z", QTime(2, 31), "2024-10-27T00:31:00Z"},
        {"a minute on, the second 02:30", "2024-10-27T01:30:00Z", QTime(2, 31), "2024-10-27T01:31:00Z"},
        {"into the hour from before it", "2024-10-26T23:50:00Z", QTime(2, 10), "2024-10-27T00:10:00Z"},
        {"into the hour from after it", "2024-10-27T02:10:00Z", QTime(2, 10), "2024-10-27T01:10:00Z"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const base::Date start = *base::parseISO8601(row.start);
        SheetFixture f(start);
        // The wall clock alone cannot tell the two occurrences apart, so the side the start is on
        // decides. From 23:50 UTC, 01:50 summer time, 02:10 is twenty minutes on, at 00:10 UTC.
        // From 02:10 UTC, 03:10 winter time, it is an hour back, at 01:10 UTC.
        f.sheet->picker().setDateTime(QDateTime(QDate(2024, 10, 27), row.picked, Qt::UTC));
        EXPECT_EQ(f.sheet->start(), *base::parseISO8601(row.expected));
        EXPECT_EQ(f.sheet->shift(), *base::parseISO8601(row.expected) - start);
        EXPECT_EQ(f.sheet->picker().dateTime().time(), row.picked);
    }
}

TEST(ActivityTimeSheet, PickingAMinuteKeepsTheSecondsAndCancelChangesNothing) {
    SheetFixture f(kBeforeTheChange + 17, 0);
    f.press(3);  // −1 s: 16 s past the minute
    const QDateTime later = f.sheet->picker().dateTime().addSecs(5 * 60);
    f.sheet->picker().setDateTime(later);
    // Five minutes forward less the second taken off by the button: 299 s.
    EXPECT_EQ(f.sheet->shift(), 5 * 60 - 1);
    // The start was 17 s past the minute and the button made it 16. Picking another minute must
    // not reset that to zero.
    EXPECT_EQ(static_cast<long long>(f.sheet->start().secondsSince1970) % 60, 16);

    QTest::keyClick(f.sheet.get(), Qt::Key_Escape);
    EXPECT_TRUE(f.sheet->result() == QDialog::Rejected);
    EXPECT_EQ(f.activity->timeShift(), 0);
}

}  // namespace
}  // namespace quarrow::app
