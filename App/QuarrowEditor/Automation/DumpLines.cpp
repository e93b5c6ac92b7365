/*
 * Turns rides, activities and overlay settings into single lines of text. For a ride this takes
 * two steps: its values are read into a plain row, and the row is then formatted, so the format
 * does not depend on a RideItem. The activity and widget lines reach the same split by overloads,
 * where the one given an object passes plain values to the other. Motion lanes and widgets are
 * sorted as they are printed, whereas an activity's metrics keep their order.
 */
#include "Automation/DumpLines.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/RideExtras.h"

#include <algorithm>

namespace quarrow::app {

namespace {

// Byte order of UTF-8 is code point order: upper case before lower case.
std::vector<std::string> sorted(std::vector<std::string> items) {
    // By bytes "Zone" comes before "altitude", whatever the locale.
    std::sort(items.begin(), items.end());
    return items;
}

}  // namespace

std::string listText(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes before each item but the first, so none trails and an empty list
        // gives "[]".
        if (i > 0) text += ", ";
        text += "\"" + items[i] + "\"";
    }
    return text + "]";
}

std::string linkText(const ActivityAlignment& alignment) {
    // A dash marks a missing clock offset, which keeps it apart from a measured 0.0.
    const std::string clock = alignment.clockOffset ? base::formatted("%.1f", *alignment.clockOffset) : "-";
    return base::formatted("%.1f", alignment.offset) + " " + std::string(base::storedText(alignment.method)) +
           " clock=" + clock;
}

std::string utcDescription(base::Date date) {
    // The offset can be fixed text because the date is formatted in UTC. The POSIX locale keeps
    // the user's own date settings out.
    return base::formatDate(date, "yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "UTC") + " +0000";
}

PlacedRideRow placedRideRow(const RideItem& item) {
    PlacedRideRow row;
    row.name = item.ride()->name();
    // Left empty without a link, which the line prints as "none".
    if (item.link()) row.link = item.link()->alignment;
    row.correction = item.clockCorrection();
    row.date = item.dateText();
    row.gps = item.ride()->series()->isValid();
    return row;
}

std::string placedRideLine(const PlacedRideRow& row) {
    return "RIDE " + row.name + " link=" + (row.link ? linkText(*row.link) : std::string("none")) +
           " correction=" + base::shortestDecimal(row.correction) + " date=" + row.date +
           " gps=" + (row.gps ? "true" : "false");
}

std::string activityLine(const std::string& name, double shift, base::Date start) {
    return "ACTIVITY " + name + " shift=" + base::shortestDecimal(shift) + " start=" + utcDescription(start);
}

std::string activityLine(const ActivityItem& item) {
    // The start is passed on as the activity holds it; the shift is printed beside it and not
    // added here.
    return activityLine(item.activity()->name, item.timeShift(), item.activity()->start);
}

RideDumpRow rideDumpRow(const RideItem& item) {
    const Ride& ride = *item.ride();
    const RideExtras& extras = ride.extras();
    RideDumpRow row;
    row.name = ride.name();
    // Read whether or not there is an activity, so a line with "activity=none" still prints an
    // offset.
    row.offset = extras.activityOffset;
    for (const auto& entry : extras.motion) row.motion.emplace_back(base::storedText(entry.first));
    if (extras.activity) {
        row.activity = extras.activity->name;
        for (const auto metric : extras.activity->metrics()) row.metrics.emplace_back(base::storedText(metric));
    }
    return row;
}

std::string rideDumpLine(const RideDumpRow& row) {
    return "RIDE " + row.name + " activity=" + row.activity.value_or("none") +
           " offset=" + base::formatted("%.1f", row.offset) + " motion=" + listText(sorted(row.motion)) +
           " metrics=" + listText(row.metrics);
}

std::string widgetsLine(const std::vector<std::string>& widgets, std::optional<double> ftp) {
    // A missing FTP prints the same as one of 0.
    return "WIDGETS " + listText(sorted(widgets)) + " ftp=" + base::shortestDecimal(ftp.value_or(0));
}

std::string widgetsLine(const OverlayConfig& overlay) {
    std::vector<std::string> widgets;
    for (const auto kind : overlay.widgets) widgets.emplace_back(base::storedText(kind));
    return widgetsLine(widgets, overlay.ftp);
}

std::string autoLine(const std::string& name, const std::string& own, const std::string& playsWith) {
    return "AUTO " + name + ": " + own + " | plays with: " + playsWith;
}

}  // namespace quarrow::app
