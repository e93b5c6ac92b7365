/*
 * Checks the bike profile and the gear ratios learned from rides, from typed text to stored JSON.
 * Tooth pairs or plain ratios combine with the tire's circumference into engine RPM per metre per
 * second of road speed, one value per gear. Learned rides hold the same kind of value and are
 * merged by median. The JSON tests write a full profile and read it back, then confirm that a
 * missing required key or a malformed value fails the whole read.
 */
#include "QuarrowKit/Engine/EngineProfile.h"

#include "Platform/Foundation/Json.h"

#include <gtest/gtest.h>

#include <thread>

namespace quarrow {
namespace {

using Teeth = EngineProfile::Teeth;
using Gearing = EngineProfile::Gearing;

Gearing betaGearing() {
    std::vector<Teeth> gears;
    for (const char* text : {"12:31", "15:28", "19:28", "20:24", "27:27", "28:24"})
        gears.push_back(*Teeth::parse(text));
    return {gears, Teeth::pair(27, 72), Teeth::pair(14, 48), *Gearing::circumference("140/80-18"), "140/80-18"};
}

TEST(EngineProfileTeeth, ReadsTypedTexts) {
    struct Case {
        const char* text;
        std::optional<Teeth> teeth;
    };
    // Parts that aren't numbers are skipped, so "14:x:47" still has two counts, while "14:47:2"
    // has three and is refused. Counts must be positive and fit an int. A text without a separator
    // is read as a ratio, where 1 and 9.999 pass but 0.2 and 10 don't.
    const Case cases[] = {
        {"14:47", Teeth::pair(14, 47)},
        {"14/47", Teeth::pair(14, 47)},
        {" 14 : 47\t", Teeth::pair(14, 47)},
        {"\u00a014:47\u2009", Teeth::pair(14, 47)},  // other space separators are trimmed too
        {"14:x:47", Teeth::pair(14, 47)},
        {"+14:47", Teeth::pair(14, 47)},
        {"14::47", Teeth::pair(14, 47)},
        {"0:47", std::nullopt},
        {"-14:47", std::nullopt},
        {"14:47:2", std::nullopt},
        {"14:", std::nullopt},
        {"14:99999999999", std::nullopt},
        {"2.807", Teeth::withRatio(2.807)},
        {"1", Teeth::withRatio(1.0)},
        {"0.2", std::nullopt},
        {"10", std::nullopt},
        {"9.999", Teeth::withRatio(9.999)},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"2.807\n", std::nullopt},  // line breaks are not trimmed
        {"nan", std::nullopt},
    };
    for (const auto& [text, teeth] : cases) EXPECT_EQ(Teeth::parse(text), teeth) << '"' << text << '"';
}

TEST(EngineProfileTeeth, RatioDescriptionAndSameness) {
    const Teeth pair = Teeth::pair(14, 47);
    EXPECT_NEAR(pair.ratio(), 3.3571, 1e-4);
    EXPECT_EQ(pair.description(), "14:47");
    EXPECT_EQ(Teeth::withRatio(2.807).description(), "2.807");
    EXPECT_EQ(Teeth::withRatio(1).description(), "1.000");

    // The ratios 3.35714 and 3.357 differ by rounding. isSame compares them with a tolerance,
    // while equality also sees that one holds tooth counts and the other a plain value.
    const Teeth plain = Teeth::withRatio(3.357);
    EXPECT_TRUE(pair.isSame(plain));
    EXPECT_TRUE(plain.isSame(pair));
    EXPECT_NE(pair, plain);

    // Without driving teeth the division has no result, so the ratio is 0, and such a ratio is the
    // same as nothing, not even itself.
    const Teeth noDriving = Teeth::pair(0, 47);
    EXPECT_EQ(noDriving.ratio(), 0);
    EXPECT_FALSE(pair.isSame(noDriving));
    EXPECT_FALSE(noDriving.isSame(noDriving));
}

TEST(EngineProfileGearing, TireCircumferences) {
    struct Case {
        const char* text;
        std::optional<double> metres;
    };
    // Metric sizes add two sidewalls to the rim: 140 mm × 80 % is 112 mm, so 140/80-18 has a
    // diameter of 457.2 + 224 = 681.2 mm and a circumference of 2.14005 m. Inch sizes take the
    // sidewall to be as high as the tire is wide: 4.60 in is 116.84 mm, giving 690.88 mm and
    // 2.17046 m. A suffix such as 66P changes nothing.
    const Case cases[] = {
        {"140/80-18", 2.14005}, {"140/80R17", 2.06026},     {"140/80-18 66P", 2.14005}, {"110/100-18", 2.12749},
        {"4.60-18", 2.17046},   {"120/80-18", 2.03952},     {"4.60-26", std::nullopt},  {"10.0-18", std::nullopt},
        {"18", std::nullopt},   {"140/0-18", std::nullopt}, {"", std::nullopt},         {"1.2.3-18", std::nullopt},
    };
    for (const auto& [text, metres] : cases) {
        const auto found = Gearing::circumference(text);
        ASSERT_EQ(found.has_value(), metres.has_value()) << text;
        if (metres) {
            EXPECT_NEAR(*found, *metres, 5e-6) << text;
        }
    }
}

TEST(EngineProfileGearing, RpmPerSpeedOfEachGear) {
    const auto values = betaGearing().rpmPerMps();
    // For first gear, 31/12 × 72/27 × 48/14 is 23.619 engine turns per wheel turn; times 60 and
    // divided by 2.14005 m, that is 662.2 RPM per m/s.
    const double expected[] = {662.2, 478.5, 377.8, 307.6, 256.3, 219.7};
    ASSERT_EQ(values.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(values[i], expected[i], 0.05) << "gear " << i + 1;

    auto flat = betaGearing();
    // An unusable circumference gives an empty list instead of infinite or NaN values.
    flat.tireCircumference = 0;
    EXPECT_TRUE(flat.rpmPerMps().empty());
    flat.tireCircumference = std::nan("");
    EXPECT_TRUE(flat.rpmPerMps().empty());
}

TEST(EngineProfile, EngineWordsAndPulses) {
    using Cycle = EngineProfile::Cycle;
    EXPECT_EQ(EngineProfile::engineDescription(Cycle::fourStroke, 1), "4-stroke single");
    EXPECT_EQ(EngineProfile::engineDescription(Cycle::fourStroke, 2), "4-stroke twin");
    EXPECT_EQ(EngineProfile::engineDescription(Cycle::twoStroke, 3), "2-stroke triple");
    EXPECT_EQ(EngineProfile::engineDescription(Cycle::fourStroke, 4), "4-stroke four");
    EXPECT_EQ(EngineProfile::engineDescription(Cycle::fourStroke, 5), "4-stroke 5-cylinder");
    EXPECT_EQ(EngineProfile::engineDescription(Cycle::twoStroke, 0), "2-stroke 0-cylinder");

    // A copy, so that the edits below don't reach the preset. At 6000 RPM the crank turns 100
    // times a second, and a four-stroke cylinder fires on every second turn, hence 50 Hz.
    EngineProfile single = EngineProfile::fourStrokeSingle();
    EXPECT_DOUBLE_EQ(single.pulseHz(6000), 50);
    EXPECT_DOUBLE_EQ(single.rpm(50), 6000);
    EXPECT_DOUBLE_EQ(EngineProfile::twoStrokeSingle().pulseHz(6000), 100);
    EXPECT_DOUBLE_EQ(EngineProfile::fourStrokeTwin().pulseHz(6000), 100);
    single.cylinders = 0;
    EXPECT_DOUBLE_EQ(single.pulsesPerRev(), 0.5);

    EXPECT_EQ(single.numberOfGears(), std::nullopt);
    single.gearCount = 5;
    EXPECT_EQ(single.numberOfGears(), 5);
    // The gearing's own list of six wins over the stated count of 5.
    single.gearing = betaGearing();
    EXPECT_EQ(single.numberOfGears(), 6);
}

TEST(EngineProfile, PresetsAreMadeOncePerRun) {
    const base::Uuid* seen[4] = {};
    std::thread threads[4];
    // Each thread writes its own slot, and the slots are read after the joins, so the array needs
    // no lock. Equal addresses show that concurrent calls get one object.
    for (int i = 0; i < 4; ++i) threads[i] = std::thread([&, i] { seen[i] = &EngineProfile::fourStrokeTwin().id; });
    for (auto& thread : threads) thread.join();
    for (const auto* id : seen) EXPECT_EQ(id, seen[0]);
    EXPECT_EQ(EngineProfile::fourStrokeTwin().name, "4-stroke twin");
    EXPECT_EQ(EngineProfile::fourStrokeTwin().idleRPM, 1200);
    EXPECT_NE(EngineProfile::twoStrokeSingle().id, EngineProfile::fourStrokeSingle().id);
    EXPECT_FALSE(EngineProfile::twoStrokeSingle().gearing);
}

TEST(LearnedGears, MediansOfTheRidesThatShowedEachGear) {
    LearnedGears learned;
    learned.add({"a", "A", {120.0, std::nullopt, 70.0}});
    learned.add({"b", "B", {130.0, 90.0}});
    // An entry's place gives its gear, counted from 1. Gear 1 has 120 and 130, and an even count
    // takes the mean of the middle two, 125. The last number is how many rides showed the gear.
    EXPECT_EQ(learned.seen(), (std::vector<LearnedGears::Gear>{{1, 125, 2}, {2, 90, 1}, {3, 70, 1}}));
    // A negative ratio stays out of the medians, so gear 2 remains at 90 from one ride.
    learned.add({"c", "C", {125.0, -5.0}});
    EXPECT_EQ(learned.seen(), (std::vector<LearnedGears::Gear>{{1, 125, 3}, {2, 90, 1}, {3, 70, 1}}));
    EXPECT_EQ(learned.rides[0].gears(), (std::vector<int>{1, 3}));
    EXPECT_EQ(learned.rides[2].gears(), (std::vector<int>{1, 2}));  // present entries, whatever their value
}

TEST(LearnedGears, AddReplacesInPlaceAndRemoveTakesEveryCopy) {
    LearnedGears learned;
    // The doubled id is set directly, because add would have replaced the first entry.
    learned.rides = {{"a", "A", {1.0}}, {"b", "B", {2.0}}, {"a", "A2", {3.0}}};
    learned.add({"b", "B'", {9.0}});
    ASSERT_EQ(learned.rides.size(), 3u);
    EXPECT_EQ(learned.rides[1].name, "B'");
    learned.remove("a");
    ASSERT_EQ(learned.rides.size(), 1u);
    EXPECT_EQ(learned.rides[0].id, "b");
    learned.add({"z", "Z", {}});
    EXPECT_EQ(learned.rides.back().id, "z");
}

TEST(LearnedGears, DerivedSpeeds) {
    // The third value counts the rides, and 0 marks the ratio as guessed. One mph is 0.44704 m/s;
    // 1000 RPM at 100 RPM per m/s is 10 m/s, or 36 km/h.
    const LearnedGears::Gear gear{3, 100, 0};
    EXPECT_TRUE(gear.guessed());
    EXPECT_DOUBLE_EQ(gear.rpmPerMph(), 44.704);
    EXPECT_DOUBLE_EQ(gear.rpmPerKmh(), 100 / 3.6);
    EXPECT_DOUBLE_EQ(gear.mphPer1000RPM(), 1000 / 44.704);
    EXPECT_DOUBLE_EQ(gear.kmhPer1000RPM(), 36);
}

TEST(EngineProfileJson, RoundTripsEveryField) {
    EngineProfile profile{*base::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
                          "Beta / race",
                          EngineProfile::Cycle::twoStroke,
                          1,
                          1850,
                          10000,
                          betaGearing(),
                          "beta-300-rr-2024",
                          6,
                          LearnedGears{{{"x 90 s", "x", {std::nullopt, 480.5}}}}};
    // A plain ratio is stored with zero tooth counts and a value, while a pair has no value key,
    // so both shapes appear in the JSON.
    profile.gearing->primary = Teeth::withRatio(2.807);
    const auto json = profile.toJson();
    EXPECT_EQ(json["cycle"], "twoStroke");
    EXPECT_EQ(json["id"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(json["gearing"]["primary"], (base::Json{{"driving", 0}, {"driven", 0}, {"value", 2.807}}));
    EXPECT_EQ(json["gearing"]["gears"][0], (base::Json{{"driving", 12}, {"driven", 31}}));
    // A gear the ride didn't show is kept as null, since dropping it would move the later ratios
    // to lower gears.
    EXPECT_EQ(json["learned"]["rides"][0]["rpmPerMps"], base::Json::parse("[null, 480.5]"));
    EXPECT_EQ(
        EngineProfile::fromJson(base::parseJson(base::writeJson(json, base::Layout::compact, base::Slashes::escaped))),
        profile);
}

TEST(EngineProfileJson, OptionalKeysStayAbsentAndRequiredOnesAreRequired) {
    const auto minimal = base::Json::parse(
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"KTM","cycle":"fourStroke","cylinders":1,"idleRPM":1500,"maxRPM":13000})");
    const auto profile = EngineProfile::fromJson(minimal);
    EXPECT_FALSE(profile.gearing || profile.catalogID || profile.gearCount || profile.learned);
    EXPECT_EQ(profile.toJson(), minimal);

    for (const char* key : {"id", "name", "cycle", "cylinders", "idleRPM", "maxRPM"}) {
        auto broken = minimal;
        broken.erase(key);
        EXPECT_THROW(EngineProfile::fromJson(broken), base::DataError) << key;
    }
    // An optional key may be absent, but once present it has to be valid: a primary drive without
    // driven, or a text among the ratios, fails the read. The cylinder count of 1.5 is refused,
    // not rounded.
    const std::pair<const char*, base::Json> wrong[] = {
        {"cycle", "threeStroke"},
        {"cylinders", 1.5},
        {"id", "not-a-uuid"},
        {"gearing",
         base::Json::parse(
             R"({"gears":[],"primary":{"driving":1},"finalDrive":{"driving":1,"driven":1},"tireCircumference":2})")},
        {"learned", base::Json::parse(R"({"rides":[{"id":"a","name":"a","rpmPerMps":[1,"x"]}]})")},
    };
    for (const auto& [key, value] : wrong) {
        auto broken = minimal;
        broken[key] = value;
        EXPECT_THROW(EngineProfile::fromJson(broken), base::DataError) << key;
    }
}

}  // namespace
}  // namespace quarrow
