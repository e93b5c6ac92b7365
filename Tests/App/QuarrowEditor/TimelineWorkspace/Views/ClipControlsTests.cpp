/*
 * Drives the widgets that edit one timeline clip, namely its header, the photo editor and the
 * trimmer, with real clicks, keys and drags, and checks what reaches the model. Each widget is
 * given the model and a clip id, so the tests also change the model directly and expect the widget
 * to follow. The header tests share HeaderWindow, which adds an undo manager and a text field. The
 * trimmer tests turn times into points with the strip's own geometry, and need the widget shown
 * before they read it. Painting is checked by logging which parts of the filmstrip row are
 * redrawn.
 */
#include "TimelineWorkspace/Views/ClipHeader.h"

#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Inspectors/Views/PhotoTimingControls.h"
#include "PaintLog.h"
#include "RideEditor/TrimStripEffects.h"
#include "RideEditor/TrimStripMath.h"
#include "RideEditor/Views/TrimStrip.h"
#include "RideEditor/Views/TrimStripEffectLanes.h"
#include "RideEditor/Views/TrimStripRow.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "TimelineWorkspace/ClipControlRules.h"
#include "TimelineWorkspace/Views/ClipTrimmer.h"
#include "TimelineWorkspace/Views/PhotoClipEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

using testing::clipOf;

/// Three clips of one ride, A (0…5), B (10…15) and C (20…25), with B selected, its header in an active
/// window beside a text field, and the history bound to a real undo manager.
struct HeaderWindow : ModelFixture {
    // The members below, the ride among them, are built before this body runs, so the timeline can
    // use the ride at once. The header and the field are children of the window, which deletes
    // them; the two pointers own nothing.
    explicit HeaderWindow(std::size_t clip = 1, int width = 900) {
        model.setTimeline({clipOf(ride->id(), 0, 5), clipOf(ride->id(), 10, 15), clipOf(ride->id(), 20, 25)});
        model.setSelectedClipID(model.timeline()[clip].id);
        // The undo manager joins only after the timeline is set up, and the tests expect a single
        // step after one button press.
        UndoTracker::of(model).history().attach(&manager);
        header = new ClipHeader(model, model.timeline()[clip].id, &window);
        header->setDetail(QStringLiteral("ride · 0:10.0–0:15.0 · 0:05.0"));
        field = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(header);
        layout->addWidget(field);
        window.resize(width, 200);
        window.show();
        window.activateWindow();
        // Key presses depend on the active window and its focus, so the tests wait for activation
        // before going on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Moves the focus to the window itself, so a test starts with the keys outside the text
        // field and puts them there only when it means to.
        window.setFocus();
    }
    // Detaches the history while the manager still exists. The manager is a member and is
    // destroyed before the fixture's base and its model, so the history would otherwise keep a
    // pointer to a destroyed object.
    ~HeaderWindow() { UndoTracker::of(model).history().attach(nullptr); }

    /// The clips in order by their start: "ABC".
    std::string order() const {
        std::string letters;
        // The clips start at 0, 10 and 20, so a start divided by 10 gives 0, 1 or 2 and with it
        // the letter. A duplicate has its original's start and shows as the same letter: "ABBC".
        for (const auto& clip : model.timeline()) letters += static_cast<char>('A' + std::lround(clip.start / 10));
        return letters;
    }
    // Moves the fixture's scheduler on after an edit, before a test counts the steps in the undo
    // manager.
    void settle() { scheduler.advance(0.3); }

    UndoManager manager;
    std::shared_ptr<RideItem> ride = addRide(60);
    QWidget window;
    ClipHeader* header = nullptr;
    QLineEdit* field = nullptr;
};

