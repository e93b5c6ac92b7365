/*
 * Tests the widgets around a preview: where PreviewArea puts the picture, its overlays and its
 * error box, how the before/after toggle reports a switch, and how the crop overlay and crop bar
 * change a lane's framing. Crop tests build lanes with laneOf and pass them in through setLanes;
 * changes come back through framingChanged with the lane's id. CroppedPreview plays the host by
 * storing each change and returning the lanes, since a drag has to survive that round trip.
 */
#include "Support/Views/BeforeAfterToggle.h"
#include "Support/Views/CropBar.h"
#include "Support/Views/CropOverlay.h"
#include "Support/Views/PlayerView.h"
#include "Support/Views/PreviewArea.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

// Qt keeps sibling widgets in stacking order, so a higher index is drawn on top. The result is -1
// when the widget is not a direct child.
int stackIndex(const QWidget* parent, const QWidget* child) {
    return static_cast<int>(parent->children().indexOf(const_cast<QWidget*>(child)));
}

TEST(PreviewAreaTest, ATallPictureInAWideAreaIsACentredColumnWithItsOverlaysExactlyOverIt) {
    PreviewArea area;
    area.resize(800, 400);
    area.setAspect(QSizeF(1080, 1920));
    auto* first = new QWidget;
    auto* second = new QWidget;
    area.addOverlay(first);
    area.addOverlay(second);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    const QRect picture = area.pictureRect();
    EXPECT_EQ(picture.height(), 400);
    // 400 × 1080 / 1920 = 225, with one unit left for rounding.
    EXPECT_NEAR(picture.width(), 225, 1);
    // QRect's right() is the last column inside, hence the extra 1. A left of 287 and a width of
    // 225 end at 511, which leaves 287 and 288 on the two sides.
    EXPECT_LE(std::abs(picture.left() - (800 - 1 - picture.right())), 1) << "centred between the bars";
    EXPECT_EQ(area.playerView()->geometry(), picture);
    EXPECT_EQ(first->geometry(), picture) << "an overlay covers the picture, not the bars";
    EXPECT_EQ(second->geometry(), picture);
    EXPECT_GT(stackIndex(&area, second), stackIndex(&area, first)) << "each overlay above those before it";
    EXPECT_GT(stackIndex(&area, first), stackIndex(&area, area.playerView()));
    const QImage image = area.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 200), QColor(Qt::black));

    area.resize(400, 800);
    EXPECT_EQ(first->geometry(), area.pictureRect()) << "the overlays follow the picture";
    area.removeOverlay(first);
    EXPECT_EQ(area.overlays(), std::vector<QWidget*>{second});
    EXPECT_FALSE(first->isVisible());
    // Destroying a widget also takes it off its parent, so the area cannot delete it a second
    // time, whoever its parent is by now.
    delete first;
}

TEST(PreviewAreaTest, TheErrorBoxShowsAboveTheSpinner) {
    PreviewArea area;
    area.resize(640, 360);
    area.show();
    area.setBuilding(true);
    area.setError("cannot create video track");
    EXPECT_TRUE(area.isBuilding());
    EXPECT_EQ(area.error(), "cannot create video track");
    const auto* box = area.findChild<QLabel*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(area.pictureRect().contains(box->geometry())) << "the box lies within the picture";
    // Relies on the spinner being stacked directly above the player view.
    const int spinnerIndex = stackIndex(&area, area.playerView()) + 1;
    EXPECT_GT(stackIndex(&area, box), spinnerIndex);
    area.setError({});
    EXPECT_FALSE(box->isVisible());
}

TEST(BeforeAfterToggleTest, BackslashTurnsTheViewOnAndOffAndTheHostsValueIsShownSilently) {
    QWidget window;
    auto* toggle = new BeforeAfterToggle(&window, &window);
    std::vector<bool> switched;
    QObject::connect(toggle, &BeforeAfterToggle::switched, [&](bool on) { switched.push_back(on); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The key goes to the window and not to the toggle, so the toggle has to react without being
    // clicked or focused.
    QTest::keyClick(&window, Qt::Key_Backslash);
    EXPECT_TRUE(toggle->isChecked());
    QTest::keyClick(&window, Qt::Key_Backslash);
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));
    // A value set by the host changes the look but must not emit switched; otherwise a host that
    // answers the signal with setOn would hear its own change.
    toggle->setOn(true);
    EXPECT_TRUE(toggle->isChecked()) << "the toggle shows the host's value";
    EXPECT_EQ(switched.size(), 2U) << "without announcing it as the user's switch";
}

CropLane laneOf(int id, base::Rect rect) {
    CropLane lane;
    lane.id = id;
    lane.title = "Ride " + std::to_string(id);
    lane.color = {1, 0.8, 0, 1};
    // In render coordinates, not in the widget's own.
    lane.geometry.rect = rect;
    lane.geometry.sourceSize = {1920, 1440};  // 4:3 into wider lanes: room to pan up and down
    // The third value is the zoom; the first two are the pan.
    lane.framing = {0, 0, 2};
    return lane;
}

