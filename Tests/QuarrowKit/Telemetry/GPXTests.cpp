/*
 * Checks how GPX text becomes a list of timed points and how such a list becomes telemetry on a
 * video's clock. `document` wraps track points in a complete file, and `parsed` runs the parser on
 * it. The tests separate faults that cost one value, one point or the whole document. The clock
 * tests build their points directly with `track`, so they do not depend on XML. Fixture files at
 * the end go through the path overload of `GPX::parse`.
 */
#include "QuarrowKit/Telemetry/GPX.h"

#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quarrow {
namespace {

using ::testing::StartsWith;
using namespace std::string_view_literals;

// The metadata carries a time of its own, an hour before the points, so a parser that took any
// `time` element would show up. The `gpxtpx` prefix is declared here because bodies use it.
std::string document(std::string_view body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1" xmlns:gpxtpx="http://www.garmin.com/xmlschemas/TrackPointExtension/v1">
<metadata><time>2023-05-01T09:00:00Z</time></metadata>
<trk><trkseg>
)") + std::string(body) +
           "\n</trkseg></trk></gpx>\n";
}

// The explicit view picks the overload that takes text and not a path. The temporary string lives
// until the call has returned.
std::vector<GPXPoint> parsed(std::string_view body) { return GPX::parse(std::string_view(document(body))); }

TEST(GPX, ReadsTrackPointsSortedByTime) {
    // The points are out of order on purpose. The last one is at 12:00:00.250 with a zone of
    // +02:00, which is 10:00:00.250 UTC, and so comes first. The time with line breaks around it
    // shows that the text is trimmed.
    const auto points = parsed(R"(
<trkpt lat="46.2" lon="14.2"><ele>310.5</ele><time>2023-05-01T10:00:02Z</time></trkpt>
<trkpt lat="46.1" lon="14.1"><time>
    2023-05-01T10:00:01Z
  </time><ele>300</ele></trkpt>
<trkpt lat="46.3" lon="14.3"><time>2023-05-01T10:00:01Z</time></trkpt>
<trkpt lat="-46.0" lon="-14.0"><time>2023-05-01T12:00:00.250+02:00</time></trkpt>
)");
    ASSERT_EQ(points.size(), 4u);
    // Equal times keep their document order.
    EXPECT_EQ(points[0], (GPXPoint{base::Date{1682935200.25}, -46.0, -14.0, 0, std::nullopt}));
    // This point gives its elevation after its time, and the other point with the same second has
    // none, so neither the order nor the presence of `ele` may matter.
    EXPECT_EQ(points[1], (GPXPoint{base::Date{1682935201}, 46.1, 14.1, 300, std::nullopt}));
    EXPECT_EQ(points[2].lat, 46.3);
    EXPECT_EQ(points[3], (GPXPoint{base::Date{1682935202}, 46.2, 14.2, 310.5, std::nullopt}));
}

