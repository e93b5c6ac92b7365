#include "Platform/Maps/GazetteerGeocoder.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/LocaleSettings.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quarrow::maps {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

struct Answer {
    std::optional<std::string> town, context, country, timeZone;
    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& a, std::ostream* out) {
    *out << a.town.value_or("-") << " | " << a.context.value_or("-") << " | " << a.country.value_or("-") << " | "
         << a.timeZone.value_or("-");
}

std::optional<Answer> answerAt(const PlaceGeocoder& geocoder, double lat, double lon) {
    const auto found = geocoder.reverseGeocode(lat, lon, {});
    if (found.empty()) return std::nullopt;
    EXPECT_EQ(found.size(), 1u);
    const auto& place = found.front();
    EXPECT_EQ(place.name, std::nullopt) << "a populated place names no spot of its own";
    EXPECT_EQ(place.shortAddress, std::nullopt);
    if (!place.parts) return Answer{std::nullopt, std::nullopt, std::nullopt, place.timeZone};
    return Answer{place.parts->cityName, place.parts->cityWithContext, place.parts->regionName, place.timeZone};
}

TEST(GazetteerGeocoder, NamesTheNearestTownAsAMapServiceWould) {
    testing::ScratchDirectory folder;
    const auto file = folder / "places.gazetteer";
    Gazetteer::write(file,
                     {
                         {"Moab", "US", "United States", "UT", "Utah", "America/Denver", 38.5733, -109.5498},
                         {"Višnjan - Visignano", "HR", "Croatia", "04", "Istria", "Europe/Zagreb", 45.27639, 13.72083},
                         {"Nowhere Town", "SG", "Singapore", "", "", "", 1.28967, 103.85007},
                     });
    const GazetteerGeocoder geocoder(file);
    struct Row {
        const char* label;
        double lat, lon;
        std::optional<Answer> answer;
    };
    const Row rows[] = {
        {"a town of the United States with its state's code", 38.6, -109.6,
         Answer{"Moab", "Moab, UT", "United States", "America/Denver"}},
        {"elsewhere with its region's name", 45.29, 13.72,
         Answer{"Višnjan - Visignano", "Višnjan - Visignano, Istria", "Croatia", "Europe/Zagreb"}},
        {"without a region or a zone", 1.3, 103.85, Answer{"Nowhere Town", std::nullopt, "Singapore", std::nullopt}},
        {"no place within 50 km", 38.5733, -109.5498 + 0.6, std::nullopt},
        {"a place within 50 km", 38.5733, -109.5498 + 0.55,
         Answer{"Moab", "Moab, UT", "United States", "America/Denver"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(answerAt(geocoder, row.lat, row.lon), row.answer);
    }
}

TEST(GazetteerGeocoder, AnUnreadableTableFailsEveryLookUpAndAStopEndsOne) {
    testing::ScratchDirectory folder;
    const GazetteerGeocoder missing(folder / "missing.gazetteer");
    for (int i = 0; i < 2; ++i) {
        EXPECT_THAT([&] { missing.reverseGeocode(46, 14, {}); },
                    ThrowsMessage<base::FileError>(HasSubstr("missing.gazetteer")));
    }
    std::stop_source stop;
    stop.request_stop();
    const GazetteerGeocoder shipped(GazetteerGeocoder::shippedFile());
    EXPECT_THROW(shipped.reverseGeocode(46, 14, stop.get_token()), base::CancellationError);
}

TEST(GazetteerGeocoder, LookUpsFromSeveralThreadsShareOneTable) {
    const GazetteerGeocoder geocoder(GazetteerGeocoder::shippedFile());
    std::vector<std::optional<Answer>> answers(4);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < answers.size(); ++i)
            threads.emplace_back([&, i] { answers[i] = answerAt(geocoder, 46.4334, 13.7437); });
    }
    for (const auto& answer : answers) {
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->town, "Kranjska Gora");
    }
    EXPECT_EQ(geocoder.gazetteer().get(), geocoder.gazetteer().get());
}

