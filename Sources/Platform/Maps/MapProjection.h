#pragma once

#include "Platform/Foundation/Geometry.h"

namespace quarrow::maps {

/// A place on the flat world of the spherical Web-Mercator projection, the projection of every web map's
/// tiles, so that a tile source can fill any rectangle of it. The world is `kWorldSize` points square, x
/// growing eastward from the antimeridian and y southward from the northern edge (85.0511° N).
struct MapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MapPoint&) const = default;
};

/// A rectangle of map points; its y grows southward, as the points' does.
using MapRect = base::Rect;

/// The side of the world in map points: 2^28, so that a point is finer than a tile pixel at zoom level 20.
inline constexpr double kWorldSize = 268435456.0;

/// The map point of a latitude and longitude in degrees. Latitudes beyond the projection's ±85.0511° are
/// taken at its edge, where the map ends; longitudes are not wrapped.
MapPoint mapPoint(double latitude, double longitude);

/// How many map points one metre on the ground spans at a latitude in degrees: the projection stretches
/// distances by 1 / cos(latitude).
double mapPointsPerMeter(double latitude);

}  // namespace quarrow::maps
