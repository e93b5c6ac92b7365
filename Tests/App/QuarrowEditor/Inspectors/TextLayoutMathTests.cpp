#include "Inspectors/TextLayoutMath.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::app::textlayout {
namespace {

using Guide = TextPlacement::Guide;

// A 1920 × 1080 render whose titles are placed in the whole frame: guide lines at x 0, 640, 960, 1280, 1920
// and y 0, 360, 540, 720, 1080.
const base::Rect kArea{0, 0, 1920, 1080};

TEST(TextLayoutMath, ScaleIsOverlayWidthOverRenderWidth) {
    const struct {
        double overlay, render, k;
    } rows[] = {
        {960, 1920, 0.5}, {1920, 1920, 1}, {640, 1280, 0.5},
        {3840, 1920, 2},  {300, 1, 300},  // a render width of 1 or less counts as 1: k is the overlay width
        {300, 0.5, 300},  {300, 0, 300},   {300, -4, 300},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.overlay << " over " << row.render);
        EXPECT_DOUBLE_EQ(scale(row.overlay, row.render), row.k);
    }
}

TEST(TextLayoutMath, BoxesFrameTheScaledTitleWithThreePointsOnEverySide) {
    const struct {
        base::Rect title;
        double k;
        base::Rect box;
    } rows[] = {
        {{100, 50, 200, 40}, 1, {97, 47, 206, 46}},
        {{100, 50, 200, 40}, 0.5, {47, 22, 106, 26}},  // centred at (100, 35)
        {{100, 50, 200, 40}, 2, {197, 97, 406, 86}},
        {{960, 540, 0, 0}, 0.5, {477, 267, 6, 6}},  // a title of no size still has a box to take the pointer
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "k " << row.k << ", title width " << row.title.width);
        EXPECT_EQ(boxFrame(row.title, row.k), row.box);
    }
}

TEST(TextLayoutMath, DragStepsSnapOnBothOneOrNoAxis) {
    const base::Rect start{100, 100, 200, 100};
    const double k = 0.5;  // a 960-point overlay: 16 render pixels of tolerance
    const struct {
        const char* what;
        double dx, dy;  // overlay points
        base::Rect rect;
        std::vector<Guide> guides;
    } rows[] = {
        // Moved to 635, 355: the left edge goes onto the first third, the top onto the upper third.
        {"both axes", 267.5, 127.5, {640, 360, 200, 100}, {{true, 640}, {false, 360}}},
        // Moved to 635, 400: nothing within 16 of y 400 … 500.
        {"x only", 267.5, 150, {640, 400, 200, 100}, {{true, 640}}},
        // Moved to 400, 455: the middle (505) onto the centre line 540? no: the bottom 555 to 540.
        {"y only", 150, 177.5, {400, 440, 200, 100}, {{false, 540}}},
        // Moved to 400, 400: the box follows the pointer exactly.
        {"neither", 150, 150, {400, 400, 200, 100}, {}},
        // The right edge onto the frame's right edge, the middle onto the centre.
        {"frame edge and centre", 815, 195, {1720, 490, 200, 100}, {{true, 1920}, {false, 540}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto step = dragStep(start, row.dx, row.dy, k, kArea);
        EXPECT_EQ(step.rect, row.rect);
        EXPECT_EQ(step.guides, row.guides);
        EXPECT_EQ(step.placement, TextPlacement::at(row.rect, kArea));
    }
    // The placement reported puts the title where the box shows it.
    const auto step = dragStep(start, 267.5, 127.5, k, kArea);
    EXPECT_EQ(step.placement.rect(step.rect.size(), kArea, kArea), step.rect);
}

TEST(TextLayoutMath, SnapToleranceIsEightPointsOnScreenAtAnySize) {
    // A narrow title whose right edge is dragged towards the first third line (x 640); nothing else near.
    const base::Rect start{500, 400, 20, 100};
    for (const double overlayWidth : {960.0, 480.0}) {
        const double k = scale(overlayWidth, 1920);
        SCOPED_TRACE(::testing::Message() << overlayWidth << " points wide");
        EXPECT_DOUBLE_EQ(snapTolerance(k), 8 / k);
        // The pointer's travel that brings the right edge `gap` points short of the line.
        const auto travel = [&](double gap) { return (640 - 520) * k - gap; };
        const auto near = dragStep(start, travel(7.9), 0, k, kArea);
        EXPECT_EQ(near.guides, (std::vector<Guide>{{true, 640}}));
        EXPECT_DOUBLE_EQ(near.rect.maxX(), 640);
        const auto atEdge = dragStep(start, travel(8), 0, k, kArea);
        EXPECT_EQ(atEdge.guides.size(), 1u);
        const auto far = dragStep(start, travel(8.5), 0, k, kArea);
        EXPECT_TRUE(far.guides.empty());
        EXPECT_NEAR(far.rect.maxX(), 640 - 8.5 / k, 1e-9);
    }
}

TEST(TextLayoutMath, APressReleasedBeforeTwoPointsIsAClick) {
    const auto id = base::Uuid::random();
    BoxGesture gesture;
    gesture.press(id, {100, 100, 200, 100}, {60, 60});
    EXPECT_FALSE(gesture.move({61.9, 60}, 0.5, kArea));
    EXPECT_FALSE(gesture.move({61, 61}, 0.5, kArea));
    EXPECT_FALSE(gesture.dragging());
    EXPECT_FALSE(gesture.dragRect());
    EXPECT_EQ(gesture.release(), id);
    EXPECT_FALSE(gesture.pressed());
    // Without a press nothing moves and a release selects nothing.
    EXPECT_FALSE(gesture.move({90, 90}, 0.5, kArea));
    EXPECT_FALSE(gesture.release());
}

TEST(TextLayoutMath, ADragSelectsOnceMovesOnEveryStepAndClearsAtItsEnd) {
    const auto id = base::Uuid::random();
    const base::Rect start{100, 100, 200, 100};
    BoxGesture gesture;
    gesture.press(id, start, {60, 60});
    const auto first = gesture.move({62, 60}, 0.5, kArea);  // exactly 2 points: the drag begins
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->select);
    EXPECT_EQ(first->step.rect, (base::Rect{104, 100, 200, 100}));
    EXPECT_EQ(gesture.dragging(), id);

    // Back within 2 points of the press the drag goes on; the box follows from its start, not its last step.
    const auto back = gesture.move({60.5, 60}, 0.5, kArea);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->select);
    EXPECT_EQ(back->step.rect, (base::Rect{101, 100, 200, 100}));

    const auto snapped = gesture.move({60 + 267.5, 60 + 127.5}, 0.5, kArea);
    ASSERT_TRUE(snapped);
    EXPECT_FALSE(snapped->select);
    EXPECT_EQ(gesture.dragRect(), (base::Rect{640, 360, 200, 100}));
    EXPECT_EQ(gesture.guides(), (std::vector<Guide>{{true, 640}, {false, 360}}));

    EXPECT_FALSE(gesture.release());  // a drag is no click
    EXPECT_FALSE(gesture.dragging());
    EXPECT_FALSE(gesture.dragRect());
    EXPECT_TRUE(gesture.guides().empty());

    // The next drag, on another title, selects that one.
    const auto other = base::Uuid::random();
    gesture.press(other, {800, 800, 100, 50}, {400, 400});
    const auto next = gesture.move({400, 410}, 0.5, kArea);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->select);
    EXPECT_EQ(gesture.dragging(), other);
}

}  // namespace
}  // namespace quarrow::app::textlayout
