/*
 * Checks the reading of GPX and TCX tracks, first on small documents built in place and then on
 * fixture files. gpx() and trkpt() produce the markup, and decode(), decoded() and failure() run
 * it through TrackXML and hand back the optional result, the activity itself or the error text.
 * The synthetic tests each vary one aspect, such as times, names, extensions, nesting or entities.
 * The fixture tests mostly go through ActivityFile::load, which works from a path and adds checks
 * of its own.
 */
#include "QuarrowKit/Activity/TrackXML.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// "file-name" is the fallback name; finding it in a result shows that the document supplied no
// name that counts.
std::optional<Activity> decode(const std::string& document) { return TrackXML::decode(document, "file-name"); }

// ASSERT macros work only in functions returning void, so a missing activity is recorded with
// EXPECT and replaced by an empty one. The test then goes on without dereferencing an empty
// optional.
Activity decoded(const std::string& document) {
    const auto activity = decode(document);
    EXPECT_TRUE(activity.has_value()) << document;
    return activity ? *activity : Activity("none", base::Date{});
}

std::string gpx(const std::string& body, const std::string& creator = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\"" +
           (creator.empty() ? std::string() : " creator=\"" + creator + "\"") +
           " xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">" +
           body + "</gpx>";
}

// An empty time leaves the element out altogether. Latitude and longitude are text, so that a test
// decides the exact digits the parser sees.
std::string trkpt(const std::string& time, const std::string& inner = "", const std::string& lat = "45.1",
                  const std::string& lon = "7.2") {
    return "<trkpt lat=\"" + lat + "\" lon=\"" + lon + "\">" + inner +
           (time.empty() ? "" : "<time>" + time + "</time>") + "</trkpt>";
}

// Returns a copy, so it can be called on a temporary activity. An absent channel gives an empty
// vector, which must not be indexed.
std::vector<double> values(const Activity& activity, ActivityMetric metric) {
    const auto found = activity.channels.find(metric);
    return found == activity.channels.end() ? std::vector<double>() : found->second;
}

// Returns the message so that callers can match it in whole or in part. A document that is
// accepted gives "no error", which then appears in the failed comparison.
std::string failure(const std::string& document) {
    try {
        decode(document);
    } catch (const QuarrowError& error) {
        EXPECT_EQ(error.kind(), QuarrowError::Kind::invalidFile);
        EXPECT_EQ(error.file(), std::nullopt);
        return error.what();
    }
    return "no error";
}

TEST(TrackXML, GPXTrackPointsWithElevationAndDerivedChannels) {
    // 15 points one second and about 11.1 m apart, climbing 1 m each.
    std::string points;
    // 0.0001 degrees of latitude are about 11.12 m, and the longitude stays fixed, so the whole
    // distance comes from the latitude. The spaces around the elevation check that numbers are
    // read with surrounding blanks.
    for (int i = 0; i < 15; ++i) {
        points +=
            trkpt("2024-05-01T10:20:" + std::to_string(30 + i) + "Z", "<ele> " + std::to_string(100 + i) + " </ele>",
                  base::formatted("%.4f", 45 + i * 0.0001), "7.0");
    }
    const auto activity = decoded(gpx("<trk><trkseg>" + points + "</trkseg></trk>"));
    EXPECT_EQ(activity.name, "file-name");
    EXPECT_EQ(activity.start, *base::parseISO8601("2024-05-01T10:20:30Z"));
    ASSERT_EQ(activity.count(), 15u);
    EXPECT_EQ(activity.times[14], 14);
    EXPECT_EQ(activity.lat[1], 45.0001);
    EXPECT_EQ(values(activity, ActivityMetric::altitude)[14], 114);
    // The document holds only positions, times and elevations; speed, distance and grade are
    // derived from them. Comparing vectors also fixes the order in which metrics() lists the
    // channels.
    EXPECT_EQ(activity.metrics(), (std::vector{ActivityMetric::speed, ActivityMetric::distance,
                                               ActivityMetric::altitude, ActivityMetric::grade}));
    EXPECT_NEAR(*activity.totalDistance(), 14 * 11.12, 0.1);
    // Sample 7 is in the middle, with neighbours on both sides. One second per step gives 11.12
    // m/s, and 1 m of climb over 11.12 m gives a grade of about 8.99 percent.
    EXPECT_NEAR(values(activity, ActivityMetric::speed)[7], 11.12, 0.01);
    EXPECT_NEAR(values(activity, ActivityMetric::grade)[7], 100 / 11.12, 0.05);

    // Points 5 s and 33 m apart: no neighbour within 2.5 s or 20 m, so no speed and no gradient.
    const auto sparse = decoded(gpx("<trk><trkseg>" + trkpt("2024-05-01T10:20:30Z", "<ele>1</ele>", "45.0") +
                                    trkpt("2024-05-01T10:20:35Z", "<ele>2</ele>", "45.0003") + "</trkseg></trk>"));
    EXPECT_EQ(sparse.metrics(), (std::vector{ActivityMetric::distance, ActivityMetric::altitude}));
}

