#pragma once

#include "ActivitiesWorkspace/SidebarTone.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"

#include <optional>
#include <string>

namespace quarrow::app {

class AppModel;
class RideItem;

/// What a clip's GPS badge and its chooser are made from, read from the model once per draw.
struct GPSFacts {
    std::string rideName;
    bool fromGPX = false;                         // the camera ride's GPS came from an attached GPX file
    std::optional<std::string> gpxFileName;       // that file's name, when the ride knows it
    bool cameraHasPoints = false;                 // the camera recorded GPS points at all
    bool cameraSeriesValid = false;               // they make a usable series
    double share = 0;                             // of the clip covered by good camera GPS, 0…1
    bool linked = false;                          // the clip has a link
    std::optional<std::string> activityFileName;  // of the linked activity item, when the project has it
    std::optional<ActivityAlignment> alignment;   // the link's placement
    bool activityGPS = false;                     // the user chose the activity's GPS
    bool activityHasGPS = false;                  // the linked activity has positions
    bool usesActivityGPS = false;
    bool projectHasActivities = false;
};

GPSFacts gpsFacts(const AppModel& model, const RideItem& item);

/// A badge's title, symbol and colour.
struct BadgeLook {
    std::string title;
    std::string symbol;
    SidebarTone tone = SidebarTone::secondary;

    bool operator==(const BadgeLook&) const = default;
};

/// The GPS badge: "GPX" for a ride with an attached track; else the activity's kind and " GPS" (green) while
/// the clip uses the activity's GPS, "No GPS", "No fix" (orange), and by the camera's share "GPS" (from 90 %),
/// "GPS poor" (under 5 %, orange) or "GPS 57%" (orange).
BadgeLook gpsBadgeLook(const GPSFacts& facts);
/// Only a badge of camera GPS opens the chooser; a ride on a GPX track has nothing to choose.
bool gpsBadgeOpensChooser(const GPSFacts& facts);
/// The badge's help: where the clip's GPS comes from, and for a chooser badge " Click to see or change it.".
std::string gpsBadgeHelp(const GPSFacts& facts);
/// A phrase on the camera's GPS: "this file has none", "it never locked onto satellites", "good for the
/// whole clip" (from 99.5 %) or "good for 97% of the clip".
std::string gpsCameraDetail(const GPSFacts& facts);

/// One choice of the chooser.
struct GPSChoice {
    bool selected = false;
    bool enabled = false;
    std::string title;
    std::string detail;

    bool operator==(const GPSChoice&) const = default;
};

/// The chooser's content, top to bottom.
struct GPSChooserContent {
    std::string heading;                     // "GPS for " and the clip's name
    GPSChoice camera;                        // chooses the camera's GPS
    std::optional<GPSChoice> activity;       // chooses the linked activity's, when the project has that activity
    std::string note;                        // in place of the activity choice when there is none
    std::optional<std::string> alignButton;  // "Line Up Data…" or "Align Data…", when there are activities
};

GPSChooserContent gpsChooser(const GPSFacts& facts);

}  // namespace quarrow::app
