/*
 * Checks how ratios of engine speed to road speed become numbered gear lines, and how the results
 * survive JSON. Raw ratios are first clustered into lines with a share of the readings; the lines
 * are then numbered from expected gears or from the user's pins, with a check reported for a pin
 * that says whether it was used and why not. Many tests compare whole structs for equality, so
 * field order and exact values matter. Line indices in the checks refer to the returned order,
 * highest ratio first, not to the order of the input.
 */
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Engine/GearModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

using GearModel::FoundLine;
using Reason = GearPinCheck::Reason;
using Clash = GearPinCheck::Clash;

GearLine line(double rpmPerMps, std::optional<int> gear, bool predicted = false, std::optional<double> offset = {},
              double share = 0, bool pinned = false, bool guessed = false) {
    return {rpmPerMps, gear, predicted, offset, share, pinned, guessed};
}

// Pins share time 10 unless a test sets another, so when two disagree it is their place in the
// list that decides. An empty ratio makes the numbering look one up by the pin's time.
EngineTuning::GearPin pin(int gear, std::optional<double> rpmPerMps, double time = 10) {
    return EngineTuning::GearPin::make(time, gear, rpmPerMps);
}

// The first value belongs to gear 1, while the guessed set holds gear numbers, not indices.
ExpectedGears expectedGears(ExpectedGears::Basis basis, std::vector<std::optional<double>> values,
                            std::set<int> guessed = {}) {
    return {basis, std::move(values), std::move(guessed)};
}

GearModel::Numbered number(const std::vector<FoundLine>& found, const std::optional<ExpectedGears>& expected,
                           const std::vector<EngineTuning::GearPin>& pins = {},
                           std::function<std::optional<double>(double)> ratioAt = {},
                           std::function<bool(double)> isHidden = {}, std::optional<int> gearCount = {}) {
    return GearModel::lines(found, expected, pins, ratioAt, isHidden, gearCount);
}

TEST(GearModelFindLines, NeedsAHundredValidRatios) {
    std::vector<double> ratios(99, 500.0);
    // With these four the list has 103 entries but still 99 usable ones, so a check on the plain
    // list size would pass too early.
    for (const double bad : {0.0, -3.0, std::numeric_limits<double>::infinity(), std::nan("")}) ratios.push_back(bad);
    EXPECT_TRUE(GearModel::findLines(ratios).empty());
    ratios.push_back(500);
    const auto lines = GearModel::findLines(ratios);
    ASSERT_EQ(lines.size(), 1u);
    // The one filled bin smooths into a flat top over bins 457 to 463, taken at its highest bin; the
    // invalid ratios count nowhere, not even in the share.
    EXPECT_NEAR(lines[0].ratio, std::exp(3.912023005428146 + 463.5 * 0.005), 1e-9);
    EXPECT_NEAR(lines[0].ratio, 507.51, 0.01);
    EXPECT_EQ(lines[0].share, 1);
}

TEST(GearModelFindLines, TallestClusterFirst) {
    std::vector<double> ratios;
    // The readings run from 400 to 401.6, a spread of about 0.4 %, so they must merge into one
    // line although they straddle a bin edge.
    for (int i = 0; i < 300; ++i) ratios.push_back(400 * (1 + 0.001 * (i % 5)));
    for (int i = 0; i < 100; ++i) ratios.push_back(600);
    for (int i = 0; i < 4; ++i) ratios.push_back(9000);  // above the histogram: counts only in the shares
    const auto lines = GearModel::findLines(ratios);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].ratio, 400, 400 * 0.02);  // a flat top is taken at its highest bin
    EXPECT_NEAR(lines[0].share, 300.0 / 404, 1e-12);
    EXPECT_NEAR(lines[1].ratio, 600, 600 * 0.02);
    EXPECT_NEAR(lines[1].share, 100.0 / 404, 1e-12);
}

TEST(GearModel, SteadyRuns) {
    using Values = std::vector<std::optional<int>>;
    // The run of two 3s is shorter than the minimum of three and is blanked, while the run of
    // exactly three 5s stays. Positions are kept, so the result is as long as the input.
    EXPECT_EQ(GearModel::steady({3, 3, std::nullopt, 5, 5, 5}, 3),
              (Values{std::nullopt, std::nullopt, std::nullopt, 5, 5, 5}));
    EXPECT_EQ(GearModel::steady({1, 2, 2, 1}, 1), (Values{1, 2, 2, 1}));
    EXPECT_EQ(GearModel::steady({}, 12), Values{});
}

