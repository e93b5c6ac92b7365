/*
 * Runs the sheet that lines up a clip with an activity through key and mouse events, and checks
 * the controller's state and the ride's link. An edit changes the controller's state at once,
 * while the ride keeps its old link until the sheet is accepted. The fixture gives a known scale,
 * an hour of activity with a 30 s clip in it, from which the numbers of the drag follow. The last
 * test is about layout, with the footer at its fullest.
 */
#include "ActivitiesWorkspace/Views/AlignSheet.h"

#include "ActivitiesWorkspace/AlignSheetController.h"
#include "ActivitiesWorkspace/Views/AlignCharts.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

namespace quarrow::app {
namespace {

using Method = ActivityAlignment::Method;

/// A project with an hour-long activity and a 30 s clip linked to it at 1200 s by hand.
struct SheetFixture : testing::ModelFixture {
    // Needs the base's model, which is built before the members. Without an activity this ride
    // stays unlinked and `activity` stays null.
    std::shared_ptr<RideItem> ride = addRide(30);
    std::shared_ptr<ActivityItem> activity;

    explicit SheetFixture(bool withActivity = true) {
        if (!withActivity) return;
        activity = testing::hourActivity();
        model.setActivities({activity});
        ActivityAlignment alignment;
        alignment.offset = 1200;
        ride->apply(DataLink{activity->id(), alignment}, activity->activity(), model.overlay().units);
    }
};

// The event is handled before this returns, so the state can be checked on the next line. The
// position keeps fractions of a point, which the rounding to whole seconds is tried with.
void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(AlignSheet, EscapeCancelsAndReturnIsDoneOnlyWithAnActivity) {
    {
        SCOPED_TRACE("Escape");
        SheetFixture f;
        // The pointer turns null if the sheet is deleted elsewhere, so the delete at the end of
        // the block cannot free it twice.
        QPointer<AlignSheet> sheet = new AlignSheet(f.model, f.ride);
        sheet->show();
        sheet->controller()->edit([](AlignState& s) { nudge(s, 10); });
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
        EXPECT_FALSE(sheet->isVisible());
        // The nudge to 1210 lived in the controller's state alone and went with the sheet.
        EXPECT_EQ(f.ride->link()->alignment.offset, 1200);
        delete sheet;
    }
    {
        SCOPED_TRACE("Return");
        SheetFixture f;
        QPointer<AlignSheet> sheet = new AlignSheet(f.model, f.ride);
        sheet->show();
        sheet->controller()->edit([](AlignState& s) { nudge(s, 10); });
        QTest::keyClick(sheet, Qt::Key_Return);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_FALSE(sheet->isVisible());  // at once, before the commit has landed
        ASSERT_TRUE(testing::waitFor([&] { return f.ride->link()->alignment.offset == 1210; }));
        EXPECT_EQ(f.ride->link()->alignment.method, Method::manual);
        delete sheet;
    }
    {
        SCOPED_TRACE("Return without an activity");
        SheetFixture f(false);
        QPointer<AlignSheet> sheet = new AlignSheet(f.model, f.ride);
        sheet->show();
        QTest::keyClick(sheet, Qt::Key_Return);
        // With no activity there is nothing to commit, so Return must leave the sheet open, while
        // Escape still closes it.
        EXPECT_TRUE(sheet->isVisible());
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible());
        delete sheet;
    }
}

TEST(AlignSheet, OverviewDragCentresTheClipOnThePressAndMovesItInWholeSeconds) {
    SheetFixture f;
    AlignSheet sheet(f.model, f.ride);
    sheet.show();
    auto* chart = sheet.overviewChart();
    // Every position below rests on this width, so any other stops the test here.
    ASSERT_EQ(chart->width(), 700);  // 740 less the margins: 36/7 s a point over the hour
    // A reference, so each check below reads the state as the latest event left it.
    const auto& state = sheet.controller()->state();

    // Pressed beside the clip (at 1800 s): centred there at once; then 70 points right, 360 s later.
    send(chart, QEvent::MouseButtonPress, {350, 20}, Qt::LeftButton);
    // Point 350 of 700 is 1800 s, and half of the 30 s clip comes off that, so its start lands on
    // 1785.
    EXPECT_EQ(state.offset, 1785);
    EXPECT_EQ(state.method, Method::manual);
    send(chart, QEvent::MouseMove, {420, 25}, Qt::LeftButton);
    EXPECT_EQ(state.offset, 2145);
    send(chart, QEvent::MouseButtonRelease, {420, 25}, Qt::NoButton);
    EXPECT_FALSE(state.dragStart);

    // Pressed on the clip itself (2145 s to 2175 s): it stays until moved; 1.1 points is 5.66 s, so 6.
    send(chart, QEvent::MouseButtonPress, {2160.0 * 700 / 3600, 20}, Qt::LeftButton);
    EXPECT_EQ(state.offset, 2145);
    send(chart, QEvent::MouseMove, {2160.0 * 700 / 3600 - 1.1, 20}, Qt::LeftButton);
    EXPECT_EQ(state.offset, 2139);
    send(chart, QEvent::MouseButtonRelease, {0, 0}, Qt::NoButton);
}

TEST(AlignSheet, FooterKeepsEveryButtonInsideTheSheet) {
    SheetFixture f;
    for (int i = 0; i < 3; ++i) {  // other clips of this camera set by hand: the also-move toggle shows
        ActivityAlignment alignment;
        alignment.offset = 100.0 * i;
        f.addRide(30)->apply(DataLink{f.activity->id(), alignment}, f.activity->activity(), f.model.overlay().units);
    }
    AlignSheet sheet(f.model, f.ride);
    sheet.show();
    const auto buttons = sheet.findChildren<QAbstractButton*>();
    // Looks for the exact text and gives null for a hidden button too, so a button that does not
    // show fails under its own name.
    const auto visible = [&](const QString& text) {
        for (auto* button : buttons)
            if (button->text() == text && button->isVisible()) return button;
        return static_cast<QAbstractButton*>(nullptr);
    };
    for (const char* text :
         {"Auto-Align", "Search Whole Activity", "Also move 3 other clips", "Unlink", "Cancel", "Done"}) {
        SCOPED_TRACE(text);
        auto* button = visible(QString::fromUtf8(text));
        ASSERT_NE(button, nullptr);
        const QRect place(button->mapTo(&sheet, QPoint(0, 0)), button->size());
        // The sheet's margin is 20 points on each side, the same that leaves the chart 700 of 740.
        EXPECT_GE(place.left(), 20);
        EXPECT_LE(place.right(), sheet.width() - 20);
        // A button squeezed below this width would cut off its label even though it lies inside
        // the sheet.
        EXPECT_GE(button->width(), button->minimumSizeHint().width());
    }
}

}  // namespace
}  // namespace quarrow::app