TEST(TrackXML, SensorExtensionsWithPrefixesInAnyCase) {
    // The two points spell the same quantities differently: with and without a namespace prefix,
    // nested or directly under extensions, in mixed case, and as hr or heartrate, atemp or wtemp.
    // They must still end up in the same channels.
    const auto activity = decoded(
        gpx("<trk><trkseg>"
            "<Trkpt lat=\"45\" lon=\"7\"><time>2024-05-01T10:00:00Z</time><extensions><gpxtpx:TrackPointExtension>"
            "<gpxtpx:hr>141</gpxtpx:hr><gpxtpx:cad>88</gpxtpx:cad><gpxtpx:atemp>19.5</gpxtpx:atemp>"
            "</gpxtpx:TrackPointExtension><power>250</power></extensions></Trkpt>"
            "<TRKPT lat=\"45\" lon=\"7\"><TIME>2024-05-01T10:00:01Z</TIME><extensions>"
            "<ns3:TPX><ns3:Speed>8.5</ns3:Speed><ns3:Watts>300</ns3:Watts></ns3:TPX><wtemp>12</wtemp>"
            "<heartrate>150</heartrate><cadence>90</cadence><PowerInWatts>310</PowerInWatts></extensions></TRKPT>"
            "</trkseg></trk>"));
    ASSERT_EQ(activity.count(), 2u);
    EXPECT_EQ(values(activity, ActivityMetric::heartRate), (std::vector<double>{141, 150}));
    EXPECT_EQ(values(activity, ActivityMetric::cadence), (std::vector<double>{88, 90}));
    EXPECT_EQ(values(activity, ActivityMetric::temperature), (std::vector<double>{19.5, 12}));
    // The second point gives 300 in Watts and then 310 in PowerInWatts, so the later element
    // replaces the earlier one.
    EXPECT_EQ(values(activity, ActivityMetric::power), (std::vector<double>{250, 310}));  // the last one written
    EXPECT_EQ(values(activity, ActivityMetric::speed)[1], 8.5);
    EXPECT_TRUE(std::isnan(values(activity, ActivityMetric::speed)[0]));  // the file's own speed is never filled
}

TEST(TrackXML, TimesWithFractionsAndZonesButNotWithoutAZone) {
    const auto activity =
        decoded(gpx("<trk><trkseg>" + trkpt("2024-05-01T10:20:30.250Z") + trkpt("2024-05-01T10:20:30+02:00") +
                    trkpt("2024-05-01T10:20:31") + trkpt("yesterday") + trkpt("") + "</trkseg></trk>"));
    // Two of the five points remain: a time without a zone, one that cannot be parsed and a
    // missing one each drop their point.
    ASSERT_EQ(activity.count(), 2u);
    // 10:20:30+02:00 is 08:20:30 UTC, earlier than the point written before it. The points are
    // thus ordered by time and not by their place in the document, and the other one lies two
    // hours and a quarter second later, at 7200.25.
    EXPECT_EQ(activity.start, *base::parseISO8601("2024-05-01T08:20:30Z"));
    EXPECT_EQ(activity.times[1], 7200.25);
}

