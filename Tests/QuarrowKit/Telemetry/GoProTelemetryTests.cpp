/*
 * Checks the way from camera metadata to `Telemetry`. The lower tests pass encoded payloads to
 * `GoProTelemetry::decode`, which adds to a telemetry that the caller owns, given the payload's
 * start and duration. The chapter tests write small MP4 files and read them with `extract`, which
 * takes the chapter's place on the ride clock. Raw dumps and a camera file check the same results
 * on real data. Two things run through all of them: rows are spread evenly over their payload, and
 * a UTC time is carried back to ride time 0.
 */
#include "QuarrowKit/Telemetry/GoProTelemetry.h"

#include "GPMFPayload.h"
#include "MP4BoxWriter.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace quarrow {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::gpmf::device;
using testing::gpmf::numbers;
using testing::gpmf::stream;
using testing::gpmf::text;
using testing::mp4::ChapterFile;
using testing::mp4::writeChapter;
using testing::gpmf::operator+;

// A GPS5 stream of `rows` rows in raw units (1e-7 degrees, millimetres), scaled back by its SCAL.
Bytes gpsStream(std::string_view gpsu, std::optional<int> fix, int rows, double lat = 46.05) {
    std::vector<double> values;
    for (int j = 0; j < rows; ++j) {
        // Each row differs from the one before by one raw unit in four columns, so a test can tell
        // which row it got. The latitude is rounded because its product with 1e7 need not be a
        // whole number.
        for (const double v : {std::round(lat * 1e7) + j, 145000000.0 + j, 300000.0 + j, 5000.0 + j, 600.0}) {
            values.push_back(v);
        }
    }
    // The order matters: a record applies to the data after it, so fix, date, precision and scale
    // have to come before GPS5.
    std::vector<Bytes> records;
    if (fix) records.push_back(numbers("GPSF", 'L', 1, {static_cast<double>(*fix)}));
    std::string date(gpsu);
    date.resize(16, '\0');  // cameras write 16 bytes; shorter texts end in zero bytes
    records.push_back(text("GPSU", date, 'U'));
    // The raw precision is in hundredths, so 154 is read as 1.54.
    records.push_back(numbers("GPSP", 'S', 1, {154}));
    // One divisor for each GPS5 column: a raw row of 460500000, 145000000, 300000, 5000, 600
    // becomes 46.05, 14.5, 300, 5, 6.
    records.push_back(numbers("SCAL", 'l', 1, {1e7, 1e7, 1000, 1000, 100}));
    records.push_back(numbers("GPS5", 'l', 5, values));
    return stream(records);
}

Bytes motionStream(std::string_view key, int rows, double scale = 100) {
    std::vector<double> values;
    for (int j = 0; j < rows; ++j) {
        // Only the first value changes from row to row. All of them must fit the 16 bits of `s`,
        // which sets the limit for `rows`.
        for (const double v : {100.0 + j, -200.0, 981.0}) values.push_back(v);
    }
    // ORIN and SCAL stand before the samples, or they would not apply to them.
    return stream({text("ORIN", "ZXY"), numbers("SCAL", 's', 1, {scale}), numbers(key, 's', 3, values)});
}

// Starts with an empty telemetry for each call. Tests of how payloads add up join the bytes or
// call `decode` themselves.
Telemetry decoded(const Bytes& payload, double start = 0, double duration = 1) {
    Telemetry telemetry;
    GoProTelemetry::decode(payload, start, duration, telemetry);
    return telemetry;
}

Bytes fileBytes(std::string_view fixture) {
    const auto content = base::readFile(testing::sharedFixture(fixture));
    return {content.begin(), content.end()};
}

// A raw GPMF dump as payloads of one second each, as they would lie in a track.
Telemetry decodedDump(std::string_view fixture, double start = 0) {
    const Bytes bytes = fileBytes(fixture);
    Telemetry telemetry;
    telemetry.source = Telemetry::Source::gopro;
    size_t index = 0;
    // The parser's nodes hold no offsets, so the lambda works them out again from the record
    // lengths. Its result is bound to the loop and lives until the loop ends.
    for (const auto& [begin, end] : [&] {
             std::vector<std::pair<size_t, size_t>> ranges;
             size_t pos = 0;
             for (const GPMFNode& node : GPMF::parse(bytes)) {
                 const size_t length = static_cast<size_t>(node.structSize) * static_cast<size_t>(node.repeatCount);
                 ranges.emplace_back(pos, pos + 8 + length);
                 // The next record begins after the header and the payload rounded up to four
                 // bytes: a length of 5 advances by 8 + 8 = 16. The range stored above ends before
                 // the fill.
                 pos += 8 + (length + 3) / 4 * 4;
             }
             return ranges;
         }()) {
        // The record's place in the dump is its start in seconds, counted from `start`. The
        // telemetry is shared by all calls, so the lists grow in file order.
        GoProTelemetry::decode(std::span(bytes).subspan(begin, end - begin), start + static_cast<double>(index), 1,
                               telemetry);
        ++index;
    }
    return telemetry;
}

