/*
 * Checks the overlay that frames the titles on a picture and lets them be selected and dragged.
 * The Overlay fixture feeds it three titles through a TextLayer, sets the time to 5 s and records
 * the selections and moves it requests, without ever applying a move to the titles. Pointer
 * positions and box frames are in overlay points, while the layer's rects and the guide positions
 * are in composition units, twice as large here. Expected boxes and drag results come from the
 * same textlayout functions, called with the scale 0.5.
 */
#include "Inspectors/Views/TextLayoutOverlay.h"

#include "QuarrowKit/Widgets/OverlayColor.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quarrow::app {
namespace {

// Each title gets a fresh random id, so a test can tell titles apart by id alone.
TextOverlay titled(const char* text, TextPlacement::Preset place, double start, double end) {
    return TextOverlay(base::Uuid::random(), text, "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white,
                       TextPlacement::of(place), start, end);
}

QPointF centre(const QRectF& frame) { return frame.center(); }

// A 1920 × 1080 composition of one minute with two titles from 0 to 10 s and one from 20 to 30 s, under an
// overlay 960 points wide (k = 0.5) laid over a picture of its own, which records the clicks that reach it.
struct Overlay {
    TextOverlay top = titled("Col du Galibier", TextPlacement::Preset::topCenter, 0, 10);
    TextOverlay lower = titled("Stage 4", TextPlacement::Preset::lowerThird, 0, 10);
    TextOverlay later = titled("Summit", TextPlacement::Preset::center, 20, 30);
    std::shared_ptr<TextLayer> layer = std::make_shared<TextLayer>(
        base::Size{1920, 1080}, base::Rect{40, 40, 1840, 1000},
        std::vector<TextLayer::Span>{{std::nullopt, {0, 60}, 0, std::nullopt}}, OverlayColor::orange.cgColor());
    QWidget picture;
    // A child of the picture, which deletes it. No layout is involved, so the geometry is set by
    // hand below.
    TextLayoutOverlay* overlay = new TextLayoutOverlay(&picture);
    std::vector<base::Uuid> selects;
    std::vector<std::pair<base::Uuid, TextPlacement>> moves;

    Overlay() {
        // Answers with the same three titles whatever id the layer passes. They are copies, and a
        // requested move does not change them.
        layer->update([&](const std::optional<base::Uuid>&) { return std::vector{top, lower, later}; });
        picture.resize(960, 540);
        overlay->setGeometry(0, 0, 960, 540);
        overlay->setLayer(layer);
        // 5 s lies in the two ranges from 0 to 10 and outside 20 to 30, so the tests start with
        // two boxes.
        overlay->setTime(5);
        QObject::connect(overlay, &TextLayoutOverlay::selectRequested,
                         [this](const base::Uuid& id) { selects.push_back(id); });
        QObject::connect(
            overlay, &TextLayoutOverlay::moveRequested,
            [this](const base::Uuid& id, const TextPlacement& placement) { moves.emplace_back(id, placement); });
        picture.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&picture));
    }
    // Where the box stands now, in overlay points, including a drag in progress. A title not
    // showing gives an empty rect.
    QRectF frameOf(const base::Uuid& id) const {
        for (const auto& box : overlay->boxes())
            if (box.id == id) return box.frame;
        return {};
    }
    // The title's rect as the layer has it, in composition units. A drag leaves it alone, so it
    // serves as the starting point for expected results.
    base::Rect rectOf(const base::Uuid& id) const {
        for (const auto& item : layer->items())
            if (item.id == id) return item.rect;
        return {};
    }
    // Sent directly so that the held buttons can be stated: none for a hover, left for a drag. It
    // also keeps fractional positions, and sendEvent returns after the event is handled.
    void moveTo(QPointF point, Qt::MouseButtons buttons) {
        QMouseEvent event(QEvent::MouseMove, point, overlay->mapToGlobal(point), Qt::NoButton, buttons, {});
        QApplication::sendEvent(overlay, &event);
    }
};

TEST(TextLayoutOverlay, BoxesFrameTheTitlesShowingAndOnlyTheyTakeThePointer) {
    Overlay o;
    EXPECT_DOUBLE_EQ(o.overlay->scale(), 0.5);
    const auto boxes = o.overlay->boxes();
    ASSERT_EQ(boxes.size(), 2u);  // the third title is not showing at 5 s
    EXPECT_EQ(boxes[0].id, o.top.id);
    EXPECT_EQ(boxes[1].id, o.lower.id);
    const base::Rect expected = textlayout::boxFrame(o.rectOf(o.top.id), 0.5);
    EXPECT_EQ(boxes[0].frame, QRectF(expected.x, expected.y, expected.width, expected.height));

    // Over a box the overlay takes the pointer; elsewhere the picture under it does.
    EXPECT_EQ(o.picture.childAt(centre(boxes[0].frame).toPoint()), o.overlay);
    // The middle of the picture is where the third title would stand, but at 5 s nothing is there
    // to catch the pointer.
    EXPECT_EQ(o.picture.childAt(QPoint(480, 270)), nullptr);

    o.overlay->setTime(25);
    ASSERT_EQ(o.overlay->boxes().size(), 1u);
    EXPECT_EQ(o.overlay->boxes()[0].id, o.later.id);
    o.overlay->setTime(15);  // no title: the whole overlay lets the pointer through
    EXPECT_TRUE(o.overlay->boxes().empty());
    EXPECT_EQ(o.picture.childAt(QPoint(480, 60)), nullptr);
    // A null layer is accepted and leaves no boxes.
    o.overlay->setLayer(nullptr);
    EXPECT_TRUE(o.overlay->boxes().empty());
}

