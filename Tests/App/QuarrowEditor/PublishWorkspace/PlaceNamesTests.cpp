/*
 * Checks how a map service's answer becomes the places and time zone stored in a post, from the
 * text rules up to whole look-ups. The first tests hand ready-made answers to regionOf and
 * placeAnswer and need no model. The later ones run lookUpPlaces, or place for a single point,
 * against a model, either with a scripted geocoder whose answers, failures and timing the test
 * controls or with the model's default service. A look-up ends in a callback, so these tests wait
 * for it before they read the post or the toast.
 */
#include "PublishWorkspace/PlaceNames.h"

#include "PublishWorkspace/PostBinding.h"
#include "QuarrowEditor/PublishWorkspace/ScriptedGeocoder.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Core/Geo.h"
#include "QuarrowKit/Telemetry/GoProTelemetry.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace quarrow::app {
namespace {

using testing::geocoded;
using testing::ScriptedGeocoder;
using testing::waitFor;

TEST(PlaceNames, RegionIsTheContextAfterTheLastCommaWithStatesSpelledOut) {
    struct Row {
        const char* label;
        std::optional<std::string> context;
        std::optional<std::string> region;
    };
    // The text after the last comma is trimmed first and looked up as a state's code second; text
    // that is no code is kept as it stands. "Springfield, Sangamon County, IL" gives "IL" and then
    // "Illinois". A missing comma means no region at all, while a comma with nothing behind it
    // gives an empty string, so the two results must stay distinct.
    const Row rows[] = {
        {"a state's code", "Moab, UT", "Utah"},
        {"the district", "Washington, DC", "Washington, D.C."},
        {"a province stays as it is", "Banff, Alberta", "Alberta"},
        {"the last comma counts", "Springfield, Sangamon County, IL", "Illinois"},
        {"spaces and tabs trimmed before the lookup", "Moab,\t UT \t", "Utah"},
        {"codes are matched exactly", "Moab, ut", "ut"},
        {"no comma", "Moab", std::nullopt},
        {"no context", std::nullopt, std::nullopt},
        {"nothing after the comma", "Moab, ", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(regionOf(row.context), row.region);
    }
    // The fifty states and the federal district, which has its own row above.
    EXPECT_EQ(usStates().size(), 51u);
}

TEST(PlaceNames, NameIsDroppedWhenItIsAnAddressOrTheTown) {
    struct Row {
        const char* label;
        std::optional<std::string> name;
        std::optional<std::string> shortAddress;
        std::optional<std::string> town;
        std::optional<std::string> kept;
    };
    // Three things drop a name: a numeric first character, being the start of the short address,
    // and being equal to the town. The escaped characters are numeric without being ASCII digits,
    // so a check for '0' to '9' alone would fail those rows. The town must match in full: "Moab
    // Brands" is kept although it begins with "Moab".
    const Row rows[] = {
        {"a named spot", "Slickrock Trailhead", "Sand Flats Rd, Moab", "Moab", "Slickrock Trailhead"},
        {"a house number", "24 Canyon Road", std::nullopt, "Moab", std::nullopt},
        {"a number of another script", "\u0662\u0664 Canyon Road", std::nullopt, "Moab", std::nullopt},
        {"another numeric character", "\u00bd Moon Bay", std::nullopt, std::nullopt, std::nullopt},
        {"the start of its short address", "Sand Flats Rd", "Sand Flats Rd, Moab", "Moab", std::nullopt},
        {"inside its short address, not at the start", "Flats", "Sand Flats Rd, Moab", "Moab", "Flats"},
        {"the town itself", "Moab", std::nullopt, "Moab", std::nullopt},
        {"a name that merely starts like the town", "Moab Brands", std::nullopt, "Moab", "Moab Brands"},
        {"no name", std::nullopt, std::nullopt, "Moab", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        maps::GeocodedPlace found;
        found.name = row.name;
        found.shortAddress = row.shortAddress;
        // Only the town is filled in, so a row's result rests on its name, short address and town
        // alone.
        found.parts = maps::AddressParts{row.town, std::nullopt, std::nullopt};
        EXPECT_EQ(placeAnswer(found).place.name, row.kept);
    }
}

TEST(PlaceNames, AnswerTakesTownRegionCountryAndTimeZone) {
    // No time zone is passed here, so the America/Denver expected below is the default of
    // geocoded.
    const auto answer = placeAnswer(geocoded("Slickrock Trailhead", "Moab", "Moab, UT", "United States"));
    EXPECT_EQ(answer.place, (PlaceName{"Slickrock Trailhead", "Moab", "Utah", "United States"}));
    EXPECT_EQ(answer.timeZone, "America/Denver");
    // The area text pairs the name with the region and skips the town; the town text pairs the
    // town with the region and skips the name. Neither shows the country.
    EXPECT_EQ(answer.place.fullText(PlaceDetail::area), "Slickrock Trailhead, Utah");
    EXPECT_EQ(answer.place.fullText(PlaceDetail::town), "Moab, Utah");

    // Without address parts only the name is left; an empty place is still an answer.
    maps::GeocodedPlace bare;
    bare.name = "Moab";
    EXPECT_EQ(placeAnswer(bare),
              (PlaceAnswer{PlaceName{"Moab", std::nullopt, std::nullopt, std::nullopt}, std::nullopt}));
    EXPECT_EQ(placeAnswer({}), PlaceAnswer{});
}

// A post of a clip in the model and the map service the look-ups go to.
struct LookupFixture {
    // The scripted geocoder takes the place of the model's own before any look-up can start. The
    // fixture keeps a pointer to it, so a test can count its requests or hold back its answers.
    LookupFixture(std::vector<ScriptedGeocoder::Answer> answers = {}, bool fails = false)
        : geocoder(std::make_shared<ScriptedGeocoder>(std::move(answers), fails)) {
        PlaceLookup::of(fixture.model).setGeocoder(geocoder);
        fixture.model.setPosts({post});
    }

    // Runs a look-up to its end; false when it never ended.
    bool lookUp(RideFacts::Coordinate start, std::optional<RideFacts::Coordinate> end) {
        bool ended = false;
        lookUpPlaces(fixture.model, post.id, start, end, [&] { ended = true; });
        return waitFor([&] { return ended; });
    }
    // The value() call fails when the post is no longer in the model, so this suits only tests
    // that keep the post. The member post stays as it was first stored and serves as the
    // "unchanged" value to compare with.
    PublishPost stored() const { return postWithID(fixture.model, post.id).value(); }

    testing::ModelFixture fixture;
    PublishPost post{"Day 1", PublishPlatform::youtube, PublishPost::Source::clip("/rides/GX010001.MP4", 0, 30)};
    std::shared_ptr<ScriptedGeocoder> geocoder;
};

constexpr RideFacts::Coordinate kTrailhead{38.5733, -109.5498};
const PlaceName kTrailheadPlace{"Slickrock Trailhead", "Moab", "Utah", "United States"};
const PlaceName kTownPlace{std::nullopt, "Moab", "Utah", "United States"};

// The point `metres` north of the trailhead.
RideFacts::Coordinate northOfTrailhead(double metres) {
    // Metres along a meridian divided by the earth's radius give an angle in radians, which is
    // then turned into degrees: 2000 m is about 0.018 degrees. Keeping the longitude makes the
    // whole offset count as distance.
    return {kTrailhead.lat + metres / Geo::earthRadius * 180 / std::numbers::pi, kTrailhead.lon};
}

std::vector<ScriptedGeocoder::Answer> trailheadAndTown(double townMetres) {
    const auto town = northOfTrailhead(townMetres);
    // The town's answer carries a time zone other than the start's, so a zone wrongly taken from
    // the end would show in the post. Its name equals its town and is therefore dropped, which is
    // why kTownPlace has no name.
    return {{kTrailhead.lat, kTrailhead.lon, geocoded("Slickrock Trailhead", "Moab", "Moab, UT", "United States")},
            {town.lat, town.lon, geocoded("Moab", "Moab", "Moab, UT", "United States", "America/Phoenix")}};
}

TEST(PlaceLookupTest, TheEndIsLookedUpOnlyMoreThanTwoKilometresAway) {
    // The end exactly 2000 m away, to the last bit the distance allows.
    auto atTwoKilometres = northOfTrailhead(2000);
    // Rounding can put the computed distance a hair above 2000, which would count as too far. Each
    // step moves the latitude to the next smaller double, about a nanometre south towards the
    // trailhead, until the distance is no longer above the limit.
    while (Geo::distance(kTrailhead.lat, kTrailhead.lon, atTwoKilometres.lat, atTwoKilometres.lon) > 2000) {
        atTwoKilometres.lat = std::nextafter(atTwoKilometres.lat, 0.0);
    }
    // Makes sure the point still lies at the limit and not well inside it, or the "exactly 2 km"
    // row would prove nothing.
    ASSERT_GT(Geo::distance(kTrailhead.lat, kTrailhead.lon, atTwoKilometres.lat, atTwoKilometres.lon), 1999.999);

    struct Row {
        const char* label;
        double townMetres;
        std::optional<RideFacts::Coordinate> end;
        int requests;
        PlaceName endPlace;
    };
    // Up to and including 2 km one request serves both ends, and the end takes the start's place.
    // In the last row the script has the town at 5000 m while the end lies at 2500 m: a second
    // request is made, finds nothing, and the end falls back to the start's place.
    const Row rows[] = {
        {"1.5 km", 1500, northOfTrailhead(1500), 1, kTrailheadPlace},
        {"2.5 km", 2500, northOfTrailhead(2500), 2, kTownPlace},
        {"exactly 2 km", 2000, atTwoKilometres, 1, kTrailheadPlace},
        {"no end", 2500, std::nullopt, 1, kTrailheadPlace},
        {"an end without a place", 5000, northOfTrailhead(2500), 2, kTrailheadPlace},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        LookupFixture f(trailheadAndTown(row.townMetres));
        ASSERT_TRUE(f.lookUp(kTrailhead, row.end));
        EXPECT_EQ(f.geocoder->requests(), row.requests);
        const auto post = f.stored();
        EXPECT_EQ(post.startPlace, kTrailheadPlace);
        EXPECT_EQ(post.endPlace, row.endPlace);
        EXPECT_EQ(post.timeZone, "America/Denver") << "the end's time zone is never stored";
        // An end without an answer is no failure to the user: the start's place is stored and no
        // message appears.
        EXPECT_EQ(f.fixture.model.toast(), std::nullopt);
    }
}

TEST(PlaceLookupTest, NoAnswerForTheStartShowsTheToastAndLeavesThePost) {
    struct Row {
        const char* label;
        bool fails;
        RideFacts::Coordinate start;
        int requests;
    };
    // The first two rows reach the service and get nothing from it. The last two hold coordinates
    // that cannot exist, a NaN latitude and one of 91 degrees, and are turned away before any
    // request, hence the count of 0. All four end in the same toast.
    const Row rows[] = {
        {"nothing found", false, {1, 1}, 1},
        {"the service fails", true, kTrailhead, 1},
        {"no place on Earth", false, {std::numeric_limits<double>::quiet_NaN(), 0}, 0},
        {"beyond the pole", false, {91, 0}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        LookupFixture f(trailheadAndTown(2500), row.fails);
        // The end is more than 2 km away and has a scripted answer, so it would be asked for if
        // the start had succeeded. A count of at most one request shows that a failed start stops
        // the look-up.
        ASSERT_TRUE(f.lookUp(row.start, northOfTrailhead(2500)));
        EXPECT_EQ(f.geocoder->requests(), row.requests) << "the end is not asked for";
        EXPECT_EQ(f.stored(), f.post);
        EXPECT_EQ(f.fixture.model.toast(), "Couldn't look up the place (offline?)");
        // The toast expires by the model's scheduler, which the test moves forward itself instead
        // of waiting.
        f.fixture.scheduler.advance(2);
        EXPECT_EQ(f.fixture.model.toast(), std::nullopt);
    }
}

// The first GPS fix of a recording or an activity file.
RideFacts::Coordinate firstFix(const std::string& fixture) {
    const auto file = quarrow::testing::sharedFixture(fixture);
    // The comparison is case-sensitive: a file ending in ".MP4" would be read as an activity.
    if (file.extension() == ".mp4") {
        const auto telemetry = GoProTelemetry::extract(file, 0);
        if (!telemetry || telemetry->gps.empty()) throw std::runtime_error(fixture + " has no GPS");
        return {telemetry->gps.front().lat, telemetry->gps.front().lon};
    }
    const auto activity = ActivityFile::load(file);
    // Samples can come before the first position, so those without two finite coordinates are
    // skipped. When none is left the function throws with the file's name, rather than return a
    // point that would look like a wrong place.
    for (std::size_t i = 0; i < activity.lat.size(); ++i) {
        if (std::isfinite(activity.lat[i]) && std::isfinite(activity.lon[i])) return {activity.lat[i], activity.lon[i]};
    }
    throw std::runtime_error(fixture + " has no position");
}

// The model's own map service, with no network: the gazetteer the program ships with, at the starts of real
// recordings and at a track in Florida.
TEST(PlaceLookupTest, TheDefaultServiceNamesWhereRidesStart) {
    struct Row {
        const char* fixture;  // or what is at `at`
        PlaceName place;
        const char* timeZone;
        std::optional<RideFacts::Coordinate> at = std::nullopt;
    };
    // No row expects a name, only a town, region and country. Regions outside the United States
    // keep the service's wording, as only state codes are spelled out.
    const Row rows[] = {
        {"the speedway at Daytona",
         {std::nullopt, "Daytona Beach", "Florida", "United States"},
         "America/New_York",
         RideFacts::Coordinate{29.1852, -81.0705}},
        {"camera/max-heromode.mp4", {std::nullopt, "Carlsbad", "California", "United States"}, "America/Los_Angeles"},
        {"activities/gpx/cerknicko-jezero.gpx",
         {std::nullopt, "Cerknica", "Municipality of Cerknica", "Slovenia"},
         "Europe/Ljubljana"},
        {"activities/gpx/korita-zbevnica.gpx", {std::nullopt, "Buzet", "Istria", "Croatia"}, "Europe/Zagreb"},
        {"activities/fit/garmin-edge-500-activity.fit",
         {std::nullopt, "Leaside-Bennington", "Ontario", "Canada"},
         "America/Toronto"},
        {"activities/fit/garmin-fenix-5-bike.fit",
         {std::nullopt, "Mountain View", "California", "United States"},
         "America/Los_Angeles"},
        {"activities/tcx/test.tcx", {std::nullopt, "Carrboro", "North Carolina", "United States"}, "America/New_York"},
    };
    testing::ModelFixture fixture;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // a place. With a single optional, "nothing found" would look like "not answered yet".
        std::optional<std::optional<PlaceAnswer>> answered;
        // firstFix runs only for rows without a point of their own; the label of the Daytona row
        // is no file and could not be loaded.
        place(fixture.model, row.at ? *row.at : firstFix(row.fixture),
              [&](std::optional<PlaceAnswer> answer) { answered = std::move(answer); });
        ASSERT_TRUE(waitFor([&] { return answered.has_value(); }));
        EXPECT_EQ(*answered, (PlaceAnswer{row.place, row.timeZone}));
    }
}

TEST(PlaceLookupTest, TheDefaultServiceStoresAPlaceAndFindsNoneAtSea) {
    // LookupFixture would put a scripted geocoder in place of the default service, so the model
    // and post are set up by hand here.
    testing::ModelFixture fixture;
    const PublishPost post{"Day 1", PublishPlatform::youtube, PublishPost::Source::clip("/rides/GX010001.MP4", 0, 30)};
    fixture.model.setPosts({post});
    const auto lookUp = [&](RideFacts::Coordinate start, RideFacts::Coordinate end) {
        bool ended = false;
        lookUpPlaces(fixture.model, post.id, start, end, [&] { ended = true; });
        return waitFor([&] { return ended; });
    };

    // Over the Vršič pass and down the valley to Bovec: the two ends name towns of their own.
    ASSERT_TRUE(lookUp({46.4334, 13.7437}, {46.3378, 13.5522}));
    const auto stored = postWithID(fixture.model, post.id).value();
    EXPECT_EQ(stored.startPlace,
              (PlaceName{std::nullopt, "Kranjska Gora", "Municipality of Kranjska Gora", "Slovenia"}));
    EXPECT_EQ(stored.endPlace, (PlaceName{std::nullopt, "Bovec", "Municipality of Bovec", "Slovenia"}));
    EXPECT_EQ(stored.timeZone, "Europe/Ljubljana");
    EXPECT_EQ(fixture.model.toast(), std::nullopt);

    // A crossing of the Pacific starts where no town is near: the toast, and the post keeps its places.
    ASSERT_TRUE(lookUp({0, -140}, {46.4334, 13.7437}));
    // That crossing ends at the very point that named Kranjska Gora above, yet nothing of it is
    // stored: without a place for the start the post is left whole.
    EXPECT_EQ(postWithID(fixture.model, post.id).value(), stored);
    EXPECT_EQ(fixture.model.toast(), "Couldn't look up the place (offline?)");
}

TEST(PlaceLookupTest, APostDeletedDuringTheLookupIsNotBroughtBack) {
    LookupFixture f(trailheadAndTown(2500));
    // Holding must come before the look-up begins, or the answer could arrive before the post is
    // deleted.
    f.geocoder->hold();
    bool ended = false;
    lookUpPlaces(f.fixture.model, f.post.id, kTrailhead, northOfTrailhead(2500), [&] { ended = true; });
    // Waiting for the request makes sure the look-up is under way, so the deletion falls between
    // the question and its answer.
    ASSERT_TRUE(waitFor([&] { return f.geocoder->requests() == 1; }));
    f.fixture.model.setPosts({});
    f.geocoder->release();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_TRUE(f.fixture.model.posts().empty());
    // The service did answer, so there is no failure to report; the callback still runs, and the
    // answer is dropped because its post is gone.
    EXPECT_EQ(f.fixture.model.toast(), std::nullopt);
}

}  // namespace
}  // namespace quarrow::app
