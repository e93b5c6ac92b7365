#include "Automation/GPSLine.h"

#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/StoredEnum.h"

namespace quarrow::app {

namespace {

const char* word(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string gpsLine(const RideItem& item) {
    const Ride& ride = *item.ride();
    // The share lies in 0…1; a value outside it from a damaged ride still prints a whole number.
    const int percent = base::clampedRound<int>(item.cameraGPSShare() * 100);
    std::string line = "GPS " + ride.name() + ": camera good " + std::to_string(percent) + "% fix=";
    line += word(item.cameraRide()->series()->isValid());
    line += std::string(" linked=") + word(item.link().has_value());
    line += std::string(" chosen=") + word(item.activityGPS());
    line += std::string(" uses=") + (item.usesActivityGPS() ? "activity" : "camera");
    line += " plays=";
    line += base::storedText(ride.telemetry().source);
    return line;
}

}  // namespace quarrow::app
