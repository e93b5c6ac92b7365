/*
 * Drives the marking panel in a real window: the tests press the M key or click buttons, then read
 * the outcome from the model's marks and toast, the chips on screen and the two player times. A
 * fixture holds the model, both rides and the window, and open() builds the panel once a test has
 * put marks or a clip start in place. Where chips are deleted or replaced, settle() has to run
 * before the next look at them. Player positions change asynchronously, so those checks poll with
 * waitFor.
 */
#include "CompareWorkspace/Views/MarkingPanel.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Media/Player.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

// The panel in a shown, active window: window shortcuts answer only in the active window.
struct Shown {
    // Members are destroyed in reverse order, so the window, and the panel it owns as a child,
    // goes before the rides and the model that the panel was given.
    ModelFixture f;
    std::shared_ptr<RideItem> a;
    std::shared_ptr<RideItem> b;
    QWidget window;
    MarkingPanel* panel = nullptr;

    // Shows nothing yet: both compare ids are in the model before open() builds the panel from it.
    Shown(std::shared_ptr<const Ride> rideA, std::shared_ptr<const Ride> rideB) {
        a = f.addRide(std::move(rideA));
        b = f.addRide(std::move(rideB));
        f.model.setCompareAID(a->id());
        f.model.setCompareBID(b->id());
    }
    void open() {
        auto* layout = new QVBoxLayout(&window);
        panel = new MarkingPanel(f.model, a, b, &window);
        layout->addWidget(panel);
        window.resize(1000, 560);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Finds a visible tool button by its tooltip, counting matches from 0 in child order. For the
    // player controls 0 is A and 1 is B; for the buttons on chips the same number picks the chip.
    // The count comes last in the condition, so hidden buttons and other tooltips do not advance
    // it. With too few matches the result is null.
    QToolButton* button(const QString& help, int side) const {
        int seen = 0;
        for (auto* candidate : panel->findChildren<QToolButton*>()) {
            if (candidate->isVisible() && candidate->toolTip() == help && seen++ == side) return candidate;
        }
        return nullptr;
    }
    // Reads the chips back from their label text, in child order: "Start" for the first, then
    // "Mark 2" and so on. A label that is hidden is left out, even if it still exists.
    std::vector<QString> chipTitles() const {
        std::vector<QString> titles;
        for (auto* label : panel->findChildren<QLabel*>()) {
            if (label->isVisible() && (label->text() == "Start" || label->text().startsWith("Mark "))) {
                titles.push_back(label->text());
            }
        }
        return titles;
    }
};

// New chips show, and the old ones go, once the posted events are through.
void settle() {
    QCoreApplication::processEvents();
    // processEvents does not by itself carry out a deleteLater, so those deletions are sent by
    // hand. Without this, findChildren could still return old chips and their buttons.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A ride with a real video file. The stepping and seeking test needs one, since players of rides
// without files stay at 0.
std::shared_ptr<const Ride> cameraRide() {
    return Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
}

TEST(MarkingPanel, TheMKeyAddsAMarkOnlyWhileTheButtonIsShownAndEnabled) {
    Shown s(testing::rideWithGPS(60), testing::rideWithGPS(60));
    s.open();
    EXPECT_EQ(s.panel->addButton()->text(), "Add Start Mark");
    EXPECT_TRUE(s.chipTitles().empty());

    QTest::keyClick(&s.window, Qt::Key_M);
    ASSERT_EQ(s.f.model.compareMarks().size(), 1u);
    EXPECT_EQ(s.f.model.toast(), "Start mark set");
    EXPECT_EQ(s.panel->addButton()->text(), "Add Checkpoint");
    EXPECT_EQ(s.chipTitles(), std::vector<QString>{"Start"});
    // Both players stand at 0 (their rides have no files): a second mark there is refused.
    QTest::keyClick(&s.window, Qt::Key_M);
    EXPECT_EQ(s.f.model.toast(), "There's already a mark at this point in A");
    EXPECT_EQ(s.f.model.compareMarks().size(), 1u);

    struct Step {
        const char* what;
        std::function<void()> change;
        bool adds;
    };
    const Step steps[] = {
        {"button disabled", [&] { s.panel->addButton()->setEnabled(false); }, false},
        {"button enabled", [&] { s.panel->addButton()->setEnabled(true); }, true},
        {"panel hidden", [&] { s.panel->hide(); }, false},
        {"panel shown", [&] { s.panel->show(); }, true},
    };
    // The steps build on each other: the button has to be enabled again before hiding the panel
    // can be tested as a cause of its own.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Both players still stand at 0, so a mark left from the step before would make the next
        // one a refused duplicate and hide whether the key worked.
        s.f.model.setCompareMarks({});
        QTest::keyClick(&s.window, Qt::Key_M);
        EXPECT_EQ(s.f.model.compareMarks().size(), step.adds ? 1u : 0u);
    }
}

TEST(MarkingPanel, DeletingTheStartChipMakesTheNextOneTheStartAndTheLastOneBringsBackTheHint) {
    Shown s(testing::rideWithGPS(60), testing::rideWithGPS(60));
    s.f.model.setCompareMarks({SyncMark(5, 6), SyncMark(10, 12)});
    s.open();
    EXPECT_EQ(s.chipTitles(), (std::vector<QString>{"Start", "Mark 2"}));
    s.button("Delete mark", 0)->click();
    settle();
    EXPECT_EQ(s.chipTitles(), std::vector<QString>{"Start"});
    // The mark at (5, 6) is gone and (10, 12) now leads the list, which is why its chip reads
    // "Start".
    EXPECT_EQ(s.f.model.compareMarks().front().a, 10);
    s.button("Delete mark", 0)->click();
    settle();
    EXPECT_TRUE(s.chipTitles().empty());
    EXPECT_FALSE(s.panel->findChild<QScrollArea*>(QStringLiteral("MarkStrip"))->isVisible());
    EXPECT_EQ(s.panel->addButton()->text(), "Add Start Mark");
}

double seconds(const media::Player& player) { return player.currentTime().seconds(); }

// On the camera file: the players open at A's in-point and B's start, step one source frame, go to a mark
// exactly, and load again at the latest mark when the rides change.
TEST(MarkingPanel, PlayersOpenWhereTheMarksSayStepOneFrameAndGoToAMark) {
    Shown s(cameraRide(), cameraRide());
    // Only A gets an in-point, so the two players must open at different times: A at 2 and B at 0.
    s.a->setClipStart(2);
    s.open();
    // Having an item is not yet standing at the right time, so the seek to the in-point gets a
    // wait of its own.
    ASSERT_TRUE(testing::waitFor([&] { return s.panel->playerA()->hasItem() && s.panel->playerB()->hasItem(); }));
    ASSERT_TRUE(testing::waitFor([&] { return std::abs(s.panel->timeA() - 2) < 1e-9; }));
    EXPECT_EQ(s.panel->timeB(), 0);

    // One frame of this file in seconds, about 0.0334, at 30000/1001 frames a second.
    const double frame = 1001.0 / 30000;
    s.button("Next frame", 1)->click();
    ASSERT_TRUE(testing::waitFor([&] { return s.panel->timeB() > 0; }));
    EXPECT_NEAR(s.panel->timeB(), frame, 1e-6);
    // Each step waited for: the first one's picture is also the last one's, and a loaded machine lands the
    // three steps after a wait for it has seen the first.
    const auto step = [&](const char* button, double to) {
        s.button(button, 1)->click();
        ASSERT_TRUE(testing::waitFor([&] { return std::abs(s.panel->timeB() - to) < 1e-6; })) << button;
    };
    step("Next frame", 2 * frame);
    step("Previous frame", frame);
    step("Next frame", 2 * frame);
    s.button("Back 1 s", 0)->click();
    ASSERT_TRUE(testing::waitFor([&] { return std::abs(s.panel->timeA() - 1) < 1e-9; }));

    QTest::keyClick(&s.window, Qt::Key_M);
    ASSERT_EQ(s.f.model.compareMarks().size(), 1u);
    EXPECT_NEAR(s.f.model.compareMarks()[0].a, 1, 1e-9);
    // The mark pairs the two times at the key press: A after going back from 2 to 1, B two frames
    // in, about 0.0667.
    EXPECT_NEAR(s.f.model.compareMarks()[0].b, 2 * frame, 1e-6);

    s.f.model.setCompareMarks({SyncMark(1, 2 * frame), SyncMark(7.5, 3.25)});
    settle();
    // Index 1 is the second chip here, not side B: its one click has to move both players, A to
    // 7.5 and B to 3.25.
    s.button("Show this mark", 1)->click();
    ASSERT_TRUE(testing::waitFor(
        [&] { return std::abs(s.panel->timeA() - 7.5) < 1e-9 && std::abs(s.panel->timeB() - 3.25) < 1e-9; }));

    // Swapped rides load again, at the latest mark.
    s.f.model.setCompareMarks({SyncMark(4, 6)});
    // Taken before the swap, so the wait below proves that the player already in use loads the
    // other ride and reaches 4.
    const auto playerA = s.panel->playerA();
    s.panel->setRides(s.b, s.a);
    ASSERT_TRUE(testing::waitFor([&] { return std::abs(seconds(*playerA) - 4) < 1e-9; }));
    ASSERT_TRUE(testing::waitFor([&] { return std::abs(s.panel->timeB() - 6) < 1e-9; }));
}

}  // namespace
}  // namespace quarrow::app
