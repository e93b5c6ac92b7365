/*
 * Drives the whole compare workspace on screen and checks that model, preview, mark editor, crop
 * tools and pickers stay in step. Most tests build a shown view over generated rides, change the
 * model or click a control, then read the widgets back. Time is moved by hand through the
 * fixture's scheduler, so realigning and the launch options happen only when a test advances it.
 * Tests that need loaded players or a built preview use a real recording instead and wait for it
 * in real time.
 */
#include "CompareWorkspace/Views/CompareView.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "CompareWorkspace/ComparePreview.h"
#include "CompareWorkspace/Views/MarkingPanel.h"
#include "CompareWorkspace/Views/RidePickers.h"
#include "CompareWorkspace/Views/StatusLine.h"
#include "Platform/Media/Player.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/Views/CropBar.h"
#include "Support/Views/CropOverlay.h"
#include "Support/Views/ElidingMenu.h"
#include "Support/Views/InspectorVisibility.h"
#include "Support/Views/PreviewArea.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

// The workspace on screen over a model with `rides` generated rides (files that are not there, so the
// pair aligns by marks but never builds), ride A and B the first two.
struct Workspace : ModelFixture {
    // With fewer than two rides nothing is chosen, so a test can pass 0 and set up its own pair.
    // The pair is chosen before the view is created, so the view starts from a complete model.
    explicit Workspace(std::size_t rides = 2, std::vector<std::string> arguments = {"olvara"}) {
        for (std::size_t i = 0; i < rides; ++i) items.push_back(addRide(60));
        if (rides >= 2) {
            model.setCompareAID(items[0]->id());
            model.setCompareBID(items[1]->id());
        }
        Colors::useDarkLook();
        view = std::make_unique<CompareView>(model, LaunchArguments(std::move(arguments)));
        view->resize(1200, 760);
        view->show();
        // Key presses and visibility checks depend on the window really being on screen, so the
        // constructor waits for that.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // Gives the pair two marks and then lets the realign pause run out. Without that advance the
    // marks are stored but no alignment exists yet.
    void markAndAlign() {
        model.setCompareSync(RideAlignment::Method::manual);
        model.setCompareMarks({SyncMark(3, 3), SyncMark(8, 8)});
        scheduler.advance(ComparePreview::kRealignPause);
    }
    std::vector<std::shared_ptr<RideItem>> items;
    // Declared last so that it is destroyed first, before the rides and the fixture's model it was
    // created with.
    std::unique_ptr<CompareView> view;
};

TEST(CompareView, FewerThanTwoRidesShowOnlyThePickersAndImportTwoRides) {
    for (const std::size_t rides : {0u, 1u}) {
        SCOPED_TRACE(rides);
        Workspace w(rides);
        EXPECT_EQ(w.view->windowTitle(), "Compare");
        EXPECT_EQ(w.view->content()->currentIndex(), 0);
        const auto* title = w.view->findChild<QLabel*>(QStringLiteral("CompareEmptyTitle"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), "Import two rides");
        auto* menu = w.view->findChild<RidePickers*>()->menuA();
        // One entry more than there are rides, because the first is the placeholder for no choice.
        EXPECT_EQ(menu->count(), static_cast<int>(rides) + 1);
        EXPECT_EQ(menu->itemText(0), "Choose…");
        // Starting from none, this makes one ride and the empty page stays; starting from one, it
        // completes the pair.
        w.addRide(30);
        if (rides == 1) {
            EXPECT_EQ(w.view->content()->currentIndex(), 1) << "the second ride brings the workspace";
        }
    }
}

// The same key is pressed in four situations: with the action disabled, enabled, with a text field
// focused, and with the window hidden. Only the enabled case may toggle cropping.
TEST(CompareView, CActsOnlyWhileTheCropToggleIsEnabledAndShown) {
    Workspace w;
    ASSERT_FALSE(w.view->cropAction()->isEnabled()) << "nothing aligned yet";
    QTest::keyClick(w.view.get(), Qt::Key_C);
    EXPECT_FALSE(w.view->cropping());

    w.markAndAlign();
    ASSERT_TRUE(w.view->preview().alignment());
    for (QAction* action : {w.view->cropAction(), w.view->exportAction(), w.view->publishAction()}) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_TRUE(action->isEnabled());
    }
    // Playback is started first so that the rate of 0 checked below shows that cropping stopped
    // it.
    w.view->preview().player()->play();
    QTest::keyClick(w.view.get(), Qt::Key_C);
    EXPECT_TRUE(w.view->cropping());
    EXPECT_TRUE(w.view->cropAction()->isChecked());
    EXPECT_EQ(w.view->preview().player()->rate(), 0) << "cropping pauses";
    EXPECT_TRUE(w.view->cropBar()->isVisible()) << "the bar shows before anything is built";
    EXPECT_TRUE(w.view->cropBar()->lanes().empty());
    QTest::keyClick(w.view.get(), Qt::Key_C);
    EXPECT_FALSE(w.view->cropping());

