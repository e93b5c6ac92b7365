/*
 * Exercises the overlays that lie on the editor's preview, with real compositions built from a
 * camera recording. Actions, mouse events and signals go in at the widgets; the tests then follow
 * them into the session, the item or the model, and back out to what the overlays show. Changes to
 * the model or item count at once, but widget places change only with a rebuilt composition, so a
 * test calls settle() before reading those. The last part uses plain recording widgets to pin down
 * how the preview area passes a gesture from one overlay to the one below.
 */
#include "Inspectors/Views/BeforeAfterOverlay.h"

#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "Inspectors/Views/TextLayoutOverlay.h"
#include "Inspectors/Views/WidgetLayoutBar.h"
#include "Inspectors/Views/WidgetLayoutOverlay.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "RideEditor/EditorPreview.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/Views/EditorView.h"
#include "RideEditor/Views/TrimStrip.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/Views/Colors.h"
#include "Support/Views/CropBar.h"
#include "Support/Views/CropOverlay.h"
#include "Support/Views/PreviewArea.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using testing::ModelFixture;
using testing::waitFor;

// Hands the event straight to the widget, so its effect can be checked on the next line. The held
// buttons describe the state after the event: left is down during press and move, and up again on
// release.
void mouse(QWidget* widget, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The short first step gives the widget a move close to the press before the jump to the target.
// The release comes at the same point as the last move, so the drop lands where the drag was last
// seen.
void drag(QWidget* widget, QPointF from, QPointF to) {
    mouse(widget, QEvent::MouseButtonPress, from);
    mouse(widget, QEvent::MouseMove, from + QPointF(3, 0));
    mouse(widget, QEvent::MouseMove, to);
    mouse(widget, QEvent::MouseButtonRelease, to);
}

// The editor on the real camera recording, shown, with its first composition built.
struct Editor : ModelFixture {
    // The tests count on this recording carrying GPS data, since that is what puts widgets on the
    // picture.
    std::shared_ptr<RideItem> item = addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    // Held by pointer so that the constructor can set up the look and the lanes first, and the
    // destructor can settle while the view still exists.
    std::unique_ptr<EditorView> view;

    Editor() {
        Colors::useDarkLook();
        model.setVisibleLanes({});
        view = std::make_unique<EditorView>(model, item, LaunchArguments({"olvara"}));
        view->resize(1100, 700);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }
    // settle() reads the view's preview, so it must run before the reset. Waiting here also lets a
    // running build end before the view is taken down.
    ~Editor() {
        settle();
        view.reset();
    }
    EditorSession& session() const { return view->session(); }
    // A borrowed pointer. Ask again after settle(), because a rebuild can put another composition
    // in its place.
    const BuiltComposition* built() const { return view->preview().built().get(); }
    // Builds asked for have run, the sensor read too, and their pauses are over.
    void settle() {
        // One finished step can ask for another build, as when the sensor data arrives, so a
        // single round is not enough. Each round moves the fixture's clock past the rebuild pause
        // and then waits for the real work to end. The loop sits in its own void method because
        // ASSERT_TRUE cannot be used in a constructor or destructor.
        for (int i = 0; i < 4; ++i) {
            scheduler.advance(EditorPreview::kRebuildPause);
            ASSERT_TRUE(waitFor([&] { return built() && !view->preview().building() && !item->sensorsLoading(); }));
        }
    }
    // The order is the stacking order, bottom first, so comparing the whole list checks which
    // overlay lies on top as well as which are there.
    std::vector<QWidget*> overlays() const { return view->previewArea()->overlays(); }
    // isHidden() asks whether the bar itself was hidden, whatever the state of the widgets around
    // it.
    bool barsHidden() const { return view->cropBar()->isHidden() && view->widgetBar()->isHidden(); }
};

TEST(EditorOverlays, EachModeLaysItsOwnOverlaysOverTheBuiltPreview) {
    Editor e;
    ASSERT_TRUE(e.built());
    ASSERT_TRUE(e.built()->widgetArea) << "the camera's GPS puts widgets on the picture";
    EXPECT_TRUE(e.overlays().empty()) << "no texts, no before/after";
    EXPECT_TRUE(e.barsHidden());

    e.model.setBeforeAfter(true);
    EXPECT_EQ(e.overlays(), std::vector<QWidget*>{e.view->divider()});
    e.session().setSplit(0.3);
    // From session to divider; the click that follows tests the other direction, from divider to
    // session.
    EXPECT_DOUBLE_EQ(e.view->divider()->split(), 0.3);
    mouse(e.view->divider(), QEvent::MouseButtonPress, QPointF(e.view->divider()->width() * 0.75, 20));
    mouse(e.view->divider(), QEvent::MouseButtonRelease, QPointF(e.view->divider()->width() * 0.75, 20));
    // The tolerance covers a press that does not fall on an exact fraction of the width.
    EXPECT_NEAR(e.session().split(), 0.75, 0.01) << "a click moves the divider there";

    e.item->setTexts({TextOverlay(base::Uuid::random(), "Summit", "", TextOverlay::Style::panel, 1,
                                  TextOverlay::Tint::white, TextPlacement::topCenter, 0, 5)});
    EXPECT_EQ(e.overlays(), (std::vector<QWidget*>{e.view->divider(), e.view->textOverlay()}));

    // Cropping takes the divider and the text boxes away, and ending it gives them back.
    e.view->cropAction()->trigger();
    EXPECT_EQ(e.overlays(), std::vector<QWidget*>{e.view->cropOverlay()});
    EXPECT_TRUE(e.view->cropBar()->isVisible());
    EXPECT_TRUE(e.view->widgetBar()->isHidden());
    // Asserted rather than expected, since the next line reads the first element.
    ASSERT_EQ(e.view->cropOverlay()->lanes().size(), 1u);
    EXPECT_EQ(e.view->cropOverlay()->lanes()[0].title, "max-heromode");
    EXPECT_EQ(e.view->cropBar()->lanes().size(), 1u);
    QTest::mouseClick(e.view->cropBar()->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(e.session().cropping());
    EXPECT_EQ(e.overlays(), (std::vector<QWidget*>{e.view->divider(), e.view->textOverlay()}));
    EXPECT_TRUE(e.barsHidden());

    // Moving widgets hides both too.
    e.view->widgetsAction()->trigger();
    EXPECT_EQ(e.overlays(), std::vector<QWidget*>{e.view->widgetOverlay()});
    EXPECT_TRUE(e.view->widgetBar()->isVisible());
    EXPECT_TRUE(e.view->cropBar()->isHidden());
    // The overlay's boxes are the composition's own places at time 0, so what can be grabbed
    // matches what is drawn.
    EXPECT_EQ(e.view->widgetOverlay()->widgets(), e.built()->widgetsAt(0));
    EXPECT_FALSE(e.view->widgetOverlay()->widgets().empty());
    // It covers the picture and not the whole preview area, so a point on it converts to the
    // picture by scaling alone.
    EXPECT_EQ(e.view->widgetOverlay()->geometry(), e.view->previewArea()->pictureRect());

    // Straight from widgets to cropping.
    e.view->cropAction()->trigger();
    EXPECT_FALSE(e.session().movingWidgets());
    EXPECT_EQ(e.overlays(), std::vector<QWidget*>{e.view->cropOverlay()});
    // A second trigger ends cropping. Without it the crop overlay would still be there for the
    // last check.
    e.view->cropAction()->trigger();

    e.model.setBeforeAfter(false);
    e.item->setTexts({});
    EXPECT_TRUE(e.overlays().empty());
}

TEST(EditorOverlays, DraggingTheCropFrameStoresTheFramingUnderTheLanesShape) {
    Editor e;
    e.view->cropAction()->trigger();
    CropOverlay* crop = e.view->cropOverlay();
    ASSERT_EQ(crop->lanes().size(), 1u);
    // Framings are stored under the lane's width divided by its height, to two decimals: 16 / 9 =
    // 1.777… gives "1.78".
    EXPECT_EQ(FramingSet::key(crop->lanes()[0].geometry.rect.size()), "1.78");
    // Zoomed in first: a 16:9 picture in a 16:9 lane has no room to pan at 1×.
    QSlider* zoom = e.view->cropBar()->findChild<QSlider*>();
    ASSERT_TRUE(zoom);
    zoom->setValue(zoom->maximum());
    // Moving the slider is enough to create the entry for this shape; at() below would throw
    // without it.
    ASSERT_EQ(e.item->framings().byShape.count("1.78"), 1u);
    EXPECT_DOUBLE_EQ(e.item->framings().byShape.at("1.78").zoom, 4);
    mouse(crop, QEvent::MouseButtonPress, QPointF(200, 150));
    mouse(crop, QEvent::MouseMove, QPointF(260, 150));
    mouse(crop, QEvent::MouseButtonRelease, QPointF(260, 150));
    ASSERT_EQ(e.item->framings().byShape.count("1.78"), 1u);
    // Only the horizontal position is looked at, as the pointer went 60 points sideways and none
    // up or down.
    EXPECT_NE(e.item->framings().byShape.at("1.78").x, 0) << "the picture follows the pointer";
    // The value makes a full circle: the drag writes the item, and the overlay and the crop bar
    // both read it back from there.
    EXPECT_EQ(crop->lanes()[0].framing, e.item->framings().byShape.at("1.78")) << "the lanes follow the item";
    EXPECT_EQ(e.view->cropBar()->lanes()[0].framing, crop->lanes()[0].framing);
}

TEST(EditorOverlays, ADropChangesTheModelsOverlayOnceAndTheRebuiltPlacesEndTheWait) {
    Editor e;
    e.view->widgetsAction()->trigger();
    WidgetLayoutOverlay* overlay = e.view->widgetOverlay();
    ASSERT_FALSE(overlay->widgets().empty());
    const WidgetKind kind = overlay->widgets().front().first;
    const WidgetSlot from = e.model.overlay().slot(kind);
    // Picks a corner the widget is not in already, since a drop on its present slot writes
    // nothing.
    const WidgetSlot to = from == WidgetSlot::topRight ? WidgetSlot::bottomLeft : WidgetSlot::topRight;
    int writes = 0;
    // Counts changes of the overlay field alone, so other model changes do not disturb the
    // numbers. With the view as context, the connection ends when the view goes.
    QObject::connect(&e.model, &AppModel::changed, e.view.get(), [&](AppModel::Field field) {
        if (field == AppModel::Field::overlay) ++writes;
    });
    UndoManager undo;
    // The manager is a local declared after the editor and so is destroyed before it; the history
    // must be detached again at the end of the test.
    UndoTracker::of(e.model).history().attach(&undo);

    // Back in its own spot: nothing.
    const base::Rect place = overlay->widgets().front().second;
    // Looks the place up anew at each call, because the overlay's list changes with each rebuild.
    // A kind that is not shown gives an empty rectangle.
    const auto placeOf = [overlay](WidgetKind shown) {
        for (const auto& [k, rect] : overlay->widgets())
            if (k == shown) return rect;
        return base::Rect{};
    };
    const QPointF centre = overlay->boxRect(kind).center();
    // Four points leave the widget in the zone it came from, so there is no write and nothing to
    // wait for.
    drag(overlay, centre, centre + QPointF(4, 4));
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(overlay->dropState().waiting());

    // Overlay points per composition pixel. With an overlay 960 wide over a 1920 wide render it is
    // 0.5, so a target at x 1600 is dropped at 800. One factor serves both axes because the
    // picture keeps its shape.
    const double k = overlay->width() / e.built()->renderSize.width;
    const base::Point target = zone(to, *e.built()->widgetArea).center();
    drag(overlay, centre, QPointF(target.x * k, target.y * k));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(e.model.overlay().slot(kind), to);
    EXPECT_TRUE(overlay->dropState().waiting());

    // A second drag before the rebuilt preview comes does nothing.
    const QPointF other = overlay->boxRect(overlay->widgets().back().first).center();
    // Aimed at the last widget in the list; while the first drop still waits for its preview, the
    // overlay takes no new one.
    drag(overlay, other, other + QPointF(0, 80));
    EXPECT_EQ(writes, 1);

    e.settle();
    EXPECT_FALSE(overlay->dropState().waiting()) << "the new composition's places end the wait";
    // The slot changed at the drop, but the rectangle only moves once the new composition is in.
    EXPECT_NE(placeOf(kind), place) << "drawn in its new spot";

    // One undo step, which the preview follows back and forth.
    ASSERT_EQ(undo.undoCount(), 1u);
    UndoTracker::of(e.model).history().undo();
    EXPECT_EQ(e.model.overlay().slot(kind), from);
    // Undo changes the model at once, while the drawn place needs the rebuild; hence a settle()
    // before each look at it.
    e.settle();
    EXPECT_EQ(placeOf(kind), place);
    UndoTracker::of(e.model).history().redo();
    EXPECT_EQ(e.model.overlay().slot(kind), to);
    e.settle();
    EXPECT_NE(placeOf(kind), place);
    UndoTracker::of(e.model).history().attach(nullptr);
}

// Return serves two owners, the mode bar's Done and the strip's Trim. The test walks through each
// way of entering one mode while the other is on, and checks that the key goes to the mode that is
// on now.
TEST(EditorOverlays, ReturnIsTheBarsDoneInWidgetModeAndTheStripsTrimInTrimMode) {
    Editor e;
    TrimStrip* strip = e.view->trimStrip();

    e.view->widgetsAction()->trigger();
    QTest::keyClick(e.view.get(), Qt::Key_Return);
    EXPECT_FALSE(e.session().movingWidgets());

    strip->begin();
    // Changed during the trim, so the start of 1 read after Return shows that the key kept the new
    // clip and did not restore the old one.
    e.item->setClip(1, 6);
    QTest::keyClick(e.view.get(), Qt::Key_Return);
    EXPECT_FALSE(strip->trimming());
    EXPECT_DOUBLE_EQ(e.item->clipStart(), 1) << "kept";

    // Entering widget mode keeps the trim and leaves Return to Done.
    strip->begin();
    e.item->setClip(2, 6);
    e.view->widgetsAction()->trigger();
    // Starting widget mode ends the trim without any key press, and the start of 2 set during it
    // stays.
    EXPECT_FALSE(strip->trimming());
    EXPECT_DOUBLE_EQ(e.item->clipStart(), 2);
    QTest::keyClick(e.view.get(), Qt::Key_Return);
    EXPECT_FALSE(e.session().movingWidgets());

    // Trimming from widget or crop mode ends that mode, and leaves Return to Trim.
    for (QAction* mode : {e.view->widgetsAction(), e.view->cropAction()}) {
        SCOPED_TRACE(mode->text().toStdString());
        mode->trigger();
        ASSERT_TRUE(e.session().movingWidgets() || e.session().cropping());
        // Starting a trim must switch the other mode off itself, as nothing here triggers the
        // action a second time.
        strip->begin();
        EXPECT_FALSE(e.session().movingWidgets());
        EXPECT_FALSE(e.session().cropping());
        EXPECT_TRUE(e.barsHidden());
        QTest::keyClick(e.view.get(), Qt::Key_Return);
        EXPECT_FALSE(strip->trimming());
    }

    e.view->cropAction()->trigger();
    QTest::keyClick(e.view.get(), Qt::Key_Return);
    EXPECT_FALSE(e.session().cropping());
}

// An overlay that takes presses only left of `edge` and, like one that tracks hovering, every move.
class Recorder final : public QWidget {
public:
    // The default edge lies far beyond any position used here, so such a recorder takes each
    // press.
    explicit Recorder(double edge = 1e9) : edge_(edge) {}
    // Events in order of arrival, with their x position. A press is logged before it is accepted
    // or refused, so a refused one shows up too.
    QStringList seen;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        seen << QStringLiteral("press %1").arg(event->position().x());
        // Refusing the press is what hands the gesture on. A mouse event starts out accepted, so
        // the flag has to be written in both cases.
        event->setAccepted(event->position().x() < edge_);
    }
    void mouseMoveEvent(QMouseEvent* event) override { seen << QStringLiteral("move %1").arg(event->position().x()); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        seen << QStringLiteral("release %1").arg(event->position().x());
    }

private:
    double edge_;
};

TEST(PreviewAreaOverlays, APressAnOverlayIgnoresGoesBelowWithTheRestOfItsGesture) {
    PreviewArea area;
    area.resize(640, 360);
    auto* below = new Recorder;
    auto* above = new Recorder(100);
    // Overlays stack in the order they are added, so the second one lies on top.
    area.addOverlay(below);
    area.addOverlay(above);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    // Qt hands the whole gesture to the topmost widget under the press.
    mouse(above, QEvent::MouseButtonPress, QPointF(300, 50));
    mouse(above, QEvent::MouseMove, QPointF(700, 50));
    mouse(above, QEvent::MouseButtonRelease, QPointF(700, 50));
    EXPECT_EQ(above->seen, QStringList{"press 300"}) << "its moves go to the overlay that took the press";
    EXPECT_EQ(below->seen, (QStringList{"press 300", "move 700", "release 700"}));

    above->seen.clear();
    below->seen.clear();
    // 40 is left of the edge, so the upper overlay keeps the gesture even when the pointer passes
    // 100.
    mouse(above, QEvent::MouseButtonPress, QPointF(40, 50));
    mouse(above, QEvent::MouseMove, QPointF(500, 50));
    mouse(above, QEvent::MouseButtonRelease, QPointF(500, 50));
    EXPECT_EQ(above->seen, (QStringList{"press 40", "move 500", "release 500"}));
    EXPECT_TRUE(below->seen.isEmpty());

    // Taken off the picture, an overlay gets nothing more.
    area.removeOverlay(below);
    above->seen.clear();
    // The press is refused again, but with nothing below to take it the release stays with the
    // upper overlay.
    mouse(above, QEvent::MouseButtonPress, QPointF(300, 50));
    mouse(above, QEvent::MouseButtonRelease, QPointF(300, 50));
    EXPECT_TRUE(below->seen.isEmpty());
    EXPECT_EQ(above->seen, (QStringList{"press 300", "release 300"}));
    // Taken out of the area, the recorder is freed by the test itself.
    delete below;
}

TEST(EditorOverlays, TheDividerMovesUnderTheTextBoxes) {
    Editor e;
    e.item->setTexts({TextOverlay(base::Uuid::random(), "Summit", "", TextOverlay::Style::panel, 1,
                                  TextOverlay::Tint::white, TextPlacement::topCenter, 0, 5)});
    e.model.setBeforeAfter(true);
    TextLayoutOverlay* boxes = e.view->textOverlay();
    ASSERT_EQ(e.overlays(), (std::vector<QWidget*>{e.view->divider(), boxes}));
    const double width = boxes->width();
    // The title sits at the top centre, so a press near the bottom meets no text box and falls
    // through to the divider.
    const QPointF empty(width * 0.2, boxes->height() - 10);  // no title down there
    mouse(boxes, QEvent::MouseButtonPress, empty);
    EXPECT_NEAR(e.session().split(), 0.2, 0.01);
    mouse(boxes, QEvent::MouseMove, QPointF(-50, 10));
    // Compared exactly, because a position of -50 is clamped to 0 and not rounded.
    EXPECT_EQ(e.session().split(), 0) << "past the edge: at the edge";
    mouse(boxes, QEvent::MouseMove, QPointF(width * 0.6, 10));
    mouse(boxes, QEvent::MouseButtonRelease, QPointF(width * 0.6, 10));
    EXPECT_NEAR(e.session().split(), 0.6, 0.01);
    EXPECT_NEAR(e.view->divider()->split(), 0.6, 0.01);
}

TEST(EditorOverlays, TheTextBoxesSelectAndMoveTheItemsTexts) {
    Editor e;
    const base::Uuid a = base::Uuid::random();
    const base::Uuid b = base::Uuid::random();
    // Both texts share placement and times, so only the id can tell which one a request is meant
    // for.
    const auto text = [](base::Uuid id) {
        return TextOverlay(id, "Pass", "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white,
                           TextPlacement::topCenter, 0, 5);
    };
    e.item->setTexts({text(a), text(b)});
    TextLayoutOverlay* boxes = e.view->textOverlay();
    ASSERT_EQ(e.overlays(), std::vector<QWidget*>{boxes});

    // The signals are emitted by hand, which tests the editor's handling of a request apart from
    // the mouse work that leads to it.
    Q_EMIT boxes->selectRequested(b);
    EXPECT_EQ(e.model.selectedTextID(), b);
    EXPECT_EQ(e.model.editorInspectorTab(), EditorInspectorTab::text);

    const auto frameOf = [boxes](base::Uuid id) {
        for (const auto& box : boxes->boxes())
            if (box.id == id) return box.frame;
        return QRectF();
    };
    const QRectF before = frameOf(b);
    ASSERT_FALSE(before.isEmpty());
    // Left of and below the top centre, as the two comparisons of the box's centre confirm.
    const TextPlacement there{0.1, 0.9, 0, 0};
    Q_EMIT boxes->moveRequested(b, there);
    EXPECT_EQ(e.item->texts()[1].placement, there);
    EXPECT_EQ(e.item->texts()[0].placement, TextPlacement::topCenter);
    // The box is read from the layer after the new placement is written into it, not before.
    EXPECT_GT(frameOf(b).center().y(), before.center().y());
    EXPECT_LT(frameOf(b).center().x(), before.center().x());

    // A copy taken before the request, so the comparison would notice any change to the list.
    const auto texts = e.item->texts();
    Q_EMIT boxes->moveRequested(base::Uuid::random(), TextPlacement::topCenter);
    EXPECT_EQ(e.item->texts(), texts) << "a text no longer there changes nothing";
}

}  // namespace
}  // namespace quarrow::app
