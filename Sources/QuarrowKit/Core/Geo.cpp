/*
 * Computes distances and bearings on a sphere in radians, and sets the scales of a flat local
 * plane that uses the same earth radius.
 */
#include "QuarrowKit/Core/Geo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarrow {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

}  // namespace

double Geo::distance(double lat1, double lon1, double lat2, double lon2) {
    const double phi1 = lat1 * kRadiansPerDegree;
    const double phi2 = lat2 * kRadiansPerDegree;
    const double dPhi = (lat2 - lat1) * kRadiansPerDegree;
    const double dLambda = (lon2 - lon1) * kRadiansPerDegree;
    const double sinPhi = std::sin(dPhi / 2);
    const double sinLambda = std::sin(dLambda / 2);
    // Rounding can push a a hair past 1 for antipodal points, where √(1 − a) would be NaN.
    const double a = std::clamp(sinPhi * sinPhi + std::cos(phi1) * std::cos(phi2) * sinLambda * sinLambda, 0.0, 1.0);
    // At a = 0 this gives 0, and at a = 1 it gives π times the radius, half the circumference.
    return std::atan2(std::sqrt(a), std::sqrt(1 - a)) * (2 * earthRadius);
}

double Geo::bearing(double lat1, double lon1, double lat2, double lon2) {
    const double phi1 = lat1 * kRadiansPerDegree;
    const double phi2 = lat2 * kRadiansPerDegree;
    const double dLambda = (lon2 - lon1) * kRadiansPerDegree;
    const double theta =
        std::atan2(std::sin(dLambda) * std::cos(phi2),
                   std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
    // atan2 gives −180 to 180 degrees; adding 360 before fmod turns −90 into 270 and leaves 90 as
    // 90.
    return std::fmod(theta / kRadiansPerDegree + 360, 360);
}

LocalProjection::LocalProjection(double lat0, double lon0)
    : lat0(lat0), lon0(lon0), kx(0), ky(Geo::earthRadius * std::numbers::pi / 180) {
    // Set in the body because kx is declared before ky and so would be initialised before it. At
    // 60° latitude kx is half of ky.
    kx = ky * std::cos(lat0 * kRadiansPerDegree);
}

}  // namespace quarrow
