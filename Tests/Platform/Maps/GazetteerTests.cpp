/*
 * Checks the place table from writing through reading to look-up. Most tests write entries into a
 * scratch folder, read the file back and ask for the nearest place; the answers are compared with
 * the entries, with distances worked out beforehand, or with a plain search over all entries. The
 * last tests turn to refusals: entries the writer must reject without leaving a file, and a good
 * file damaged in one spot at a time, which the reader must reject with a message naming the file
 * and the fault. That damage is done at byte offsets, so it is tied to the file's exact layout.
 */
#include "Platform/Maps/Gazetteer.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace quarrow::maps {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The great-circle distance by the haversine formula: the literal answer the look-up's chords must agree with.
double haversine(double lat1, double lon1, double lat2, double lon2) {
    const double rad = std::numbers::pi / 180;
    const double dLat = (lat2 - lat1) * rad, dLon = (lon2 - lon1) * rad;
    const double h =
        std::pow(std::sin(dLat / 2), 2) + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin(dLon / 2), 2);
    // For points nearly opposite each other rounding can lift the root just above 1, where asin
    // would give NaN.
    return 2 * Gazetteer::kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// Builds an entry with defaults that suit a Slovenian town, so a test spells out only what matters
// to it. Country codes other than US get the name Slovenia, whatever the code.
GazetteerEntry entry(std::string name, double lat, double lon, std::string country = "SI", std::string region = "53",
                     std::string regionName = "Municipality of Kranjska Gora", std::string zone = "Europe/Ljubljana") {
    // The country is copied, not moved, because the next initializer still compares it; the list
    // is evaluated from left to right.
    return {std::move(name),
            country,
            country == "US" ? "United States" : "Slovenia",
            std::move(region),
            std::move(regionName),
            std::move(zone),
            lat,
            lon};
}

// Uses one fixed file name, so a second call with the same folder replaces the first table on
// disk.
Gazetteer written(const std::vector<GazetteerEntry>& entries, const testing::ScratchDirectory& folder) {
    const auto file = folder / "places.gazetteer";
    Gazetteer::write(file, entries);
    return Gazetteer::read(file);
}

// Where each found place's texts and coordinates came from.
GazetteerEntry entryOf(const GazetteerPlace& place) {
    // Follows the field order of GazetteerEntry, so that a found place can be compared with what
    // was written in a single step.
    return {std::string(place.name),
            std::string(place.countryCode),
            std::string(place.countryName),
            std::string(place.regionCode),
            std::string(place.regionName),
            std::string(place.timeZone),
            place.latitude,
            place.longitude};
}

TEST(Gazetteer, EveryPlaceReadsBackAsItWasWritten) {
    testing::ScratchDirectory folder;
    // Besides ordinary towns: letters outside ASCII, empty region and zone, southern and western
    // coordinates, and the limits 180 and -90 themselves.
    const std::vector<GazetteerEntry> entries = {
        entry("Kranjska Gora", 46.45689, 13.77824),
        {"Višnjan - Visignano", "HR", "Croatia", "04", "Istria", "Europe/Zagreb", 45.27639, 13.72083},
        {"Daytona Beach", "US", "United States", "FL", "Florida", "America/New_York", 29.21081, -81.02283},
        {"Ushuaia", "AR", "Argentina", "23", "Tierra del Fuego", "America/Argentina/Ushuaia", -54.8, -68.3},
        {"No region, no zone", "SG", "Singapore", "", "", "", 1.28967, 103.85007},
        {"Antimeridian", "FJ", "Fiji", "03", "Northern", "Pacific/Fiji", -16.5, 180},
        {"Pole", "AQ", "Antarctica", "", "", "", -90, 0},
    };
    const auto table = written(entries, folder);
    ASSERT_EQ(table.size(), entries.size());
    for (const auto& expected : entries) {
        SCOPED_TRACE(expected.name);
        // Each place is sought at its own coordinates with a reach of one metre, so it has to come
        // back where it was put.
        const auto found = table.nearest(expected.latitude, expected.longitude, 1);
        ASSERT_TRUE(found);
        EXPECT_EQ(entryOf(*found), expected);
        EXPECT_NEAR(found->distance, 0, 1e-6);
    }
}

