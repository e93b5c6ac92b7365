#pragma once

#include <string>

namespace quarrow::app {

class RideItem;

/// The "GPS " report line of one ride, without its line feed: the ride's name, how much of it the camera's
/// GPS covers, whether the camera's series holds a fix, the activity link and GPS choice, and where the GPS
/// that plays came from. Reads the item as it is now; GUI thread.
std::string gpsLine(const RideItem& item);

}  // namespace quarrow::app
