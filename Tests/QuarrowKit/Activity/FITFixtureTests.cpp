// The FIT reader on real recordings. Expected values come from the CSV files recorded beside three of
// them, and for the others from an independent reading of the files (see Tests/Fixtures/README.md).
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Activity/FIT.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/NumberText.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace quarrow {
namespace {

using quarrow::testing::sharedFixture;

// Plain splitting at commas, with no quoting and no trimming, so spaces stay part of a cell. The
// carriage return goes first, or it would end up in the last cell and hide a trailing comma.
// std::getline yields no cell after a final comma, so "a,b," needs the extra empty one to keep
// three columns.
std::vector<std::string> splitCSV(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
}

// "Sun Sep 25 06:00:22 PDT 2011", the form the CSV files write local times in; or FIT seconds.
double csvTime(const std::string& text) {
    // A cell without spaces is a count of seconds in FIT time, which the offset moves to seconds
    // since 1970, the scale of the dates in the activity.
    if (text.find(' ') == std::string::npos) return std::stod(text) + FIT::kEpochOffset;
    std::istringstream in(text);
    std::string weekday, month, clock, zone;
    int day = 0, year = 0;
    in >> weekday >> month >> day >> clock >> zone >> year;
    static const std::map<std::string, unsigned> kMonths = {{"Jan", 1}, {"Feb", 2},  {"Mar", 3},  {"Apr", 4},
                                                            {"May", 5}, {"Jun", 6},  {"Jul", 7},  {"Aug", 8},
                                                            {"Sep", 9}, {"Oct", 10}, {"Nov", 11}, {"Dec", 12}};
    static const std::map<std::string, int> kZones = {{"PDT", -7}, {"PST", -8}, {"UTC", 0}};
    // EXPECT only records the offending text. The at() calls below then throw for an unknown month
    // or zone, so a wrong time is never returned.
    EXPECT_TRUE(kMonths.contains(month) && kZones.contains(zone)) << text;
    // The clock is cut at fixed places, which needs two digits in each part: hours at 0, minutes
    // at 3 and seconds at 6.
    const base::LocalDateTime local{year,
                                    kMonths.at(month),
                                    static_cast<unsigned>(day),
                                    static_cast<unsigned>(std::stoi(clock.substr(0, 2))),
                                    static_cast<unsigned>(std::stoi(clock.substr(3, 2))),
                                    static_cast<unsigned>(std::stoi(clock.substr(6, 2)))};
    // The offset is local time minus UTC, so 06:00:22 PDT at -7 hours becomes 13:00:22 UTC. That
    // is the start kFiles lists for the Edge 500 recording.
    return base::dateAtOffset(local, kZones.at(zone) * 3600).secondsSince1970;
}

// The time column ends up as the key of the records map and not among an entry's values. Latitude
// and longitude stay in the file's semicircles and are not turned into degrees.
enum class Column { time, heartRate, cadence, speed, distance, lat, lon, altitude, temperature };

// Two styles of header lead to the same columns. The leading space in " Heart Rate [bpm]" is
// needed because splitCSV doesn't trim. An unknown header is reported by name and then stops the
// test through at(), so that no column is skipped unnoticed.
Column columnNamed(const std::string& header) {
    static const std::map<std::string, Column> kNames = {
        {"timestamp", Column::time},       {"Timestamp", Column::time},
        {"heart_rate", Column::heartRate}, {" Heart Rate [bpm]", Column::heartRate},
        {"cadence", Column::cadence},      {"Cadence [rpm]", Column::cadence},
        {"speed", Column::speed},          {"Speed [m/s]", Column::speed},
        {"distance", Column::distance},    {"Distance [m]", Column::distance},
        {"position_lat", Column::lat},     {"position_long", Column::lon},
        {"altitude", Column::altitude},    {"temperature", Column::temperature},
    };
    EXPECT_TRUE(kNames.contains(header)) << header;
    return kNames.at(header);
}

struct Expected {
    std::map<Column, double> values;  // empty cells are left out
};

// The expected records by time. Records of the same second are merged the way the activity merges
// samples: the later record's values win, and a record without a position keeps the earlier one.
// The tool that wrote the CSV files writes an invalid cadence as 0 and an invalid position as the last
// valid one; the comparison below allows for both.
std::map<double, Expected> expectedRecords(const std::string& csvPath) {
    std::istringstream lines(base::readFile(csvPath));
    std::string line;
    std::getline(lines, line);
    std::vector<Column> columns;
    // The header fixes the order of the columns, and each later line is matched to it by position.
    for (const auto& header : splitCSV(line)) columns.push_back(columnNamed(header));
    std::map<double, Expected> records;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        const auto cells = splitCSV(line);
        EXPECT_EQ(cells.size(), columns.size()) << line;
        double time = 0;
        std::map<Column, double> values;
        // Bounded by both sizes, so a line of the wrong length is reported above without reading
        // past either list.
        for (size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
            if (columns[i] == Column::time) {
                time = csvTime(cells[i]);
            } else if (const auto number = base::parseNumber(cells[i])) {
                // A cell that is not a number, such as an empty one, adds no entry. The comparison
                // later takes a missing entry to mean that the activity must have NaN there.
                values[columns[i]] = *number;
            }
        }
        // Creates the entry at the first line for a second and finds it again for later lines of
        // the same second, which are then laid over it.
        auto& merged = records[time].values;
        if (!values.contains(Column::lat)) {
            // Latitude decides whether a line has a position. A longitude on its own must not
            // replace that of an earlier line, since the pair would then mix two places.
            values.erase(Column::lon);
            if (merged.contains(Column::lat)) values[Column::lon] = merged[Column::lon];
        }
        // Columns the later line lacks keep their earlier value: a line with cadence 80 followed
        // by one with only heart rate 125 leaves both.
        for (const auto& [column, value] : values) merged[column] = value;
    }
    return records;
}

// An absent channel and a sample without a reading both come back as NaN, so callers needn't tell
// them apart. The index must be below the activity's count.
double sampleValue(const Activity& activity, ActivityMetric metric, size_t i) {
    const auto found = activity.channels.find(metric);
    return found == activity.channels.end() ? std::nan("") : found->second[i];
}

class FITRecordsMatchTheirCSV : public ::testing::TestWithParam<const char*> {};

// Goes through the CSV records in order of time, finds the sample of the same second and compares
// each column, then the position. The order matters, because lastPosition carries the latest valid
// fix from one record to the next.
TEST_P(FITRecordsMatchTheirCSV, EveryRecordToThePrecisionOfItsUnit) {
    const std::string name = GetParam();
    const auto activity = ActivityFile::load(sharedFixture("activities/fit/" + name + ".fit"));
    const auto records = expectedRecords(sharedFixture("activities/fit/" + name + "-records.csv").string());
    ASSERT_FALSE(records.empty());

    struct Check {
        Column column;
        ActivityMetric metric;
        double tolerance;  // half the unit the file stores
    };
    // A tolerance of 0 asks for the exact number. Speed is compared to half a millimetre per
    // second and distance to half a centimetre.
    const Check checks[] = {
        {Column::heartRate, ActivityMetric::heartRate, 0}, {Column::cadence, ActivityMetric::cadence, 0},
        {Column::speed, ActivityMetric::speed, 0.0005},    {Column::distance, ActivityMetric::distance, 0.005},
        {Column::altitude, ActivityMetric::altitude, 0.1}, {Column::temperature, ActivityMetric::temperature, 0},
    };
    int compared = 0;
    std::optional<std::pair<long long, long long>> lastPosition;  // semicircles
    for (const auto& [time, expected] : records) {
        const double t = time - activity.start.secondsSince1970;
        const auto i = activity.index(t);
        ASSERT_TRUE(i.has_value()) << name << " at " << t;
        // index() gives the last sample at or before t, so it also answers when the wanted sample
        // is absent. Comparing the times catches that case before the values of a different second
        // are checked.
        ASSERT_EQ(activity.times[*i], t) << name << ": no sample at " << t;
        for (const auto& check : checks) {
            const double actual = sampleValue(activity, check.metric, *i);
            const auto found = expected.values.find(check.column);
            // Only a missing cadence against a written 0 is let through. If the activity has a
            // cadence it must still equal the CSV value, and a missing one against any other
            // number fails below.
            if (check.column == Column::cadence && std::isnan(actual) && found != expected.values.end() &&
                found->second == 0) {
                continue;
            }
            if (found == expected.values.end()) {
                EXPECT_TRUE(std::isnan(actual)) << name << " t=" << t << " " << base::storedText(check.metric);
            } else {
                EXPECT_NEAR(actual, found->second, check.tolerance)
                    << name << " t=" << t << " " << base::storedText(check.metric);
            }
        }
        // Positions are written in semicircles (2^31 per 180°): they must give the same integer back.
        std::optional<std::pair<long long, long long>> position;
        if (std::isfinite(activity.lat[*i])) {
            // At 45 degrees this gives 45 * 2147483648 / 180 = 536870912. Rounding takes up the
            // error of the conversion to degrees and back, so whole semicircles can be compared
            // for equality.
            position = {std::llround(activity.lat[*i] * 2147483648.0 / 180),
                        std::llround(activity.lon[*i] * 2147483648.0 / 180)};
        }
        std::optional<std::pair<long long, long long>> written;
        if (expected.values.contains(Column::lat)) {
            written = {std::llround(expected.values.at(Column::lat)), std::llround(expected.values.at(Column::lon))};
        }
        if (position) {
            EXPECT_EQ(position, written) << name << " t=" << t;
            lastPosition = position;
        } else {
            // Without a fix in the activity, the CSV may have no position or repeat the last one.
            // Before the first fix lastPosition is empty, so a position written there matches
            // nothing and fails.
            EXPECT_TRUE(!written || written == lastPosition) << name << " t=" << t;
        }
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(records.size()));
}

INSTANTIATE_TEST_SUITE_P(RealFiles, FITRecordsMatchTheirCSV,
                         ::testing::Values("garmin-edge-500-activity", "garmin-fenix-5-bike",
                                           "compressed-speed-distance"),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the hyphens go: "garmin-fenix-5-bike" becomes
                             // "garminfenix5bike". The names must still differ from each other
                             // afterwards.
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

// What one recording must load as. Laps are seconds from the start, and metrics stand in the order
// that metrics() returns, since both lists are compared whole.
struct FileFacts {
    const char* file;
    size_t samples;
    const char* start;
    double duration;
    std::optional<std::string> device;
    std::optional<std::string> sport;
    std::vector<double> laps;
    std::vector<ActivityMetric> metrics;
    // One sample: its index, then latitude, longitude and channel values (NaN where none).
    size_t index;
    // NaN here says that the whole activity has no position, not just this sample.
    double lat;
    double lon;
    // A metric given as NaN must be missing at this sample, while a metric left out of the map is
    // not checked there at all.
    std::map<ActivityMetric, double> values;
};

using M = ActivityMetric;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The counts and durations show the kind of recording: 4700 samples over 4699 s is one each
// second, while 11272 over 12718 s has gaps. The three entries with 14 samples check the last, a
// middle and the first index. Their metrics have altitude and distance but no grade, which fits a
// distance of only 5.73 m at the end, below the 8 m span a grade needs.
const FileFacts kFiles[] = {
    {"Edge810-Vector-2013-08-16-15-35-10.fit",
     4700,
     "2013-08-16T18:05:10Z",
     4699,
     "Garmin",
     "Cycling",
     {1207, 1511, 1777, 1907, 3109, 3241, 4444},
     {M::speed, M::distance, M::altitude, M::heartRate, M::cadence, M::power, M::temperature, M::grade},
     2350,
     47.631435301,
     -52.805831814,
     {{M::altitude, 131.0},
      {M::speed, 12.474},
      {M::distance, 19742.43},
      {M::heartRate, 164},
      {M::cadence, 99},
      {M::power, 299},
      {M::temperature, 18}}},
    {"developer-types-sample.fit",
     3424,
     "2017-01-17T17:06:47Z",
     3423,
     "Device 95",
     "Running",
     {},
     {M::speed, M::distance, M::altitude, M::heartRate, M::cadence, M::power, M::grade},
     1712,
     38.753921092,
     -9.260802045,
     {{M::altitude, 103.4},
      {M::speed, 1.982},
      {M::distance, 3312.94},
      {M::heartRate, 125},
      {M::cadence, 74},
      {M::power, 236},
      {M::temperature, kNone}}},
    {"coros-pace-2-cycling-misaligned-fields.fit",
     11272,
     "2020-10-25T11:10:19Z",
     12718,
     "COROS PACE 2",
     "Cycling",
     {600, 11486, 11592},
     {M::speed, M::distance, M::altitude, M::heartRate, M::grade},
     5636,
     4.635025067,
     -73.897305708,
     {{M::altitude, 2401.0}, {M::speed, 2.269}, {M::distance, 16885.0}, {M::heartRate, 107}, {M::cadence, kNone}}},
    {"activity-unexpected-eof.fit",
     14,
     "2012-04-09T21:22:26Z",
     13,
     "Device 15",
     "Running",
     {},
     {M::speed, M::distance, M::altitude},
     13,
     41.513923723,
     -73.148639062,
     {{M::altitude, 278.2}, {M::speed, 0.368}, {M::distance, 5.73}}},
    {"activity-settings-corruptheader.fit",
     14,
     "2012-04-09T21:22:26Z",
     13,
     "Device 15",
     "Running",
     {},
     {M::speed, M::distance, M::altitude},
     7,
     41.513932189,
     -73.148601763,
     {{M::altitude, 278.2}, {M::speed, 0.0}, {M::distance, 1.14}}},
    {"activity-filecrc.fit",
     14,
     "2012-04-09T21:22:26Z",
     13,
     "Device 15",
     "Running",
     {},
     {M::speed, M::distance, M::altitude},
     0,
     41.51392607,
     -73.148590783,
     {{M::altitude, 278.2}, {M::speed, 0.0}, {M::distance, 0.02}}},
    {"compressed-speed-distance.fit",
     755,
     "1990-07-18T06:44:24Z",
     3880,
     "Garmin",
     "Running",
     {539, 1319, 1636, 1943, 2278, 2659, 2916, 3193, 3461, 3753},
     {M::speed, M::distance, M::heartRate, M::cadence},
     377,
     kNone,
     kNone,
     {{M::heartRate, 173}, {M::cadence, 87}, {M::altitude, kNone}}},
    {"garmin-edge-500-activity.fit",
     10671,
     "2011-09-25T13:00:22Z",
     12691,
     "Garmin",
     "Cycling",
     {2595, 4457, 5930, 7465, 7784, 8511, 10650, 12027},
     {M::speed, M::distance, M::altitude, M::heartRate, M::cadence, M::temperature, M::grade},
     5335,
     43.946444979,
     -79.46464031,
     {{M::altitude, 237.2},
      {M::speed, 9.858},
      {M::distance, 44583.26},
      {M::heartRate, 172},
      {M::cadence, 102},
      {M::temperature, 22}}},
    {"garmin-fenix-5-bike.fit",
     19,
     "2017-06-12T16:09:22Z",
     61,
     "Garmin",
     "Cycling",
     {},
     {M::speed, M::distance, M::altitude, M::heartRate, M::temperature, M::grade},
     9,
     37.413088912,
     -122.068940504,
     {{M::altitude, -4.2}, {M::speed, 7.586}, {M::distance, 216.12}, {M::heartRate, 104}, {M::temperature, 19}}},
};

TEST(FITRealFiles, SummariesAndASampleOfEach) {
    for (const auto& facts : kFiles) {
        // Adds the file name to each failure in this pass of the loop, as the checks below don't
        // name the file themselves.
        SCOPED_TRACE(facts.file);
        const auto activity = ActivityFile::load(sharedFixture(std::string("activities/fit/") + facts.file));
        EXPECT_EQ(activity.count(), facts.samples);
        EXPECT_EQ(base::formatISO8601(activity.start), facts.start);
        EXPECT_EQ(activity.duration(), facts.duration);
        EXPECT_EQ(activity.device, facts.device);
        EXPECT_EQ(activity.sport, facts.sport);
        EXPECT_EQ(activity.laps, facts.laps);
        EXPECT_EQ(activity.metrics(), facts.metrics);
        EXPECT_EQ(activity.name, std::filesystem::path(facts.file).stem().string());
        // Guards the indexing below. Being an ASSERT, it leaves the whole test, so the files after
        // this one are then not checked.
        ASSERT_LT(facts.index, activity.count());
        const size_t i = facts.index;
        if (std::isnan(facts.lat)) {
            EXPECT_FALSE(activity.hasPosition());
        } else {
            // One semicircle is about 8.4e-8 degrees, so this tolerance tells neighbouring stored
            // positions apart, yet leaves room for the expected values being rounded to nine
            // decimals.
            EXPECT_NEAR(activity.lat[i], facts.lat, 1e-9);
            EXPECT_NEAR(activity.lon[i], facts.lon, 1e-9);
        }
        for (const auto& [metric, value] : facts.values) {
            const double actual = sampleValue(activity, metric, i);
            if (std::isnan(value)) {
                EXPECT_TRUE(std::isnan(actual)) << base::storedText(metric);
            } else {
                // The tolerance only covers floating-point noise. A value such as 12.474 must
                // match to its last written digit, so a wrong scale or a neighbouring sample with
                // another reading would fail.
                EXPECT_NEAR(actual, value, 1e-9) << base::storedText(metric);
            }
        }
    }
}

}  // namespace
}  // namespace quarrow
