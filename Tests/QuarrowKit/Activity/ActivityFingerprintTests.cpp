/*
 * Checks that an activity's fingerprint stays the same when a tool re-saves the file and changes
 * when the ride itself differs, and that its landmarks are the expected points. The first two
 * tests build rides in memory and alter single samples. The last one loads the real recordings
 * among the fixtures, writes changed copies and loads those again: text formats are edited as
 * text, while FIT files have one field patched in place, found by walking the records, and their
 * CRC computed anew. At the end the fingerprints of all recordings are compared with each other.
 */
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileReading.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "Support/Fixtures.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarrow {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;

// Seconds since 1970. It is a whole number, so every sample's time is an exact count of
// milliseconds, which the landmark test relies on.
constexpr double kStart = 1'714'557'600;  // 2024-05-01T10:00:00Z

// One sample a second going north from 46°, 14° by about 11 m a second, 120 m high.
std::vector<Activity::Sample> ride(int count) {
    std::vector<Activity::Sample> samples;
    for (int i = 0; i < count; ++i) {
        Activity::Sample sample(base::Date{kStart + i});
        sample.lat = 46 + 1e-4 * i;
        sample.lon = 14;
        sample.set(ActivityMetric::altitude, 120);
        samples.push_back(sample);
    }
    return samples;
}

// The result of build is dereferenced unchecked, so the samples passed in must make an activity.
std::optional<std::string> fingerprintOf(std::vector<Activity::Sample> samples) {
    return Activity::build("ride", std::move(samples), {}, std::nullopt, std::nullopt)->fingerprint();
}

TEST(ActivityFingerprint, IsOfTheFirstPointsTimesAndPositionsAlone) {
    const auto original = fingerprintOf(ride(40));
    ASSERT_TRUE(original);
    // This 32 is the length of the fingerprint's text; the 32 in the rows below is the number of
    // points it covers.
    EXPECT_EQ(original->size(), 32u);
    using Change = std::function<void(std::vector<Activity::Sample>&)>;
    // Changes that must not show. Index 32 is the first point outside the fingerprint, and
    // cropping from there leaves exactly the 32 that count. A tenth of a millisecond and one step
    // of a double near 46°, about 7e-15 degree, both vanish in the rounding.
    const std::pair<const char*, Change> same[] = {
        {"elevations mended",
         [](auto& s) {
             for (auto& sample : s) sample.set(ActivityMetric::altitude, 130);
         }},
        {"a heart rate added", [](auto& s) { s[0].set(ActivityMetric::heartRate, 120); }},
        {"the end cropped to the first 32 points", [](auto& s) { s.erase(s.begin() + 32, s.end()); }},
        {"a point after the first 32 moved", [](auto& s) { s[32].lat += 1; }},
        {"a time a tenth of a millisecond off", [](auto& s) { s[3].date = s[3].date + 1e-4; }},
        {"a position off in its last bits", [](auto& s) { s[3].lat = std::nextafter(s[3].lat, 90.0); }},
    };
    for (const auto& [name, change] : same) {
        auto samples = ride(40);
        change(samples);
        EXPECT_EQ(fingerprintOf(samples), original) << name;
    }
    // Changes that must show, each close to the smallest that matters: index 31 is the last point
    // covered, and 1e-5 degree of latitude is about 1.1 m. The same distance east takes 1.4e-5
    // degree, since a degree of longitude at 46° is only about 0.69 as long.
    const std::pair<const char*, Change> other[] = {
        {"the first point a metre north", [](auto& s) { s[0].lat += 1e-5; }},
        {"the last of the 32 points a metre east", [](auto& s) { s[31].lon += 1.4e-5; }},
        {"a point without a position", [](auto& s) { s[5].lat = s[5].lon = std::nan(""); }},
        {"a time a millisecond later", [](auto& s) { s[5].date = s[5].date + 0.001; }},
        {"everything a second later",
         [](auto& s) {
             for (auto& sample : s) sample.date = sample.date + 1;
         }},
        {"the first point gone", [](auto& s) { s.erase(s.begin()); }},
    };
    for (const auto& [name, change] : other) {
        auto samples = ride(40);
        change(samples);
        EXPECT_NE(fingerprintOf(samples), original) << name;
    }
    // No position and a position at 0°, 0° are two things.
    auto unplaced = ride(3);
    auto zero = ride(3);
    for (auto& sample : unplaced) sample.lat = sample.lon = std::nan("");
    for (auto& sample : zero) sample.lat = sample.lon = 0;
    EXPECT_NE(fingerprintOf(unplaced), fingerprintOf(zero));

    // An activity without samples has no fingerprint, so two empty ones can't be taken for the
    // same ride.
    EXPECT_EQ(Activity("empty", base::Date{kStart}).fingerprint(), std::nullopt);
}

