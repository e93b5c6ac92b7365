#pragma once

namespace quarrow {

/// Spherical-earth distance and direction between GPS positions. Angles are degrees.
namespace Geo {

inline constexpr double earthRadius = 6371008.8;  // metres

/// Great-circle (haversine) distance in metres.
double distance(double lat1, double lon1, double lat2, double lon2);

/// Initial bearing from the first position to the second, clockwise from north, in [0, 360).
double bearing(double lat1, double lon1, double lat2, double lon2);

}  // namespace Geo

struct Vec2 {
    double x = 0;
    double y = 0;
    bool operator==(const Vec2&) const = default;
};

/// A flat plane in metres around an origin, for matching positions close to it. Longitudes are not
/// wrapped: across the ±180° meridian x follows the raw difference.
struct LocalProjection {
    double lat0 = 0;
    double lon0 = 0;
    double kx = 0;  // metres per degree of longitude at the origin's latitude
    double ky = 0;  // metres per degree of latitude

    LocalProjection(double lat0, double lon0);

    /// Metres east (x) and north (y) of the origin.
    Vec2 xy(double lat, double lon) const { return {(lon - lon0) * kx, (lat - lat0) * ky}; }
};

}  // namespace quarrow
