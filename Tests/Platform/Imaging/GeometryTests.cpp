/*
 * Checks Affine transforms by moving single points and comparing the results to within 1e-9.
 */
#include "Platform/Imaging/Geometry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quarrow::imaging {
namespace {

void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(Affine, PositiveAnglesTurnClockwiseAsSeen) {
    // y points down: the point to the right of the centre moves below it.
    const Affine turn = Affine::rotation({10, 10}, 90);
    // The offset (5, 0) from the centre turns into (0, 5), which gives (10, 15).
    expectNear(turn.apply({15, 10}), {10, 15});
    expectNear(turn.apply({10, 5}), {15, 10});
    expectNear(Affine::rotation({0, 0}, 90, 2).apply({1, 0}), {0, 2});
}

TEST(Affine, ComposesInvertsAndMapsRectangles) {
    const Affine map = Affine::rotation({3, 4}, 33, 1.7).then(Affine::translation(-5, 2));
    const Point p{7.5, -2};
    expectNear(map.inverted().apply(map.apply(p)), p);
    expectNear(Affine::scale({10, 10}, 2).apply({12, 9}), {14, 8});
    // Each axis scales on its own, x by 50/100 and y by 100/50, so the far corner (110, 70) lands
    // on (50, 100).
    const Affine onto = Affine::mapping({10, 20, 100, 50}, {0, 0, 50, 100});
    expectNear(onto.apply({10, 20}), {0, 0});
    expectNear(onto.apply({110, 70}), {50, 100});
    // A scale of 0 puts every point on the centre, so there is no way back.
    EXPECT_THROW(Affine::scale({0, 0}, 0).inverted(), std::invalid_argument);
}

}  // namespace
}  // namespace quarrow::imaging