TEST(TextLayoutOverlay, APressReleasedBeforeTwoPointsSelectsOnceAndMovesNothing) {
    Overlay o;
    const QPointF at = centre(o.frameOf(o.lower.id));
    QTest::mousePress(o.overlay, Qt::LeftButton, {}, at.toPoint());
    // The step (1, 1) is about 1.4 points long, short of the two points that make a drag.
    o.moveTo(at + QPointF(1, 1), Qt::LeftButton);
    QTest::mouseRelease(o.overlay, Qt::LeftButton, {}, (at + QPointF(1, 1)).toPoint());
    EXPECT_EQ(o.selects, std::vector<base::Uuid>{o.lower.id});
    EXPECT_TRUE(o.moves.empty());
}

TEST(TextLayoutOverlay, ADragSelectsOnceReportsEveryStepAndTheBoxFollowsAtOnce) {
    Overlay o;
    const base::Rect start = o.rectOf(o.lower.id);
    const QPointF at = centre(o.frameOf(o.lower.id));
    QTest::mousePress(o.overlay, Qt::LeftButton, {}, at.toPoint());
    // mousePress takes whole points, so the drag starts from the rounded position. Measuring from
    // it makes the travel exactly (60, -20).
    const QPointF pressed = at.toPoint();
    o.moveTo(pressed + QPointF(30, -10), Qt::LeftButton);
    o.moveTo(pressed + QPointF(60, -20), Qt::LeftButton);
    EXPECT_EQ(o.selects, std::vector<base::Uuid>{o.lower.id});
    ASSERT_EQ(o.moves.size(), 2u);
    // Worked out from the starting rect and the whole travel since the press. The second move must
    // therefore not add its offset to the result of the first.
    const auto step = textlayout::dragStep(start, 60, -20, 0.5, o.layer->area());
    EXPECT_EQ(o.moves.back().first, o.lower.id);
    EXPECT_EQ(o.moves.back().second, step.placement);
    // The host has not re-rendered the title, yet its box stands where it was dragged.
    const base::Rect box = textlayout::boxFrame(step.rect, 0.5);
    EXPECT_EQ(o.frameOf(o.lower.id), QRectF(box.x, box.y, box.width, box.height));
    EXPECT_EQ(o.overlay->guides(), step.guides);

    QTest::mouseRelease(o.overlay, Qt::LeftButton, {}, (pressed + QPointF(60, -20)).toPoint());
    EXPECT_EQ(o.selects.size(), 1u);  // the release is no click
    EXPECT_EQ(o.moves.size(), 2u);    // and reports nothing
    EXPECT_TRUE(o.overlay->guides().empty());
    // The fixture never applied the requested moves, so once the drag ends the box falls back to
    // the layer's unchanged rect.
    const base::Rect back = textlayout::boxFrame(start, 0.5);
    EXPECT_EQ(o.frameOf(o.lower.id), QRectF(back.x, back.y, back.width, back.height));
}

TEST(TextLayoutOverlay, ADragOntoTheCentreShowsItsGuidesUntilItEnds) {
    Overlay o;
    const base::Rect start = o.rectOf(o.lower.id);
    const QPointF at = centre(o.frameOf(o.lower.id)).toPoint();
    // The title's middle brought within 8 points of the area's centre on both axes.
    const QPointF target(0.5 * o.layer->area().midX() + 5, 0.5 * o.layer->area().midY() - 6);
    // Travel runs from the title's middle and not from the pointer, since it is the title that has
    // to arrive near the centre.
    const QPointF travel = target - QPointF(0.5 * start.midX(), 0.5 * start.midY());
    QTest::mousePress(o.overlay, Qt::LeftButton, {}, at.toPoint());
    o.moveTo(at + travel, Qt::LeftButton);
    ASSERT_EQ(o.overlay->guides().size(), 2u);
    EXPECT_TRUE(o.overlay->guides()[0].vertical);
    // Guide positions are compared with the area's middle unscaled, that is, in composition units.
    EXPECT_DOUBLE_EQ(o.overlay->guides()[0].position, o.layer->area().midX());
    EXPECT_DOUBLE_EQ(o.overlay->guides()[1].position, o.layer->area().midY());
    ASSERT_FALSE(o.moves.empty());
    // Exactly 0.5 although the pointer stopped 5 and 6 points away: the placement has snapped to
    // the centre.
    EXPECT_EQ(o.moves.back().second.anchorX, 0.5);
    EXPECT_EQ(o.moves.back().second.anchorY, 0.5);
    QTest::mouseRelease(o.overlay, Qt::LeftButton, {}, (at + travel).toPoint());
    EXPECT_TRUE(o.overlay->guides().empty());
}

TEST(TextLayoutOverlay, HoverAndHelpFollowTheBoxUnderThePointer) {
    Overlay o;
    const QPointF at = centre(o.frameOf(o.top.id));
    o.moveTo(at, Qt::NoButton);
    EXPECT_EQ(o.overlay->hovered(), o.top.id);
    o.moveTo(centre(o.frameOf(o.lower.id)), Qt::NoButton);
    EXPECT_EQ(o.overlay->hovered(), o.lower.id);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(o.overlay, &leave);
    EXPECT_FALSE(o.overlay->hovered());

    // No box is hovered any more after the leave, so the help must not depend on the hover state.
    QHelpEvent help(QEvent::ToolTip, at.toPoint(), o.overlay->mapToGlobal(at.toPoint()));
    QApplication::sendEvent(o.overlay, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Drag to place this text; click to edit it"));
}

}  // namespace
}  // namespace quarrow::app
