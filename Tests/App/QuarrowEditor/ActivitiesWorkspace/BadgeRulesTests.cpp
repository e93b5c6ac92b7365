/*
 * Checks the wording and colour of the two badges a clip can carry, one for the source of its GPS
 * and one for the activity data lined up with it. The GPS half builds plain GPSFacts values with
 * camera() and linked(), bends single fields and passes them to the look, help and chooser
 * functions, so no model or window takes part. The data half pairs a DataLink with an
 * ActivityItem, and at the end asks through a model. The tables pin exact texts and limits, so a
 * change to either has to be made here too.
 */
#include "ActivitiesWorkspace/DataBadgeRules.h"
#include "ActivitiesWorkspace/GPSBadgeRules.h"

#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using Method = ActivityAlignment::Method;

// The offset of 12 is arbitrary, as no expectation here reads it. An omitted score stays empty,
// and the help text then gives no match figure.
ActivityAlignment placed(Method method, std::optional<double> score = std::nullopt,
                         std::optional<double> margin = std::nullopt) {
    ActivityAlignment a;
    a.offset = 12;
    a.method = method;
    a.score = score;
    a.margin = margin;
    return a;
}

/// A clip with good camera GPS over `share` of it, not lined up, in a project without activities.
GPSFacts camera(double share) {
    GPSFacts facts;
    facts.rideName = "GX010042";
    facts.cameraHasPoints = true;
    // Set whatever the share, even 0, so a case of a camera that never got a fix has to clear this
    // flag itself.
    facts.cameraSeriesValid = true;
    facts.share = share;
    return facts;
}

/// The same clip lined up with "evening.fit" (positions in it) by matching.
GPSFacts linked(GPSFacts facts, bool chosen) {
    facts.linked = true;
    facts.activityFileName = "evening.fit";
    facts.alignment = placed(Method::matched, 0.8);
    facts.activityHasGPS = true;
    facts.activityGPS = chosen;
    // Worked out at the time of the call: a camera without a valid series falls back on the
    // activity's GPS even when that was not chosen. A change to cameraSeriesValid must therefore
    // come before linked(), or this flag has to be set by hand afterwards.
    facts.usesActivityGPS = chosen || !facts.cameraSeriesValid;
    facts.projectHasActivities = true;
    return facts;
}

// The limits compare the raw share, not the rounded percentage. 0.899 is under 0.90, so it turns
// orange although it is shown as 90%, and 0.049 is under 0.05, so it reads as poor although it
// would round to 5%.
TEST(GPSBadge, TitleAndColourFollowTheSourceAndTheCamerasShare) {
    GPSFacts gpx = camera(1);
    gpx.fromGPX = true;
    GPSFacts none = camera(0);
    none.cameraHasPoints = false;
    none.cameraSeriesValid = false;
    GPSFacts noFix = camera(0);
    noFix.cameraSeriesValid = false;
    GPSFacts gpxLinked = linked(gpx, true);  // a GPX track stays the badge even with an activity's GPS chosen
    gpxLinked.fromGPX = true;
    GPSFacts lostActivity = linked(noFix, false);
    // The activity's GPS is still in use, but without a file name the title cannot take the file's
    // type and falls back on "Data".
    lostActivity.activityFileName.reset();
    const struct {
        const char* name;
        GPSFacts facts;
        BadgeLook look;
    } rows[] = {
        {"GPX", gpx, {"GPX", "location.fill", SidebarTone::secondary}},
        {"GPX and linked", gpxLinked, {"GPX", "location.fill", SidebarTone::secondary}},
        {"no points", none, {"No GPS", "location.slash", SidebarTone::secondary}},
        {"no fix", noFix, {"No fix", "location.slash", SidebarTone::orange}},
        {"0.90", camera(0.90), {"GPS", "location.fill", SidebarTone::secondary}},
        {"0.899", camera(0.899), {"GPS 90%", "location.fill", SidebarTone::orange}},
        {"0.05", camera(0.05), {"GPS 5%", "location.fill", SidebarTone::orange}},
        {"0.049", camera(0.049), {"GPS poor", "location.fill", SidebarTone::orange}},
        {"0.125 rounds half away", camera(0.125), {"GPS 13%", "location.fill", SidebarTone::orange}},
        {"activity chosen", linked(camera(1), true), {"FIT GPS", "location.fill", SidebarTone::green}},
        {"activity not chosen", linked(camera(1), false), {"GPS", "location.fill", SidebarTone::secondary}},
        {"no fix takes the activity's", linked(noFix, false), {"FIT GPS", "location.fill", SidebarTone::green}},
        {"activity item gone", lostActivity, {"Data GPS", "location.fill", SidebarTone::green}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gpsBadgeLook(row.facts), row.look);
        // The chooser opens in every row but those from a GPX track, even for a clip with no GPS
        // at all, since it then tells how to add some.
        EXPECT_EQ(gpsBadgeOpensChooser(row.facts), !row.facts.fromGPX);
    }
}

