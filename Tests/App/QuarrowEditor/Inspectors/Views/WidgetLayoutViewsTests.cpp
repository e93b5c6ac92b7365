/*
 * Drives the on-screen editing of widget places with synthetic mouse and key events, against an
 * overlay at half the render size and a bar with Reset and Done buttons. Pointer positions and
 * boxes are in overlay points while cells and widget places are in render pixels, so the helpers
 * halve on the way. The fixture plays the host: each emitted config is recorded, stored and set
 * back, but new places are handed over only when a test calls setWidgets, which is what keeps a
 * drop waiting. The bar test records configs without handing them back.
 */
#include "Inspectors/Views/WidgetLayoutBar.h"
#include "Inspectors/Views/WidgetLayoutOverlay.h"
#include "Support/Views/ElidedLabel.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::app {
namespace {

const base::Rect kArea{0, 0, 1200, 600};

// Centres a 120 × 60 widget in the slot's cell, then moves it down by dy render pixels. For the
// top right cell (800, 0, 400, 200) with dy 0 that is (940, 70, 120, 60), a box of 60 × 30 on the
// half-size overlay.
base::Rect inCell(WidgetSlot slot, double dy = 0) {
    const base::Rect cell = zone(slot, kArea);
    return {cell.midX() - 60, cell.midY() - 30 + dy, 120, 60};
}

void mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
    // In Qt a move names no changed button; what is held down travels in the separate mask, so a
    // drag passes the left button there and a hover passes none.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The mask describes the state after the event, so a release must report the left button as
    // already up.
    if (type == QEvent::MouseButtonRelease) held = Qt::NoButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    // sendEvent delivers synchronously, so the overlay has reacted by the time the caller's next
    // line looks at it.
    QApplication::sendEvent(widget, &event);
}

// The overlay at half the render size over two widgets, each alone in its usual spot, as a host drives it
// that stores every edit but hands new places only when told.
struct Overlay {
    WidgetLayoutOverlay overlay;
    OverlayConfig config;
    std::vector<OverlayConfig> changes;
    const WidgetKind speed = WidgetKind::speedometer;
    const WidgetKind timer = WidgetKind::timer;

    Overlay() {
        config.widgets = {speed, timer};
        overlay.resize(600, 300);
        overlay.setRenderSize({1200, 600});
        overlay.setArea(kArea);
        overlay.setConfig(config);
        overlay.setWidgets({{speed, inCell(defaultSlot(speed))}, {timer, inCell(defaultSlot(timer))}});
        // Connected after the setup calls, so changes holds only what a test's own actions cause.
        // Setting the config back without calling setWidgets leaves the overlay with new settings
        // and old places.
        QObject::connect(&overlay, &WidgetLayoutOverlay::configChanged, [this](const OverlayConfig& c) {
            changes.push_back(c);
            config = c;
            overlay.setConfig(c);
        });
        overlay.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    }
    // A slot neither widget uses.
    WidgetSlot freeSlot() const {
        // Two defaults can exclude at most two of these three candidates, so the search does not
        // depend on what the defaults are.
        for (const auto slot : {WidgetSlot::topRight, WidgetSlot::topLeft, WidgetSlot::middleRight})
            if (slot != defaultSlot(speed) && slot != defaultSlot(timer)) return slot;
        return WidgetSlot::middleLeft;
    }
    // Drags `kind`'s box by steps to where its centre lies over `to` (overlay points).
    void drag(WidgetKind kind, QPointF to) {
        const QPointF from = overlay.boxRect(kind).center();
        mouse(&overlay, QEvent::MouseButtonPress, from);
        // One point is below the distance that starts a drag; the halfway step after it goes past
        // that distance.
        mouse(&overlay, QEvent::MouseMove, from + QPointF(1, 0));
        mouse(&overlay, QEvent::MouseMove, (from + to) / 2);
        mouse(&overlay, QEvent::MouseMove, to);
        mouse(&overlay, QEvent::MouseButtonRelease, to);
    }
    QPointF centreOf(WidgetSlot slot) const {
        // Halving brings render pixels to overlay points: the top right cell's centre (1000, 100)
        // becomes (500, 50).
        const base::Point c = zone(slot, kArea).center();
        return {c.x / 2, c.y / 2};
    }
};

