#include "QuarrowKit/Core/Geo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarrow {
namespace {

TEST(Geo, Distances) {
    struct Case {
        double lat1, lon1, lat2, lon2;
        double metres;
        double tolerance;
    };
    const Case cases[] = {
        {46.05, 14.5, 46.05, 14.5, 0, 0},                // the same point
        {0, 0, 1, 0, 111195.08, 0.01},                   // one degree along a meridian
        {0, 0, 0, 1, 111195.08, 0.01},                   // one degree along the equator
        {0, 179.5, 0, -179.5, 111195.08, 0.01},          // across the antimeridian, the short way
        {90, 0, 90, 120, 0, 1e-6},                       // the pole, any longitude
        {89.5, 0, 89.5, 180, 111195.08, 0.01},           // over the pole
        {0, 0, 0, 180, M_PI * Geo::earthRadius, 0.01},   // antipodes, half the circumference
        {-33.86, 151.21, 51.5, -0.13, 16993000, 10000},  // a long way round
    };
    for (const auto& c : cases) {
        const double metres = Geo::distance(c.lat1, c.lon1, c.lat2, c.lon2);
        EXPECT_NEAR(metres, c.metres, c.tolerance) << c.lat1 << "," << c.lon1 << " → " << c.lat2 << "," << c.lon2;
        EXPECT_FALSE(std::isnan(metres));
    }
}

TEST(Geo, BearingsLieInZeroToThreeSixty) {
    struct Case {
        double lat1, lon1, lat2, lon2;
        double degrees;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},       {0, 0, 0, 1, 90},          {0, 0, 0, -1, 270},         {0, 0, -1, 0, 180},
        {0, 0, 1, 0, 0},       {0, 179.5, 0, -179.5, 90}, {0, -179.5, 0, 179.5, 270}, {89, 0, 90, 0, 0},
        {-89, 0, -90, 0, 180},
    };
    for (const auto& c : cases) {
        const double bearing = Geo::bearing(c.lat1, c.lon1, c.lat2, c.lon2);
        EXPECT_NEAR(bearing, c.degrees, 1e-9) << c.lat1 << "," << c.lon1 << " → " << c.lat2 << "," << c.lon2;
        EXPECT_GE(bearing, 0);
        EXPECT_LT(bearing, 360);
    }
}

TEST(LocalProjection, MapsMetresAroundTheOrigin) {
    const LocalProjection equator(0, 0);
    EXPECT_DOUBLE_EQ(equator.ky, 111195.08023353292);
    EXPECT_DOUBLE_EQ(equator.kx, equator.ky);
    const LocalProjection north(60, 10);
    EXPECT_NEAR(north.kx, north.ky / 2, 1e-9);
    const auto point = north.xy(60.001, 10.002);
    EXPECT_NEAR(point.x, 0.002 * north.kx, 1e-9);
    EXPECT_NEAR(point.y, 0.001 * north.ky, 1e-9);
    // Not wrapped across the antimeridian: x follows the raw difference.
    const LocalProjection date(0, 179.9);
    EXPECT_NEAR(date.xy(0, -179.9).x, -359.8 * date.kx, 1e-6);
}

}  // namespace
}  // namespace quarrow