TEST(TrackXML, RoutePointsWithoutTimesGiveNothing) {
    // Well-formed XML without a timed point gives no activity rather than an error, and the same
    // holds for a root element of another format.
    EXPECT_EQ(decode(gpx("<rte><rtept lat=\"45\" lon=\"7\"/><rtept lat=\"46\" lon=\"7\"/></rte>")), std::nullopt);
    EXPECT_EQ(decode("<kml><Placemark/></kml>"), std::nullopt);
    const auto route =
        decoded(gpx("<rte><rtept lat=\"45\" lon=\"7\"><time>2024-05-01T10:00:00Z</time></rtept>"
                    "<rtept lat=\"bad\" lon=\"7\"><time>2024-05-01T10:00:01Z</time></rtept></rte>"));
    ASSERT_EQ(route.count(), 2u);
    EXPECT_TRUE(std::isnan(route.lat[1]));  // kept, without a usable position
    EXPECT_EQ(route.lon[1], 7);
}

TEST(TrackXML, NamesDevicesAndSports) {
    struct Case {
        const char* what;
        std::string document;
        std::string name;
        std::optional<std::string> device;
        std::optional<std::string> sport;
    };
    // Each point carries a name and a type of its own. If the reader took these elements wherever
    // they occur, "waypoint-style" and "x" would turn up in the results below.
    const std::string point = trkpt("2024-05-01T10:00:00Z", "<name>waypoint-style</name><type>x</type>");
    // The first name that is not blank wins, be it from the metadata or the track, and it may come
    // after the points, so it cannot be settled when the first point is read. The device starts as
    // the creator attribute and is replaced by a name inside a creator element. Of two activities
    // the first gives the sport, so "Other" does not displace "Biking".
    const Case cases[] = {
        {"metadata first",
         gpx("<metadata><name>Morning ride</name></metadata><trk><name>Track</name><type>MTB</type>"
             "<trkseg>" +
                 point + "</trkseg></trk>",
             "Edge 530"),
         "Morning ride", "Edge 530", "MTB"},
        {"track name, point names ignored", gpx("<trk><trkseg>" + point + "</trkseg><name>Late name</name></trk>"),
         "Late name", std::nullopt, std::nullopt},
        {"empty name leaves it unset",
         gpx("<metadata><name> </name></metadata><trk><name>Second</name><trkseg>" + point + "</trkseg></trk>"),
         "Second", std::nullopt, std::nullopt},
        {"author name is no name",
         gpx("<metadata><author><name>Rider</name></author></metadata><trk><trkseg>" + point + "</trkseg></trk>"),
         "file-name", std::nullopt, std::nullopt},
        {"TCX creator and sport",
         "<TrainingCenterDatabase><Activities><Activity Sport=\"Biking\"><Lap StartTime=\"2024-05-01T10:00:00Z\">"
         "<Track><Trackpoint><Time>2024-05-01T10:00:00Z</Time></Trackpoint></Track></Lap>"
         "<Creator><Name>Forerunner 410</Name></Creator></Activity><Activity Sport=\"Other\"/></Activities>"
         "<Author><Name>Training Center</Name></Author></TrainingCenterDatabase>",
         "file-name", "Forerunner 410", "Biking"},
        {"creator name replaces the attribute",
         gpx("<trk><trkseg>" + point + "</trkseg></trk><creator><name>Watch</name></creator>", "App"), "file-name",
         "Watch", std::nullopt},
    };
    // A mismatch is labelled with the case's description, and the loop carries on with the others.
    for (const auto& c : cases) {
        const auto activity = decoded(c.document);
        EXPECT_EQ(activity.name, c.name) << c.what;
        EXPECT_EQ(activity.device, c.device) << c.what;
        EXPECT_EQ(activity.sport, c.sport) << c.what;
    }
}