TEST(GPX, ReadsEachPointForItself) {
    struct Case {
        const char* name;
        const char* trkpt;
        // Absent means that the parser drops the point without an error.
        std::optional<GPXPoint> point;
    };
    const base::Date ten{1682935200};
    // A point needs a readable `lat`, `lon` and zoned `time`; without one of them it is dropped.
    // Elevation and speed are optional: an unreadable one leaves 0 or nothing and the point stays.
    // The last `time` or `ele` in a point counts, so a later unreadable time undoes a good one.
    // Spaces are accepted around an elevation but not in `lat`. The route and waypoint cases close
    // the segment and open another, which keeps the document well-formed.
    const std::vector<Case> cases = {
        {"a time without a zone", R"(<trkpt lat="1" lon="2"><time>2023-05-01T10:00:00</time></trkpt>)", std::nullopt},
        {"no time", R"(<trkpt lat="1" lon="2"><ele>5</ele></trkpt>)", std::nullopt},
        {"a later unreadable time",
         R"(<trkpt lat="1" lon="2"><time>2023-05-01T10:00:00Z</time><time>soon</time></trkpt>)", std::nullopt},
        {"a lat with a leading space", R"(<trkpt lat=" 1" lon="2"><time>2023-05-01T10:00:00Z</time></trkpt>)",
         std::nullopt},
        {"no lon", R"(<trkpt lat="1"><time>2023-05-01T10:00:00Z</time></trkpt>)", std::nullopt},
        {"a lon that is not a number", R"(<trkpt lat="1" lon="east"><time>2023-05-01T10:00:00Z</time></trkpt>)",
         std::nullopt},
        {"no attributes", R"(<trkpt><time>2023-05-01T10:00:00Z</time></trkpt>)", std::nullopt},
        {"a prefixed track point",
         R"(<g:trkpt xmlns:g="x" lat="1" lon="2"><time>2023-05-01T10:00:00Z</time></g:trkpt>)", std::nullopt},
        {"a route point",
         R"(</trkseg><rte><rtept lat="1" lon="2"><time>2023-05-01T10:00:00Z</time></rtept></rte><trkseg>)",
         std::nullopt},
        {"a waypoint", R"(</trkseg><wpt lat="1" lon="2"><time>2023-05-01T10:00:00Z</time></wpt><trkseg>)",
         std::nullopt},
        {"an elevation that is not a number",
         R"(<trkpt lat="1" lon="2"><ele>high</ele><time>2023-05-01T10:00:00Z</time></trkpt>)",
         GPXPoint{ten, 1, 2, 0, std::nullopt}},
        {"an elevation of nan", R"(<trkpt lat="1" lon="2"><ele>nan</ele><time>2023-05-01T10:00:00Z</time></trkpt>)",
         GPXPoint{ten, 1, 2, 0, std::nullopt}},
        {"a later elevation replaces the first",
         R"(<trkpt lat="1" lon="2"><ele>5</ele><ele> 7 </ele><time>2023-05-01T10:00:00Z</time></trkpt>)",
         GPXPoint{ten, 1, 2, 7, std::nullopt}},
        {"a prefixed elevation is not the elevation",
         R"(<trkpt lat="1" lon="2"><x:ele xmlns:x="x">9</x:ele><time>2023-05-01T10:00:00Z</time></trkpt>)",
         GPXPoint{ten, 1, 2, 0, std::nullopt}},
        {"a speed in an extension",
         R"(<trkpt lat="1" lon="2"><time>2023-05-01T10:00:00Z</time><extensions><gpxtpx:TrackPointExtension>
              <gpxtpx:Speed>4.5</gpxtpx:Speed></gpxtpx:TrackPointExtension></extensions></trkpt>)",
         GPXPoint{ten, 1, 2, 0, 4.5}},
        {"a speed that is not a number",
         R"(<trkpt lat="1" lon="2"><speed>fast</speed><time>2023-05-01T10:00:00Z</time></trkpt>)",
         GPXPoint{ten, 1, 2, 0, std::nullopt}},
        {"a time with a fraction", R"(<trkpt lat="1" lon="2"><time>2023-05-01T10:00:00.250Z</time></trkpt>)",
         GPXPoint{ten + 0.25, 1, 2, 0, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = parsed(c.trkpt);
        if (c.point) {
            // The assertion must stop the case here, since indexing an empty list is undefined.
            ASSERT_EQ(points.size(), 1u);
            EXPECT_EQ(points[0], *c.point);
        } else {
            EXPECT_TRUE(points.empty());
        }
    }
}

// The refusal says what is wrong with the file, not in the XML parser's words.
TEST(GPX, DocumentsThatAreNotWellFormedAreRefused) {
    // The first text is empty. In the second, the closing name that does not match starts at
    // column 13, after two tags of five characters and `</`. The cut at 70 characters falls inside
    // the `gpx` start tag.
    const struct {
        std::string text;
        const char* reason;
    } documents[] = {
        {"", "not a GPX file"},
        {"<gpx><trk></gpx>", "it is damaged at line 1, column 13"},
        {document(R"(<trkpt lat="1" lon="2"><time>2023-05-01T10:00:00Z</time>)"), "it is damaged at line "},
        {document(R"(<trkpt lat="1" lon="2"><time>2023-05-01T10:00:00Z</time></trkpt>)").substr(0, 70),
         "it is cut short at line "},
        // Entities could read other files or expand without bound; a document that declares any is refused.
        {R"(<?xml version="1.0"?><!DOCTYPE gpx [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>
<gpx><trk><trkseg><trkpt lat="1" lon="2"><name>&b;</name><time>2023-05-01T10:00:00Z</time></trkpt></trkseg></trk></gpx>)",
         "entity declarations are not allowed"},
        {R"(<?xml version="1.0"?><!DOCTYPE gpx [<!ENTITY secret SYSTEM "file:///etc/passwd">]>
<gpx><trk><trkseg><trkpt lat="1" lon="2"><name>&secret;</name></trkpt></trkseg></trk></gpx>)",
         "entity declarations are not allowed"},
    };
    for (const auto& [text, reason] : documents) {
        SCOPED_TRACE(text);
        try {
            GPX::parse(std::string_view(text));
            // Without this line a parse that succeeds would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const QuarrowError& error) {
            EXPECT_EQ(error.kind(), QuarrowError::Kind::invalidFile);
            // The text came from memory, so the error has no file to name.
            EXPECT_EQ(error.file(), std::nullopt);
            // Only the beginning is compared, because some of the expected reasons stop before the
            // line number.
            EXPECT_THAT(error.reason(), StartsWith(reason));
        }
    }
    const testing::ScratchDirectory dir;
    // A file that cannot be read is reported as a file error and not as an invalid GPX file.
    EXPECT_THROW(GPX::parse(dir / "missing.gpx"), base::FileError);
}

// Times are given as seconds from `zero`. Only the first point has a speed, so a test can see that
// an absent speed stays absent.
std::vector<GPXPoint> track(double firstSecond, double lastSecond, base::Date zero) {
    return {{zero + firstSecond, 46, 14, 300, 2.5}, {zero + lastSecond, 46.001, 14, 301, std::nullopt}};
}

