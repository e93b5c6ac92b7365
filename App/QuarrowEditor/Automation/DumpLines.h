#pragma once

#include "Platform/Foundation/Date.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrow {
struct OverlayConfig;
}

namespace quarrow::app {

class ActivityItem;
class RideItem;

/// The report lines of the placing and ride dumps, without their line feeds. Numbers are written the same
/// whatever the locale: one decimal ("%.1f") or the shortest decimal that reads back; names as stored.

/// `["a", "b"]`, `[]` for none, in the order given.
std::string listText(const std::vector<std::string>& items);

/// A link's placement: offset to one decimal, the method's stored text, and the clock's offset to one
/// decimal or "-" ("12.3 matched clock=11.8").
std::string linkText(const ActivityAlignment& alignment);

/// A date as UTC "yyyy-MM-dd HH:mm:ss +0000".
std::string utcDescription(base::Date date);

/// What the placing dump says of a clip.
struct PlacedRideRow {
    std::string name;
    std::optional<ActivityAlignment> link;
    double correction = 0;
    std::string date;  // empty without a start date
    bool gps = false;  // the effective ride's series is usable
};
PlacedRideRow placedRideRow(const RideItem& item);
/// "RIDE <name> link=<link or none> correction=<s> date=<date> gps=<true|false>"
std::string placedRideLine(const PlacedRideRow& row);

/// "ACTIVITY <name> shift=<s> start=<UTC>" of the activity as shifted.
std::string activityLine(const std::string& name, double shift, base::Date start);
std::string activityLine(const ActivityItem& item);

/// What the ride dump says of a clip, from its effective ride's extras.
struct RideDumpRow {
    std::string name;
    std::optional<std::string> activity;  // the extras' activity's name
    double offset = 0;
    std::vector<std::string> motion;   // stored texts of the motion lanes, any order
    std::vector<std::string> metrics;  // stored texts of the activity's metrics, in its own order
};
RideDumpRow rideDumpRow(const RideItem& item);
/// "RIDE <name> activity=<name or none> offset=<%.1f> motion=<sorted list> metrics=<list>"
std::string rideDumpLine(const RideDumpRow& row);

/// "WIDGETS <sorted list> ftp=<s>", 0.0 without an FTP.
std::string widgetsLine(const std::vector<std::string>& widgets, std::optional<double> ftp);
std::string widgetsLine(const OverlayConfig& overlay);

/// "AUTO <name>: <clip's own settings> | plays with: <settings drawn with>".
std::string autoLine(const std::string& name, const std::string& own, const std::string& playsWith);

}  // namespace quarrow::app