TEST(TrackXML, TCXTrackpointsLapsAndHeartRateValues) {
    const auto activity = decoded(
        "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">"
        "<Activities><Activity Sport=\"Running\">"
        "<Lap StartTime=\"2024-05-01T10:00:00Z\"><AverageHeartRateBpm><Value>99</Value></AverageHeartRateBpm><Track>"
        "<Trackpoint><Time>2024-05-01T10:00:00Z</Time><Position><LatitudeDegrees>45.5</LatitudeDegrees>"
        "<LongitudeDegrees>7.5</LongitudeDegrees></Position><AltitudeMeters>200</AltitudeMeters>"
        "<DistanceMeters>0</DistanceMeters><HeartRateBpm><Value>120</Value></HeartRateBpm>"
        "<Cadence>80</Cadence><Extensions><Speed><Value>5</Value></Speed></Extensions></Trackpoint>"
        "<Trackpoint><Time>2024-05-01T10:00:10Z</Time><DistanceMeters>40</DistanceMeters>"
        "<HeartRateBpm><Value>130</Value></HeartRateBpm><HeartRateBpm><Value>n/a</Value></HeartRateBpm>"
        "<Extensions><TPX><RunCadence>85</RunCadence></TPX></Extensions></Trackpoint>"
        "</Track></Lap><Lap StartTime=\"2024-05-01T10:00:05Z\"/><Lap/><Lap StartTime=\"soon\"/>"
        "</Activity></Activities></TrainingCenterDatabase>");
    ASSERT_EQ(activity.count(), 2u);
    EXPECT_EQ(activity.sport, "Running");
    EXPECT_EQ(activity.lat[0], 45.5);
    EXPECT_TRUE(std::isnan(activity.lat[1]));
    EXPECT_EQ(values(activity, ActivityMetric::altitude)[0], 200);
    // The distances are those written in the file. They cannot have been derived, since the second
    // point has no position.
    EXPECT_EQ(values(activity, ActivityMetric::distance), (std::vector<double>{0, 40}));
    // 120 from the value under HeartRateBpm; the value under Speed is not a heart rate; the second point's
    // heart rate is removed again by the text that is not a number.
    const auto heartRate = values(activity, ActivityMetric::heartRate);
    // The lap's average of 99 also sits in a Value element, but under another parent, so it must
    // not reach the channel.
    EXPECT_EQ(heartRate[0], 120);
    EXPECT_TRUE(std::isnan(heartRate[1]));
    EXPECT_EQ(values(activity, ActivityMetric::cadence), (std::vector<double>{80, 85}));
    // The first lap begins with the activity and adds no mark; the second begins 5 s later. A lap
    // without a start time, or with one that cannot be parsed, is ignored.
    EXPECT_EQ(activity.laps, (std::vector<double>{5}));
}

TEST(TrackXML, AnOpenPointIsReplacedByTheNextOne) {
    const auto activity =
        decoded(gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"><time>2024-05-01T10:00:00Z</time>"
                    "<trkpt lat=\"2\" lon=\"2\"><time>2024-05-01T10:00:05Z</time></trkpt>"
                    "</trkpt>" +
                    trkpt("2024-05-01T10:00:07Z") + "</trkseg></trk>"));
    // The inner point opens before the outer one is closed, so the outer one is given up together
    // with its latitude 1 and its time. The extra closing tag adds nothing, and the regular point
    // after it is the second sample.
    ASSERT_EQ(activity.count(), 2u);
    EXPECT_EQ(activity.lat[0], 2);
}