// Each button of the header is one step of the project's history, named after the edit, that undo takes
// back and redo makes again.
TEST(ClipHeader, EachButtonIsOneNamedStepThatUndoAndRedoReplay) {
    struct Row {
        const char* step;
        std::function<QAbstractButton*(ClipHeader&)> button;
        std::string after;
        // B starts out selected. A moved clip stays selected in its new place, a duplicate takes
        // the selection at index 2, right after its original, and after a delete the selection
        // goes to C, which has moved up to index 1.
        std::size_t selectedAfter;  // index of the selected clip after the edit
    };
    const std::vector<Row> rows = {
        {"Move Clip", [](ClipHeader& h) { return h.moveLeftButton(); }, "BAC", 0},
        {"Move Clip", [](ClipHeader& h) { return h.moveRightButton(); }, "ACB", 2},
        {"Add Clip", [](ClipHeader& h) { return h.duplicateButton(); }, "ABBC", 2},
        {"Delete Clip", [](ClipHeader& h) { return h.deleteButton(); }, "AC", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.after);
        HeaderWindow w;
        // The whole timeline is kept, not just the letters, so undo and redo are held to the
        // clips' full contents.
        const auto before = w.model.timeline();
        QTest::mouseClick(row.button(*w.header), Qt::LeftButton);
        const auto after = w.model.timeline();
        EXPECT_EQ(w.order(), row.after);
        EXPECT_EQ(w.model.selectedClipID(), after[row.selectedAfter].id);
        // The step is counted only after the scheduler has moved on.
        w.settle();
        ASSERT_EQ(w.manager.undoCount(), 1u);
        EXPECT_EQ(w.manager.undoActionName(), row.step);

        UndoTracker::of(w.model).history().undo();
        EXPECT_EQ(w.model.timeline(), before);
        EXPECT_EQ(w.manager.redoActionName(), row.step);
        UndoTracker::of(w.model).history().redo();
        EXPECT_EQ(w.model.timeline(), after);
    }
}

// The header follows its clip by id: after a move its number and Move buttons are those of the new place.
TEST(ClipHeader, TheMoveButtonsFollowTheClipsPlace) {
    // B begins in the middle, where both ways are open. One move left gives BAC and closes the
    // left button; two moves right pass through ABC to ACB and close the right one.
    HeaderWindow w(1);
    EXPECT_TRUE(w.header->moveLeftButton()->isEnabled());
    EXPECT_TRUE(w.header->moveRightButton()->isEnabled());
    QTest::mouseClick(w.header->moveLeftButton(), Qt::LeftButton);
    EXPECT_FALSE(w.header->moveLeftButton()->isEnabled());
    EXPECT_TRUE(w.header->moveRightButton()->isEnabled());
    QTest::mouseClick(w.header->moveRightButton(), Qt::LeftButton);
    QTest::mouseClick(w.header->moveRightButton(), Qt::LeftButton);
    EXPECT_EQ(w.order(), "ACB");
    EXPECT_TRUE(w.header->moveLeftButton()->isEnabled());
    EXPECT_FALSE(w.header->moveRightButton()->isEnabled());

    // A single clip can move neither way.
    TimelineSet::of(w.model).deleteClip(w.model.timeline()[0].id);
    // The order was ACB, so removing the first clip twice takes A and then C. B, the clip this
    // header belongs to, is the one left.
    TimelineSet::of(w.model).deleteClip(w.model.timeline()[0].id);
    ASSERT_EQ(w.model.timeline().size(), 1u);
    EXPECT_FALSE(w.header->moveLeftButton()->isEnabled());
    EXPECT_FALSE(w.header->moveRightButton()->isEnabled());
}

TEST(ClipHeader, AWideWindowShowsOneRowANarrowOneAColumnWithTheSameButtons) {
    struct Row {
        int width;
        bool wide;
    };
    for (const Row row : {Row{900, true}, Row{300, false}}) {
        SCOPED_TRACE(row.width);
        // The header is for clip A here, so moving it right gives BAC in both layouts, which shows
        // that the button works as well as being there.
        HeaderWindow w(0, row.width);
        EXPECT_EQ(w.header->isWide(), row.wide);
        EXPECT_TRUE(w.header->deleteButton()->isVisible());
        EXPECT_FALSE(w.header->moveLeftButton()->isEnabled());  // the first clip
        QTest::mouseClick(w.header->moveRightButton(), Qt::LeftButton);
        EXPECT_EQ(w.order(), "BAC");
    }
}

