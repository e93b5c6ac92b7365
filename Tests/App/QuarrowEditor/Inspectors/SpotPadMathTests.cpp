/*
 * Checks the geometry of a small pad on which a spot is picked: its size for a given format, the
 * way from pointer to snapped point and back to the dot, and the shapes drawn over it for zoom and
 * blur. Points run from -1 to 1 on both axes with 0 in the centre and y growing downwards, while
 * pad positions start at the top left. The functions keep no state, so the tests are tables of
 * inputs and results.
 */
#include "Inspectors/SpotPadMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quarrow::app {
namespace {

namespace pad = SpotPadMath;

TEST(SpotPadMath, PadIs110HighUnlessThatMakesItWiderThan150) {
    struct Row {
        base::Size aspect;
        base::Size pad;
    };
    const Row rows[] = {
        {{1920, 1080}, {150, 84.375}}, {{1080, 1920}, {61.875, 110}}, {{1080, 1080}, {110, 110}},
        {{1080, 1350}, {88, 110}},     {{16, 9}, {150, 84.375}},      {{0.5, 0.5}, {55, 110}},
        {{0, 1080}, {110, 110}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.aspect.width) + " x " + std::to_string(row.aspect.height));
        const base::Size size = pad::padSize(row.aspect);
        EXPECT_DOUBLE_EQ(size.width, row.pad.width);
        EXPECT_DOUBLE_EQ(size.height, row.pad.height);
    }
}