// The whole clip is claimed as soon as the percentage would round to 100: 0.994 gives 99%, while
// 0.995 is 99.5 and counts as the whole.
TEST(GPSBadge, HelpSaysWhereTheGPSComesFrom) {
    GPSFacts gpx = camera(1);
    gpx.fromGPX = true;
    GPSFacts gpxNamed = gpx;
    gpxNamed.gpxFileName = "track.gpx";
    GPSFacts noFix = camera(0);
    noFix.cameraSeriesValid = false;
    GPSFacts lost = linked(camera(1), true);
    // Still chosen, so the text has to speak of the lined-up activity in general words where it
    // would have named the file.
    lost.activityFileName.reset();
    const struct {
        const char* name;
        GPSFacts facts;
        const char* help;
    } rows[] = {
        {"GPX without a file", gpx, "GPS from a GPX file"},
        {"GPX", gpxNamed, "GPS from track.gpx"},
        {"camera 0.994", camera(0.994), "GPS from the camera: good for 99% of the clip. Click to see or change it."},
        {"camera 0.995", camera(0.995), "GPS from the camera: good for the whole clip. Click to see or change it."},
        {"chosen", linked(camera(1), true), "GPS from evening.fit, chosen for this clip. Click to see or change it."},
        {"no fix", linked(noFix, false),
         "GPS from evening.fit: the camera never got a fix. Click to see or change it."},
        {"activity gone", lost, "GPS from the lined-up activity, chosen for this clip. Click to see or change it."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gpsBadgeHelp(row.facts), row.help);
    }
}

TEST(GPSBadge, ChooserOffersTheCameraAndTheLinkedActivity) {
    {
        SCOPED_TRACE("no GPS, no activities");
        GPSFacts facts = camera(0);
        facts.cameraHasPoints = false;
        facts.cameraSeriesValid = false;
        const auto content = gpsChooser(facts);
        EXPECT_EQ(content.heading, "GPS for GX010042");
        // The first flag follows the source in use and the second whether it can be picked. They
        // are independent: here the camera remains the source although it has nothing to offer.
        EXPECT_EQ(content.camera, (GPSChoice{true, false, "The camera's GPS", "This file has none."}));
        EXPECT_FALSE(content.activity);
        EXPECT_EQ(content.note, "Add the ride's GPX or FIT file (drop it on the sidebar) to use its GPS.");
        EXPECT_FALSE(content.alignButton);
    }
    {
        SCOPED_TRACE("activities, none lined up");
        GPSFacts facts = camera(0.994);
        facts.projectHasActivities = true;
        const auto content = gpsChooser(facts);
        EXPECT_EQ(content.camera.detail,
                  "Good for 99% of the clip (a 3D fix and DOP under 5): the rest has no speed or gears.");
        EXPECT_EQ(content.note, "No GPX or FIT is lined up with this clip yet.");
        EXPECT_EQ(content.alignButton, "Line Up Data\u2026");
        // The same limit of 0.995 as in the badge's help, so that badge and chooser agree about
        // one clip.
        EXPECT_EQ(gpsChooser(camera(0.995)).camera.detail, "Good for the whole clip.");
    }
    {
        SCOPED_TRACE("no fix, lined up by the GPS clock");
        GPSFacts facts = linked(camera(0), false);
        // linked() still saw a valid camera above, so usesActivityGPS has to follow by hand on the
        // next line.
        facts.cameraSeriesValid = false;
        facts.usesActivityGPS = true;
        facts.alignment = placed(Method::gpsClock);
        const auto content = gpsChooser(facts);
        EXPECT_EQ(content.camera, (GPSChoice{false, false, "The camera's GPS", "It never locked onto satellites."}));
        EXPECT_EQ(content.activity,
                  (GPSChoice{true, true, "evening.fit",
                             "Lined up by gps clock. Its GPS for the whole clip: position, speed, gears."}));
        // With an activity lined up there is nothing left to advise, so the note is empty, and the
        // button's label changes from lining up to aligning.
        EXPECT_TRUE(content.note.empty());
        EXPECT_EQ(content.alignButton, "Align Data\u2026");
    }
    {
        SCOPED_TRACE("lined up with an activity without positions");
        GPSFacts facts = linked(camera(1), false);
        // The link stands and only the positions are missing, so the activity is still listed but
        // is neither in use nor open to be picked.
        facts.activityHasGPS = false;
        const auto activity = gpsChooser(facts).activity;
        ASSERT_TRUE(activity);
        EXPECT_EQ(*activity, (GPSChoice{false, false, "evening.fit", "Has no GPS positions to use."}));
    }
}