// Delete and Backspace delete the header's clip, from anywhere in its window but a text field.
TEST(ClipHeader, DeleteAndBackspaceDeleteTheClipUnlessATextFieldHasTheKeys) {
    struct Row {
        const char* name;
        Qt::Key key;
        bool inField;
        std::string after;
    };
    const std::vector<Row> rows = {
        {"Delete in the window", Qt::Key_Delete, false, "AC"},
        {"Backspace in the window", Qt::Key_Backspace, false, "AC"},
        {"Delete in a text field", Qt::Key_Delete, true, "ABC"},
        {"Backspace in a text field", Qt::Key_Backspace, true, "ABC"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HeaderWindow w;
        w.field->setText(QStringLiteral("Pass"));
        QWidget* target = &w.window;
        if (row.inField) {
            w.field->setFocus();
            // With the cursor between the two last letters of "Pass", Delete and Backspace each
            // have a letter to remove, so either key leaves three.
            w.field->setCursorPosition(2);
            target = w.field;
        }
        // The key goes to the window itself in the first two rows, so the header has to answer
        // although it does not have the focus.
        QTest::keyClick(target, row.key);
        EXPECT_EQ(w.order(), row.after);
        if (row.inField) {
            EXPECT_EQ(w.field->text().size(), 3);  // the field took the key
        }
    }
}

// Adjust opens the clip's ride or photo, not the clip, in the edit workspace, and says which it is.
TEST(ClipHeader, AdjustOpensTheClipsSourceInEdit) {
    HeaderWindow w;
    const auto photo = w.addPhoto();
    auto clips = w.model.timeline();
    // Only the source changes; the clip keeps its id, so the header built for it stays valid and
    // has to pick up the photo.
    clips[1].sourceID = photo->id();
    w.model.setTimeline(clips);
    // Starts from the timeline workspace, so that finding edit mode afterwards is the result of
    // the click.
    w.model.setMode(WorkspaceMode::timeline);
    EXPECT_TRUE(w.header->adjustButton()->toolTip().contains(QStringLiteral("this photo")));
    QTest::mouseClick(w.header->adjustButton(), Qt::LeftButton);
    EXPECT_EQ(w.model.mode(), WorkspaceMode::edit);
    EXPECT_EQ(w.model.listSelection(), photo->id());
}

TEST(ClipHeader, TheKeysAnswerOnlyWhileTheHeaderIsShown) {
    HeaderWindow w;
    // The header still exists and its clip is still in the timeline; being hidden alone must
    // silence the keys. Showing it again brings them back without building a new header.
    w.header->hide();
    QTest::keyClick(&w.window, Qt::Key_Delete);
    EXPECT_EQ(w.order(), "ABC");
    w.header->show();
    QTest::keyClick(&w.window, Qt::Key_Delete);
    EXPECT_EQ(w.order(), "AC");
}

TEST(PhotoClipEditor, ItShowsTheClipsShowTimeAndANewOneRunsTheClipFromZero) {
    ModelFixture f;
    const auto photo = f.addPhoto();
    // The clip runs from 1 to 5, so its show time is 4 s. The start is not zero, which lets the
    // next step show that a new time resets it: 6 s gives 0 to 6, not 1 to 7.
    f.model.setTimeline({clipOf(photo->id(), 1, 5)});
    PhotoClipEditor editor(f.model, photo, f.model.timeline()[0].id);
    editor.show();
    EXPECT_DOUBLE_EQ(editor.timing()->stepper()->value(), 4);

    editor.timing()->stepper()->setValue(6);
    EXPECT_EQ(f.model.timeline()[0].start, 0);
    EXPECT_EQ(f.model.timeline()[0].end, 6);

    auto clips = f.model.timeline();
    clips[0].end = 8;  // undone elsewhere, say
    f.model.setTimeline(clips);
    EXPECT_DOUBLE_EQ(editor.timing()->stepper()->value(), 8);
}

// The trimmer's strip shows and trims the timeline clip, not the ride's own In–Out.
TEST(ClipTrimmer, DraggingAnEndTrimsTheTimelineClipAndLeavesTheRidesInAndOut) {
    ModelFixture f;
    const auto ride = f.addRide(600);
    // The ride's In and Out are far from the clip's 10 to 20, so reading or writing the wrong
    // range would show at once.
    ride->setClip(100, 200);
    f.model.setTimeline({clipOf(ride->id(), 10, 20)});
    ClipTrimmer trimmer(f.model, ride, f.model.timeline()[0].id);
    trimmer.resize(900, 200);
    trimmer.show();
    // The strip's width is used for the positions below, so the trimmer must be laid out and on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trimmer));
    TrimStrip& strip = *trimmer.strip();
    EXPECT_EQ(strip.range(), (ClosedRange{10, 20}));
    const ClosedRange window = strip.window();
    // The clip is 10 s long and the strip shows a quarter of that on either side: 10 - 2.5 = 7.5
    // and 20 + 2.5 = 22.5. The value is kept as a copy, because the positions below must be worked
    // out in the window the drag began with.
    EXPECT_EQ(window, (ClosedRange{7.5, 22.5}));  // zoomed around the clip

    // What is left for the filmstrip once both handles, the spacing and the button column are
    // taken off the strip's width. It has to match the strip's own layout, or the presses would
    // miss the handle.
    const double rowWidth = strip.width() - 2 * strip::kHandleWidth - strip::kColumnSpacing - strip::kButtonColumnWidth;
    // Turns a time into a point of the strip: the row begins one handle width in, and xOf places
    // the time within the row.
    const auto at = [&](double t) {
        const double x = strip::kHandleWidth + strip::xOf(t, window, rowWidth);
        return QPoint(static_cast<int>(std::lround(x)), TrimStrip::kOverflowTop + 28);
    };
    // The widget under the clip's end gets the events directly, so strip positions are mapped into
    // its own coordinates first.
    QPointer<QWidget> row = strip.childAt(at(20));
    ASSERT_TRUE(row);
    QTest::mousePress(row, Qt::LeftButton, {}, row->mapFrom(&strip, at(20)));
    const QPoint to = row->mapFrom(&strip, at(22));
    // The move is built by hand so that it reports the left button as held: no button caused the
    // event, but one is down. Without that a widget could take it for plain hovering rather than a
    // drag.
    QMouseEvent move(QEvent::MouseMove, to, row->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(row, &move);
    QTest::mouseRelease(row, Qt::LeftButton, {}, to);

    // Seconds covered by one point of the row. Positions are rounded to whole points, so the new
    // end is checked to within two points instead of exactly.
    const double perPoint = (window.upper - window.lower) / rowWidth;
    EXPECT_EQ(f.model.timeline()[0].start, 10);
    EXPECT_NEAR(f.model.timeline()[0].end, 22, 2 * perPoint);
    EXPECT_EQ(ride->clip(), (ClosedRange{100, 200}));

    // And it follows the clip when it changes elsewhere.
    auto clips = f.model.timeline();
    clips[0].start = 12;
    f.model.setTimeline(clips);
    EXPECT_EQ(strip.range().lower, 12);
}

// The clip's effects show as bars: a click selects the effect and asks for the inspector, a drag moves the
// effect in the timeline clip.
TEST(ClipTrimmer, AnEffectBarSelectsOpensTheInspectorAndMovesItsEffect) {
    ModelFixture f;
    const auto ride = f.addRide(600);
    TimelineClip clip = clipOf(ride->id(), 10, 20);
    // The speed change covers 12 to 16 of the ride, inside the clip's 10 to 20, so its middle, 14,
    // is a place to grab the bar away from its ends.
    const SpeedChange slow(base::Uuid::random(), 12, 16, 0.5, 0);
    clip.effects.speeds.push_back(slow);
    f.model.setTimeline({clip});
    ClipTrimmer trimmer(f.model, ride, clip.id);
    // Created before the click, since a spy records only the signals sent after it was connected.
    QSignalSpy opened(&trimmer, &ClipTrimmer::openInspectorRequested);
    trimmer.resize(900, 260);
    trimmer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trimmer));
    TrimStrip& strip = *trimmer.strip();
    auto* lanes = strip.findChild<TrimStripEffectLanes*>();
    ASSERT_TRUE(lanes);
    ASSERT_TRUE(lanes->isVisible());
    const ClosedRange window = strip.window();
    const double rowWidth = strip.width() - 2 * strip::kHandleWidth - strip::kColumnSpacing - strip::kButtonColumnWidth;
    // The point is worked out in the strip, at half the height of the first effect row below the
    // headroom, and then mapped to the lanes, which receive the events.
    const auto at = [&](double t) {
        const double x = strip::kHandleWidth + strip::xOf(t, window, rowWidth);
        const double y = TrimStripEffectLanes::kHeadroom + strip::effectRowTop(0) + strip::kEffectRowHeight / 2;
        return lanes->mapFrom(&strip, QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
    };

    QTest::mouseClick(lanes, Qt::LeftButton, {}, at(14));
    EXPECT_EQ(f.model.selectedEffectID(), slow.id());
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(f.model.timeline()[0].effects, clip.effects);  // a click moves nothing

    QTest::mousePress(lanes, Qt::LeftButton, {}, at(14));
    // The moves lie 0.2, 0.6 and 1.0 s from the press at 14. The effect must follow the distance
    // from the press, giving 13 to 17; adding the three up would shift it by 1.8 s. Its length of
    // 4 s stays as it was.
    for (const double t : {14.2, 14.6, 15.0}) {
        QMouseEvent move(QEvent::MouseMove, at(t), lanes->mapToGlobal(at(t)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(lanes, &move);
    }
    QTest::mouseRelease(lanes, Qt::LeftButton, {}, at(15));
    const double perPoint = (window.upper - window.lower) / rowWidth;
    const auto& moved = f.model.timeline()[0].effects.speeds;
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NEAR(moved[0].start(), 13, 2 * perPoint);
    EXPECT_NEAR(moved[0].end(), 17, 2 * perPoint);
}

// Every edit of the timeline reaches the trimmer; its filmstrip row, the costliest thing it draws, repaints only
// where what it shows changed.
TEST(ClipTrimmer, AnEditRepaintsTheFilmstripRowOnlyWhereItChanged) {
    ModelFixture f;
    const auto ride = f.addRide(600);
    TimelineClip clip = clipOf(ride->id(), 10, 20);
    const SpeedChange slow(base::Uuid::random(), 12, 16, 0.5, 0);
    clip.effects.speeds.push_back(slow);
    f.model.setTimeline({clip, clipOf(ride->id(), 30, 40)});
    ClipTrimmer trimmer(f.model, ride, clip.id);
    trimmer.resize(900, 260);
    trimmer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trimmer));
    auto* row = trimmer.strip()->findChild<TrimStripRow*>();
    auto* lanes = trimmer.strip()->findChild<TrimStripEffectLanes*>();
    ASSERT_TRUE(row && lanes);
    // The paints caused by showing the trimmer are delivered before the log begins, so they are
    // not counted against the first edit.
    testing::deliverPaints();
    // The part of the row that the effect lanes cover: their geometry is shifted by the row's
    // position into the row's own coordinates and cut off at its edges. An effect that moves may
    // repaint this much and no more.
    const QRegion underLanes = QRegion(lanes->geometry()).translated(-row->pos()) & row->rect();
    const base::Uuid other = f.model.timeline()[1].id;

    enum class Painted { nothing, underTheLanes, whole };
    const struct {
        const char* edit;
        std::function<void()> apply;
        Painted painted;
    } cases[] = {
        {"another clip trimmed",
         [&] {
             clipcontrols::setClipRange(f.model, other, {31, 40});
         },
         Painted::nothing},
        {"its effect moved",
         [&] {
             clipcontrols::moveEffect(f.model, clip.id, slow.id(), {13, 17});
         },
         Painted::underTheLanes},
        {"the clip trimmed",
         [&] {
             clipcontrols::setClipRange(f.model, clip.id, {11, 20});
         },
         Painted::whole},
    };
    testing::PaintLog log;
    log.watch(row);
    // The cases run on the same trimmer and build on one another; only the log is cleared between
    // them. The effect therefore stays at 13 to 17 while the clip is trimmed, and the range
    // checked at the end is the last case's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        log.clear();
        c.apply();
        // A repaint is only requested by an edit and arrives later, so the paints must be
        // delivered before the log is read.
        testing::deliverPaints();
        const QRegion painted = log.painted(row);
        switch (c.painted) {
        case Painted::nothing:
            EXPECT_TRUE(painted.isEmpty()) << testing::text(painted);
            break;
        case Painted::underTheLanes:
            // An empty region would pass the next check too, so it is ruled out first: the row
            // must repaint something, and nothing outside the lanes.
            EXPECT_FALSE(painted.isEmpty());
            EXPECT_TRUE((painted - underLanes).isEmpty()) << testing::text(painted);
            break;
        case Painted::whole:
            EXPECT_EQ(painted, QRegion(row->rect())) << testing::text(painted);
            break;
        }
    }
    EXPECT_EQ(trimmer.strip()->range(), (ClosedRange{11, 20}));
    // Repainting too little would pass some of the checks above yet leave old pixels on screen, so
    // the trimmer as a whole must have none.
    EXPECT_EQ(testing::stalePixels(trimmer), 0);
}

TEST(ClipTrimmer, ItsTextBarsFollowTheRidesTitlesAndTheSelectedTitle) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    f.model.setTimeline({clipOf(ride->id(), 12.3, 20)});
    ClipTrimmer trimmer(f.model, ride, f.model.timeline()[0].id);
    const TextOverlay text(base::Uuid::random(), "Pass", "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white, {},
                           13, 15);
    // The title is added after the trimmer was built, so its bar appears only if the trimmer
    // follows the ride. It runs from 13 to 15, inside the clip's 12.3 to 20.
    ride->setTexts({text});
    ASSERT_EQ(trimmer.strip()->texts().size(), 1u);
    f.model.setSelectedTextID(text.id);
    EXPECT_EQ(trimmer.strip()->selectedText(), text.id);
}

}  // namespace
}  // namespace quarrow::app