    // Typing a C into a rider's name is text, not a command.
    auto* name = w.view->findChild<QLineEdit*>(QStringLiteral("NameA"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_C);
    EXPECT_FALSE(w.view->cropping());
    // The field held "A", and the key without Shift adds a small c to it.
    EXPECT_EQ(name->text(), "Ac");

    w.view->hide();
    QTest::keyClick(w.view.get(), Qt::Key_C);
    EXPECT_FALSE(w.view->cropping()) << "hidden";
}

TEST(CompareView, TheMarkEditorTakesThePreviewsPlaceOnlyForTwoRidesMarkedByHand) {
    struct Row {
        const char* name;
        std::function<void(Workspace&)> set;
        bool marking;
    };
    // The editor needs all of these at once: manual sync, marking switched on, two different rides
    // and no cropping. Each false row breaks just one of them.
    const std::vector<Row> rows = {
        {"manual, Mark", [](Workspace& w) { w.model.setCompareSync(RideAlignment::Method::manual); }, true},
        {"GPS", [](Workspace&) {}, false},
        {"manual, Preview",
         [](Workspace& w) {
             w.model.setCompareSync(RideAlignment::Method::manual);
             w.model.setCompareMarking(false);
         },
         false},
        {"the same ride twice",
         [](Workspace& w) {
             w.model.setCompareSync(RideAlignment::Method::manual);
             w.model.setCompareBID(w.items[0]->id());
         },
         false},
        {"cropping",
         [](Workspace& w) {
             w.model.setCompareSync(RideAlignment::Method::manual);
             w.view->setCropping(true);
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new workspace for each row, so settings such as cropping don't leak into the next.
        Workspace w;
        row.set(w);
        EXPECT_EQ(w.view->body()->currentWidget() == w.view->markEditorSlot(), row.marking);
        // The panel, with its two players, lives only while it shows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Widgets released with deleteLater go away only when their deferred delete event is
        // handled, which is why those events are sent before looking for the panel.
        EXPECT_EQ(w.view->markEditorSlot()->findChild<MarkingPanel*>() != nullptr, row.marking);
    }
    // Leaving crop mode goes back to the mark editor.
    Workspace w;
    w.model.setCompareSync(RideAlignment::Method::manual);
    w.view->setCropping(true);
    w.view->setCropping(false);
    EXPECT_EQ(w.view->body()->currentWidget(), w.view->markEditorSlot());
    // A third ride picked as B reaches the same panel.
    auto* panel = w.view->markEditorSlot()->findChild<MarkingPanel*>();
    ASSERT_NE(panel, nullptr);
    const auto third = w.addRide(60);
    w.model.setCompareBID(third->id());
    // Comparing pointers shows that the existing panel took the new ride and was not replaced by
    // another one.
    EXPECT_EQ(w.view->markEditorSlot()->findChild<MarkingPanel*>(), panel);
}

TEST(CompareView, ThePreviewCarriesTheAlignmentsErrorUnlessTheMarkEditorShows) {
    Workspace w;
    w.model.setCompareSync(RideAlignment::Method::manual);
    // The marks run against each other: as ride A goes from 3 to 8 s, ride B goes from 8 back to 3
    // s. No alignment can follow from that, so an error results.
    w.model.setCompareMarks({SyncMark(3, 8), SyncMark(8, 3)});
    w.scheduler.advance(ComparePreview::kRealignPause);
    ASSERT_TRUE(w.view->preview().alignError());
    const QString error = QString::fromStdString(*w.view->preview().alignError());
    // The preview area holds the error even while the mark editor covers it. The status line
    // repeats it only during marking and goes empty once the preview is back, so the message isn't
    // shown twice.
    EXPECT_EQ(w.view->previewArea()->error(), error);
    EXPECT_EQ(w.view->statusLine()->textLabel()->text(), error) << "marking: the status line shows it";
    w.model.setCompareMarking(false);
    EXPECT_EQ(w.view->statusLine()->textLabel()->text(), "");
}

// The caption is reread after each model change on the same label, so it must update in place.
// Manual sync adds the limit tied to mark 1, and without a ride A the whole section chooser
// disappears.
TEST(CompareView, TheSectionCaptionFollowsTheSyncMethod) {
    Workspace w;
    const auto* caption = w.view->findChild<QLabel*>(QStringLiteral("SectionCaption"));
    ASSERT_TRUE(caption);
    EXPECT_TRUE(w.view->sectionChooser()->isVisible());
    EXPECT_EQ(caption->text(), "Section on ride A — drag on the graph to choose");
    w.model.setCompareSync(RideAlignment::Method::manual);
    EXPECT_EQ(caption->text(), "Section on ride A — drag on the graph to choose (it starts at most 3 s before mark 1)");
    w.model.setCompareAID(std::nullopt);
    EXPECT_FALSE(w.view->sectionChooser()->isVisible());
}

TEST(CompareView, TheFirstPressOfSettingsHidesTheInspector) {
    Workspace w;
    ASSERT_TRUE(w.view->inspector()->isVisible());
    EXPECT_GE(w.view->inspector()->width(), 260);
    EXPECT_LE(w.view->inspector()->width(), 380);
    // A single trigger must hide the inspector. If the action's state began out of step with the
    // visible inspector, the first press would appear to do nothing.
    w.view->inspectorAction()->trigger();
    EXPECT_FALSE(w.view->inspector()->isVisible());
    w.view->inspectorAction()->trigger();
    EXPECT_TRUE(w.view->inspector()->isVisible());
}

// Beside the sidebar on a screen 800 pixels wide the workspace has 559 points: its inspector takes 260 of
// them, and every menu of the column and the inspector keeps at least its smallest width, whole.
TEST(CompareView, AtItsNarrowestEveryMenuIsWhole) {
    Workspace w;
    // The window can't be made narrower than its minimum size, so this has to hold for the resize
    // below to reach 559.
    EXPECT_LE(w.view->minimumSizeHint().width(), 559);
    w.view->resize(559, 600);
    QApplication::processEvents();
    ASSERT_EQ(w.view->width(), 559);
    int seen = 0;
    for (QComboBox* menu : w.view->findChildren<QComboBox*>()) {
        // Menus on pages that aren't showing have no meaningful position, so they are skipped.
        if (!menu->isVisible()) continue;
        SCOPED_TRACE(menu->objectName().toStdString());
        ++seen;
        EXPECT_GE(menu->width(), menu->minimumSizeHint().width());
        // The menu's rectangle is mapped into the view's coordinates. QRect::right() is the last
        // pixel inside, so at a width of 559 the limit is 558.
        const QRect shown(menu->mapTo(w.view.get(), QPoint(0, 0)), menu->size());
        EXPECT_GE(shown.left(), 0);
        EXPECT_LE(shown.right(), w.view->width() - 1);
    }
    // Guards the loop itself: with no visible menus it would pass without checking anything.
    EXPECT_GE(seen, 4) << "both ride menus and the bar's format and layout";
}

// A ride's name and date longer than the column: the closed menu shortens them with "…" and offers them whole
// as its tooltip; with room again it shows them whole.
TEST(CompareView, ALongRideNameShortensInItsMenuAndShowsWholeInItsTooltip) {
    // Starts without rides, because ride A needs a name of its own that is long enough to be cut.
    Workspace w(0);
    testing::RideShape shape;
    shape.gps = testing::fixes(0, 60, 1, 10);
    shape.name = "Hafjell enduro loop, second lap after the rain";
    w.model.setCompareAID(w.addRide(testing::makeRide(shape))->id());
    w.model.setCompareBID(w.addRide()->id());
    QApplication::processEvents();
    auto* menu = w.view->findChild<ElidingMenu*>(QStringLiteral("RideAMenu"));
    ASSERT_NE(menu, nullptr);
    const QString whole = menu->currentText();
    ASSERT_TRUE(whole.startsWith(QString::fromStdString(shape.name)));

    w.view->resize(559, 600);
    QApplication::processEvents();
    EXPECT_TRUE(menu->shownText().endsWith(QStringLiteral("…"))) << menu->shownText().toStdString();
    // Dropping the final "…" must leave an exact beginning of the full text, so the cut is at the
    // end and not in the middle.
    EXPECT_TRUE(whole.startsWith(menu->shownText().chopped(1)));
    EXPECT_EQ(menu->toolTip(), whole);

    w.view->resize(1800, 760);
    QApplication::processEvents();
    EXPECT_EQ(menu->shownText(), whole);
    // The tooltip is only there while the text is cut, so it has to be cleared again when the menu
    // grows.
    EXPECT_TRUE(menu->toolTip().isEmpty());
}

TEST(CompareView, NamesAreWrittenWhenEditingEnds) {
    Workspace w;
    auto* name = w.view->findChild<QLineEdit*>(QStringLiteral("NameB"));
    name->setFocus();
    // Selecting the old name makes the typing replace it instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, "Bea");
    EXPECT_EQ(w.model.nameB(), "B") << "not while typing";
    // Return ends the editing, and that is the moment the model receives the name.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(w.model.nameB(), "Bea");
}

TEST(CompareView, PublishAsksForPostsOfTheComparison) {
    Workspace w;
    w.markAndAlign();
    w.view->publishAction()->trigger();
    ASSERT_TRUE(w.model.newPostRequest());
    // The request names the comparison as its source and carries no timeline.
    EXPECT_EQ(w.model.newPostRequest()->source, PublishPost::Source::compare());
    EXPECT_FALSE(w.model.newPostRequest()->timelineID);
}

TEST(CompareView, SwapWithOnlyAChosenMovesItToB) {
    Workspace w(2);
    w.model.setCompareBID(std::nullopt);
    auto* pickers = w.view->findChild<RidePickers*>();
    pickers->swapButton()->click();
    EXPECT_FALSE(w.model.compareAID());
    EXPECT_EQ(w.model.compareBID(), w.items[0]->id());
    // Index 0 is the placeholder, 1 the first ride and 2 the second, so A is now unchosen and B
    // holds the first ride.
    EXPECT_EQ(pickers->menuA()->currentIndex(), 0);
    EXPECT_EQ(pickers->menuB()->currentIndex(), 1);
    // Choosing in a menu writes the model.
    pickers->menuA()->setCurrentIndex(2);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it by hand.
    pickers->menuA()->activated(2);
    EXPECT_EQ(w.model.compareAID(), w.items[1]->id());
}

TEST(CompareView, SwappingWithTheMarkEditorOpenKeepsThePairWholeAndOpensAtItsLatestMark) {
    // Two items of the real recording, marked by hand and aligned, with the mark editor showing.
    Workspace w(0);
    // Both items share one loaded recording but have their own ids, so they still count as two
    // different rides.
    const auto ride = Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
    const auto a = w.addRide(ride);
    const auto b = w.addRide(ride);
    w.model.setCompareAID(a->id());
    w.model.setCompareBID(b->id());
    w.model.setCompareSync(RideAlignment::Method::manual);
    w.model.setCompareMarks({SyncMark(3, 5), SyncMark(8, 9.5)});
    w.scheduler.advance(ComparePreview::kRealignPause);
    ASSERT_TRUE(w.view->preview().alignmentCurrent());
    ASSERT_EQ(w.view->body()->currentWidget(), w.view->markEditorSlot());

    // What the workspace shows while the swap happens.
    std::vector<std::string> seen;
    // Records bad states in between, which a check after the click would miss: an alignment that
    // vanishes, an action that switches off, or both sides briefly holding the same ride.
    observe(&w.view->preview(), {ComparePreview::Field::alignment}, w.view.get(), [&] {
        if (!w.view->preview().alignment()) seen.push_back("no alignment");
    });
    for (QAction* action : {w.view->cropAction(), w.view->publishAction()}) {
        QObject::connect(action, &QAction::changed, w.view.get(), [&seen, action] {
            if (!action->isEnabled()) seen.push_back(action->text().toStdString() + " off");
        });
    }
    observe(&w.model, {AppModel::Field::compareAID, AppModel::Field::compareBID}, w.view.get(), [&] {
        if (w.model.compareAID() == w.model.compareBID()) seen.push_back("A is B");
    });
    w.view->findChild<RidePickers*>()->swapButton()->click();
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(seen.empty()) << seen.front();
    EXPECT_FALSE(w.view->exportAction()->isEnabled()) << "no export from the other way round's alignment";

    // The editor loads the swapped pair at its latest mark: A at 9.5 s, B at 8 s.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* panel = w.view->markEditorSlot()->findChild<MarkingPanel*>();
    ASSERT_NE(panel, nullptr);
    // Loading and seeking finish in real time, so this polls. The marks (3, 5) and (8, 9.5) are
    // mirrored to (5, 3) and (9.5, 8), and the last pair gives the two positions.
    EXPECT_TRUE(testing::waitFor([&] {
        return panel->playerA()->hasItem() && panel->playerB()->hasItem() &&
               std::abs(panel->playerA()->currentTime().seconds() - 9.5) < 1e-9 &&
               std::abs(panel->playerB()->currentTime().seconds() - 8) < 1e-9;
    }));

    w.scheduler.advance(ComparePreview::kRealignPause);
    ASSERT_TRUE(w.view->preview().alignmentCurrent());
    // Before the swap the last mark was at 8 s in ride A, so 9.5 can only come from an alignment
    // of the mirrored marks.
    EXPECT_EQ(w.view->preview().alignment()->marks.back().a, 9.5) << "the swapped pair's own";
    EXPECT_TRUE(w.view->exportAction()->isEnabled());
}

TEST(CompareView, CropWithoutABuiltComparisonTurnsOnAfterFortyLooks) {
    Workspace w(2, {"olvara", "--crop"});
    // Stops one look short of the limit. These rides never build, so each look finds nothing and
    // cropping has to wait for the last one.
    w.scheduler.advance(CompareView::kLaunchWaitStep * (CompareView::kLaunchWaits - 1));
    EXPECT_FALSE(w.view->cropping());
    w.scheduler.advance(CompareView::kLaunchWaitStep);
    EXPECT_TRUE(w.view->cropping()) << "after at most 10 s, with no lanes";
    EXPECT_TRUE(w.view->cropBar()->lanes().empty());
}

TEST(CompareView, LiveCropPansRideAsHalfTwoSecondsAfterThePreviewExists) {
    // The generated rides never build a preview, so this test sets up its own pair from a
    // recording. Everything is in the model before the view is created.
    ModelFixture f;
    const auto ride = Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
    const auto a = f.addRide(ride);
    const auto b = f.addRide(ride);
    f.model.setCompareAID(a->id());
    f.model.setCompareBID(b->id());
    f.model.setCompareSync(RideAlignment::Method::manual);
    f.model.setCompareMarks({SyncMark(3, 3), SyncMark(8, 8)});
    f.model.setCompareMarking(false);
    CompareView view(f.model, LaunchArguments({"olvara", "--crop", "--test-live-crop"}));
    view.resize(1200, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The launch options look at 0.25 s, 0.5 s, …; the pair aligns at 0.15 s and starts building at 0.35 s.
    f.scheduler.advance(2 * CompareView::kLaunchWaitStep);
    ASSERT_FALSE(view.cropping());
    // Building runs in real time while the scheduler stands still, so no further look can happen
    // until the next advance.
    ASSERT_TRUE(testing::waitFor([&] { return view.preview().built() != nullptr; }));
    f.scheduler.advance(CompareView::kLaunchWaitStep);
    EXPECT_TRUE(view.cropping());
    ASSERT_EQ(view.cropOverlay()->lanes().size(), 2u);
    EXPECT_TRUE(view.cropOverlay()->isVisible());
    // Framings are stored by the size of the area they fill, so the lane's size is needed to look
    // up ride A's.
    const base::Size half = view.preview().built()->lanes[0].rect.size();
    // Stopping 0.01 s early and then adding it pins the pan to the exact end of the wait. The new
    // framing is then checked in the model, the built preview and the crop overlay.
    f.scheduler.advance(CompareView::kLiveCropWait - 0.01);
    EXPECT_EQ(f.model.compareFramings()[0][half], Framing::centered());
    f.scheduler.advance(0.01);
    EXPECT_EQ(f.model.compareFramings()[0][half], (Framing{1, 0, 1.8}));
    EXPECT_EQ(view.preview().built()->lanes[0].framing->value(), (Framing{1, 0, 1.8}));
    EXPECT_EQ(view.cropOverlay()->lanes()[0].framing, (Framing{1, 0, 1.8})) << "the crop tools follow";
}

}  // namespace
}  // namespace quarrow::app