// Its points spread over the whole ride: the first and the last with a position and those between at even steps of
// their order, in whole milliseconds and units of 1e-7 degree; all of a short ride, none without positions.
TEST(ActivityFingerprint, ItsLandmarksAreItsPlacedPointsSpreadOverTheWholeRide) {
    struct Row {
        const char* name;
        std::function<std::vector<Activity::Sample>()> samples;
        std::vector<std::size_t> indexes;  // of `ride`'s samples, in order
    };
    // Index k × (of - 1) / (count - 1), rounded to the nearest by adding half the divisor first.
    // For 32 of 3600, k = 6 gives 21594 / 31 = 696.58, and (21594 + 15) / 31 is 697 in whole
    // numbers. k = 0 gives the first index and k = 31 the last, 3599. `count` must be at least 2,
    // or the divisor is zero.
    const auto spread = [](std::size_t count, std::size_t of) {
        std::vector<std::size_t> indexes;
        for (std::size_t k = 0; k < count; ++k) indexes.push_back((k * (of - 1) + (count - 1) / 2) / (count - 1));
        return indexes;
    };
    const Row rows[] = {
        {"a short ride", [] { return ride(5); }, {0, 1, 2, 3, 4}},
        {"as many points as it keeps", [] { return ride(32); }, spread(32, 32)},
        {"an hour", [] { return ride(3600); }, spread(32, 3600)},
        {"its first and last points without a position",
         [] {
             // Leaves 37 placed samples, indexes 2 to 38.
             auto samples = ride(40);
             for (const std::size_t i : {0u, 1u, 39u}) samples[i].lat = samples[i].lon = std::nan("");
             return samples;
         },
         [] {
             std::vector<std::size_t> indexes;
             // The same rounding over the 36 steps between the placed samples, shifted by the 2
             // that were dropped: k = 0 gives 2, and k = 31 gives 2 + 1131 / 31 = 38.
             for (std::size_t k = 0; k < 32; ++k) indexes.push_back(2 + (k * 36 + 15) / 31);
             return indexes;
         }()},
        {"no positions",
         [] {
             auto samples = ride(10);
             for (auto& sample : samples) sample.lat = sample.lon = std::nan("");
             return samples;
         },
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto activity = Activity::build("ride", row.samples(), {}, std::nullopt, std::nullopt);
        ASSERT_TRUE(activity);
        std::vector<Activity::Landmark> expected;
        // Works out the landmark from the index alone, following `ride`: one second and 1e-4
        // degree, or 1000 units, a sample. Index 3599 gives latitude 460000000 + 3599000 =
        // 463599000. The casts come before the multiplication, so the sums are exact integers.
        for (const std::size_t i : row.indexes)
            expected.push_back({static_cast<std::int64_t>(kStart + static_cast<double>(i)) * 1000,
                                460'000'000 + static_cast<std::int64_t>(i) * 1000, 140'000'000});
        EXPECT_EQ(activity->landmarks(), expected);
    }
    EXPECT_TRUE(Activity("empty", base::Date{kStart}).landmarks().empty());
}

// FIT files walked record by record: where the file_id message keeps its time_created field, and the file's CRC.
struct FitWalk {
    std::optional<std::size_t> timeCreated;  // the offset of the field
    bool bigEndian = false;
};

// Steps through the records from the header's end, remembering each definition because a data
// record carries no length of its own. It stops at the first message with the field, so a file cut
// short later on can still be walked. Reads go through at(), so running past the end throws
// instead of reading stray memory.
FitWalk walkFit(const std::string& bytes) {
    const auto number = [&](std::size_t at, int count, bool big) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            // Takes the most significant byte first in either order: the bytes 34 12 (hex) give
            // 0x1234 when little-endian and 0x3412 when big-endian.
            const std::uint8_t byte = static_cast<std::uint8_t>(bytes.at(at + (big ? i : count - 1 - i)));
            value = value << 8 | byte;
        }
        return value;
    };
    struct Definition {
        bool big = false;
        std::uint64_t global = 0;
        std::vector<std::pair<int, int>> fields;  // number, size
        std::size_t size = 0;
    };
    std::map<int, Definition> definitions;
    const std::size_t header = static_cast<std::uint8_t>(bytes.at(0));
    // The first byte is the header's length and bytes 4 to 7 are the size of the data,
    // little-endian whatever the records use. The CRC behind the data is not part of the walk.
    const std::size_t end = header + number(4, 4, false);
    FitWalk walk;
    for (std::size_t at = header; at < end && !walk.timeCreated;) {
        const std::uint8_t record = static_cast<std::uint8_t>(bytes.at(at++));
        // A record with a compressed timestamp keeps its local message type in bits 5 and 6: 0xA5
        // gives type 1. This must be tested first, since bit 6 would otherwise be taken for the
        // mark of a definition.
        if (record & 0x80) {
            at += definitions[(record >> 5) & 3].size;
        } else if (record & 0x40) {
            Definition& definition = definitions[record & 0xF];
            // A local type may be defined again later in the file, so the old fields and size have
            // to go before the new ones are added.
            definition = {};
            // `at` stands on a reserved byte. The byte order follows it, then two bytes of global
            // message number, which are already in that order, and the count of fields.
            definition.big = bytes.at(at + 1) != 0;
            definition.global = number(at + 2, 2, definition.big);
            const int count = static_cast<std::uint8_t>(bytes.at(at + 4));
            at += 5;
            // Each field takes three bytes: number, size and base type.
            for (int i = 0; i < count; ++i, at += 3) {
                const int size = static_cast<std::uint8_t>(bytes.at(at + 1));
                definition.fields.push_back({static_cast<std::uint8_t>(bytes.at(at)), size});
                definition.size += static_cast<std::size_t>(size);
            }
            // Bit 5 announces developer fields, with the size again in the second of three bytes.
            // Their data comes after the ordinary fields, so they add to the record's length but
            // don't move the offsets searched below.
            if (record & 0x20) {
                const int developer = static_cast<std::uint8_t>(bytes.at(at++));
                for (int i = 0; i < developer; ++i, at += 3)
                    definition.size += static_cast<std::uint8_t>(bytes.at(at + 1));
            }
        } else {
            const Definition& definition = definitions[record & 0xF];
            std::size_t field = at;
            for (const auto& [number, size] : definition.fields) {
                // Message 0 is file_id and its field 4 is time_created. The byte order is kept as
                // well, because the patch has to write the value back the same way.
                if (definition.global == 0 && number == 4 && size == 4) walk = {field, definition.big};
                field += static_cast<std::size_t>(size);
            }
            at += definition.size;
        }
    }
    return walk;
}