TEST(Gazetteer, OfPlacesAtOneSpotTheFirstWrittenIsFound) {
    testing::ScratchDirectory folder;
    const auto table =
        written({entry("First", 46.5, 13.8), entry("Second", 46.5, 13.8), entry("Near", 46.5, 13.81)}, folder);
    // The third place is about 765 m away, so with a reach of 100 m only the two at the same spot
    // compete.
    EXPECT_EQ(table.nearest(46.5, 13.8, 100)->name, "First");
    // Now all three are in reach: the shared spot is about 77 m away and the third place about 840
    // m, and the tie still goes to the first written.
    EXPECT_EQ(table.nearest(46.5, 13.799, 1000)->name, "First");
}

TEST(Gazetteer, FindsAcrossTheAntimeridianAndThePolesAndNothingOutOfReach) {
    testing::ScratchDirectory folder;
    const auto table = written(
        {
            entry("East of the line", -16.5, 179.99),
            entry("Near the north pole", 89.99, 45),
            entry("South pole", -90, 0),
            entry("Moab", 38.5733, -109.5498),
        },
        folder);
    struct Row {
        const char* label;
        double lat, lon, reach;
        const char* found;  // nullptr: nothing
        double distance;    // metres, when found
    };
    const double reach = 50'000;
    // Distances follow from the angles: 0.01° of longitude at latitude -16.5 is about 1,112 m ×
    // 0.959 = 1,066 m, and twice that from the other side of the line. Longitudes wrap (540 means
    // 180), but a latitude past the pole or a value that isn't finite finds nothing rather than
    // throwing. With the reach round the Earth, the place near the north pole lies about 89.993°
    // away and beats the south pole's 90° by less than a kilometre.
    const Row rows[] = {
        {"west of the line finds east of it", -16.5, -179.99, reach, "East of the line", 2'132},
        {"on the line itself", -16.5, 180, reach, "East of the line", 1'066},
        {"a longitude past 180 wraps", -16.5, 540, reach, "East of the line", 1'066},
        {"the north pole", 90, 0, reach, "Near the north pole", 1'112},
        {"across the pole", 89.99, -135, reach, "Near the north pole", 2'224},
        {"the south pole at any longitude", -90, 123, reach, "South pole", 0},
        {"near the south pole", -89.9, -170, reach, "South pole", 11'120},
        {"mid-ocean", 0, -140, reach, nullptr, 0},
        {"the arctic sea far from the pole", 85, 0, reach, nullptr, 0},
        {"a place just within reach", 38.5733, -109.5498 + 0.5, 43'467, "Moab", 43'466.7},
        {"a place just beyond reach", 38.5733, -109.5498 + 0.5, 43'466, nullptr, 0},
        {"a reach round the Earth", 0, 0, 1e9, "Near the north pole", haversine(0, 0, 89.99, 45)},
        {"no reach finds only what is at the spot", 38.5733, -109.5498, 0, "Moab", 0},
        {"beyond the pole", 90.5, 0, reach, nullptr, 0},
        {"no latitude", std::numeric_limits<double>::quiet_NaN(), 0, reach, nullptr, 0},
        {"no longitude", 0, std::numeric_limits<double>::infinity(), reach, nullptr, 0},
        {"no reach", 38.5733, -109.5498, std::numeric_limits<double>::quiet_NaN(), nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const auto found = table.nearest(row.lat, row.lon, row.reach);
        if (!row.found) {
            // The message is evaluated only when the check fails, so the name is read only if
            // there is a place.
            EXPECT_FALSE(found) << found->name;
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, row.found);
        // The table's distances are mostly whole metres, hence the tolerance. The two rows around
        // Moab's 43,466.7 m test the reach itself more sharply, one metre apart.
        EXPECT_NEAR(found->distance, row.distance, 1.5);
    }
}

// The grid must find what a look at every place finds, wherever the point and the places are: in the
// densest cells, on cell edges, around the poles and across the antimeridian.
TEST(Gazetteer, NearestIsWhatASearchOfEveryPlaceFinds) {
    // A fixed seed, so that a failing point turns up again on the next run.
    std::mt19937 random(56);
    const auto uniform = [&](double from, double to) { return std::uniform_real_distribution<>(from, to)(random); };
    // Places are rounded before they are both written and measured, so the two searches see the
    // same coordinates. Half of the last decimal is about half a metre, far more than the
    // millimetre allowed below.
    const auto rounded = [](double degrees) { return std::round(degrees * 1e5) / 1e5; };
    // Points uniform on the sphere, and crowds near a pole, on the antimeridian and on cell edges.
    const std::vector<std::function<std::pair<double, double>()>> spots = {
        [&] { return std::pair(std::asin(uniform(-1, 1)) * 180 / std::numbers::pi, uniform(-180, 180)); },
        [&] { return std::pair(uniform(88, 90), uniform(-180, 180)); },
        [&] { return std::pair(uniform(-90, -89), uniform(-180, 180)); },
        [&] { return std::pair(uniform(-30, 30), uniform(179, 180) * (uniform(0, 1) < 0.5 ? -1 : 1)); },
        [&] { return std::pair(46 + std::round(uniform(0, 4)) / 2, 13 + std::round(uniform(0, 4)) / 2); },
        [&] { return std::pair(uniform(45, 47), uniform(13, 15)); },
    };
    std::vector<GazetteerEntry> entries;
    for (int i = 0; i < 4000; ++i) {
        // The generators take turns, so each kind of spot gets about a sixth of the places.
        const auto [lat, lon] = spots[static_cast<std::size_t>(i) % spots.size()]();
        entries.push_back(entry("P" + std::to_string(i), rounded(lat), rounded(lon)));
    }
    testing::ScratchDirectory folder;
    const auto table = written(entries, folder);

    for (int i = 0; i < 3000; ++i) {
        auto [lat, lon] = spots[static_cast<std::size_t>(i) % spots.size()]();
        // Moves the point off the spots where places sit. Latitude is then clamped, because past
        // the pole the table finds nothing while the formula would still give a distance;
        // longitude may run past 180, which has to wrap.
        lat += uniform(-0.3, 0.3);
        lon += uniform(-0.3, 0.3);
        lat = std::clamp(lat, -90.0, 90.0);
        const double reach = std::vector{1'000.0, 20'000.0, 50'000.0, 300'000.0}[static_cast<std::size_t>(i) % 4];
        double best = std::numeric_limits<double>::infinity();
        // Measures the distance to each entry without any grid, which makes it the reference for
        // the look-up.
        for (const auto& place : entries) best = std::min(best, haversine(lat, lon, place.latitude, place.longitude));
        SCOPED_TRACE(::testing::Message() << lat << ", " << lon << " within " << reach << " m");
        const auto found = table.nearest(lat, lon, reach);
        // A hair either side of the reach may go either way between the two formulas.
        if (std::abs(best - reach) < 1e-3) continue;
        // Checks both directions: a place within reach must be found, and none may be reported
        // when the closest lies beyond it.
        ASSERT_EQ(found.has_value(), best <= reach) << best;
        if (found) {
            EXPECT_NEAR(found->distance, best, 1e-3);
            // Measures again from the coordinates returned, so a right distance attached to a
            // wrong place fails. Names aren't compared, since coinciding places are equally near.
            EXPECT_NEAR(haversine(lat, lon, found->latitude, found->longitude), best, 1e-3);
        }
    }
}

TEST(Gazetteer, WritingRefusesWhatTheFileCantHold) {
    testing::ScratchDirectory folder;
    const auto file = folder / "places.gazetteer";
    struct Row {
        const char* label;
        GazetteerEntry entry;
        const char* message;
    };
    auto lowercase = entry("Bled", 46.37, 14.11, "si");
    auto invalid = entry("Bled\xff", 46.37, 14.11);
    // The explicit length keeps the NUL and the x after it; built from the literal alone, the
    // string would end at Bled and be valid.
    auto withNul = entry(std::string("Bled\0x", 6), 46.37, 14.11);
    auto badZone = entry("Bled", 46.37, 14.11);
    // A lead byte with no continuation byte after it, which isn't complete UTF-8.
    badZone.timeZone = "\xc3";
    const Row rows[] = {
        {"a latitude past the pole", entry("Bled", 90.1, 14.11), "lies off the Earth"},
        {"a longitude past 180", entry("Bled", 46.37, -180.1), "lies off the Earth"},
        {"no latitude", entry("Bled", std::numeric_limits<double>::quiet_NaN(), 14.11), "lies off the Earth"},
        {"a country code in lower case", lowercase, "not two capitals"},
        {"a name that isn't UTF-8", invalid, "isn't UTF-8 text"},
        {"a name with a NUL", withNul, "without NULs"},
        {"a time zone that isn't UTF-8", badZone, "time zone"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_THAT([&] { Gazetteer::write(file, {row.entry}); },
                    ThrowsMessage<base::DataError>(HasSubstr(row.message)));
        // The file is never created in this test, so its absence shows that a refused write left
        // nothing under that name.
        EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written";
    }
    // Places at one identical spot necessarily share a cell, so this is one more than a cell may
    // hold.
    const std::vector<GazetteerEntry> crowded(Gazetteer::kMostPlacesInACell + 1, entry("Bled", 46.37, 14.11));
    EXPECT_THAT([&] { Gazetteer::write(file, crowded); },
                ThrowsMessage<base::DataError>(HasSubstr("places in one cell")));
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The offsets of a table of one place, as Gazetteer.cpp lays it out.
struct Layout {
    // The texts start right after a 32-byte header; the other offsets depend on the texts' length
    // and are set by the test.
    std::size_t texts = 32, countries, regions, zones, places;
};

TEST(Gazetteer, DamagedFilesAreRefusedNamingTheFileAndTheFault) {
    testing::ScratchDirectory folder;
    const auto good = folder / "good.gazetteer";
    Gazetteer::write(good, {entry("Bled", 46.37, 14.11, "SI", "53", "Občina Bled")});
    const std::string bytes = base::readFile(good);
    Layout at;
    // Each bar stands for the one byte that ends a text. The texts come to 47 bytes, as č takes
    // two, so the countries start at 79, the regions at 85, the zones at 95 and the place at 99,
    // in a file of 115 bytes.
    at.countries = at.texts + std::string_view("Slovenia|53|Občina Bled|Europe/Ljubljana|Bled|").size();
    at.regions = at.countries + 6;
    at.zones = at.regions + 10;
    at.places = at.zones + 4;
    // Stops the test if the layout has changed, since the damage below would then hit other fields
    // than the labels say.
    ASSERT_EQ(bytes.size(), at.places + 16) << "the layout these cases damage";

    struct Row {
        const char* label;
        std::function<void(std::string&)> damage;
        const char* message;
    };
    // Overwrites bytes in place and keeps the length, so a refusal can't come from a changed file
    // size. The offset plus the values must lie within the string.
    const auto put = [](std::string& b, std::size_t offset, std::initializer_list<unsigned char> values) {
        for (const auto value : values) b[offset++] = static_cast<char>(value);
    };
    const Row rows[] = {
        {"another kind of file", [](std::string& b) { b = "{\"places\": []}"; }, "isn't a place table"},
        {"an empty file", [](std::string& b) { b.clear(); }, "isn't a place table"},
        {"a later version", [&](std::string& b) { put(b, 8, {2}); }, "is of version 2; this program reads version 1"},
        {"cut in its header", [](std::string& b) { b.resize(20); }, "ends inside its header"},
        {"cut in its places", [](std::string& b) { b.pop_back(); }, "ends inside its places"},
        {"more places than it holds",
         [&](std::string& b) {
             // The number of places is the four bytes at 24; the file still holds just one.
             put(b, 24, {0xFF, 0xFF, 0xFF, 0xFF});
         },
         "ends inside its places"},
        {"texts longer than the file",
         [&](std::string& b) {
             // The length of the texts is the four bytes at 28, low byte first, here far more than
             // the file holds.
             put(b, 28, {0xFF, 0xFF, 0xFF, 0x7F});
         },
         "ends inside its texts"},
        {"a byte after the places", [](std::string& b) { b.push_back('\0'); }, "bytes follow its last place"},
        {"texts that aren't UTF-8", [&](std::string& b) { put(b, at.texts, {0xC3}); }, "texts are not UTF-8"},
        {"a last text without its end", [&](std::string& b) { put(b, at.countries - 1, {'x'}); },
         "last text is not ended"},
        {"a country code in lower case", [&](std::string& b) { put(b, at.countries, {'s'}); }, "two capitals"},
        {"a region of no country", [&](std::string& b) { put(b, at.regions, {1}); }, "belongs to no country"},
        {"a text beyond the texts",
         [&](std::string& b) {
             // Setting the low two bytes makes the zone's offset at least 65,535, well past the 47
             // bytes of texts.
             put(b, at.zones, {0xFF, 0xFF});
         },
         "a text lies beyond its texts"},
        // The region's name starts at 12; at 12 + 3 lies the second byte of its "č", where no text starts.
        {"a text read from inside a character", [&](std::string& b) { put(b, at.regions + 6, {12 + 3}); },
         "names a text from inside another"},
        {"more places in one cell than a look-up is meant to measure",
         [&](std::string& b) {
             // Copies the 16-byte record first, because the string it comes from grows in the
             // loop. With the original there is then one place too many, all at one spot.
             const std::string place = b.substr(at.places);
             for (std::size_t i = 0; i < Gazetteer::kMostPlacesInACell; ++i) b += place;
             const auto count = static_cast<std::uint32_t>(Gazetteer::kMostPlacesInACell + 1);
             // The count has to match the added records, or the size checks would refuse the file
             // first. It is written low byte first; the upper two bytes are still zero from the
             // count of one, so the limit must stay below 65,535.
             put(b, 24, {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8)});
         },
         "places in one cell"},
        {"a place of no region", [&](std::string& b) { put(b, at.places + 12, {1}); }, "lies in no region"},
        {"a place of no zone", [&](std::string& b) { put(b, at.places + 14, {1}); }, "no time zone of the table"},
        {"a place off the Earth",
         [&](std::string& b) {
             // Changes only the first coordinate of the record, so every size and index still fits
             // and the coordinate check itself must refuse it.
             put(b, at.places, {0x41, 0x54, 0x89, 0x00});
         },
         "lies off the Earth"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Each row starts from the undamaged bytes, so that the faults don't add up.
        std::string damaged = bytes;
        row.damage(damaged);
        const auto file = folder / "damaged.gazetteer";
        base::writeFileAtomically(file, damaged);
        EXPECT_THAT([&] { Gazetteer::read(file); },
                    ThrowsMessage<base::DataError>(AllOf(HasSubstr(file.string()), HasSubstr(row.message))));
    }
    // A file that can't be opened is a FileError, unlike the DataError for one whose contents are
    // wrong.
    EXPECT_THAT([&] { Gazetteer::read(folder / "missing.gazetteer"); },
                ThrowsMessage<base::FileError>(HasSubstr("missing.gazetteer")));
    // Larger than a table of the world's towns with room to spare: refused unread (a hole takes no disk).
    const auto huge = folder / "huge.gazetteer";
    base::writeFileAtomically(huge, bytes);
    // The file still begins with a whole valid table and only its size is out of bounds, one byte
    // past the limit.
    std::filesystem::resize_file(huge, Gazetteer::kLargestFile + 1);
    EXPECT_THAT(
        [&] { Gazetteer::read(huge); },
        ThrowsMessage<base::FileError>(AllOf(HasSubstr(huge.string()), HasSubstr("too large for a place table"))));
    // Shows that the refusals above came from the damage and not from the table it was done to.
    EXPECT_EQ(Gazetteer::read(good).nearest(46.37, 14.11, 0)->name, "Bled") << "the undamaged file reads";
}

}  // namespace
}  // namespace quarrow::maps