TEST(GearModelLines, EchoesOfStrongerLinesAreDropped) {
    // Against the strongest line at 500, 520 is only 4 % away, 1000 is double and 250 is half, so
    // these three go. 700 is 1.4 times 500 and stays although it has the smallest share.
    const std::vector<FoundLine> found{{500, 0.5}, {520, 0.2}, {1000, 0.1}, {250, 0.1}, {700, 0.05}};
    const auto plain = number(found, std::nullopt);
    EXPECT_EQ(plain.lines, (std::vector<GearLine>{line(700, {}, false, {}, 0.05), line(500, {}, false, {}, 0.5)}));
    EXPECT_TRUE(plain.checks.empty());

    // A line at twice a stronger one stays when an expected gear lies there.
    const auto expected = expectedGears(ExpectedGears::Basis::gearing, {1000.0, 700.0, 500.0});
    const auto kept = number({{500, 0.5}, {1000, 0.2}}, expected);
    EXPECT_EQ(kept.lines, (std::vector<GearLine>{line(1000, 1, false, 0.0, 0.2), line(700, 2, true),
                                                 line(500, 3, false, 0.0, 0.5)}));
}

TEST(GearModelLines, GearingWithoutPinsMatchesTheNearestFreeGear) {
    // The match is 425 / 400 = 1.0625, which puts gear 1 at 600 * 1.0625 = 637.5 and gear 3 at 300
    // * 1.0625 = 318.75.
    const auto expected = expectedGears(ExpectedGears::Basis::gearing, {600.0, 400.0, 300.0});
    const auto numbered = number({{425, 0.3}, {700, 0.1}}, expected);
    // 700 lies more than 9 % from the only gear still free, so it is left out; the predicted gears move
    // by the matched line's 6.25 %.
    EXPECT_EQ(numbered.lines,
              (std::vector<GearLine>{line(637.5, 1, true), line(425, 2, false, 0.0625, 0.3), line(318.75, 3, true)}));
    EXPECT_TRUE(numbered.checks.empty());

    // When no line lies near an expected gear, the found lines come back without numbers and no
    // gear is predicted, because there is no measured shift to place one with.
    const auto unmatched = number({{150, 0.2}, {1000, 0.3}}, expected);
    EXPECT_EQ(unmatched.lines, (std::vector<GearLine>{line(1000, {}, false, {}, 0.3), line(150, {}, false, {}, 0.2)}));
}

TEST(GearModelLines, PredictedLinesFollowTheMedianShift) {
    // Every gear reads 5 % high, so the missing gear is placed 5 % high too.
    const auto expected = expectedGears(ExpectedGears::Basis::gearing, {600.0, 450.0, 350.0, 290.0});
    const auto numbered = number({{630, 0.3}, {472.5, 0.3}, {367.5, 0.2}}, expected);
    ASSERT_EQ(numbered.lines.size(), 4u);
    EXPECT_TRUE(numbered.lines[3].predicted);
    EXPECT_EQ(numbered.lines[3].gear, 4);
    EXPECT_NEAR(numbered.lines[3].rpmPerMps, 290 * 1.05, 1e-9);
}

TEST(GearModelLines, PinsNumberTheLinesBySpacing) {
    // The lines are given out of order on purpose of the index checks: after sorting, the one at
    // exp(7.0) moves from index 1 to index 0. The log steps below it are 0.3 and 0.25, one gear
    // each.
    const std::vector<FoundLine> found{{std::exp(6.7), 0.2}, {std::exp(7.0), 0.3}, {std::exp(6.45), 0.1}};
    const auto second = pin(2, std::exp(7.0) * 1.02);
    const auto numbered = number(found, std::nullopt, {second});
    ASSERT_EQ(numbered.lines.size(), 3u);
    // The pin's ratio is 2 % too high, yet the line keeps its own measured ratio; the pin supplies
    // just the gear and the pinned mark.
    EXPECT_EQ(numbered.lines[0], line(std::exp(7.0), 2, false, {}, 0.3, true));
    EXPECT_EQ(numbered.lines[1].gear, 3);
    EXPECT_EQ(numbered.lines[2].gear, 4);
    EXPECT_FALSE(numbered.lines[1].pinned);
    ASSERT_EQ(numbered.checks.size(), 1u);
    EXPECT_EQ(numbered.checks[0], (GearPinCheck{second.id, 0, true, std::nullopt, std::nullopt, std::nullopt}));

    // Without a ratio of its own the pin takes the line at the ride's ratio around its time.
    double askedAt = -1;
    // The answer of the lookup is 1 % off the line at exp(6.7), which is index 1 after sorting, so
    // gear 3 lands there. Recording the argument proves that the pin's own time was asked for.
    const auto third = pin(3, std::nullopt, 42);
    const auto byTime = number(found, std::nullopt, {third}, [&](double t) {
        askedAt = t;
        return std::optional(std::exp(6.7) * 1.01);
    });
    EXPECT_EQ(askedAt, 42);
    EXPECT_EQ(byTime.lines[1].gear, 3);
    EXPECT_EQ(byTime.checks[0].line, 1);
}