// Values less than 0.08 from the centre or an edge go onto it: -0.93 becomes -1, where the nearest
// twentieth would be -0.95. The rest round to twentieths, with halves going away from zero, so
// 0.125 gives 0.15 and -0.125 gives -0.15.
TEST(SpotPadMath, CoordinatesSnapToEdgesCentreAndTwentieths) {
    struct Row {
        double n;
        double snapped;
    };
    const Row rows[] = {
        {0.06, 0},   {-0.079, 0},  {0.08, 0.1},   {0.52, 0.5},     {0.53, 0.55}, {0.95, 1}, {0.9, 0.9},
        {-0.93, -1}, {-0.975, -1}, {0.125, 0.15}, {-0.125, -0.15}, {1, 1},       {-1, -1},  {0.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        EXPECT_DOUBLE_EQ(pad::snap(row.n), row.snapped);
    }
}

// A position becomes 2 * location / size - 1 before it is snapped and held to the range. The
// pointer at 79.5 of 150 gives 0.06, which snaps to 0.
TEST(SpotPadMath, PointerGivesTheSnappedPointHeldToThePad) {
    const base::Size size{150, 84.375};
    struct Row {
        const char* name;
        base::Point location;
        base::Point point;
    };
    const Row rows[] = {
        {"centre", {75, 42.1875}, {0, 0}},
        {"3% of the width right of centre", {75 + 4.5, 42.1875}, {0, 0}},
        {"beyond the right and bottom edges", {400, 300}, {1, 1}},
        {"beyond the left and top edges", {-20, -1}, {-1, -1}},
        {"a quarter in", {37.5, 63.28125}, {-0.5, 0.5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const base::Point p = pad::pointAt(row.location, size);
        EXPECT_DOUBLE_EQ(p.x, row.point.x);
        EXPECT_DOUBLE_EQ(p.y, row.point.y);
    }
    // A pad without size measures against one point, and a location that is no number is the centre.
    EXPECT_EQ(pad::pointAt({0.5, 0.25}, {0, 0}).x, 0);
    // With each side counted as 1 the result is 2 * 0.25 - 1 = -0.5, and nothing is divided by
    // zero.
    EXPECT_EQ(pad::pointAt({0.5, 0.25}, {0, 0}).y, -0.5);
    EXPECT_EQ(pad::pointAt({NAN, 0}, size).x, 0);
}

// The inverse of pointAt() without the snapping: 0.5 on a side of 110 lies at (0.5 + 1) / 2 * 110
// = 82.5.
TEST(SpotPadMath, DotSitsAtThePointOnThePad) {
    const base::Point corner = pad::dotCenter(1, -1, {150, 84.375});
    EXPECT_DOUBLE_EQ(corner.x, 150);
    EXPECT_DOUBLE_EQ(corner.y, 0);
    const base::Point middle = pad::dotCenter(0, 0.5, {110, 110});
    EXPECT_DOUBLE_EQ(middle.x, 55);
    EXPECT_DOUBLE_EQ(middle.y, 82.5);
}

// The box is the pad divided by the zoom and stays inside it. Zoom 4 gives 37.5 x 21.09375, and
// toward the bottom its top is 84.375 - 21.09375 = 63.28125. A zoom of 1.0001 counts as none, as
// dividing would leave the box about 0.015 too narrow.
TEST(SpotPadMath, ZoomBoxIsWhatStaysInViewAtFullZoom) {
    const base::Size size{150, 84.375};
    struct Row {
        const char* name;
        double x, y, zoom;
        base::Rect box;
    };
    const Row rows[] = {
        {"zoom 2 at the centre", 0, 0, 2, {37.5, 21.09375, 75, 42.1875}},
        {"zoom 2 toward the top-right corner", 1, -1, 2, {75, 0, 75, 42.1875}},
        {"zoom 4 toward the bottom-left corner", -1, 1, 4, {0, 63.28125, 37.5, 21.09375}},
        {"no zoom is the whole pad", 0.5, 0.5, 1.0001, {0, 0, 150, 84.375}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const base::Rect box = pad::zoomBox(row.x, row.y, row.zoom, size);
        EXPECT_DOUBLE_EQ(box.x, row.box.x);
        EXPECT_DOUBLE_EQ(box.y, row.box.y);
        EXPECT_DOUBLE_EQ(box.width, row.box.width);
        EXPECT_DOUBLE_EQ(box.height, row.box.height);
    }
}

TEST(SpotPadMath, BlurRingsShowTheSharpMiddleTheFullBlurAndTheSharpBottom) {
    const base::Size size{120, 90};  // a diagonal of 150
    struct Row {
        const char* name;
        double x, y, middle, bottom;
        // Both radii are shares of the pad's diagonal. The middle does not act evenly: 0.5 widens
        // the inner share from 0.16 to 0.26, while -0.5 narrows it only to 0.10.
        double inner, outer;
        base::Point center;
        // The band covers the lowest share of the height: 0.3 of 90 is 27, so it starts at 63. A
        // share as small as 0.0005 gives no band.
        double bandTop;  // < 0: no band
    };
    const Row rows[] = {
        {"a speed rush's plain shape", 0, 0, 0, 0, 0.16 * 150, 0.5 * 150, {60, 45}, -1},
        {"a larger middle", 0.5, -1, 0.5, 0.3, 0.26 * 150, 0.525 * 150, {90, 0}, 63},
        {"a smaller middle", -1, 1, -0.5, 0.0005, 0.10 * 150, 0.44 * 150, {0, 90}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const pad::BlurRings rings = pad::blurRings(EdgeBlur(1, row.x, row.y, row.middle, row.bottom, 0), size);
        EXPECT_NEAR(rings.inner, row.inner, 1e-9);
        EXPECT_NEAR(rings.outer, row.outer, 1e-9);
        EXPECT_DOUBLE_EQ(rings.center.x, row.center.x);
        EXPECT_DOUBLE_EQ(rings.center.y, row.center.y);
        // Stops the test when the band's presence is wrong, as the checks below would otherwise be
        // skipped unnoticed.
        ASSERT_EQ(rings.band.has_value(), row.bandTop >= 0);
        if (rings.band) {
            EXPECT_NEAR(rings.band->y, row.bandTop, 1e-9);
            EXPECT_DOUBLE_EQ(rings.band->x, 0);
            EXPECT_DOUBLE_EQ(rings.band->width, 120);
            EXPECT_NEAR(rings.band->y + rings.band->height, 90, 1e-9);
        }
    }
}

}  // namespace
}  // namespace quarrow::app
