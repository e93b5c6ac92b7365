/*
 * Checks how engine settings and hand-made fixes are read from JSON, written back and compared.
 * Reading fills in defaults for absent keys, throws on a wrong type and keeps stored values as
 * they are, while the make functions put a new fix in order first. A tuning that is written and
 * read again must equal the one it came from.
 */
#include "QuarrowKit/Engine/EngineTuning.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Engine/GearModel.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

const char* const kId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

GearLine lineAt(double rpmPerMps) {
    GearLine line;
    line.rpmPerMps = rpmPerMps;
    return line;
}

TEST(EngineTuning, MissingAndNullKeysTakeTheDefaults) {
    EXPECT_EQ(EngineTuning::fromJson(base::Json::object()), EngineTuning{});
    // A null counts as an absent key, so smoothing falls back to 0.5, and the unknown key is
    // passed over.
    const auto tuning = EngineTuning::fromJson(base::Json::parse(R"({"smoothing":null,"gearTrust":0.9,"other":1})"));
    EXPECT_EQ(tuning.smoothing, 0.5);
    EXPECT_EQ(tuning.gearTrust, 0.9);
}

TEST(EngineTuning, AFixWithoutARequiredKeyOrAWrongTypeFailsTheWhole) {
    // The first three lack id, gear and end in turn. The rest hold text for a number, a number for
    // a flag and a list with one bad entry. Each must throw, because skipping the bad part would
    // quietly lose a fix.
    const char* const texts[] = {
        R"({"pins":[{"time":1,"rpm":5000}]})",
        R"({"gearPins":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","time":1}]})",
        R"({"spans":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":1}]})",
        R"({"smoothing":"high"})",
        R"({"fillFromGears":1})",
        R"({"hiddenLines":[1,"x"]})",
    };
    for (const char* text : texts)
        EXPECT_THROW(EngineTuning::fromJson(base::Json::parse(text)), base::DataError) << text;
}

TEST(EngineTuning, StoredValuesAreTakenAsTheyStand) {
    // Span::make would give neither a start after its end nor a ratio without a gear, but reading
    // must not reorder or drop them, nor bring smoothing into a range.
    const auto tuning = EngineTuning::fromJson(base::Json::parse(
        R"({"smoothing":7,"spans":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":12,"end":7,"rpmPerMps":95}]})"));
    EXPECT_EQ(tuning.smoothing, 7);
    ASSERT_EQ(tuning.spans.size(), 1u);
    EXPECT_EQ(tuning.spans[0].start, 12);
    EXPECT_EQ(tuning.spans[0].end, 7);
    EXPECT_EQ(tuning.spans[0].rpmPerMps, 95);
    EXPECT_FALSE(tuning.spans[0].gear);
}

TEST(EngineTuning, MadeSpansKeepTheirInvariants) {
    // The reversed ends are swapped to 7 and 12, and the 95 is dropped because no gear goes with
    // it.
    const auto span = EngineTuning::Span::make(12, 7, std::nullopt, 95);
    EXPECT_EQ(span.start, 7);
    EXPECT_EQ(span.end, 12);
    EXPECT_FALSE(span.rpmPerMps);
    const auto geared = EngineTuning::Span::make(1, 2, 3, 95);
    EXPECT_EQ(geared.gear, 3);
    EXPECT_EQ(geared.rpmPerMps, 95);
    EXPECT_NE(geared.id, span.id);
    // Both ends belong to the span.
    EXPECT_TRUE(span.contains(7));
    EXPECT_TRUE(span.contains(12));
    EXPECT_FALSE(span.contains(12.0001));
}

TEST(EngineTuning, DefaultSettingsIgnoreTheFixes) {
    EngineTuning tuning;
    for (int i = 0; i < 3; ++i) tuning.pins.push_back(EngineTuning::Pin::make(i, 5000));
    EXPECT_TRUE(tuning.hasDefaultSettings());
    // The comparison has no tolerance, so even this small a change counts as a setting of its own.
    tuning.smoothing = 0.5000001;
    EXPECT_FALSE(tuning.hasDefaultSettings());
    tuning = {};
    tuning.leaveOutTalking = false;
    EXPECT_FALSE(tuning.hasDefaultSettings());
}

TEST(EngineTuning, AFullyPopulatedTuningRoundTripsThroughItsText) {
    // Every field away from its default and every optional present once and absent once.
    EngineTuning tuning;
    tuning.smoothing = 0.25;
    tuning.gearTrust = 0.9;
    tuning.readings = 0.75;
    tuning.fillFromGears = false;
    tuning.leaveOutTalking = false;
    tuning.pins = {EngineTuning::Pin::make(1.5, 5200), EngineTuning::Pin::make(9.25, 7100)};
    tuning.gearPins = {EngineTuning::GearPin::make(3, 2, 95.5), EngineTuning::GearPin::make(4, 3, std::nullopt)};
    // The second span becomes 25 to 30 with neither gear nor ratio, which supplies the absent case
    // for both optionals.
    tuning.spans = {EngineTuning::Span::make(10, 20, 4, 80.25), EngineTuning::Span::make(30, 25, std::nullopt, 1)};
    tuning.hiddenLines = {101.5, 55.125};
    // Going through text also tests the number format: 0.9 has no exact binary form, so enough
    // digits must be written to get the same double back.
    const auto text = base::writeJson(tuning.toJson(), base::Layout::compact, base::Slashes::escaped);
    EXPECT_EQ(EngineTuning::fromJson(base::parseJson(text)), tuning) << text;
}

TEST(EngineTuning, EncodingWritesEveryKey) {
    const auto json = EngineTuning{}.toJson();
    EXPECT_EQ(json, base::Json::parse(R"({"smoothing":0.5,"gearTrust":0.4,"readings":0.5,"fillFromGears":true,
        "leaveOutTalking":true,"pins":[],"gearPins":[],"spans":[],"hiddenLines":[]})"));

    EngineTuning tuning;
    // These are filled in member by member because make gives each fix a new id, and the expected
    // text needs a known one.
    tuning.gearPins.push_back({*base::Uuid::parse(kId), 65, 3, std::nullopt});
    tuning.spans.push_back({*base::Uuid::parse(kId), 1, 2, std::nullopt, std::nullopt});
    const auto written = tuning.toJson();
    // An optional without a value is left out of the object and not written as null.
    EXPECT_EQ(written["gearPins"][0],
              base::Json::parse(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","time":65,"gear":3})"));
    EXPECT_EQ(written["spans"][0],
              base::Json::parse(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":1,"end":2})"));
    tuning.gearPins[0].rpmPerMps = 310.5;
    tuning.spans[0].gear = 2;
    tuning.hiddenLines = {101.5};
    tuning.pins.push_back(EngineTuning::Pin::make(3, 6000));
    EXPECT_EQ(EngineTuning::fromJson(tuning.toJson()), tuning);
}

TEST(EngineTuning, HiddenLinesWithinTwoPercent) {
    EngineTuning tuning;
    EXPECT_FALSE(tuning.isHidden(lineAt(100)));
    tuning.hiddenLines = {100};
    // 101.9 and 98.1 are each 1.9% from the hidden 100, one on either side, while 103 is 3% away.
    // A whole line and a bare ratio are judged alike.
    EXPECT_TRUE(tuning.isHidden(lineAt(101.9)));
    EXPECT_TRUE(tuning.isHidden(98.1));
    EXPECT_FALSE(tuning.isHidden(lineAt(103)));
}

}  // namespace
}  // namespace quarrow