TEST(WidgetLayoutOverlay, ADropInANewSpotChangesTheSettingsOnceAndWaitsForTheNewPlaces) {
    Overlay o;
    const WidgetSlot spot = o.freeSlot();
    const QRectF before = o.overlay.boxRect(o.speed);
    o.drag(o.speed, o.centreOf(spot));
    ASSERT_EQ(o.changes.size(), 1u);
    EXPECT_EQ(o.changes[0].slot(o.speed), spot);
    EXPECT_EQ(o.changes[0].slot(o.timer), defaultSlot(o.timer));
    // Left where it was let go, the target lit, until the rebuilt preview's places come.
    EXPECT_TRUE(o.overlay.dropState().waiting());
    EXPECT_EQ(o.overlay.dropState().target(), spot);
    EXPECT_EQ(o.overlay.boxRect(o.speed).center(), o.centreOf(spot));

    // A second drag meanwhile does nothing.
    const QRectF timerBox = o.overlay.boxRect(o.timer);
    o.drag(o.timer, o.centreOf(WidgetSlot::bottomCenter) + QPointF(0, 1));
    EXPECT_EQ(o.changes.size(), 1u);
    EXPECT_EQ(o.overlay.boxRect(o.timer), timerBox);
    // The state still names the first widget, so the second press did not replace the waiting
    // drop.
    EXPECT_EQ(o.overlay.dropState().dragging(), o.speed);

    // The rebuilt preview's places end the wait; drags work again.
    o.overlay.setWidgets({{o.speed, inCell(spot)}, {o.timer, inCell(defaultSlot(o.timer))}});
    EXPECT_FALSE(o.overlay.dropState().waiting());
    EXPECT_FALSE(o.overlay.dropState().dragging());
    EXPECT_EQ(o.overlay.boxRect(o.speed).center(), o.centreOf(spot));
    EXPECT_NE(o.overlay.boxRect(o.speed), before);
    // The widget now stands in the new spot, so dragging it back counts as an edit; with both
    // widgets at their defaults again the layout stops being custom.
    o.drag(o.speed, o.centreOf(defaultSlot(o.speed)));
    ASSERT_EQ(o.changes.size(), 2u);
    EXPECT_EQ(o.changes[1].slot(o.speed), defaultSlot(o.speed));
    EXPECT_FALSE(o.changes[1].hasCustomLayout());

    // Without new places the wait ends by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !o.overlay.dropState().waiting(); }, 6000));
    EXPECT_EQ(o.overlay.boxRect(o.speed).center(), o.centreOf(spot)) << "back at its place as last given";
}

TEST(WidgetLayoutOverlay, ADropBackInItsSpotChangesNothingAndTheBoxSpringsBack) {
    Overlay o;
    const QRectF box = o.overlay.boxRect(o.speed);
    // Twelve by eight points are 24 × 16 render pixels, well within the 200 × 100 between a cell's
    // centre and its edges, so the target is the slot the box came from.
    o.drag(o.speed, box.center() + QPointF(12, 8));
    EXPECT_TRUE(o.changes.empty());
    EXPECT_FALSE(o.overlay.dropState().waiting());
    EXPECT_FALSE(o.overlay.dropState().dragging());
    EXPECT_EQ(o.overlay.boxRect(o.speed), box);

    // A click is no drag.
    mouse(&o.overlay, QEvent::MouseButtonPress, box.center());
    // (1, 1) is about 1.41 points of travel, under the two that start a drag.
    mouse(&o.overlay, QEvent::MouseMove, box.center() + QPointF(1, 1));
    EXPECT_FALSE(o.overlay.dropState().dragging());
    mouse(&o.overlay, QEvent::MouseButtonRelease, box.center() + QPointF(1, 1));
    EXPECT_TRUE(o.changes.empty());
}

TEST(WidgetLayoutOverlay, HoverFollowsThePointerOverTheBoxes) {
    Overlay o;
    mouse(&o.overlay, QEvent::MouseMove, o.overlay.boxRect(o.timer).center(), Qt::NoButton);
    EXPECT_EQ(o.overlay.hovered(), o.timer);
    mouse(&o.overlay, QEvent::MouseMove, QPointF(300, 150), Qt::NoButton);  // the centre cell holds none
    EXPECT_EQ(o.overlay.hovered(), std::nullopt);
}

