/*
 * Checks how a photo's zoom rises over a time span and holds still outside it, and that motions
 * compare by value.
 */
#include "QuarrowKit/Project/PhotoMotion.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarrow {
namespace {

TEST(PhotoMotion, ZoomsFromOneToItsEndOverTheSpan) {
    const PhotoMotion motion{{0, 4}, PhotoMotion::slowZoomEnd};
    struct Case {
        double at;
        double zoom;
    };
    // A quarter of the way in, 65% linear plus 35% smoothstep gives 0.1625 + 0.0547 = 0.2172 of
    // the rise, a zoom of about 1.026.
    const Case cases[] = {
        {-1, 1},
        {0, 1},
        {2, 1.06},
        {4, 1.12},
        {9, 1.12},
        {1, 1 + 0.12 * (0.65 * 0.25 + 0.35 * 0.0625 * 2.5)},
        {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const auto& [at, zoom] : cases) EXPECT_NEAR(motion.zoom(at), zoom, 1e-12) << at;

    // An empty span never zooms.
    EXPECT_EQ((PhotoMotion{{4, 4}, 1.12}).zoom(4), 1);
    EXPECT_EQ((PhotoMotion{{0, 4}, 1.12}), (PhotoMotion{{0, 4}, 1.12}));
    EXPECT_NE((PhotoMotion{{0, 4}, 1.12}), (PhotoMotion{{0, 5}, 1.12}));
}

}  // namespace
}  // namespace quarrow