TEST(TrackXML, MalformedDocumentsAndEntitiesAreRefused) {
    // The trkseg element is never closed, so the closing trk tag does not match. That is damage
    // inside the text, reported differently from a document that simply stops, as in the next
    // check.
    EXPECT_THAT(failure(gpx("<trk><trkseg>" + trkpt("2024-05-01T10:00:00Z") + "</trk>")),
                StartsWith("file: it is damaged at line "));
    EXPECT_EQ(failure(gpx("<trk><trkseg>" + trkpt("2024-05-01T10:00:00Z")).substr(0, 60)),
              "file: it is cut short at line 2");
    EXPECT_EQ(failure(""), "file: not a GPX or TCX file");
    // An external entity would read another file; an internal one can expand without bound.
    const std::string point = trkpt("2024-05-01T10:00:00Z", "<name>&x;</name>");
    // substr(39) takes the XML declaration off the generated document, because a declaration is
    // allowed only at the very start and the DOCTYPE has to stand before the root element.
    EXPECT_THAT(failure("<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
                        gpx("<trk><trkseg>" + point + "</trkseg></trk>").substr(39)),
                HasSubstr("entity declarations are not allowed"));
    // Here b expands to eight times the ten characters of a, which is 80; each further level of
    // this kind would multiply the length again. The declaration itself is refused, however small
    // the expansion.
    EXPECT_THAT(failure("<!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                        "<gpx><trk><name>&b;</name></trk></gpx>"),
                HasSubstr("entity declarations are not allowed"));
    // An external DTD is never fetched: the document reads as if it had none.
    const auto withDTD = decoded("<!DOCTYPE gpx SYSTEM \"http://example.invalid/gpx.dtd\">" +
                                 gpx("<trk><trkseg>" + trkpt("2024-05-01T10:00:00Z") + "</trkseg></trk>").substr(39));
    EXPECT_EQ(withDTD.count(), 1u);
}

TEST(TrackXML, AByteOrderMarkIsRead) {
    // The three bytes EF BB BF stand before the XML declaration and must be passed over. The name
    // holds a two-byte character to show that UTF-8 text comes through unchanged.
    const auto activity =
        decoded("\xEF\xBB\xBF" + gpx("<trk><name>Gr\xC3\xBCn</name><trkseg>" + trkpt("2024-05-01T10:00:00Z") +
                                     trkpt("2024-05-01T10:00:01Z") + "</trkseg></trk>"));
    EXPECT_EQ(activity.count(), 2u);
    EXPECT_EQ(activity.name, "Gr\xC3\xBCn");
}

// What is expected of one fixture file. lat, lon and altitude belong to the sample at `index`,
// which is the middle one in each entry, for example 148 of 296; checking there also shows that no
// samples were lost or added before it.
struct XMLFacts {
    const char* file;
    size_t samples;
    const char* start;
    double duration;
    std::string name;
    std::optional<std::string> device;
    std::optional<std::string> sport;
    std::vector<double> laps;
    std::vector<ActivityMetric> metrics;
    size_t index;
    double lat;
    double lon;
    double altitude;
};

using M = ActivityMetric;
// Listed in the order in which metrics() returns them, because the vectors are compared element by
// element.
const std::vector<ActivityMetric> kTrack = {M::speed, M::distance, M::altitude, M::grade};
// Points 10 s or more apart give no speed.
const std::vector<ActivityMetric> kSparseTrack = {M::distance, M::altitude, M::grade};

// Expected values from an independent reading of each file (see Tests/Fixtures/README.md).
const XMLFacts kXMLFiles[] = {
    {"gpx/cerknicko-jezero.gpx",
     296,
     "2010-08-05T14:23:59Z",
     7190,
     "ACTIVE LOG",
     "GPSBabel - http://www.gpsbabel.org",
     std::nullopt,
     {},
     kTrack,
     148,
     45.768726803,
     14.359546769,
     550.011475},
    {"gpx/cerknicko-without-times.gpx",
     5,
     "2010-08-05T16:22:52Z",
     57,
     "ACTIVE LOG",
     "GPSBabel - http://www.gpsbabel.org",
     std::nullopt,
     {},
     kSparseTrack,
     2,
     45.791063821,
     14.30449686,
     561.06665},
    {"gpx/korita-zbevnica.gpx",
     513,
     "2010-10-03T09:36:30Z",
     13381,
     "03-OCT-10",
     "GPSBabel - http://www.gpsbabel.org",
     "jkljkl",
     {},
     kSparseTrack,
     256,
     45.459140874,
     14.016666077,
     980.682129},
    {"gpx/track-with-empty-segment.gpx",
     9,
     "2013-07-06T17:26:26Z",
     76,
     "2013-07-06T14:59:00Z",
     "TC2 to GPX11 XSLT stylesheet",
     std::nullopt,
     {},
     kTrack,
     4,
     50.777691,
     6.0826803,
     191.5999756},
    {"tcx/test.tcx",
     384,
     "2012-12-26T21:29:53Z",
     1992,
     "test",
     "Forerunner 410 Software Version 2.20",
     "Running",
     {609, 1323},
     {M::speed, M::distance, M::altitude, M::heartRate, M::grade},
     192,
     35.9480452258,
     -79.0943447594,
     170.771362305},
    {"tcx/no_hr.tcx",
     384,
     "2012-12-26T21:29:53Z",
     1992,
     "no_hr",
     "Forerunner 410 Software Version 2.20",
     "Running",
     {609, 1323},
     kTrack,
     192,
     35.9480452258,
     -79.0943447594,
     170.771362305},
};

TEST(TrackXMLRealFiles, TracksAndTheirFacts) {
    for (const auto& facts : kXMLFiles) {
        // Adds the file's path to each failure message in this loop.
        SCOPED_TRACE(facts.file);
        // Loading by path means that a document without a name takes it from its file: test.tcx
        // becomes "test" and no_hr.tcx "no_hr".
        const auto activity = ActivityFile::load(testing::sharedFixture(std::string("activities/") + facts.file));
        EXPECT_EQ(activity.count(), facts.samples);
        EXPECT_EQ(base::formatISO8601(activity.start), facts.start);
        EXPECT_EQ(activity.duration(), facts.duration);
        EXPECT_EQ(activity.name, facts.name);
        EXPECT_EQ(activity.device, facts.device);
        EXPECT_EQ(activity.sport, facts.sport);
        EXPECT_EQ(activity.laps, facts.laps);
        EXPECT_EQ(activity.metrics(), facts.metrics);
        // ASSERT rather than EXPECT, because the lines below would read past the end of the
        // vectors if the file held too few samples.
        ASSERT_LT(facts.index, activity.count());
        // Exact comparison works because the decimal text in the file and the literal in the table
        // round to the same double.
        EXPECT_EQ(activity.lat[facts.index], facts.lat);
        EXPECT_EQ(activity.lon[facts.index], facts.lon);
        EXPECT_EQ(values(activity, ActivityMetric::altitude)[facts.index], facts.altitude);
    }
    // The TCX files end on a trackpoint with nothing but its time.
    const auto run = ActivityFile::load(testing::sharedFixture("activities/tcx/test.tcx"));
    EXPECT_TRUE(std::isnan(run.lat.back()));
    // The first and middle heart rates are checked here because the table above records only that
    // the channel exists.
    EXPECT_EQ(values(run, ActivityMetric::heartRate)[0], 62);
    EXPECT_EQ(values(run, ActivityMetric::heartRate)[192], 186);
}

TEST(TrackXMLRealFiles, FilesWithoutATimedTrackSayWhatTheirPointsLack) {
    // One timed point (the rest of its route has no times, its track point's time no zone), and a file with a
    // byte-order mark that holds only a waypoint.
    const struct {
        const char* file;
        const char* reason;
    } files[] = {
        {"gpx/gpx1.1_with_all_fields.gpx", "only one of its 6 points has a time"},
        {"gpx/unicode_with_bom.gpx", "it holds no recorded points"},
    };
    // Both files are readable XML, so the exception comes from having too few timed points.
    // Matching the whole text also checks that an error from load() begins with the file's name
    // instead of the plain "file" that decode() gives.
    for (const auto& [file, reason] : files) {
        const auto path = testing::sharedFixture(std::string("activities/") + file);
        EXPECT_THAT([&] { ActivityFile::load(path); },
                    ::testing::ThrowsMessage<QuarrowError>(::testing::StrEq(path.filename().string() + ": " + reason)));
    }
    // The same file succeeds when TrackXML decodes its bytes directly, with its one timed point as
    // the only sample. Requiring more than that is thus up to ActivityFile::load, and name, device
    // and sport can still be checked here.
    const auto all =
        TrackXML::decode(base::readFile(testing::sharedFixture("activities/gpx/gpx1.1_with_all_fields.gpx")), "x");
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->count(), 1u);
    EXPECT_EQ(all->name, "example name");
    EXPECT_EQ(all->device, "...");
    EXPECT_EQ(all->sport, "t");
}

}  // namespace
}  // namespace quarrow