TEST(WidgetLayoutOverlay, TheMenuMovesHidesAndResetsOnlyACustomLayout) {
    Overlay o;
    const auto titles = [](QMenu* menu) {
        QStringList found;
        // Separators become a dash, so comparing the lists checks where they stand as well.
        for (QAction* action : menu->actions()) found << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return found;
    };
    // The caller owns the menu: with no parent passed, the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(o.overlay.makeMenu(o.speed, nullptr));
    EXPECT_EQ(titles(menu.get()), (QStringList{"Move To", "Hide Speedometer"}));
    QMenu* moveTo = menu->actions().front()->menu();
    ASSERT_TRUE(moveTo);
    EXPECT_EQ(titles(moveTo), (QStringList{"Top left", "Top center", "Top right", "Middle left", "Middle right",
                                           "Bottom left", "Bottom center", "Bottom right"}));
    // Each item carries its slot's number as data, and the icon serves as the check mark, so it
    // must be on the default slot's item and on no other.
    for (QAction* item : moveTo->actions())
        EXPECT_EQ(!item->icon().isNull(), item->data().toInt() == static_cast<int>(defaultSlot(o.speed)))
            << item->text().toStdString();

    const WidgetSlot spot = o.freeSlot();
    // Indexing by the enum's value relies on the submenu listing the slots in enum order.
    moveTo->actions().at(static_cast<qsizetype>(spot))->trigger();
    ASSERT_EQ(o.changes.size(), 1u);
    EXPECT_EQ(o.changes[0].slot(o.speed), spot);

    // The entries depend on the config, so the menu is built anew after each change. Moving the
    // speedometer makes the whole layout custom, hence the timer's menu offers the reset too.
    menu.reset(o.overlay.makeMenu(o.timer, nullptr));
    EXPECT_EQ(titles(menu.get()), (QStringList{"Move To", "Hide Timer", "-", "Reset All Positions"}));
    menu->actions().back()->trigger();
    ASSERT_EQ(o.changes.size(), 2u);
    EXPECT_FALSE(o.changes[1].hasCustomLayout());
    EXPECT_EQ(o.changes[1].widgets, o.changes[0].widgets);

    menu.reset(o.overlay.makeMenu(o.timer, nullptr));
    // Index 1 is the hide entry whether or not the separator and the reset follow it.
    menu->actions().at(1)->trigger();
    ASSERT_EQ(o.changes.size(), 3u);
    EXPECT_EQ(o.changes[2].widgets, std::set<WidgetKind>{o.speed});
}

TEST(WidgetLayoutBar, ResetOnlyForACustomLayoutAndReturnIsDone) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new WidgetLayoutBar(&window);
    layout->addWidget(bar);
    std::vector<OverlayConfig> changes;
    int done = 0;
    QObject::connect(bar, &WidgetLayoutBar::configChanged, [&](const OverlayConfig& c) { changes.push_back(c); });
    QObject::connect(bar, &WidgetLayoutBar::done, [&] { ++done; });
    window.resize(900, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    OverlayConfig config;
    bar->setConfig(config);
    EXPECT_FALSE(bar->resetButton()->isEnabled());
    config.move(WidgetKind::speedometer, WidgetSlot::topRight, std::nullopt);
    // Two widgets may share a slot; sending both to one makes the layout custom even if it is the
    // default of one of them.
    config.move(WidgetKind::timer, WidgetSlot::topRight, std::nullopt);
    bar->setConfig(config);
    EXPECT_TRUE(bar->resetButton()->isEnabled());
    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].hasCustomLayout());
    EXPECT_EQ(changes[0].widgets, config.widgets);

    EXPECT_EQ(bar->hint()->shownText(), bar->hint()->text());
    // The key is sent to the window, so Return has to reach the bar from outside it.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(done, 1);

    // Short of room the explanation gives way first, and the buttons keep their titles.
    window.resize(330, 60);
    // Running the pending events lets the layout and the label settle before widths and shown text
    // are read.
    QApplication::processEvents();
    EXPECT_NE(bar->hint()->shownText(), bar->hint()->text());
    // A width at or above the size hint is how the test tells that a button's title is not
    // squeezed.
    EXPECT_GE(bar->doneButton()->width(), bar->doneButton()->sizeHint().width());
    EXPECT_GE(bar->resetButton()->width(), bar->resetButton()->sizeHint().width());

    bar->hide();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(done, 1) << "Return is the bar's only while it is on screen";
}

}  // namespace
}  // namespace quarrow::app