// Two things ask for a check: a match with a small margin (0.05 against 0.3 at the same score of
// 0.82) and the camera's clock, even with a score of 0.95. A low score alone does not, as 0.10 set
// by hand stays green. The title takes the file's type, the help the activity's own name.
TEST(DataBadge, NamesTheMethodOrAsksForACheck) {
    const auto activity = std::make_shared<ActivityItem>(
        "/rides/evening.fit", std::make_shared<const Activity>("Evening Ride", base::Date{}));
    const auto link = [&](ActivityAlignment alignment) { return DataLink{activity->id(), alignment}; };
    const struct {
        const char* name;
        ActivityAlignment alignment;
        DataBadgeLook look;
    } rows[] = {
        {"matched",
         placed(Method::matched, 0.82, 0.3),
         {"FIT \u00b7 Matched", SidebarTone::green,
          "Lined up with Evening Ride (Matched, match 0.82). Click to check or adjust."}},
        {"narrow margin",
         placed(Method::matched, 0.82, 0.05),
         {"FIT \u00b7 check sync", SidebarTone::orange,
          "Lined up with Evening Ride (Matched, match 0.82). Click to check or adjust."}},
        {"camera clock",
         placed(Method::cameraClock, 0.95),
         {"FIT \u00b7 check sync", SidebarTone::orange,
          "Lined up with Evening Ride (Camera clock, match 0.95). Click to check or adjust."}},
        {"GPS clock without a score",
         placed(Method::gpsClock),
         {"FIT \u00b7 GPS clock", SidebarTone::green,
          "Lined up with Evening Ride (GPS clock). Click to check or adjust."}},
        {"by hand with a low score",
         placed(Method::manual, 0.1),
         {"FIT \u00b7 Set by hand", SidebarTone::green,
          "Lined up with Evening Ride (Set by hand, match 0.10). Click to check or adjust."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dataBadge(link(row.alignment), activity.get(), true), row.look);
    }
}

TEST(DataBadge, WithoutAnActivityItShowsOnlyWhereThereAreActivities) {
    const DataBadgeLook notLinedUp{"Data \u00b7 not lined up", SidebarTone::secondary,
                                   "This clip's time isn't inside any activity. Click to line it up anyway: by "
                                   "matching its data, or by hand."};
    // A link to an id that belongs to no activity here, so it is passed with a null activity. It
    // has to look just like no link at all.
    const DataLink stale{base::Uuid::random(), placed(Method::matched, 0.9)};
    EXPECT_EQ(dataBadge(std::nullopt, nullptr, true), notLinedUp);
    EXPECT_EQ(dataBadge(stale, nullptr, true), notLinedUp);
    EXPECT_FALSE(dataBadge(std::nullopt, nullptr, false));
    EXPECT_FALSE(dataBadge(stale, nullptr, false));

    // Read from the model: a project gains its first activity.
    testing::ModelFixture f;
    const auto ride = f.addRide(30);
    // This overload takes what it needs from the model. The ride itself is not touched between the
    // two calls, so the badge appears only because the project now has an activity.
    EXPECT_FALSE(dataBadge(f.model, *ride));
    f.model.setActivities(
        {std::make_shared<ActivityItem>("a.gpx", std::make_shared<const Activity>("a", base::Date{}))});
    EXPECT_EQ(dataBadge(f.model, *ride), notLinedUp);
}

}  // namespace
}  // namespace quarrow::app
