/*
 * Checks where latitudes and longitudes in degrees land on a square world kWorldSize on a side,
 * and how many points a metre covers there. A table of places goes through mapPoint, with x
 * growing eastward and y southward. The scale from mapPointsPerMeter is then held against the
 * distance between two mapPoint results, so both must agree.
 */
#include "Platform/Maps/MapProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quarrow::maps {
namespace {

TEST(MapProjection, PlacesKnownPointsOnTheSquareWorld) {
    struct Case {
        const char* name;
        double latitude, longitude;
        MapPoint expected;
    };
    const double half = kWorldSize / 2;
    // The last case is halfway to the southern edge in degrees, yet its y is about 0.63 of
    // kWorldSize, not 0.75, since the projection stretches towards the poles.
    const Case cases[] = {
        {"null island is the centre", 0, 0, {half, half}},
        {"the antimeridian west is the left edge", 0, -180, {0, half}},
        {"the antimeridian east is the right edge", 0, 180, {kWorldSize, half}},
        {"the projection's northern edge is the top", 85.05112877980659, 0, {half, 0}},
        {"the southern edge is the bottom", -85.05112877980659, 0, {half, kWorldSize}},
        {"beyond the edge stays on it", 89.9, 90, {kWorldSize * 0.75, 0}},
        {"south of the equator grows downward",
         -85.05112877980659 / 2,
         -90,
         {kWorldSize / 4,
          half + half * std::log(std::tan(std::numbers::pi / 4 + 85.05112877980659 / 4 * std::numbers::pi / 180)) /
                     std::numbers::pi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapPoint point = mapPoint(c.latitude, c.longitude);
        EXPECT_NEAR(point.x, c.expected.x, 1e-6);
        EXPECT_NEAR(point.y, c.expected.y, 1e-6);
    }
}

TEST(MapProjection, StretchesMetresAwayFromTheEquator) {
    const double atEquator = mapPointsPerMeter(0);
    EXPECT_NEAR(atEquator, kWorldSize / (2 * std::numbers::pi * 6378137.0), 1e-9);
    // The scale grows as 1 / cos(latitude), and cos 60° is 0.5.
    EXPECT_NEAR(mapPointsPerMeter(60), 2 * atEquator, 1e-9);
    EXPECT_NEAR(mapPointsPerMeter(-60), 2 * atEquator, 1e-9);
    // A metre north near the equator moves y by the same number of points as a metre east.
    const double metreOfLatitude = 360 / (2 * std::numbers::pi * 6378137.0);
    // The northern point has the smaller y, so it is subtracted to give a positive distance.
    EXPECT_NEAR(mapPoint(0, 0).y - mapPoint(metreOfLatitude, 0).y, atEquator, 1e-6);
    // The poles, beyond the projection, stay finite.
    EXPECT_TRUE(std::isfinite(mapPointsPerMeter(90)));
}

}  // namespace
}  // namespace quarrow::maps
