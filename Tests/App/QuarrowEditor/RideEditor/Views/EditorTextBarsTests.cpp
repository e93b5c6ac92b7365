/*
 * Tests the title bars under the trim strip's thumbnails, from a click or drag on a bar to the
 * item's texts, the selection and the undo history. The fixture works out where a ride time lies
 * on the strip, finds the child widget there and sends the mouse events to it. Changes run both
 * ways: a drag writes the item, and a title or selection set on the item or model shows on the
 * strip. After a drag, undo or redo, settle() moves the fixture's clock on before the results are
 * read.
 */
#include "RideEditor/Views/EditorView.h"

#include "RideEditor/EditorSession.h"
#include "RideEditor/Views/EditorInspector.h"
#include "RideEditor/Views/TrimStrip.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/Views/Colors.h"
#include "Support/Views/InspectorVisibility.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace quarrow::app {
namespace {

// Each call makes a new random id, so a test must keep the returned title to compare against it
// later.
TextOverlay title(const char* text, double start, double end) {
    return TextOverlay(base::Uuid::random(), text, "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white,
                       TextPlacement::topCenter, start, end);
}

// The editor of a 2-minute ride with two titles, the history bound to an undo manager, the inspector hidden
// on the Widgets tab and no lanes under the strip.
struct Editor : testing::ModelFixture {
    UndoManager manager;
    std::shared_ptr<RideItem> item = addRide(120);
    TextOverlay trail = title("Trail name", 12, 17);
    TextOverlay summit = title("Summit", 60, 90);
    std::unique_ptr<EditorView> view;

    Editor() {
        Colors::useDarkLook();
        item->setTexts({trail, summit});
        model.setVisibleLanes({});
        model.setEditorInspectorTab(EditorInspectorTab::widgets);
        // Attached after the titles are set, so undo goes back to these two titles and no further.
        model.history().attach(&manager);
        view = std::make_unique<EditorView>(model, item, LaunchArguments({"olvara"}));
        view->resize(1100, 700);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The action is triggered rather than set, so it runs the same path as a user's click.
        if (view->inspectorAction()->isChecked()) view->inspectorAction()->trigger();
    }
    ~Editor() {
        // The view goes first, then the history lets go of the manager. The model belongs to the
        // base and outlives the manager, so it must not stay bound to it.
        view.reset();
        model.history().attach(nullptr);
    }
    void settle() { scheduler.advance(0.3); }

    TrimStrip& strip() const { return *view->trimStrip(); }
    // The width that stands for time: the strip without its button column, the gap beside it and a
    // trim handle at each end.
    double rowWidth() const {
        return strip().width() - strip::kColumnSpacing - strip::kButtonColumnWidth - 2 * strip::kHandleWidth;
    }
    /// The point of the strip over ride time `t`, `dx` points beside it, halfway down the text bars.
    QPoint onBars(double t, double dx = 0) const {
        // The headroom above the row belongs to the strip's height but not to the row, so it is
        // taken off here and added back for y.
        const double row = strip::rowHeight(strip().height() - TrimStrip::kOverflowTop, false);
        const double x = strip::kHandleWidth + strip::xOf(t, strip().window(), rowWidth()) + dx;
        return {static_cast<int>(std::lround(x)),
                static_cast<int>(TrimStrip::kOverflowTop + strip::textBarTop(row) + strip::kTextBarHeight / 2)};
    }
    // Null where no child lies under the point, so callers assert before using it.
    QWidget* rowAt(QPoint point) const { return strip().childAt(point); }
    void drag(QPoint from, QPoint to) {
        QWidget* row = rowAt(from);
        ASSERT_TRUE(row);
        QTest::mousePress(row, Qt::LeftButton, {}, row->mapFrom(&strip(), from));
        const QPoint local = row->mapFrom(&strip(), to);
        // Built by hand so that the move states the left button as held; the press and release
        // positions are in the row's own coordinates, as this one is.
        QMouseEvent move(QEvent::MouseMove, local, row->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(row, &move);
        QTest::mouseRelease(row, Qt::LeftButton, {}, local);
    }
};

TEST(EditorTextBars, AClickSelectsTheTitleShowsTheTextTabAndTheInspector) {
    Editor e;
    ASSERT_FALSE(e.view->inspector()->isVisible());
    // 75 is the middle of the summit title, which runs from 60 to 90, well away from both ends.
    QWidget* row = e.rowAt(e.onBars(75));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->mapFrom(&e.strip(), e.onBars(75)));
    EXPECT_EQ(e.model.selectedTextID(), e.summit.id);
    EXPECT_EQ(e.model.editorInspectorTab(), EditorInspectorTab::text);
    EXPECT_TRUE(e.view->inspector()->isVisible());
    EXPECT_TRUE(e.view->inspectorAction()->isChecked());
    EXPECT_EQ(e.item->texts(), (std::vector<TextOverlay>{e.trail, e.summit}));  // a click moves nothing

    EXPECT_EQ(e.strip().selectedText(), e.summit.id);

    // A selection or titles changed elsewhere show on the strip.
    e.model.setSelectedTextID(e.trail.id);
    EXPECT_EQ(e.strip().selectedText(), e.trail.id);
    e.item->setTexts({e.trail});
    EXPECT_EQ(e.strip().texts(), std::vector<TextOverlay>{e.trail});
}

TEST(EditorTextBars, ADragWritesTheTitlesTimesScrubsAndUndoesInOneStep) {
    Editor e;
    // Seconds covered by one point. If 120 s were spread over 1000 points it would be 0.12, and a
    // drag of 40 points would add 4.8 s.
    const double perPoint = strip::secondsPerPoint(e.strip().window(), e.rowWidth());
    // The summit's end dragged 40 points right, 3 points in from it.
    e.drag(e.onBars(90, -3), e.onBars(90, 37));
    e.settle();
    ASSERT_EQ(e.item->texts().size(), 2u);
    const TextOverlay moved = e.item->texts()[1];
    EXPECT_EQ(moved.id, e.summit.id);
    EXPECT_EQ(moved.start, 60);
    EXPECT_NEAR(moved.end, 90 + 40 * perPoint, 1e-9);
    EXPECT_EQ(e.item->texts()[0], e.trail);                     // the other title is untouched
    EXPECT_EQ(e.model.selectedTextID(), e.summit.id);           // the drag selected it
    EXPECT_DOUBLE_EQ(e.view->session().playhead(), moved.end);  // the preview shows the moving end

    ASSERT_TRUE(e.manager.canUndo());
    // A single undo must bring both titles back as they were, although the drag was made of
    // several events.
    e.manager.undo();
    e.settle();
    EXPECT_EQ(e.item->texts(), (std::vector<TextOverlay>{e.trail, e.summit}));
    e.manager.redo();
    e.settle();
    EXPECT_EQ(e.item->texts()[1], moved);
    // Nothing is left to redo, so the whole drag was one step.
    EXPECT_FALSE(e.manager.canRedo());
}

}  // namespace
}  // namespace quarrow::app