TEST(GPX, PlacesPointsOnTheRideClockAndRepairsATimeZone) {
    const base::Date zero{1682935200};
    struct Case {
        const char* name;
        double first;
        double last;
        double duration;
        double offset;
        bool repair;
        // The offset in use after the repair: the given one plus k steps of 1800 s.
        double working;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The repair acts only when the track and the video do not overlap at all; the second case
    // overlaps by 600 s and stays, though a shift would cover more. Smaller k means more negative,
    // not nearer to 0. With an offset of 100, k = -4 covers 1800 s and k = -3 only 1700 s, which
    // gives 100 - 7200 = -7100. At 60000 s even the full 14 hours, 50400 s, leave 9600 s, beyond
    // the end of the video.
    const std::vector<Case> cases = {
        // k = −4 and k = −3 both overlap by 1800 s; the smaller k wins.
        {"two hours off", 7200, 9000, 3600, 0, true, -7200},
        {"an overlapping track is left", 3000, 9000, 3600, 0, true, 0},
        {"a track starting at the video's end: k = −2 and k = −1 tie", 3600, 5000, 3600, 0, true, -3600},
        {"the repair off", 7200, 9000, 3600, 0, false, 0},
        {"a given offset is the base", 7200, 9000, 3600, 100, true, -7100},
        {"a track before the video", -5000, -4000, 600, 0, true, 5400},
        // Overlaps of 1400, 3200, 3600 and 1800 s for k = 3 to 6: the largest wins.
        {"the largest overlap wins", 0, 5000, 3600, -9000, true, 0},
        {"nothing within 14 hours", 60000, 61000, 3600, 0, true, 0},
        {"a duration that is not a number", 7200, 9000, nan, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto telemetry = GPX::telemetry(track(c.first, c.last, zero), zero, c.duration, c.offset, c.repair);
        ASSERT_EQ(telemetry.gps.size(), 2u);
        EXPECT_EQ(telemetry.gps[0].time, c.working + c.first);
        // The offset is added to the points and therefore taken from the clock's origin. With
        // -7200, ride time 0 lies two hours after `zero`.
        EXPECT_EQ(telemetry.utcAtZero, zero - c.working);
    }

    const auto telemetry = GPX::telemetry(track(7200, 9000, zero), zero, 3600, 0, true);
    EXPECT_EQ(telemetry.source, Telemetry::Source::gpx);
    // A GPX track has neither a fix nor a precision, so the last two members are absent.
    EXPECT_EQ(telemetry.gps[0], (GPSPoint{0, 46, 14, 300, 2.5, std::nullopt, std::nullopt}));
    EXPECT_EQ(telemetry.gps[1], (GPSPoint{1800, 46.001, 14, 301, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_TRUE(telemetry.accel.empty());
    EXPECT_FALSE(telemetry.deviceName);

    // With no points there is nothing to compare with the video, so the given offset is used as it
    // is.
    const auto empty = GPX::telemetry({}, zero, 3600, 42, true);
    EXPECT_FALSE(empty.hasGPS());
    EXPECT_EQ(empty.utcAtZero, zero - 42.0);
    EXPECT_EQ(empty.source, Telemetry::Source::gpx);
}

TEST(GPX, ReadsRealTracks) {
    struct Case {
        const char* file;
        size_t count;
        // Left absent where the list is empty or where the end is not checked; the loop then skips
        // that comparison.
        std::optional<GPXPoint> first;
        std::optional<GPXPoint> last;
    };
    const std::vector<Case> cases = {
        {"cerknicko-jezero.gpx", 296, GPXPoint{base::Date{1281018239}, 45.772175035, 14.357659249, 542.320923, {}},
         GPXPoint{base::Date{1281025429}, 45.790873384, 14.304442042, 562.508545, {}}},
        // 871 track points, of which 513 have a time.
        {"korita-zbevnica.gpx", 513, GPXPoint{base::Date{1286098590}, 45.452595614, 14.018194014, 753.330322, {}},
         GPXPoint{base::Date{1286111971}, 45.452453708, 14.018215053, 770.634033, {}}},
        {"cerknicko-without-times.gpx", 5, GPXPoint{base::Date{1281025372}, 45.791314188, 14.304685453, 556.740723, {}},
         std::nullopt},
        {"track-with-empty-segment.gpx", 9, GPXPoint{base::Date{1373131586}, 50.7772126, 6.0819695, 191.5999756, {}},
         GPXPoint{base::Date{1373131662}, 50.7776715, 6.0827203, 191.5999756, {}}},
        {"gpx1.1_with_all_fields.gpx", 0, std::nullopt, std::nullopt},  // its one point's time has no zone
        {"unicode_with_bom.gpx", 0, std::nullopt, std::nullopt},        // a waypoint only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto points = GPX::parse(testing::sharedFixture(std::string("activities/gpx/") + c.file));
        // Stops the case before `front` and `back`, which are undefined on an empty list.
        ASSERT_EQ(points.size(), c.count);
        if (c.first) {
            EXPECT_EQ(points.front(), *c.first);
        }
        if (c.last) {
            EXPECT_EQ(points.back(), *c.last);
        }
    }
}

}  // namespace
}  // namespace quarrow