void mouse(QWidget* widget, QEvent::Type type, QPointF at) {
    // Qt tells the button that caused an event from those held during it: a move has no cause but
    // the left button held, a release is caused by the left button with none held any more.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The overlay as a host drives it: every change is stored and handed back as the new lanes.
struct CroppedPreview {
    CroppedPreview(std::vector<CropLane> lanes) {
        overlay.resize(640, 360);  // half the render width
        overlay.setRenderSize({1280, 720});
        overlay.setLanes(std::move(lanes));
        QObject::connect(&overlay, &CropOverlay::framingChanged, [this](int id, const Framing& framing) {
            changes.emplace_back(id, framing);
            // Works on a copy and hands it back while the overlay is still emitting, so setLanes
            // is re-entered in the middle of a drag.
            auto now = overlay.lanes();
            for (CropLane& lane : now) {
                if (lane.id == id) lane.framing = framing;
            }
            overlay.setLanes(now);
        });
    }
    CropOverlay overlay;
    std::vector<std::pair<int, Framing>> changes;
};

TEST(CropOverlayTest, ADragMovesTheLaneUnderItsStartByItsWholeTravel) {
    // One lane: a drag from outside its rectangle moves it all the same.
    CroppedPreview one({laneOf(1, {0, 120, 1280, 480})});
    // Taken before the drag, because the stored lane changes with the first move while the
    // expected framing is computed from this one.
    const CropLane lane = one.overlay.lanes().front();
    // The lane starts at 120 in render units, which is y = 60 on the half-size overlay, so a press
    // at 20 is above it.
    mouse(&one.overlay, QEvent::MouseButtonPress, {20, 20});
    mouse(&one.overlay, QEvent::MouseMove, {20, 20.5});
    EXPECT_TRUE(one.changes.empty()) << "less than a point is no drag";
    mouse(&one.overlay, QEvent::MouseMove, {20, 40});
    // From 20 to 70 is 50 points, and 1280 / 640 doubles that to the 100 render units expected
    // below.
    mouse(&one.overlay, QEvent::MouseMove, {20, 70});
    EXPECT_EQ(one.overlay.dragLane(), 1);
    ASSERT_EQ(one.changes.size(), 2u);
    // The host stored the first change in between; the second still counts from the drag's start.
    EXPECT_EQ(one.changes.back().second, lane.framing.dragged({0, 100}, lane.geometry.sourceSize, {1280, 480}));
    mouse(&one.overlay, QEvent::MouseButtonRelease, {20, 70});
    EXPECT_FALSE(one.overlay.dragLane());

    // Two lanes: a drag in B moves B alone; one between them moves nothing.
    CroppedPreview two({laneOf(1, {0, 0, 620, 720}), laneOf(2, {660, 0, 620, 720})});
    // x = 500 is 1000 in render units, inside the second lane's 660 to 1280.
    mouse(&two.overlay, QEvent::MouseButtonPress, {500, 100});
    mouse(&two.overlay, QEvent::MouseMove, {500, 130});
    EXPECT_EQ(two.overlay.dragLane(), 2);
    mouse(&two.overlay, QEvent::MouseMove, {200, 130});  // wandering over A keeps B
    mouse(&two.overlay, QEvent::MouseButtonRelease, {200, 130});
    ASSERT_FALSE(two.changes.empty());
    for (const auto& change : two.changes) EXPECT_EQ(change.first, 2);
    two.changes.clear();
    // x = 320 is 640 in render units, in the gap between 620 and 660.
    mouse(&two.overlay, QEvent::MouseButtonPress, {320, 100});
    mouse(&two.overlay, QEvent::MouseMove, {320, 160});
    mouse(&two.overlay, QEvent::MouseButtonRelease, {320, 160});
    EXPECT_TRUE(two.changes.empty());
}

TEST(CropBarTest, LanesZoomResetAndReturnIsDone) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new CropBar(&window);
    layout->addWidget(bar);
    std::vector<std::pair<int, Framing>> changes;
    int done = 0;
    QObject::connect(bar, &CropBar::framingChanged,
                     [&](int id, const Framing& framing) { changes.emplace_back(id, framing); });
    QObject::connect(bar, &CropBar::done, [&] { ++done; });

    CropLane centred = laneOf(1, {0, 0, 1280, 720});
    centred.framing = Framing::centered();
    bar->setLanes({centred});
    window.resize(900, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Searches the bar on each call, so no label from before a setLanes is used afterwards.
    const auto titles = [&] {
        QStringList found;
        for (const QLabel* label : bar->findChildren<QLabel*>()) {
            if (label->text().startsWith("Ride")) found << label->text();
        }
        return found;
    };
    EXPECT_TRUE(titles().isEmpty()) << "one lane: no title";
    auto resets = [&] {
        QList<QPushButton*> found;
        for (QPushButton* button : bar->findChildren<QPushButton*>()) {
            if (button->text() == "Reset") found << button;
        }
        return found;
    };
    ASSERT_EQ(resets().size(), 1);
    // The lane is already centred at its default framing, so there is nothing to reset.
    EXPECT_FALSE(resets().front()->isEnabled());

    CropLane a = laneOf(1, {0, 0, 640, 720});
    // A pan of 0.01 at zoom 1 is the only departure from centred, and it is enough to enable
    // Reset.
    a.framing = {0.01, 0, 1};
    CropLane b = laneOf(2, {640, 0, 640, 720});
    bar->setLanes({a, b});
    EXPECT_EQ(titles(), (QStringList{"Ride 1", "Ride 2"}));
    ASSERT_EQ(resets().size(), 2);
    EXPECT_TRUE(resets().front()->isEnabled());
    // The last Reset belongs to the second lane, as the id in the change confirms; the bar's
    // children follow the order of the lanes.
    QTest::mouseClick(resets().back(), Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.back(), std::make_pair(2, Framing::centered()));

    QSlider* slider = bar->findChildren<QSlider*>().front();
    // The far end of the slider is zoom 4. Only the third value moves, from 1 to 4, and the pan of
    // 0.01 must come through unrounded.
    slider->setValue(slider->maximum());
    EXPECT_EQ(changes.back(), std::make_pair(1, Framing{0.01, 0, 4})) << "the slider keeps the pan";

    // Sent to the window, so the bar has to catch Return without having the focus itself.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(done, 1);
    bar->hide();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(done, 1) << "Return is the bar's only while it is on screen";
}

}  // namespace
}  // namespace quarrow::app
