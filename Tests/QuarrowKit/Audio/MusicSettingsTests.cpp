/*
 * Pins how the music settings are stored as JSON: the keys, the exact bytes, the defaults for
 * missing keys, and what reading limits or refuses. Most tests go through toJson and fromJson and
 * compare whole settings, so the order of the members in the braces matters: offset, volume, ride
 * volume, fade in, fade out, snap.
 */
#include "QuarrowKit/Audio/MusicSettings.h"

#include "Platform/Foundation/Json.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(BeatSnap, Choices) {
    EXPECT_EQ(base::allCases<BeatSnap>(), (std::vector{BeatSnap::off, BeatSnap::beat, BeatSnap::bar}));
    EXPECT_EQ(base::title(BeatSnap::beat), "Every beat");
    EXPECT_EQ(base::title(BeatSnap::bar), "Every bar");
    // Stored text is matched by case: "beat" is a choice, "Beat" is none, and the titles above are
    // for display only.
    EXPECT_EQ(base::fromStoredText<BeatSnap>("Beat"), std::nullopt);
}

TEST(MusicSettings, JsonRoundTripWithEveryKey) {
    // These values all differ from the defaults, so a key lost on the way would show up as a
    // mismatch.
    const MusicSettings settings{12.5, 0.7, 0.1, 1, 3.5, BeatSnap::bar};
    const base::Json stored = settings.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items()) keys.push_back(key);
    // Keys come out in alphabetical order, not in the order of the members.
    EXPECT_THAT(keys, ElementsAre("fadeIn", "fadeOut", "offset", "rideVolume", "snap", "volume"));
    EXPECT_EQ(stored["snap"], "bar");
    EXPECT_EQ(MusicSettings::fromJson(base::parseJson(stored.dump())), settings);
    EXPECT_EQ(MusicSettings::fromJson(MusicSettings{}.toJson()), MusicSettings{});
}

TEST(MusicSettings, WritesTheseExactBytes) {
    // A negative offset is written as it stands, and whole numbers keep their ".0".
    const MusicSettings settings{-2, 0.7, 0, 1, 3.5, BeatSnap::beat};
    EXPECT_EQ(
        testing::expectStoredBytes(
            settings, R"({"fadeIn":1.0,"fadeOut":3.5,"offset":-2.0,"rideVolume":0.0,"snap":"beat","volume":0.7})"),
        settings);
    EXPECT_EQ(testing::expectStoredBytes(
                  MusicSettings{},
                  R"({"fadeIn":0.5,"fadeOut":2.0,"offset":0.0,"rideVolume":0.25,"snap":"off","volume":0.9})"),
              MusicSettings{});
}

TEST(MusicSettings, MissingKeysTakeTheDefaults) {
    const MusicSettings empty = MusicSettings::fromJson(base::parseJson("{}"));
    EXPECT_EQ(empty, (MusicSettings{0, 0.9, 0.25, 0.5, 2.0, BeatSnap::off}));
    // A null counts as a missing key, so the volume becomes 0.9 while the snap beside it is still
    // read.
    EXPECT_EQ(MusicSettings::fromJson(base::parseJson(R"({"volume":null,"snap":"beat"})")),
              (MusicSettings{0, 0.9, 0.25, 0.5, 2.0, BeatSnap::beat}));
}

TEST(MusicSettings, StoredLevelsAndFadesAreLimited) {
    // Levels are brought into 0 to 1, so 7 becomes 1 and -1 becomes 0. Fades are limited only from
    // below, which lets 1e300 through.
    const auto read = MusicSettings::fromJson(
        base::parseJson(R"({"offset":-3,"volume":7,"rideVolume":-1,"fadeIn":-2,"fadeOut":1e300})"));
    EXPECT_EQ(read.offset, -3);  // the song start is limited when it is used, against the song's length
    EXPECT_EQ(read.volume, 1);
    EXPECT_EQ(read.rideVolume, 0);
    EXPECT_EQ(read.fadeIn, 0);
    EXPECT_EQ(read.fadeOut, 1e300);
}

TEST(MusicSettings, WrongTypesAndUnknownSnapsFail) {
    // Unlike a number out of range, a wrong type or an unknown choice is not replaced by a
    // default: reading fails and names the key.
    EXPECT_THAT([] { MusicSettings::fromJson(base::parseJson(R"({"snap":"downbeat"})")); },
                ThrowsMessage<base::DataError>(HasSubstr("key \"snap\"")));
    EXPECT_THAT([] { MusicSettings::fromJson(base::parseJson(R"({"volume":"loud"})")); },
                ThrowsMessage<base::DataError>(HasSubstr("key \"volume\"")));
}

}  // namespace
}  // namespace quarrow