// The FIT checksum of the first `count` bytes, which must not exceed the size of `bytes`. It works
// on four bits at a time, the low half of each byte first.
std::uint16_t fitCRC(const std::string& bytes, std::size_t count) {
    constexpr std::array<std::uint16_t, 16> kTable = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                                      0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = static_cast<std::uint8_t>(bytes[i]);
        for (const int nibble : {byte & 0xF, byte >> 4}) {
            const std::uint16_t low = kTable[crc & 0xF];
            // From zero, the byte 0x01 gives kTable[1] = 0xCC01 after its low half; the high half
            // then gives 0x0CC0 ^ 0xCC01 = 0xC0C1.
            crc = static_cast<std::uint16_t>(((crc >> 4) & 0x0FFF) ^ low ^ kTable[static_cast<std::size_t>(nibble)]);
        }
    }
    return crc;
}

// The file re-saved by a tool that renews its id: time_created an hour later, the file's CRC made right again.
std::optional<std::string> withNewTimeCreated(std::string bytes) {
    const FitWalk walk = walkFit(bytes);
    // Not every file has the field; the caller then leaves the re-save test out.
    if (!walk.timeCreated) return std::nullopt;
    // The position of the value's i-th byte counted from the least significant, so that the two
    // loops below serve both byte orders.
    const auto place = [&](int i) { return *walk.timeCreated + static_cast<std::size_t>(walk.bigEndian ? 3 - i : i); };
    std::uint32_t created = 0;
    for (int i = 0; i < 4; ++i) created |= std::uint32_t{static_cast<std::uint8_t>(bytes[place(i)])} << (8 * i);
    created += 3600;
    for (int i = 0; i < 4; ++i) bytes[place(i)] = static_cast<char>(created >> (8 * i) & 0xFF);
    const std::size_t header = static_cast<std::uint8_t>(bytes[0]);
    std::uint64_t dataSize = 0;
    for (int i = 3; i >= 0; --i)
        dataSize = dataSize << 8 | static_cast<std::uint8_t>(bytes[4 + static_cast<std::size_t>(i)]);
    const std::size_t end = header + dataSize;
    // A file cut short before its CRC has none to mend and stays as it is. Otherwise the sum
    // covers the header and the data and is stored low byte first; whatever follows it is left
    // untouched.
    if (end + 2 <= bytes.size()) {
        const std::uint16_t crc = fitCRC(bytes, end);
        bytes[end] = static_cast<char>(crc & 0xFF);
        bytes[end + 1] = static_cast<char>(crc >> 8);
    }
    return bytes;
}