TEST(GearModelLines, PinsThatCannotBeUsedSayWhy) {
    const std::vector<FoundLine> found{{std::exp(7.0), 0.3}, {std::exp(6.7), 0.2}, {std::exp(6.45), 0.1}};
    // Only the number of gears matters here: six values make gear 7 impossible. The learned list
    // below has a single value, yet gear 9 is reported as having no line, not as no such gear, so
    // learned gears set no upper limit.
    const auto gearing = expectedGears(ExpectedGears::Basis::gearing, std::vector<std::optional<double>>(6, 100.0));
    const auto learned = expectedGears(ExpectedGears::Basis::learned, {std::exp(7.0)});
    // The 0.02 log distance covers the middle line alone. A pin on a hidden line still reports
    // that line's index, unlike the other unusable pins, which report none.
    const auto hiddenAt = [](double ratio) { return std::abs(std::log(ratio / std::exp(6.7))) < 0.02; };

    struct Case {
        const char* name;
        EngineTuning::GearPin pin;
        std::optional<ExpectedGears> expected;
        std::vector<FoundLine> found;
        std::optional<int> line;
        Reason reason;
    };
    const Case cases[] = {
        {"gear 0", pin(0, std::exp(7.0)), std::nullopt, found, std::nullopt, Reason::noSuchGear},
        {"gear 7 of a six-gear gearing", pin(7, std::exp(7.0)), gearing, found, std::nullopt, Reason::noSuchGear},
        {"no line near the pin", pin(9, 30.0), learned, found, std::nullopt, Reason::noLine},
        {"no lines at all", pin(2, std::exp(7.0)), std::nullopt, {}, std::nullopt, Reason::noLine},
        {"a line the user turned off", pin(3, std::exp(6.7)), std::nullopt, found, 1, Reason::lineOff},
    };
    for (const auto& test : cases) {
        const auto numbered = number(test.found, test.expected, {test.pin}, {}, hiddenAt);
        ASSERT_EQ(numbered.checks.size(), 1u) << test.name;
        const auto& check = numbered.checks[0];
        EXPECT_EQ(check.id, test.pin.id) << test.name;
        EXPECT_EQ(check.line, test.line) << test.name;
        EXPECT_FALSE(check.used) << test.name;
        EXPECT_EQ(check.reason, test.reason) << test.name;
        EXPECT_FALSE(check.against || check.clash) << test.name;
    }
}

TEST(GearModelLines, DisagreeingPinsNameThePinTheyClashWith) {
    const std::vector<FoundLine> found{{std::exp(7.0), 0.3}, {std::exp(6.7), 0.2}, {std::exp(6.45), 0.1}};
    struct Case {
        const char* name;
        int gearA;
        double ratioA;
        int gearB;
        double ratioB;
        std::optional<Clash> clash;
    };
    // The second pin wins in each case, since both have the same time. In "order" the higher ratio
    // carries the higher gear, which is backwards. In "crowded" gears 1 and 2 sit on the outer
    // lines and leave no gear for the line between them. In "too close" four gear steps share a
    // log distance of 0.3, just 0.075 per step.
    const Case cases[] = {
        {"same line", 2, std::exp(6.7), 3, std::exp(6.7), Clash::sameLine},
        {"same gear", 2, std::exp(7.0), 2, std::exp(6.7), Clash::sameGear},
        {"order", 3, std::exp(7.0), 2, std::exp(6.7), Clash::order},
        {"crowded", 1, std::exp(7.0), 2, std::exp(6.45), Clash::crowded},
        {"too close", 1, std::exp(7.0), 5, std::exp(6.7), Clash::tooClose},
    };
    for (const auto& test : cases) {
        const auto a = pin(test.gearA, test.ratioA);
        const auto b = pin(test.gearB, test.ratioB);
        const auto numbered = number(found, std::nullopt, {a, b});
        ASSERT_EQ(numbered.checks.size(), 2u) << test.name;
        EXPECT_TRUE(numbered.checks[1].used) << test.name;
        const auto& left = numbered.checks[0];
        EXPECT_FALSE(left.used) << test.name;
        EXPECT_EQ(left.reason, Reason::disagrees) << test.name;
        EXPECT_EQ(left.against, b.id) << test.name;
        EXPECT_EQ(left.clash, test.clash) << test.name;
    }

    // Two lines 20 % apart cannot be gears 1 and 2 of a bike whose gears are 50 % apart.
    const auto expected = expectedGears(ExpectedGears::Basis::gearing, {1000.0, 500.0});
    // This pin matches its expected 1000 exactly, while the other reads 800 against an expected
    // 500, or 60 % high. Such different offsets cannot come from one common shift.
    const auto a = pin(1, 1000);
    const auto b = pin(2, 800);
    const auto numbered = number({{1000, 0.3}, {800, 0.3}}, expected, {a, b});
    EXPECT_EQ(numbered.checks[0].clash, Clash::gearing);
}

