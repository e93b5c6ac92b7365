/*
 * Checks what the ride editor shows about a ride's sensor data: streams sorted into groups, the
 * rate and count line, the GPS and motion badges, and the toolbar's lane menu and help texts.
 * Streams come from rows(), and rides are built in place from hand-filled telemetry. Tables of
 * cases run under SCOPED_TRACE, which names the failing row. No state passes from one test to the
 * next.
 */
#include "RideEditor/EditorToolbarRules.h"
#include "RideEditor/SensorBadgeList.h"
#include "RideEditor/StreamGroup.h"
#include "Support/ModelSamples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;

// Appends one row per time, and the row's single cell holds that same time, so a value also tells
// which row it came from.
SensorStream rows(std::string key, std::vector<double> times, std::vector<std::string> columns = {"x"}) {
    SensorStream s;
    s.key = std::move(key);
    s.columns = std::move(columns);
    for (const double t : times) {
        const double cell[] = {t};
        s.append(t, cell);
    }
    return s;
}

// Only the exact key counts: lower-case gyro, ACCL with a trailing space and the empty key all
// land in other instead of failing.
TEST(StreamGroupTest, KeysFallIntoTheirGroupsExactly) {
    struct Case {
        const char* key;
        StreamGroup group;
    };
    const Case cases[] = {
        {"ACCL", StreamGroup::motion},   {"MAGN", StreamGroup::motion},  {"GPS9", StreamGroup::location},
        {"GPS5", StreamGroup::location}, {"UNIF", StreamGroup::content}, {"MWET", StreamGroup::audio},
        {"LSKP", StreamGroup::camera},   {"MSKP", StreamGroup::camera},  {"gyro", StreamGroup::other},
        {"ACCL ", StreamGroup::other},   {"", StreamGroup::other},       {"DVNM", StreamGroup::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(streamGroupOf(c.key), c.group);
    }
    EXPECT_EQ(base::fromStoredText<StreamGroup>("Camera"), StreamGroup::camera);
    EXPECT_EQ(base::fromStoredText<StreamGroup>("camera"), std::nullopt);
}

TEST(StreamGroupTest, SectionsKeepGroupOrderAndTheDataOrderWithin) {
    SensorData data;
    // SHUT is camera, GYRO and ACCL are motion, XYZW is other. Camera comes first in the data yet
    // second in the result: a fixed group order rules between sections, the data order only inside
    // one.
    data.streams = {rows("SHUT", {0}), rows("GYRO", {0}), rows("XYZW", {0}), rows("ACCL", {0})};
    const auto sections = groupedStreams(data);
    ASSERT_EQ(sections.size(), 3u) << "groups without streams show no section";
    EXPECT_EQ(sections[0].first, StreamGroup::motion);
    // The sections hold pointers into data.streams, not copies, so data must outlive them and its
    // vector must not be changed while they are in use.
    EXPECT_THAT(sections[0].second, ElementsAre(&data.streams[1], &data.streams[3]));
    EXPECT_EQ(sections[1].first, StreamGroup::camera);
    EXPECT_EQ(sections[2].first, StreamGroup::other);

    SensorData one;
    one.streams = {rows("ACCL", {0}), rows("GRAV", {0})};
    EXPECT_EQ(groupedStreams(one).size(), 1u);
    EXPECT_TRUE(groupedStreams(SensorData{}).empty());
}

TEST(StreamGroupTest, DetailsShowTheRateAndTheCount) {
    // Spreads count times evenly from 0 to span, both ends included, which leaves count - 1 gaps.
    // A count of one would divide by zero, hence the guard.
    const auto spaced = [](int count, double span) {
        std::vector<double> times;
        for (int i = 0; i < count; ++i) times.push_back(count > 1 ? span * i / (count - 1) : 0);
        return times;
    };
    struct Case {
        const char* what;
        SensorStream stream;
        const char* details;
    };
    SensorStream list = rows("SCEN", spaced(3, 2));
    list.isList = true;
    // The rate counts gaps, not rows: 250 rows over 25 s give 249 / 25 = 9.96, which is under 10
    // and so prints with a decimal, as 10.0. The format is chosen before the rounding. 103 rows
    // over 10 s give 10.2 and print as 10. One row or a zero span has nothing to divide by and
    // reads 0.0.
    const Case cases[] = {
        {"just under 10 a second keeps its decimal", rows("A", spaced(250, 249 / 9.96)), "10.0/s · 250 samples"},
        {"10 and above loses it", rows("B", spaced(103, 10)), "10/s · 103 samples"},
        {"one row has no rate", rows("C", {4.0}), "0.0/s · 1 sample"},
        {"thousands are grouped", rows("D", spaced(12000, 59.995)), "200/s · 12,000 samples"},
        {"a list says so", list, "1.0/s · 3 samples · list"},
        {"rows at one time have no span", rows("E", {1, 1, 1}), "0.0/s · 3 samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(streamDetails(c.stream, "en"), c.details);
    }
}

TEST(StreamGroupTest, TheValueAtThePlayheadAndTheColumnsHelp) {
    SensorStream s = rows("ACCL", {2, 3, 4}, {"x", "y", "z"});
    // Units pair with columns by position. A list shorter than the columns, or an empty entry,
    // leaves that column's name without brackets.
    s.units = {"m/s²", "m/s²"};
    EXPECT_EQ(columnsHelp(s), "x (m/s²), y (m/s²), z");
    s.units = {"m/s²", "", "m/s²"};
    EXPECT_EQ(columnsHelp(s), "x (m/s²), y, z (m/s²)");

    // The first row is at 2 s, so 1.4 is 0.6 s early and shows a dash, while 1.6 is 0.4 s early
    // and already shows that row. Halfway between two rows the earlier one is shown, and at 99 s
    // the last row still is.
    EXPECT_EQ(valueAt(s, 1.4), "—") << "more than half a second before the first row";
    EXPECT_EQ(valueAt(s, 1.6), s.describe(0));
    EXPECT_EQ(valueAt(s, 3.5), s.describe(1));
    EXPECT_EQ(valueAt(s, 99), s.describe(2));
    EXPECT_EQ(valueAt(SensorStream{}, 0), "—");
}

TEST(SensorBadgesTest, TheGPSBadgeFollowsTheFirstSourceThatHolds) {
    using Tint = SensorBadge::Tint;
    struct Case {
        const char* what;
        Telemetry::Source source;
        std::vector<GPSPoint> gps;
        std::optional<std::filesystem::path> gpx;
        const char* title;
        Tint tint;
        const char* helpStart;
    };
    // The telemetry's source decides, not the mere presence of points: the first case has points
    // but an activity as its source, and gets the activity's badge. For a camera source the points
    // are looked at as well, since points without a fix must turn the badge orange.
    const Case cases[] = {
        {"an activity wins over camera points", Telemetry::Source::activity, testing::fixes(0, 60), std::nullopt,
         "GPS from data", Tint::primary, "The camera had no fix"},
        {"a GPX track by its file",
         Telemetry::Source::gpx,
         {},
         "/tracks/Alps.gpx",
         "GPX",
         Tint::primary,
         "GPS from Alps.gpx"},
        {"a GPX track without its file",
         Telemetry::Source::gpx,
         {},
         std::nullopt,
         "GPX",
         Tint::primary,
         "GPS from a GPX file"},
        {"camera points with a fix", Telemetry::Source::gopro, testing::fixes(0, 60), std::nullopt, "GPS",
         Tint::primary, "GPS, 1 sample/s"},
        {"camera points never fixed",
         Telemetry::Source::gopro,
         {{0, 0, 0, 0, 0, 0, 99}, {1, 0, 0, 0, 0, 0, 99}},
         std::nullopt,
         "No fix",
         Tint::orange,
         "The camera recorded GPS but never locked"},
        {"no points", Telemetry::Source::none, {}, std::nullopt, "No GPS", Tint::secondary, "This file has no GPS."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Telemetry telemetry;
        telemetry.gps = c.gps;
        telemetry.source = c.source;
        const Ride ride("Ridge", {{"GX010001.MP4", nullptr, 0, 60, {}, std::nullopt}}, base::Size{1920, 1080},
                        media::Transform{}, 30, std::nullopt, std::move(telemetry), c.gpx, 0, RideExtras{});
        // The flag asks for the GPS badge. These rides carry no motion data, so exactly one badge
        // is left with it set, and none without it, not even the one for missing GPS.
        const auto badges = sensorBadges(ride, true);
        ASSERT_EQ(badges.size(), 1u);
        EXPECT_EQ(badges[0].title, c.title);
        EXPECT_EQ(badges[0].tint, c.tint);
        EXPECT_TRUE(badges[0].help.starts_with(c.helpStart)) << badges[0].help;
        EXPECT_TRUE(sensorBadges(ride, false).empty());
    }
}

TEST(SensorBadgesTest, MotionBadgesGiveTheirRateOverTheRide) {
    const auto rideOf = [](double seconds, std::size_t accel, std::size_t gyro) {
        Telemetry telemetry;
        telemetry.accel.resize(accel);
        telemetry.gyro.resize(gyro);
        return Ride("Ridge", {{"GX010001.MP4", nullptr, 0, seconds, {}, std::nullopt}}, base::Size{1920, 1080},
                    media::Transform{}, 30, std::nullopt, std::move(telemetry), std::nullopt, 0, RideExtras{});
    };
    // 120,000 entries over 600 s are 200 a second; 1,000 over 600 s are 1.67, rounded to 2.
    const auto badges = sensorBadges(rideOf(600, 120'000, 1'000), false);
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(badges[0], (SensorBadge{"Accel", "move.3d", SensorBadge::Tint::primary, "Accelerometer, 200 samples/s"}));
    EXPECT_EQ(badges[1].help, "Gyroscope, 2 samples/s");
    EXPECT_EQ(sensorBadges(rideOf(0.5, 40, 0), false).front().help, "Accelerometer, 40 samples/s")
        << "a ride shorter than a second divides by one";
    // A duration that is not a number also counts as one second, so the text shows the plain
    // count.
    EXPECT_EQ(sampleRate(7, std::numeric_limits<double>::quiet_NaN()), "7 samples/s");
    EXPECT_EQ(sampleRate(5, 2), "3 samples/s") << "halves round away from zero";
}

TEST(EditorToolbarRulesTest, TheLanesMenuHoldsEveryKindOnceUnderItsGroup) {
    const auto sections = laneMenuSections();
    std::vector<std::string> titles;
    std::vector<DataLaneKind> listed;
    for (const auto& section : sections) {
        titles.push_back(section.title);
        for (const DataLaneKind kind : section.kinds) {
            EXPECT_EQ(group(kind), section.title);
            listed.push_back(kind);
        }
    }
    EXPECT_THAT(titles, ElementsAre("Motion", "Audio", "Content", "Activity", "Engine"));
    EXPECT_THAT(sections[0].kinds, ElementsAre(DataLaneKind::lean, DataLaneKind::gForce));
    EXPECT_THAT(sections[3].kinds,
                ElementsAre(DataLaneKind::power, DataLaneKind::heartRate, DataLaneKind::cadence,
                            DataLaneKind::elevation, DataLaneKind::gradient, DataLaneKind::temperature));
    EXPECT_THAT(sections[4].kinds, ElementsAre(DataLaneKind::rpm, DataLaneKind::gear, DataLaneKind::sounds));
    // Sorted, the list can be compared whole with allCases, which must itself be in ascending
    // order: a missing kind and a repeated one both break the equality.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, base::allCases<DataLaneKind>()) << "no kind left out, none twice";
}

TEST(EditorToolbarRulesTest, TextsOfTheToolbar) {
    EXPECT_EQ(cropHelp("youtube-1080p"), "Choose which part of the picture fills the 1080p 16:9 frame (C)");
    EXPECT_EQ(cropHelp("no such preset"), cropHelp("youtube-1080p"));
    // Found by its shape rather than by id, so the test does not depend on a preset's name. The
    // iterators come from separate calls, which needs all() to return the same container each
    // time.
    const auto vertical = std::find_if(ExportPreset::all().begin(), ExportPreset::all().end(),
                                       [](const auto& p) { return p.isVertical(); });
    ASSERT_NE(vertical, ExportPreset::all().end());
    EXPECT_EQ(cropHelp(vertical->id), "Choose which part of the picture fills the " + vertical->name + " frame (C)");
    EXPECT_EQ(engineMenuTitle(false), "Analyze Engine Sound…");
    EXPECT_EQ(engineMenuTitle(true), "Tune Engine Reading…");
    EXPECT_EQ(withLane({DataLaneKind::lean}, DataLaneKind::rpm, true),
              (std::set<DataLaneKind>{DataLaneKind::lean, DataLaneKind::rpm}));
    EXPECT_EQ(withLane({DataLaneKind::lean}, DataLaneKind::lean, false), std::set<DataLaneKind>{});
    EXPECT_EQ(allLanes().size(), kDataLaneKindCount);
}

}  // namespace
}  // namespace quarrow::app