// The search goes on behind the inserted text. Otherwise replacing a line feed by a carriage
// return and line feed would find its own result again and never end. For the same reason `from`
// must not be empty.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The first timed track point's latitude a metre north, in the text as it is written (points without a time are
// no samples).
std::string firstPointMoved(std::string text) {
    struct Point {
        std::string open, close, latitude, time;
    };
    // GPX keeps the latitude in an attribute, TCX in an element; the GPX form is tried first.
    for (const Point& point : {Point{"<trkpt", "</trkpt>", "lat=\"", "<time>"},
                               Point{"<Trackpoint>", "</Trackpoint>", "<LatitudeDegrees>", "<Time>"}}) {
        for (std::size_t at = text.find(point.open); at != std::string::npos; at = text.find(point.open, at + 1)) {
            const std::size_t end = text.find(point.close, at);
            const std::size_t time = text.find(point.time, at);
            const std::size_t tag = text.find(point.latitude, at);
            // A time or latitude that is absent, or that belongs to a later point, is found behind
            // this point's end or not at all. As npos is the largest value, one comparison covers
            // both.
            if (end == std::string::npos || time > end || tag > end) continue;
            const std::size_t begin = tag + point.latitude.size();
            // The number ends at the attribute's quote or at the closing tag, whichever form this
            // is.
            const std::size_t stop = text.find_first_of("\"<", begin);
            const double latitude = std::stod(text.substr(begin, stop - begin));
            return text.replace(begin, stop - begin, fmt::format("{:.7f}", latitude + 1e-5));
        }
    }
    return text;
}

