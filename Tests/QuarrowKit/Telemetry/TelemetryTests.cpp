/*
 * Checks how recorded chapters are joined, how points and enums are stored as text, and how values
 * are converted for display. Joining is tested with chapters that differ only in start time and
 * device name, so the name shows which chapter supplied the header fields. Storage is tested by
 * parsed value and by exact bytes, since files already written must stay readable.
 */
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Telemetry/DataLaneKind.h"
#include "QuarrowKit/Telemetry/Telemetry.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"
#include "Support/StoredBytes.h"
#include "Support/StoredEnumTable.h"

#include <gtest/gtest.h>

namespace quarrow::testing {

using TelemetryEnums =
    ::testing::Types<StoredCases<Telemetry::Source, Telemetry::Source::activity>,
                     StoredCases<UnitSystem, UnitSystem::metric>, StoredCases<DataLaneKind, DataLaneKind::sounds>>;
// Runs the shared suite once for each enum in the list. Inside this namespace a plain `testing::`
// would mean quarrow::testing, so GoogleTest's own names need the leading colons.
INSTANTIATE_TYPED_TEST_SUITE_P(Telemetry, StoredEnumTable, TelemetryEnums);

}  // namespace quarrow::testing

namespace quarrow {
namespace {

Telemetry chapterWithGPS(double start, const char* device) {
    Telemetry telemetry;
    telemetry.gps = {{start, 46.0, 14.5, 300, 5.0, 3, 1.2}};
    telemetry.accel = {{start, 0, 0, 9.8}};
    telemetry.utcAtZero = base::Date{1714552200};
    telemetry.deviceName = device;
    telemetry.accelAxisOrder = "ZXY";
    telemetry.source = Telemetry::Source::gopro;
    return telemetry;
}

TEST(Telemetry, AppendingKeepsOrderAndTheFirstChapterDecides) {
    Telemetry withoutGPS;
    withoutGPS.gyro = {{20, 1, 2, 3}};
    EXPECT_FALSE(withoutGPS.hasGPS());

    Telemetry ride = chapterWithGPS(0, "First");
    ride.append(withoutGPS);
    ride.append(chapterWithGPS(10, "Second"));
    EXPECT_EQ(ride.deviceName, "First");
    EXPECT_EQ(ride.source, Telemetry::Source::gopro);
    ASSERT_EQ(ride.gps.size(), 2u);
    // Appending does not shift times: the second chapter must already carry its place in the whole
    // ride, and its 10 stays 10.
    EXPECT_EQ(ride.gps[1].time, 10);
    EXPECT_EQ(ride.gyro.size(), 1u);

    Telemetry empty;
    // The chapter with only gyro samples comes first but leaves name, start date, axis order and
    // source open, so the next chapter fills them.
    empty.append(withoutGPS);
    empty.append(chapterWithGPS(10, "Second"));
    EXPECT_EQ(empty.deviceName, "Second");
    EXPECT_EQ(empty.utcAtZero, base::Date{1714552200});
    EXPECT_EQ(empty.accelAxisOrder, "ZXY");
    EXPECT_EQ(empty.source, Telemetry::Source::gopro);
    EXPECT_TRUE(empty.hasGPS());
}

TEST(Telemetry, StoredSourceTextsAreExact) {
    EXPECT_EQ(base::storedText(Telemetry::Source::gopro), "gopro");
    // Matching is case-sensitive, and unknown text gives no value instead of a default.
    EXPECT_FALSE(base::fromStoredText<Telemetry::Source>("GoPro"));
    EXPECT_FALSE(base::fromStoredText<UnitSystem>("si"));
}

TEST(Telemetry, StoredPointsLeaveOutAbsentFieldsAndRequireTheirPosition) {
    const GPSPoint bare{1.5, 46, 14, 300, std::nullopt, std::nullopt, std::nullopt};
    // Comparing parsed JSON ignores the order of keys; the exact bytes are pinned by the next
    // test.
    EXPECT_EQ(bare.toJson(), base::parseJson(R"({"time":1.5,"lat":46,"lon":14,"alt":300})"));
    const GPSPoint full{1.5, 46, 14, 300, 4.5, 3, 0.9};
    EXPECT_EQ(GPSPoint::fromJson(full.toJson()), full);
    // Altitude is missing here. It is required like time, latitude and longitude, whereas speed,
    // fix and precision may be absent.
    EXPECT_THROW(GPSPoint::fromJson(base::parseJson(R"({"time":1,"lat":2,"lon":3})")), base::DataError);
    const MotionSample sample{0.005, 1, -2, 9.81};
    EXPECT_EQ(MotionSample::fromJson(sample.toJson()), sample);
}

// Keys are written in alphabetical order, and whole doubles keep their ".0", while the fix is an
// integer and is written as 3.
TEST(Telemetry, StoredPointsWriteTheseExactBytes) {
    const GPSPoint bare{1.5, 46, 14, 300, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(testing::expectStoredBytes(bare, R"({"alt":300.0,"lat":46.0,"lon":14.0,"time":1.5})"), bare);
    const GPSPoint full{1.5, 46.123456789, -14, -3.25, 4.5, 3, 0.9};
    EXPECT_EQ(testing::expectStoredBytes(
                  full, R"({"alt":-3.25,"dop":0.9,"fix":3,"lat":46.123456789,"lon":-14.0,"speed":4.5,"time":1.5})"),
              full);
    const MotionSample sample{0.005, 1, -2, 9.81};
    EXPECT_EQ(testing::expectStoredBytes(sample, R"({"time":0.005,"x":1.0,"y":-2.0,"z":9.81})"), sample);
}

// Inputs are metric: metres per second, degrees Celsius and metres. So 10 m/s is 36 km/h, and 100
// °C is 100 × 9 / 5 + 32 = 212 °F.
TEST(UnitSystem, ConvertsAndLabels) {
    EXPECT_NEAR(speed(UnitSystem::imperial, 10), 22.36936, 1e-12);
    EXPECT_DOUBLE_EQ(speed(UnitSystem::metric, 10), 36);
    EXPECT_DOUBLE_EQ(temperature(UnitSystem::imperial, 100), 212);
    EXPECT_DOUBLE_EQ(temperature(UnitSystem::metric, 21.5), 21.5);
    EXPECT_DOUBLE_EQ(distance(UnitSystem::imperial, 1609.344), 1);
    EXPECT_DOUBLE_EQ(distance(UnitSystem::metric, 2500), 2.5);
    EXPECT_DOUBLE_EQ(elevation(UnitSystem::imperial, 1000), 3280.84);
    EXPECT_EQ(speedUnit(UnitSystem::imperial), "MPH");
    EXPECT_EQ(distanceUnit(UnitSystem::metric), "KM");
    EXPECT_EQ(elevationUnit(UnitSystem::imperial), "FT");
    EXPECT_EQ(temperatureUnit(UnitSystem::imperial), "°F");
    // Pins the order of the cases as well as their number.
    EXPECT_EQ(base::allCases<UnitSystem>(), (std::vector{UnitSystem::imperial, UnitSystem::metric}));
}

}  // namespace
}  // namespace quarrow
