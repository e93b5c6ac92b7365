#include "Platform/Maps/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarrow::maps {
namespace {

/// The sphere of the web maps: the WGS 84 equatorial radius.
constexpr double kEarthRadius = 6378137.0;
/// Where the square world ends: atan(sinh(π)).
constexpr double kMaxLatitude = 85.05112877980659;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

MapPoint mapPoint(double latitude, double longitude) {
    const double phi = radians(std::clamp(latitude, -kMaxLatitude, kMaxLatitude));
    const double x = (longitude + 180) / 360 * kWorldSize;
    const double y = (0.5 - std::log(std::tan(std::numbers::pi / 4 + phi / 2)) / (2 * std::numbers::pi)) * kWorldSize;
    return {x, y};
}

double mapPointsPerMeter(double latitude) {
    const double phi = radians(std::clamp(latitude, -kMaxLatitude, kMaxLatitude));
    return kWorldSize / (2 * std::numbers::pi * kEarthRadius * std::cos(phi));
}

}  // namespace quarrow::maps