TEST(GearModelLines, CheckLinesFollowTheFinalOrder) {
    const auto expected = expectedGears(ExpectedGears::Basis::gearing, {1000.0, 800.0, 600.0});
    // The found line is index 0 in the input, but the predicted gear 1 is placed above it, so the
    // check must say 1. The offset is 806.25 / 800 - 1 = 0.0078125, exact in binary, which lets
    // the structs be compared for equality.
    const auto second = pin(2, 806.25);
    const auto numbered = number({{806.25, 0.3}}, expected, {second});
    EXPECT_EQ(numbered.lines,
              (std::vector<GearLine>{line(1007.8125, 1, true), line(806.25, 2, false, 0.0078125, 0.3, true),
                                     line(604.6875, 3, true)}));
    EXPECT_EQ(numbered.checks[0].line, 1);
}

TEST(GearModelLines, LearnedGearsNumberTheLinesAndMarkGuessedPredictions) {
    const auto expected = expectedGears(ExpectedGears::Basis::learned, {500.0, 400.0, 320.0}, {3});
    // The two offsets are 0.015625 and 0.0078125. Gear 3 moves by the larger one, 320 * 1.015625 =
    // 325; their mean would give 323.75. So for an even number of offsets the median is the upper
    // middle value.
    const auto numbered = number({{507.8125, 0.3}, {403.125, 0.2}}, expected);
    EXPECT_EQ(numbered.lines,
              (std::vector<GearLine>{line(507.8125, 1, false, 0.015625, 0.3), line(403.125, 2, false, 0.0078125, 0.2),
                                     line(325, 3, true, {}, 0, false, true)}));
}

TEST(GearLine, JsonForm) {
    const auto bare = GearLine::fromJson(base::Json::parse(R"({"rpmPerMps":300.5})"));
    EXPECT_EQ(bare, line(300.5, {}));
    // An unset gear or offset is left out of the output, while the flags and the share are written
    // even at their defaults.
    EXPECT_EQ(bare.toJson(),
              base::Json::parse(R"({"rpmPerMps":300.5,"predicted":false,"share":0,"pinned":false,"guessed":false})"));
    const auto full = line(300.5, 3, false, 0.02, 0.4, true, false);
    EXPECT_EQ(GearLine::fromJson(full.toJson()), full);
    EXPECT_EQ(GearLine::fromJson(base::Json::parse(R"({"rpmPerMps":1,"gear":null})")), line(1, {}));
    // The ratio is the one required key here, and a value of the wrong type is an error instead of
    // falling back to the default.
    EXPECT_THROW(GearLine::fromJson(base::Json::parse(R"({"gear":2})")), base::DataError);
    EXPECT_THROW(GearLine::fromJson(base::Json::parse(R"({"rpmPerMps":1,"pinned":"yes"})")), base::DataError);
    // One mile per hour is 0.44704 m/s, so 100 per m/s becomes 44.704 per mph.
    EXPECT_NEAR(line(100, {}).rpmPerMph(), 44.704, 1e-12);
}

TEST(GearPinCheck, JsonForm) {
    // The id is read in lower case and written in upper case, so compare parsed ids, not their
    // text.
    const auto check = GearPinCheck::fromJson(
        base::Json::parse(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","used":false,"line":2,"reason":"lineOff"})"));
    EXPECT_EQ(check.reason, Reason::lineOff);
    EXPECT_FALSE(check.clash);
    EXPECT_EQ(
        check.toJson(),
        base::Json::parse(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","used":false,"line":2,"reason":"lineOff"})"));
    const GearPinCheck full{base::Uuid::random(), 1, false, Reason::disagrees, base::Uuid::random(), Clash::tooFar};
    EXPECT_EQ(GearPinCheck::fromJson(full.toJson()), full);
    // An unknown reason or clash word is rejected, not dropped, and so is a check without its used
    // flag.
    for (const char* text : {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","used":false,"reason":"bogus"})",
                             R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","used":false,"clash":"far"})",
                             R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})"}) {
        EXPECT_THROW(GearPinCheck::fromJson(base::Json::parse(text)), base::DataError) << text;
    }
}

}  // namespace
}  // namespace quarrow