std::vector<fs::path> realActivities() {
    std::vector<fs::path> files;
    // Two steps up from the known file lead to the activities folder, which is searched with its
    // subfolders. The .csv files there are left out.
    for (const auto& entry : fs::recursive_directory_iterator(
             testing::sharedFixture("activities/tcx/test.tcx").parent_path().parent_path())) {
        if (!entry.is_regular_file() || entry.path().extension() == ".csv") continue;
        try {
            ActivityFile::load(entry.path());
            files.push_back(entry.path());
        } catch (const std::exception&) {
            // a damaged file, or a track without times: no activity
        }
    }
    // The directory iterator's order is unspecified. Sorting makes runs repeatable and fixes the
    // order of the names that the last check compares as whole lists.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ActivityFingerprint, EveryRealActivityHasOneThatReSavesKeep) {
    ScratchDirectory scratch;
    const auto files = realActivities();
    // Files that fail to load are silently left out of the list, so without this a broken loader
    // would leave nothing to test and pass.
    ASSERT_GE(files.size(), 10u);
    std::map<std::string, std::vector<std::string>> byFingerprint;
    int renewed = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Activity activity = ActivityFile::load(file);
        const auto fingerprint = activity.fingerprint();
        ASSERT_TRUE(fingerprint);
        byFingerprint[*fingerprint].push_back(file.filename().string());
        const std::string bytes = base::readFile(file);
        // The copy keeps the extension, since that selects the reader. Each re-save overwrites the
        // one before.
        const fs::path copy = scratch / ("re-saved" + file.extension().string());
        if (file.extension() == ".fit") {
            const auto resaved = withNewTimeCreated(bytes);
            if (!resaved) continue;
            base::writeFileAtomically(copy, *resaved);
            const Activity again = ActivityFile::load(copy);
            ASSERT_TRUE(activity.fileCreated && again.fileCreated);
            // Shows that the patch reached the field the loader reads; an unchanged fingerprint
            // would prove nothing if the file were still the same.
            EXPECT_EQ(*again.fileCreated - *activity.fileCreated, 3600);
            EXPECT_EQ(again.fingerprint(), fingerprint);
            ++renewed;
            continue;
        }
        const std::pair<const char*, std::function<std::string(const std::string&)>> tools[] = {
            {"other line ends", [](const std::string& text) { return replaced(text, "\n", "\r\n"); }},
            {"other indentation", [](const std::string& text) { return replaced(text, "\n<", "\n    <"); }},
            {"an elevation mended",
             [](std::string text) {
                 // Puts a digit in front of the first elevation, so 120 becomes 1120.
                 for (const std::string tag : {"<ele>", "<AltitudeMeters>"})
                     if (const auto at = text.find(tag); at != std::string::npos)
                         return text.insert(at + tag.size(), "1");
                 return text;
             }},
            {"the last point cropped",
             [](std::string text) {
                 for (const auto& [open, close] :
                      {std::pair<std::string, std::string>{"<trkpt", "</trkpt>"},
                       std::pair<std::string, std::string>{"<Trackpoint>", "</Trackpoint>"}}) {
                     // Searches from the end for the last opening tag and removes everything up to
                     // and including its closing tag.
                     const auto at = text.rfind(open);
                     const auto end = at == std::string::npos ? at : text.find(close, at);
                     if (end != std::string::npos) return text.erase(at, end + close.size() - at);
                 }
                 return text;
             }},
        };
        for (const auto& [tool, resave] : tools) {
            SCOPED_TRACE(tool);
            base::writeFileAtomically(copy, resave(bytes));
            const Activity again = ActivityFile::load(copy);
            // The count is that of the re-saved copy, and the test applies to each tool, not only
            // to the cropping one.
            if (again.count() <= Activity::kFingerprintSamples) continue;  // cropped into its first points
            EXPECT_EQ(again.fingerprint(), fingerprint);
        }
        // The opposite check, outside the loop, so it runs for short rides too. If no timed point
        // were found the text would come back unchanged, and this would fail.
        base::writeFileAtomically(copy, firstPointMoved(bytes));
        EXPECT_NE(ActivityFile::load(copy).fingerprint(), fingerprint) << "the first point a metre north";
    }
    // Makes sure that the FIT branch really ran and wasn't skipped for want of the field.
    EXPECT_GE(renewed, 3);
    // Each ride has its own, except one recording in several files: written with and without its heart rate, and
    // a file with a CRC of its own, cut short before it, and with settings after it.
    const std::vector<std::vector<std::string>> sameRide = {
        {"no_hr.tcx", "test.tcx"},
        {"activity-filecrc.fit", "activity-settings-corruptheader.fit", "activity-unexpected-eof.fit"},
    };
    // A shared fingerprint is accepted only if the whole list of names equals one of the known
    // groups; two files out of a group of three would fail.
    for (const auto& [fingerprint, names] : byFingerprint) {
        if (names.size() > 1) {
            EXPECT_NE(std::find(sameRide.begin(), sameRide.end(), names), sameRide.end())
                << fmt::format("{}", fmt::join(names, ", "));
        }
    }
}

}  // namespace
}  // namespace quarrow