// The table the program ships with, at known points: rides' starts, and where no town is near.
TEST(ShippedPlaces, KnownPointsNameTheirTownsRegionsCountriesAndZones) {
    const auto file = GazetteerGeocoder::shippedFile();
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    const GazetteerGeocoder geocoder(file);
    EXPECT_EQ(geocoder.gazetteer()->size(), 171'075u);
    struct Row {
        const char* label;
        double lat, lon;
        std::optional<Answer> answer;
    };
    const Row rows[] = {
        {"the Vršič pass", 46.4334, 13.7437,
         Answer{"Kranjska Gora", "Kranjska Gora, Municipality of Kranjska Gora", "Slovenia", "Europe/Ljubljana"}},
        {"Mojstrovka, whose nearest large town is Villach in Austria", 46.4258, 13.7337,
         Answer{"Kranjska Gora", "Kranjska Gora, Municipality of Kranjska Gora", "Slovenia", "Europe/Ljubljana"}},
        {"a village of Istria", 45.2850, 13.7350,
         Answer{"Višnjan - Visignano", "Višnjan - Visignano, Istria", "Croatia", "Europe/Zagreb"}},
        {"the speedway in Florida", 29.1852, -81.0705,
         Answer{"Daytona Beach", "Daytona Beach, FL", "United States", "America/New_York"}},
        {"the Florida panhandle keeps central time", 30.4213, -87.2169,
         Answer{"Pensacola", "Pensacola, FL", "United States", "America/Chicago"}},
        {"west of the antimeridian, a town east of it", 66.3, 179.99,
         Answer{"Egvekinot", "Egvekinot, Chukotka", "Russia", "Asia/Anadyr"}},
        {"mid-Pacific", 0, -140, std::nullopt},
        {"the South Atlantic", -40, -30, std::nullopt},
        {"the north pole", 90, 0, std::nullopt},
        {"the south pole", -90, 0, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(answerAt(geocoder, row.lat, row.lon), row.answer);
    }
}

// The days of 2026 at whose noon (UTC) the clocks of two zones differ, as the program's ICU keeps them.
int daysOfOtherClocks(std::string_view zone, std::string_view other) {
    const base::Date newYear{1767268800};  // 2026-01-01 12:00 UTC
    int days = 0;
    for (int day = 0; day < 365; ++day) {
        const auto noon = newYear + day * 86400.0;
        days += base::formatDate(noon, "xxx", "en", zone) != base::formatDate(noon, "xxx", "en", other);
    }
    return days;
}

// Places beside a border between zones, each at its own coordinates, with a zone of the clocks on its side
// of the border.
TEST(ShippedPlaces, EachPlaceKeepsTheClocksOfItsSideOfTheBorders) {
    const GazetteerGeocoder geocoder(GazetteerGeocoder::shippedFile());
    struct Row {
        const char* town;
        double lat, lon;
        const char* zone;
    };
    const Row rows[] = {
        // Western Australia beside the Northern Territory
        {"Kununurra", -15.77825, 128.74208, "Australia/Perth"},
        {"Halls Creek", -18.22485, 127.66647, "Australia/Perth"},
        // New South Wales beside Queensland, and Queensland across the border
        {"Tweed Heads", -28.17671, 153.5452, "Australia/Sydney"},
        {"Goondiwindi", -28.54709, 150.30546, "Australia/Brisbane"},
        // Nunavut: central and eastern time
        {"Rankin Inlet", 62.80906, -92.08534, "America/Rankin_Inlet"},
        {"Igloolik", 69.37771, -81.79991, "America/Iqaluit"},
        {"Hanga Roa", -27.15253, -109.42438, "Pacific/Easter"},
        {"London Village", 1.98487, -157.47502, "Pacific/Kiritimati"},
        {"Aktanysh", 55.71714, 54.07116, "Europe/Moscow"},  // Tatarstan beside Bashkortostan
        {"Gar", 32.50124, 80.09758, "Asia/Shanghai"},       // western Tibet
        {"Colonia", 9.51638, 138.12167, "Pacific/Chuuk"},   // Yap
        {"Weno", 7.44648, 151.84135, "Pacific/Chuuk"},
        {"Uliastay", 47.74167, 96.84444, "Asia/Ulaanbaatar"},  // Zavkhan
        {"Altai", 46.37222, 96.25833, "Asia/Ulaanbaatar"},     // Govi-Altai
        // Mato Grosso beside Goiás and Tocantins
        {"Alto Taquari", -17.83614, -53.28247, "America/Cuiaba"},
        {"Confresa", -10.64389, -51.56889, "America/Cuiaba"},
        {"Creston", 49.09987, -116.50211, "America/Creston"},         // British Columbia beside Alberta
        {"Valle Hermoso", 25.67317, -97.81272, "America/Matamoros"},  // Tamaulipas by Texas
        {"Anadyr", 64.73424, 177.5103, "Asia/Anadyr"},
        // South Australia beside Victoria keeps Adelaide's half hour
        {"Renmark", -34.17702, 140.74697, "Australia/Adelaide"},
        {"Bordertown", -36.30768, 140.77167, "Australia/Adelaide"},
        // Quebec's Gaspé keeps eastern time, New Brunswick across the bay Atlantic time
        {"Perce", 48.48794, -64.29852, "America/Toronto"},
        {"Campbellton", 48.00751, -66.67272, "America/Moncton"},
        // Los Lagos beside Aysén keeps Chile's summer time
        {"Palena", -43.61876, -71.80434, "America/Santiago"},
        {"Futaleufú", -43.18492, -71.86722, "America/Santiago"},
        // Chihuahua off the US border keeps central standard time all year
        {"Nuevo Casas Grandes", 30.41552, -107.91166, "America/Chihuahua"},
        // A British base on Cyprus keeps the island's clocks, not its country's only zone
        {"Dhekelia", 34.98431, 33.73379, "Asia/Nicosia"},
        // Disputed borders, where the boundaries give two zones: the place's country decides
        {"Gudauta", 43.10191, 40.62245, "Asia/Tbilisi"},  // Abkhazia, Georgia's
        {"Yatmā", 32.10889, 35.26909, "Asia/Hebron"},     // the West Bank
        // Where the boundaries give no country's zone: no-man's land on the Danube
        {"Liberpolis", 45.77468, 18.88007, "Europe/Zagreb"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.town);
        const auto answer = answerAt(geocoder, row.lat, row.lon);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->town.value_or("none"), row.town);
        const auto zone = answer->timeZone.value_or("none");
        ASSERT_TRUE(base::isKnownTimeZone(zone)) << zone;
        EXPECT_EQ(daysOfOtherClocks(zone, row.zone), 0) << zone << " instead of " << row.zone;
    }
}

// Zones newer than the ICU the program links keep their names as the system's time-zone data has them, so
// that local times come from the rules of the place itself rather than a zone whose clocks were alike once.
TEST(ShippedPlaces, ZonesNewerThanTheLinkedIcuKeepTheirNames) {
    const GazetteerGeocoder geocoder(GazetteerGeocoder::shippedFile());
    struct Row {
        const char* town;
        double lat, lon;
        const char* zone;
    };
    const Row rows[] = {
        {"Ciudad Juárez", 31.72024, -106.46084, "America/Ciudad_Juarez"},
        {"Coyhaique", -45.57524, -72.06619, "America/Coyhaique"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.town);
        const auto answer = answerAt(geocoder, row.lat, row.lon);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->town.value_or("none"), row.town);
        EXPECT_EQ(answer->timeZone.value_or("none"), row.zone);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path("/usr/share/zoneinfo") / row.zone));
    }
}

}  // namespace
}  // namespace quarrow::maps