TEST(GoProTelemetry, GPS5RowsAreSpreadOverThePayload) {
    const auto telemetry =
        decoded(device({text("DVNM", "HERO11 Black"), gpsStream("230415123045.500", 3, 18)}), 12.0, 1.001);
    ASSERT_EQ(telemetry.gps.size(), 18u);
    // Row j of n lies at start + duration × j / n. The last of 18 rows is at 12 + 1.001 × 17 / 18,
    // about 12.945 s, so no row falls on the start of the next payload.
    for (size_t j = 0; j < 18; ++j) EXPECT_EQ(telemetry.gps[j].time, 12.0 + 1.001 * static_cast<double>(j) / 18);
    const GPSPoint& last = telemetry.gps[17];
    // The raw latitude is 460500000 + 17, and divided by 1e7 that is 46.0500017.
    EXPECT_NEAR(last.lat, 46.0500017, 1e-12);
    EXPECT_NEAR(last.lon, 14.5000017, 1e-12);
    EXPECT_DOUBLE_EQ(last.alt, 300.017);
    EXPECT_DOUBLE_EQ(*last.speed, 5.017);  // the 2D speed; the 3D speed is not used
    EXPECT_EQ(last.fix, 3);
    EXPECT_DOUBLE_EQ(*last.dop, 1.54);
    // The date belongs to the start of the payload, at 12 s. The anchor is the UTC time at ride
    // time 0, so those 12 s are taken off.
    EXPECT_EQ(telemetry.utcAtZero, base::Date{1681561845.5 - 12.0});
    EXPECT_EQ(telemetry.deviceName, "HERO11 Black");
}

