/*
 * Turns a clip's GPS situation into its badge, the badge's help and the chooser opened from it.
 * `gpsFacts` reads model and clip once into plain values, and the other functions work from those
 * alone. Badge and help test the cases in the same order, GPX first, then the activity's GPS, then
 * the camera's, so they describe the same source.
 */
#include "ActivitiesWorkspace/GPSBadgeRules.h"

#include "ActivitiesWorkspace/ActivityKind.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Telemetry/Telemetry.h"

#include <cctype>
#include <cmath>

namespace quarrow::app {

namespace {

// Halves away from zero.
std::string percent(double share) { return std::to_string(std::lround(share * 100)) + "%"; }

std::string lowered(std::string_view text) {
    std::string out(text);
    // `std::tolower` is undefined for negative values other than EOF, and a plain char can be
    // negative for UTF-8 bytes, hence the cast.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string capitalised(std::string text) {
    // Indexing is guarded so that empty text comes back unchanged; only the first byte is touched.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

GPSFacts gpsFacts(const AppModel& model, const RideItem& item) {
    GPSFacts facts;
    // GPS source, points and validity are read from the camera's recording and not from
    // `item.ride()`, which supplies only the name. Both this pointer and its series must be
    // non-null.
    const Ride& camera = *item.cameraRide();
    facts.rideName = item.ride()->name();
    facts.fromGPX = camera.telemetry().source == Telemetry::Source::gpx;
    if (camera.gpxURL()) facts.gpxFileName = camera.gpxURL()->filename().string();
    facts.cameraHasPoints = !camera.telemetry().gps.empty();
    facts.cameraSeriesValid = camera.series()->isValid();
    facts.share = item.cameraGPSShare();
    facts.activityGPS = item.activityGPS();
    facts.activityHasGPS = item.activityHasGPS();
    facts.usesActivityGPS = item.usesActivityGPS();
    facts.projectHasActivities = !model.activities().empty();
    if (const auto& link = item.link()) {
        // Set even when the model no longer finds the activity, so `linked` can be true without a
        // file name. Code reading the name has to allow for that; the alignment is present
        // whenever `linked` is.
        facts.linked = true;
        facts.alignment = link->alignment;
        if (const auto activity = model.activity(link->activityID))
            facts.activityFileName = activity->url().filename().string();
    }
    return facts;
}

// The order matters: the share is looked at only once the camera is known to be the source and to
// have a valid series.
BadgeLook gpsBadgeLook(const GPSFacts& facts) {
    if (facts.fromGPX) return {"GPX", "location.fill", SidebarTone::secondary};
    if (facts.usesActivityGPS) {
        const std::string kind = facts.activityFileName ? activityKind(*facts.activityFileName) : "Data";
        return {kind + " GPS", "location.fill", SidebarTone::green};
    }
    if (!facts.cameraHasPoints) return {"No GPS", "location.slash", SidebarTone::secondary};
    if (!facts.cameraSeriesValid) return {"No fix", "location.slash", SidebarTone::orange};
    // A share of 0.93 gives a plain "GPS", 0.42 an orange "GPS 42%" and 0.03 "GPS poor"; 0.05
    // itself still shows a percentage.
    if (facts.share >= 0.9) return {"GPS", "location.fill", SidebarTone::secondary};
    if (facts.share < 0.05) return {"GPS poor", "location.fill", SidebarTone::orange};
    return {"GPS " + percent(facts.share), "location.fill", SidebarTone::orange};
}

// `gpsBadgeHelp` tests the same fact and leaves out its invitation to click, so the two must
// change together.
bool gpsBadgeOpensChooser(const GPSFacts& facts) { return !facts.fromGPX; }

// Starts in lower case and has no full stop because the help puts it after a colon; the chooser
// capitalises it and adds the ending.
std::string gpsCameraDetail(const GPSFacts& facts) {
    if (!facts.cameraHasPoints) return "this file has none";
    if (!facts.cameraSeriesValid) return "it never locked onto satellites";
    // From 0.995 on, the percentage would round to 100, so words replace it; 0.994 still reads
    // 99%.
    if (facts.share >= 0.995) return "good for the whole clip";
    return "good for " + percent(facts.share) + " of the clip";
}

std::string gpsBadgeHelp(const GPSFacts& facts) {
    if (facts.fromGPX) return "GPS from " + facts.gpxFileName.value_or("a GPX file");
    std::string summary;
    if (facts.usesActivityGPS) {
        summary = "GPS from " + facts.activityFileName.value_or("the lined-up activity");
        // `activityGPS` tells a choice made for this clip from activity GPS that is in use without
        // one.
        summary += facts.activityGPS ? ", chosen for this clip." : ": the camera never got a fix.";
    } else {
        summary = "GPS from the camera: " + gpsCameraDetail(facts) + ".";
    }
    return summary + " Click to see or change it.";
}

GPSChooserContent gpsChooser(const GPSFacts& facts) {
    GPSChooserContent content;
    content.heading = "GPS for " + facts.rideName;
    // The opposite of the activity's `selected`, so the two entries are never both marked.
    content.camera.selected = !facts.usesActivityGPS;
    content.camera.enabled = facts.cameraSeriesValid;
    content.camera.title = "The camera's GPS";
    content.camera.detail = capitalised(gpsCameraDetail(facts));
    // The bound is the one in `gpsCameraDetail`, so the remark about the rest follows a percentage
    // and not "Good for the whole clip". Changing one bound alone would break that.
    content.camera.detail += facts.cameraSeriesValid && facts.share < 0.995
                                 ? " (a 3D fix and DOP under 5): the rest has no speed or gears."
                                 : ".";
    // The entry is titled with the file name, so a link without one gets the note instead.
    if (facts.linked && facts.activityFileName) {
        GPSChoice activity;
        activity.selected = facts.usesActivityGPS;
        activity.enabled = facts.activityHasGPS;
        activity.title = *facts.activityFileName;
        activity.detail = facts.activityHasGPS ? "Lined up by " + lowered(facts.alignment->summary()) +
                                                     ". Its GPS for the whole clip: position, speed, gears."
                                               : "Has no GPS positions to use.";
        content.activity = std::move(activity);
    } else {
        content.note = facts.projectHasActivities
                           ? "No GPX or FIT is lined up with this clip yet."
                           : "Add the ride's GPX or FIT file (drop it on the sidebar) to use its GPS.";
    }
    // Stays empty in a project without activities, where the note asks for a file first.
    if (facts.projectHasActivities) content.alignButton = facts.linked ? "Align Data\u2026" : "Line Up Data\u2026";
    return content;
}

}  // namespace quarrow::app