TEST(GoProTelemetry, TheUTCAnchorNeedsAFixAndAGPSDate) {
    struct Case {
        const char* name;
        Bytes payload;
        std::optional<base::Date> utc;
        std::optional<int> fix;
    };
    // A fix of 0 blocks the anchor, but an absent fix does not. In the last case the first stream
    // gives no anchor and the second does, while the first point keeps the fix of its own stream.
    // The payloads start at 0, so the anchor equals the date.
    const std::vector<Case> cases = {
        {"no fix", device({gpsStream("230415123045", 0, 2)}), std::nullopt, 0},
        {"a 2D fix", device({gpsStream("230415123045", 2, 2)}), base::Date{1681561845}, 2},
        {"no GPSF", device({gpsStream("230415123045", std::nullopt, 2)}), base::Date{1681561845}, std::nullopt},
        {"an unreadable date", device({gpsStream("2304151230", 3, 2)}), std::nullopt, 3},
        {"a later stream decides", device({gpsStream("230415123045", 0, 2), gpsStream("230415123050", 3, 2)}),
         base::Date{1681561850}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto telemetry = decoded(c.payload);
        EXPECT_EQ(telemetry.utcAtZero, c.utc);
        // Must stop the case when no points were decoded, because the next check reads the first
        // one.
        ASSERT_FALSE(telemetry.gps.empty());
        EXPECT_EQ(telemetry.gps[0].fix, c.fix);  // points without a fix are still added
    }
}

TEST(GoProTelemetry, ReadsGPSDateTexts) {
    struct Case {
        std::string_view text;
        std::optional<double> seconds;
    };
    // After trimming, the text needs twelve digits and may go on with a point and at least one
    // more digit. The cut to 16 characters turns `.5009` into `.500`. The year 99 is read as 1999
    // and 23 as 2023. A thirteenth digit without a point is refused, as is the letter O in place
    // of a zero.
    const std::vector<Case> cases = {
        {"230415123045.500", 1681561845.5},  {"230415123045", 1681561845},   {"  230415123045.5\t", 1681561845.5},
        {"230415123045.5009", 1681561845.5},                                  // the first 16 characters
        {"991231235959", 946684799},         {"23041512304", std::nullopt},   // 11 characters
        {"230415123045.", std::nullopt},     {"231315123045", std::nullopt},  // month 13
        {"230230123045", std::nullopt},                                       // 30 February
        {"2304151230456", std::nullopt},     {"23O415123045", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = GoProTelemetry::parseGPSU(c.text);
        // Both must be present or both absent; after this check it is enough to test one of them.
        ASSERT_EQ(date.has_value(), c.seconds.has_value());
        if (date) {
            EXPECT_NEAR(date->secondsSince1970, *c.seconds, 1e-6);
        }
    }
}

TEST(GoProTelemetry, ScalesValueByValue) {
    struct Case {
        const char* name;
        std::vector<double> scale;
        std::vector<double> row;
        std::vector<double> expected;
    };
    // A single divisor applies to every column, but a list of two or more is matched column by
    // column and leaves later columns alone. A divisor of 0 is skipped, so no value turns into
    // infinity or NaN.
    const std::vector<Case> cases = {
        {"one divisor for all", {100}, {100, 200, 300}, {1, 2, 3}},
        {"GPS5 scales",
         {1e7, 1e7, 1000, 1000, 100},
         {460500000, 145000000, 300000, 5000, 600},
         {46.05, 14.5, 300, 5, 6}},
        {"values beyond the list stay", {10, 10}, {10, 20, 30}, {1, 2, 30}},
        {"a divisor of 0 leaves the value", {0, 10}, {5, 20}, {5, 2}},
        {"a single 0", {0}, {5, 20}, {5, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's length is passed as the width, so the values form a single row and index 0 of
        // the scale meets its first column.
        const auto rows = GoProTelemetry::scaled(GPMFRows{c.row.size(), c.row}, c.scale);
        EXPECT_EQ(rows.values, c.expected);
    }
}

TEST(GoProTelemetry, GPS9RowsCarryTheirOwnTimeFixAndPrecision) {
    // days 8500 and 12:30:45.5 of the day: 2023-04-10 12:30:45.5 UTC at the row's time.
    const auto row = [](double fix, double days) {
        // The raw time is in milliseconds: 45045500 / 1000 = 45045.5 s, which is 12:30:45.5. Day
        // 8500 counted from 2000-01-01 is 2023-04-10.
        return std::vector<double>{460500000, 145000000, 300000, 5000, 600, days, 45045500, 180, fix};
    };
    // Row 0 has no fix and row 1 no day count. Row 2 is the first with both, and row 3 would give
    // an anchor a day later if the last row won.
    std::vector<double> values;
    for (const auto& r : {row(0, 8500), row(3, 0), row(3, 8500), row(3, 8501)})
        values.insert(values.end(), r.begin(), r.end());
    // The stream has no TYPE record, and the rows are still expected to decode with seven `l` and
    // two `S`.
    const Bytes payload = device({stream({
        numbers("GPSF", 'L', 1, {0}),  // the stream's fix plays no part in GPS9 rows
        numbers("SCAL", 'l', 1, {1e7, 1e7, 1000, 1000, 100, 1, 1000, 100, 1}),
        GPMFEncoder::header("GPS9", '?', 32, 4) +
            [&] {
                Bytes body;
                for (size_t i = 0; i < values.size(); ++i) {
                    // The first seven of every nine values take 4 bytes and the last two take 2,
                    // which gives the 32 bytes claimed in the header. Four rows make 128 bytes, so
                    // no fill is needed.
                    const auto element = GPMFEncoder::encodeNumber(i % 9 < 7 ? 'l' : 'S', values[i]);
                    body.insert(body.end(), element.begin(), element.end());
                }
                return body;
            }(),
    })});
    const auto telemetry = decoded(payload, 100, 1);
    ASSERT_EQ(telemetry.gps.size(), 4u);
    EXPECT_EQ(telemetry.gps[0].fix, 0);
    EXPECT_EQ(telemetry.gps[2].fix, 3);
    // Row 2 of 4 in a payload from 100 s to 101 s: 100 + 2 / 4.
    EXPECT_EQ(telemetry.gps[2].time, 100.5);
    EXPECT_DOUBLE_EQ(*telemetry.gps[2].dop, 1.8);
    EXPECT_DOUBLE_EQ(*telemetry.gps[2].speed, 5);
    // The first row with a fix and a day count decides.
    ASSERT_TRUE(telemetry.utcAtZero);
    // The date belongs to row 2 and not to the payload's start, so 100.5 s are taken off and not
    // 100.
    EXPECT_NEAR(telemetry.utcAtZero->secondsSince1970, 1681129845.5 - 100.5, 1e-6);
}

TEST(GoProTelemetry, UnusableFixNumbersCountAsNoFix) {
    // None of these can be converted to an `int`, and in C++ trying to do so is undefined. The
    // value has to be checked as a double first, and then counts as absent, not as a fix of 0.
    for (const double fix :
         {std::numeric_limits<double>::quiet_NaN(), 1e12, -1e12, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(fix);
        const auto telemetry = decoded(device({stream({numbers("GPSF", 'd', 1, {fix}), text("GPSU", "230415123045"),
                                                       numbers("GPS5", 'l', 5, {1, 2, 3, 4, 5})})}));
        ASSERT_EQ(telemetry.gps.size(), 1u);
        EXPECT_EQ(telemetry.gps[0].fix, std::nullopt);
    }
    // A GPS9 fix read through a float descriptor.
    const Bytes gps9 = device(
        {stream({text("TYPE", "lllllllSf"), GPMFEncoder::pad(GPMFEncoder::header("GPS9", '?', 34, 1) + Bytes(30, 0) +
                                                             GPMFEncoder::encodeNumber('f', std::nan("")))})});
    // The descriptor has `f` where the last `S` would be: 28 + 2 bytes of zeros and 4 bytes of NaN
    // make the 34 in the header. Padding then brings the record from 42 to 44 bytes.
    const auto telemetry = decoded(gps9);
    ASSERT_EQ(telemetry.gps.size(), 1u);
    EXPECT_EQ(telemetry.gps[0].fix, std::nullopt);
    // A row without a usable fix gives no anchor; its day count is 0 as well.
    EXPECT_FALSE(telemetry.utcAtZero);
}

TEST(GoProTelemetry, StreamRecordsApplyOnlyToTheDataAfterThem) {
    // In the second item the same raw values stand before and after SCAL, so the two samples show
    // exactly where the scale takes effect.
    const Bytes payload = device({
        text("DVNM", ""),
        stream({numbers("ACCL", 's', 3, {100, 200, 300}), numbers("SCAL", 's', 1, {100}),
                numbers("ACCL", 's', 3, {100, 200, 300})}),
        stream({text("ORIN", "YxZ"), numbers("GYRO", 's', 3, {1, 2, 3, 4, 5, 6})}),
        stream({text("ORIN", "ZXY"), numbers("GYRO", 's', 2, {1, 2})}),  // too few values: no samples
    });
    // Three devices follow each other in one payload. They share its start and duration, and their
    // records add to the same lists.
    const auto telemetry = decoded(device({text("DVNM", "First")}) + payload + device({text("DVNM", "Second")}), 5, 2);
    ASSERT_EQ(telemetry.accel.size(), 2u);
    EXPECT_EQ(telemetry.accel[0], (MotionSample{5, 100, 200, 300}));  // before its stream's SCAL
    // Rows are spread within their own record. Each ACCL record has one row, so both samples lie
    // at the start of the payload, 5 s.
    EXPECT_EQ(telemetry.accel[1], (MotionSample{5, 1, 2, 3}));
    ASSERT_EQ(telemetry.gyro.size(), 2u);
    // The second of two rows over 2 s: 5 + 2 × 1 / 2 = 6.
    EXPECT_EQ(telemetry.gyro[1], (MotionSample{6, 4, 5, 6}));
    // The first ORIN is kept, here from a gyro stream, and the later `ZXY` does not replace it.
    EXPECT_EQ(telemetry.accelAxisOrder, "YxZ");
    // The first name that is not empty is kept, so neither the empty one nor `Second` changes it.
    EXPECT_EQ(telemetry.deviceName, "First");
    EXPECT_EQ(decoded(payload).deviceName, std::nullopt);  // an empty name leaves it absent
}

// Gives each test its own scratch directory, since the framework creates a new fixture object for
// every test.
class GoProChapters : public ::testing::Test {
protected:
    // Returns the full path so that the call can be nested in `extract`. A second call with the
    // same name writes to the same path.
    std::filesystem::path write(const std::string& name, const ChapterFile& chapter) {
        const auto path = dir_ / name;
        writeChapter(path, chapter);
        return path;
    }

    testing::ScratchDirectory dir_;
};

TEST_F(GoProChapters, ChaptersJoinOnTheRideClock) {
    // Two payloads per chapter, 1.001 s each; the second chapter starts at 2.002 s on the ride's clock.
    const auto first = write(
        "GX010001.MP4", ChapterFile::of({device({text("DVNM", "HERO11 Black"), gpsStream("230415123045.500", 3, 18),
                                                 motionStream("ACCL", 200)}),
                                         {},  // a sample of size 0 is skipped
                                         device({gpsStream("230415123046.501", 3, 18)})}));
    // A chapter without GPS, then one with 64-bit sizes.
    const auto second = write("GX020001.MP4", ChapterFile::of({device({motionStream("ACCL", 200)})}));
    ChapterFile third = ChapterFile::of({device({gpsStream("230415123049.000", 3, 10)})});
    third.largeSizes = true;
    const auto thirdPath = write("GX030001.MP4", third);

    // Not const, because the later chapters are appended to it below.
    auto ride = GoProTelemetry::extract(first, 0);
    ASSERT_TRUE(ride);
    EXPECT_EQ(ride->source, Telemetry::Source::gopro);
    EXPECT_EQ(ride->gps.size(), 36u);
    // The empty sample in the middle adds no points but still takes its 1.001 s, so the second set
    // of 18 points starts at 2 × 1.001 s.
    EXPECT_EQ(ride->gps[18].time, 2.002);
    EXPECT_EQ(ride->accel.size(), 200u);
    EXPECT_EQ(ride->accelAxisOrder, "ZXY");

    // The first chapter has three samples of 1.001 s, so the next one starts at 3.003 s. The
    // caller supplies this start; the file does not hold it.
    const auto withoutGPS = GoProTelemetry::extract(second, 3.003);
    ASSERT_TRUE(withoutGPS);
    EXPECT_FALSE(withoutGPS->hasGPS());
    EXPECT_FALSE(withoutGPS->utcAtZero);
    EXPECT_EQ(withoutGPS->accel.front().time, 3.003);

    const auto later = GoProTelemetry::extract(thirdPath, 600);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->gps.front().time, 600);
    // The chapter's own date is at ride time 600 s, so its anchor is carried back by that much.
    EXPECT_EQ(later->utcAtZero, base::Date{1681561849 - 600.0});

    ride->append(*withoutGPS);
    ride->append(*later);
    EXPECT_EQ(ride->gps.size(), 46u);
    EXPECT_EQ(ride->accel.size(), 400u);
    EXPECT_EQ(ride->deviceName, "HERO11 Black");
    // The anchor of the first chapter stays, although the third chapter would give a different
    // one.
    EXPECT_EQ(ride->utcAtZero, base::Date{1681561845.5});
}

TEST_F(GoProChapters, ListsAreReservedByTheRateOfThePayloadsNotByDamagedTables) {
    // Gigabytes of video (holes in a sparse file) lie before each of three payloads; the table claims
    // 4 GB for a payload, or a duration of 50 days for each. Either way the lists grow only as far as
    // like payloads fill them.
    struct Case {
        const char* name;
        std::map<size_t, std::uint32_t> claimedSizes;
        std::uint32_t delta;
    };
    // The key 2 is the index of the payload whose size is overstated. With durations in
    // milliseconds, 0xFFFFFFF0 comes to about 49.7 days for each payload.
    const Case cases[] = {{"damaged size", {{2, 0xFFFFFFF0}}, 1001}, {"damaged durations", {}, 0xFFFFFFF0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes payload = device({motionStream("ACCL", 200)});
        ChapterFile chapter = ChapterFile::of({payload, payload, payload});
        chapter.media = {{"vide", "hvc1", 60000, 1001, 1, 1u << 30}};
        chapter.claimedSizes = c.claimedSizes;
        chapter.delta = c.delta;
        const auto telemetry = GoProTelemetry::extract(write("damaged-table.mp4", chapter), 0);
        ASSERT_TRUE(telemetry);
        // Three payloads of 200 rows must all be decoded, so the wrong table entry may not cost
        // the data that is present.
        ASSERT_GE(telemetry->accel.size(), 600u);
        // A factor of two leaves room for a vector's normal growth. A reservation based on the
        // claimed size or duration would go far beyond it.
        EXPECT_LE(telemetry->accel.capacity(), 2 * telemetry->accel.size());
    }
}

TEST_F(GoProChapters, FilesWithoutAWholeMetadataTrackHaveNoTelemetry) {
    ChapterFile plain = ChapterFile::of({{1, 2, 3, 4}});
    plain.media = {{"vide", "avc1", 30000, 1001, 30, 100}};
    plain.metadataTrack = false;
    // The metadata track is switched off, so the chapter holds video only. That is a valid movie
    // without telemetry, and the result is absent and not an error.
    const auto video = dir_ / "video.mp4";
    writeChapter(video, plain);
    EXPECT_EQ(GoProTelemetry::extract(video, 0), std::nullopt);

    ChapterFile cut = ChapterFile::of({device({gpsStream("230415123045", 3, 18)})});
    cut.moovCut = 100;  // inside the metadata track's tables
    // The movie can still be recognised, so a damaged metadata track is treated like a missing
    // one.
    EXPECT_EQ(GoProTelemetry::extract(write("cut.mp4", cut), 0), std::nullopt);

    base::writeFileAtomically(dir_ / "text.mp4", "not a movie at all");
    // Content that is no movie and a file that cannot be read are errors, each of its own type,
    // unlike the two cases above.
    EXPECT_THROW(GoProTelemetry::extract(dir_ / "text.mp4", 0), QuarrowError);
    EXPECT_THROW(GoProTelemetry::extract(dir_ / "missing.mp4", 0), base::FileError);
}

TEST_F(GoProChapters, DamagedPayloadsLoseOnlyWhatFollowsTheFault) {
    Bytes damaged = device({gpsStream("230415123045", 3, 5)});
    // Five rows of 20 bytes make 100, so the cut leaves four whole rows. They are lost too,
    // because a record that is longer than the buffer is dropped entirely.
    damaged.resize(damaged.size() - 7);  // the last GPS5 record is cut; the DEVC claims more than is there
    const Bytes good = device({gpsStream("230415123046", 3, 5)});
    const auto telemetry = GoProTelemetry::extract(write("damaged.mp4", ChapterFile::of({damaged, good})), 0);
    ASSERT_TRUE(telemetry);
    // All five points come from the second payload, which starts at 1.001 s. The first payload
    // gives none but keeps its place in time.
    ASSERT_EQ(telemetry->gps.size(), 5u);
    EXPECT_EQ(telemetry->gps[0].time, 1.001);
}

TEST(GoProTelemetryRealFiles, ReadsACameraChapter) {
    const auto telemetry = GoProTelemetry::extract(testing::sharedFixture("camera/max-heromode.mp4"), 0);
    ASSERT_TRUE(telemetry);
    EXPECT_EQ(telemetry->deviceName, "GoPro Max");
    EXPECT_EQ(telemetry->accelAxisOrder, "XzY");
    EXPECT_EQ(telemetry->utcAtZero, base::Date{1574120714});  // GPSU 191118234514.000 at the first payload
    ASSERT_EQ(telemetry->gps.size(), 191u);
    const GPSPoint& first = telemetry->gps.front();
    EXPECT_EQ(first.time, 0);
    EXPECT_DOUBLE_EQ(first.lat, 33.12677);
    EXPECT_DOUBLE_EQ(first.lon, -117.3273436);
    EXPECT_DOUBLE_EQ(first.alt, -22.959);
    EXPECT_DOUBLE_EQ(*first.speed, 1.046);
    EXPECT_EQ(first.fix, 3);
    EXPECT_DOUBLE_EQ(*first.dop, 1.54);
    const GPSPoint& last = telemetry->gps.back();
    // This time is the result of sums and divisions over several payloads, so it is compared with
    // a tolerance.
    EXPECT_NEAR(last.time, 10.4897, 1e-9);
    EXPECT_DOUBLE_EQ(last.lat, 33.1266674);
    EXPECT_DOUBLE_EQ(last.lon, -117.3272734);
    EXPECT_DOUBLE_EQ(last.alt, -23.637);

    ASSERT_EQ(telemetry->accel.size(), 2082u);
    EXPECT_EQ(telemetry->gyro.size(), 2082u);
    EXPECT_DOUBLE_EQ(telemetry->accel.front().y, -8.616306954436451);
    EXPECT_NEAR(telemetry->accel.back().time, 10.537923809523809, 1e-9);
    EXPECT_DOUBLE_EQ(telemetry->gyro.back().z, 0.11714589989350373);
}

TEST(GoProTelemetryRealFiles, ReadsRawPayloadsOfSeveralCameras) {
    const auto hero5 = decodedDump("gpmf/hero5.raw");
    EXPECT_EQ(hero5.deviceName, "Camera");
    EXPECT_EQ(hero5.accelAxisOrder, std::nullopt);
    EXPECT_EQ(hero5.gps.size(), 18u);
    EXPECT_EQ(hero5.accel.size(), 199u);
    EXPECT_EQ(hero5.gyro.size(), 399u);
    EXPECT_EQ(hero5.utcAtZero, base::Date{1492450263});
    EXPECT_DOUBLE_EQ(hero5.gps.front().lat, 33.1264969);
    EXPECT_DOUBLE_EQ(hero5.gps.back().lon, -117.3273579);
    // The dump is decoded as one payload of one second, so the last of 18 points is at 17 / 18 s.
    EXPECT_DOUBLE_EQ(hero5.gps.back().time, 17.0 / 18);

    // GPS5 and GPS9 streams side by side: each payload adds its GPS5 points, then its GPS9 points.
    const auto hero11 = decodedDump("gpmf/hero11.raw");
    EXPECT_EQ(hero11.deviceName, "HERO11 Black");
    EXPECT_EQ(hero11.accelAxisOrder, "ZXY");
    ASSERT_EQ(hero11.gps.size(), 220u);
    EXPECT_EQ(hero11.accel.size(), 2192u);
    EXPECT_EQ(hero11.gyro.size(), 2192u);
    ASSERT_TRUE(hero11.utcAtZero);
    EXPECT_NEAR(hero11.utcAtZero->secondsSince1970, 1663680578.299, 1e-6);  // GPSU 220920132938.299
    // The first payload adds ten GPS5 points, so index 10 is its first GPS9 point. Its time is 0
    // again, which means that the list is not sorted by time when both streams are present.
    const GPSPoint& firstGPS9 = hero11.gps[10];
    EXPECT_EQ(firstGPS9.time, 0);
    EXPECT_DOUBLE_EQ(firstGPS9.lat, 42.4261529);
    EXPECT_DOUBLE_EQ(*firstGPS9.dop, 1.79);
    EXPECT_EQ(firstGPS9.fix, 3);
    const GPSPoint& last = hero11.gps.back();
    EXPECT_NEAR(last.time, 10 + 10.0 / 12, 1e-12);
    EXPECT_DOUBLE_EQ(last.lon, -8.6499978);
    EXPECT_DOUBLE_EQ(*last.dop, 1.69);

    // The GPS9 stream alone anchors the clock by its own day count and seconds.
    Telemetry gps9Only;
    for (const GPMFNode& devc : GPMF::parse(fileBytes("gpmf/hero11.raw"))) {
        for (const GPMFNode* strm : devc.all("STRM")) {
            // Leaves out the GPS5 stream, whose GPSU date would otherwise set the anchor first.
            if (strm->first("GPS9")) GoProTelemetry::decodeStream(*strm, 0, 1, gps9Only);
        }
        // Only the first device is wanted, since its payload is the one that starts at 0.
        break;
    }
    ASSERT_TRUE(gps9Only.utcAtZero);
    // This is 1.4 s earlier than the anchor from GPSU above, so the two sources can be told apart.
    EXPECT_NEAR(gps9Only.utcAtZero->secondsSince1970, 1663680576.899, 1e-6);

    // Two consecutive chapters of a camera without a fix: points with fix 0, no anchor.
    auto joined = decodedDump("gpmf/consecutive1.raw");
    // The start of 2 places the second dump's points on the joined clock before they are appended.
    joined.append(decodedDump("gpmf/consecutive2.raw", 2));
    EXPECT_EQ(joined.deviceName, "Hero7 Black");
    EXPECT_EQ(joined.accelAxisOrder, "YxZ");
    EXPECT_EQ(joined.gps.size(), 100u);
    EXPECT_EQ(joined.accel.size(), 1092u);
    EXPECT_EQ(joined.gyro.size(), 1092u);
    // Points without a fix are still collected, but none of their dates may anchor the clock, not
    // even after joining.
    EXPECT_FALSE(joined.utcAtZero);
    EXPECT_EQ(joined.gps.back().fix, 0);
    EXPECT_DOUBLE_EQ(*joined.gps.back().dop, 99.99);
    EXPECT_DOUBLE_EQ(joined.gps.back().time, 4.95);
}

}  // namespace
}  // namespace quarrow
