/*
 * Checks how gear numbers are given to a falling list of ratios when some lines have a known gear.
 * The numbering works on logarithms, where a gear change is a drop that can be compared with a
 * typical step, and anchors fix the gears it starts from. A plain reference search in the same
 * file serves as the yardstick for the library's faster one. Further tests cover which pins can
 * hold together, how missing gears are filled in from known ones, and which source of expected
 * gears a profile uses. Line indices count from 0 and gears from 1.
 */
#include "QuarrowKit/Engine/GearNumbering.h"

#include "QuarrowKit/Engine/EngineProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace quarrow {
namespace {

using GearNumbering::Pin;

// Writing the ratios as logs makes the steps readable: 7.0 and 6.7 are a step of 0.3 apart. Values
// must fall, as the numbering expects the lowest gear's ratio first.
std::vector<double> fromLogs(std::initializer_list<double> logs) {
    std::vector<double> ratios;
    for (const double value : logs) ratios.push_back(std::exp(value));
    return ratios;
}

using Gears = std::vector<std::optional<int>>;

TEST(GearNumbering, TypicalSteps) {
    EXPECT_DOUBLE_EQ(GearNumbering::typicalStep(1, std::nullopt), 0.333);
    EXPECT_DOUBLE_EQ(GearNumbering::typicalStep(5, 6), 0.135);
    EXPECT_DOUBLE_EQ(GearNumbering::typicalStep(6, std::nullopt), 0.135 * 0.85);
    EXPECT_DOUBLE_EQ(GearNumbering::typicalStep(7, 4), 0.135 * 0.85 * 0.85);
    EXPECT_DOUBLE_EQ(GearNumbering::typicalStep(1, 5), 0.365);
    EXPECT_DOUBLE_EQ(GearNumbering::typicalStep(5, 5), 0.207 * 0.85);
}

TEST(GearNumbering, BySpacingNumbersFromTheAnchors) {
    struct Case {
        const char* name;
        std::vector<double> ratios;
        std::map<int, int> anchors;
        std::optional<int> gearCount;
        Gears gears;
    };
    // The result has one entry per ratio, empty where no gear fits. In the skipped-gear case a
    // drop of 0.4 is read as two steps of 0.2, hence gears 2 and 4. In the out-of-range case 0.01
    // is too small for a step, and a drop of 5.0 is too large even when spread over the five steps
    // up to gear 6. Anchors that contradict each other empty the whole result, the anchored lines
    // included.
    const Case cases[] = {
        {"no ratios", {}, {{0, 1}}, std::nullopt, {}},
        {"no anchors", fromLogs({7.0, 6.7}), {}, std::nullopt, {std::nullopt, std::nullopt}},
        {"worked example", fromLogs({7.0, 6.7, 6.45}), {{0, 2}}, std::nullopt, {2, 3, 4}},
        {"anchor in the middle", fromLogs({7.0, 6.7, 6.45}), {{1, 3}}, std::nullopt, {2, 3, 4}},
        {"a gear the ride skipped", fromLogs({7.0, 6.6}), {{0, 2}}, std::nullopt, {2, 4}},
        {"steps out of range", fromLogs({7.0, 6.99, 2.0}), {{0, 1}}, std::nullopt, {1, std::nullopt, std::nullopt}},
        {"anchors too close for their gears",
         fromLogs({7.0, 6.99, 6.5}),
         {{0, 1}, {1, 2}},
         std::nullopt,
         {std::nullopt, std::nullopt, std::nullopt}},
        {"anchors too far apart", fromLogs({7.0, 5.0}), {{0, 1}, {1, 2}}, std::nullopt, {std::nullopt, std::nullopt}},
        {"anchors out of order", fromLogs({7.0, 6.7}), {{0, 3}, {1, 2}}, std::nullopt, {std::nullopt, std::nullopt}},
        {"gear count caps the gears", fromLogs({7.0, 6.7, 6.45, 6.2}), {{0, 2}}, 3, {2, 3, std::nullopt, std::nullopt}},
        {"an anchor below gear 1", fromLogs({7.0, 6.7}), {{0, 0}}, std::nullopt, {std::nullopt, std::nullopt}},
        {"an anchor past the lines is ignored",
         fromLogs({7.0, 6.7}),
         {{5, 1}},
         std::nullopt,
         {std::nullopt, std::nullopt}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(GearNumbering::bySpacing(test.ratios, test.anchors, test.gearCount), test.gears) << test.name;
    }
}

TEST(GearNumbering, BySpacingNeverReachesALaterAnchorsGear) {
    // Five evenly spaced lines with an anchor of gear 3 on the last one: the lines before it can only take
    // gears 1 and 2, so at most two of them are named, each below 3 and all different.
    const auto gears = GearNumbering::bySpacing(fromLogs({7.4, 7.2, 7.0, 6.8, 6.6}), {{4, 3}}, std::nullopt);
    ASSERT_EQ(gears.size(), 5u);
    EXPECT_EQ(gears[4], 3);
    int named = 0;
    std::optional<int> last;
    // The last line is left out because it holds the anchor. Unnamed lines are skipped without
    // touching the last gear, so the rising order is checked across gaps too.
    for (size_t i = 0; i < 4; ++i) {
        if (!gears[i]) continue;
        ++named;
        EXPECT_LT(*gears[i], 3);
        if (last) {
            EXPECT_GT(*gears[i], *last);
        }
        last = gears[i];
    }
    EXPECT_EQ(named, 2);
}

/// The numbering search exactly as the gearbox model states it: plain depth-first, cut only by the best
/// solution so far. The library's search prunes harder and has a budget; on ordinary readings it must give
/// the same numbering.
Gears plainSearch(const std::vector<double>& ratios, const std::map<int, int>& anchors, std::optional<int> gearCount) {
    const size_t n = ratios.size();
    if (n == 0) return {};
    if (anchors.empty()) return Gears(n);
    // Without a gear count the search goes up to gear 6, or higher if an anchor does. A given
    // count replaces this limit for free lines, while an anchored line keeps its gear even above
    // the count.
    int highest = 6;
    for (const auto& entry : anchors) highest = std::max(highest, entry.second);
    const int c = gearCount ? std::max(*gearCount, 1) : highest;
    std::vector<double> L;
    for (const double r : ratios) L.push_back(std::log(r));
    // Gear 0 marks a line without a number.
    std::vector<int> current(n, 0);
    struct Best {
        int unnamed;
        double cost;
        std::vector<int> gears;
    };
    std::optional<Best> best;
    std::function<void(size_t, int, int, std::optional<double>, int, double)> search =
        [&](size_t i, int lastLine, int lastGear, std::optional<double> lastStep, int unnamed, double cost) {
            // Fewer unnamed lines win first, then lower cost. Both can only grow along a branch,
            // so one that is already no better than the best can be cut. On a tie the solution
            // found first stays, which makes the order of the branches part of the result.
            if (best && (best->unnamed < unnamed || (best->unnamed == unnamed && best->cost <= cost))) return;
            if (i == n) {
                best = Best{unnamed, cost, current};
                return;
            }
            const auto anchor = anchors.find(static_cast<int>(i));
            const int from = anchor != anchors.end() ? anchor->second : 1;
            const int to = anchor != anchors.end() ? anchor->second : c;
            for (int g = from; g <= to; ++g) {
                // Gears must rise strictly as the ratios fall.
                if (lastLine >= 0 && g <= lastGear) continue;
                bool blocked = false;
                // A gear at or above that of a later anchor would leave the anchor unreachable.
                for (const auto& [line, gear] : anchors) blocked = blocked || (line > static_cast<int>(i) && gear <= g);
                if (blocked) continue;
                // The first named line has nothing to measure a step from, so it costs nothing,
                // whatever its gear.
                if (lastLine < 0) {
                    current[i] = g;
                    search(i + 1, static_cast<int>(i), g, std::nullopt, unnamed, cost);
                    current[i] = 0;
                    continue;
                }
                const int gap = g - lastGear;
                // The drop is shared evenly over the gears crossed: from 7.0 in gear 2 to 6.6 in
                // gear 4 it is 0.4 / 2 = 0.2 per gear.
                const double F = (L[static_cast<size_t>(lastLine)] - L[i]) / gap;
                if (!GearNumbering::stepRange.contains(F)) continue;
                double next = cost;
                // Each gear crossed is charged by its own typical step, so a jump over several
                // gears is compared with all the steps it covers.
                for (int k = lastGear; k < g; ++k) {
                    const double d = std::log(F / GearNumbering::typicalStep(k, gearCount)) / 0.25;
                    next += d * d;
                }
                // A skipped gear costs 0.390625, which is (0.25 / 0.4) squared: the same as two
                // equal steps in a row cost below. A jump thus pays for the even steps it assumes.
                next += 0.390625 * (gap - 1);
                if (lastStep) {
                    // This is cheapest when a step is exp(-0.25), about 0.78, of the one before,
                    // since steps tend to shrink towards the top. Going from 0.3 to 0.25 costs
                    // only about 0.03.
                    const double d = (std::log(F / *lastStep) + 0.25) / 0.4;
                    next += d * d;
                }
                current[i] = g;
                search(i + 1, static_cast<int>(i), g, F, unnamed, next);
                // Clearing the entry matters because the branch below leaves this line unnamed and
                // would otherwise save a stale gear.
                current[i] = 0;
            }
            // An anchored line may not go unnamed. If its gear does not fit, the branch ends here,
            // and with contradictory anchors no solution is ever stored.
            if (anchor != anchors.end()) return;
            // The last named line stays the reference, so the next drop is measured across the
            // unnamed one.
            search(i + 1, lastLine, lastGear, lastStep, unnamed + 1, cost);
        };
    search(0, -1, 0, std::nullopt, 0, 0);
    Gears result(n);
    if (best) {
        for (size_t i = 0; i < n; ++i) {
            if (best->gears[i] != 0) result[i] = best->gears[i];
        }
    }
    return result;
}

TEST(GearNumbering, BySpacingGivesThePlainSearchsNumbering) {
    // The fixed seed repeats the same trials on a given standard library; the distributions may
    // differ between libraries.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> lineCount(1, 9);
    std::uniform_real_distribution<double> gap(0.02, 0.5);
    std::uniform_int_distribution<int> anchorCount(1, 3);
    std::uniform_int_distribution<int> gear(1, 8);
    std::uniform_int_distribution<int> countChoice(0, 3);
    for (int trial = 0; trial < 400; ++trial) {
        const int n = lineCount(random);
        std::vector<double> ratios;
        double position = 7.5;
        for (int i = 0; i < n; ++i) {
            ratios.push_back(std::exp(position));
            // The smallest gap is above zero, so the ratios fall strictly.
            position -= gap(random);
        }
        std::map<int, int> anchors;
        const int wanted = anchorCount(random);
        // Two anchors can land on the same line, where the later replaces the earlier, and they
        // can contradict each other. Both searches must then agree on an empty result too.
        for (int a = 0; a < wanted; ++a) anchors[std::uniform_int_distribution<int>(0, n - 1)(random)] = gear(random);
        const int choice = countChoice(random);
        // The choices give no gear count or 5, 6 or 7, so an anchor of gear 8 can exceed the
        // count.
        const std::optional<int> gearCount = choice == 0 ? std::nullopt : std::optional(choice + 4);
        EXPECT_EQ(GearNumbering::bySpacing(ratios, anchors, gearCount), plainSearch(ratios, anchors, gearCount))
            << "trial " << trial;
    }
}

TEST(GearNumbering, BySpacingStaysBoundedOnManyNoisyLines) {
    // Sixty lines 4 % apart and a gear count far beyond any gearbox: countless numberings tie on the lines
    // they leave out, so the search gives up after its budget with the best one found so far instead of
    // running for hours.
    std::vector<double> ratios;
    for (int i = 0; i < 60; ++i) ratios.push_back(std::exp(8.0 - 0.04 * i));
    // Where the budget ends the search, the exact numbering is not fixed by the rules, so only the
    // anchor, the length and the rising order are checked.
    const auto gears = GearNumbering::bySpacing(ratios, {{0, 1}}, 1000000);
    ASSERT_EQ(gears.size(), 60u);
    EXPECT_EQ(gears[0], 1);
    std::optional<int> last;
    for (const auto& gear : gears) {
        if (!gear) continue;
        if (last) {
            EXPECT_GT(*gear, *last);
        }
        last = gear;
    }
}

TEST(GearNumbering, AgreeingKeepsTheLargestSetThatFits) {
    const auto ratios = fromLogs({7.0, 6.7, 6.45, 6.2});
    struct Case {
        const char* name;
        std::vector<Pin> pins;
        std::vector<bool> kept;
    };
    // Pins are pairs of line index and gear. The largest agreeing set wins, and among sets of
    // equal size the later pins do: the chain of three beats the odd last pin, but in a plain pair
    // the first one is dropped. A lone pin has nothing to disagree with, so even gear 9 is kept.
    const Case cases[] = {
        {"no pins", {}, {}},
        {"one pin", {{0, 9}}, {true}},
        {"two gears on one line: the later wins", {{1, 2}, {1, 3}}, {false, true}},
        {"the same gear on one line", {{1, 2}, {1, 2}}, {true, true}},
        {"the same gear on two lines", {{0, 2}, {1, 2}}, {false, true}},
        {"lines against the gears' order", {{0, 3}, {1, 2}}, {false, true}},
        {"crowded", {{0, 1}, {2, 2}}, {false, true}},
        {"a fitting chain and one odd pin", {{0, 1}, {1, 2}, {2, 3}, {3, 1}}, {true, true, true, false}},
        {"a step per gear too small", {{0, 1}, {1, 5}}, {false, true}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(GearNumbering::agreeing(test.pins, ratios, std::nullopt), test.kept) << test.name;
    }
}

TEST(GearNumbering, AgreeingWithExpectedGearsComparesTheirOffsets) {
    // The offset of a pin is its line's ratio against the expected one, such as 1050 / 1000 and
    // 840 / 800, both 1.05.
    const ExpectedGears expected{ExpectedGears::Basis::gearing, {1000.0, 800.0, 600.0}, {}};
    // Both lines 5 % above their gears: together. One 5 % above, the other 10 % below: apart.
    EXPECT_EQ(GearNumbering::agreeing({{0, 1}, {1, 2}}, {1050, 840}, expected), (std::vector<bool>{true, true}));
    EXPECT_EQ(GearNumbering::agreeing({{0, 1}, {1, 2}}, {1050, 720}, expected), (std::vector<bool>{false, true}));
    // Gear 4 has no expected value, so the spacing test decides.
    EXPECT_EQ(GearNumbering::agreeing({{0, 3}, {1, 4}}, {600, 480}, expected), (std::vector<bool>{true, true}));
}

TEST(GearNumbering, AgreeingAboveTwelvePinsWalksBackwards) {
    // Seven pins name gear 1 and six name gear 2. Walking back from the last pin keeps those that
    // agree with the ones already kept.
    std::vector<Pin> pins;
    for (int j = 0; j < 13; ++j) pins.push_back({0, j % 2 + 1});  // all on one line, gears 1 and 2 taking turns
    const auto kept = GearNumbering::agreeing(pins, {500}, std::nullopt);
    for (int j = 0; j < 13; ++j) EXPECT_EQ(kept[static_cast<size_t>(j)], j % 2 == 0) << j;  // the last pin's gear 1
}

TEST(GearNumbering, GuessFillsTheMissingGears) {
    const auto gears = GearNumbering::guess({{2, 100}, {4, 70}}, 6);
    ASSERT_EQ(gears.size(), 6u);
    EXPECT_EQ(gears.at(2), 100);
    EXPECT_EQ(gears.at(4), 70);
    // Gears 2 to 4 drop by about 0.357 in all. Gear 3 splits this in proportion to the typical
    // steps 0.26 and 0.202, which puts it near 81.8.
    const double drop = std::log(100.0 / 70.0);
    EXPECT_NEAR(gears.at(3), 100 * std::exp(-drop * 0.26 / (0.26 + 0.202)), 1e-9);
    // Outside the known gears the typical steps are scaled by 0.357 / 0.462, about 0.77, so gear 1
    // is 100 * exp(0.333 * 0.77), about 129.3.
    EXPECT_NEAR(gears.at(1), 129.3, 0.05);
    EXPECT_NEAR(gears.at(5), 61.2, 0.05);
    EXPECT_NEAR(gears.at(6), 55.2, 0.05);

    EXPECT_EQ(GearNumbering::guess({{2, 100}, {4, 70}}, 3).size(), 4u);  // a top below the last is ignored
    // Gear 0 and the negative ratio are discarded. One usable gear is left, which shows no drop to
    // scale by, so nothing is guessed from it.
    EXPECT_EQ(GearNumbering::guess({{3, 90}, {0, 5}, {4, -1}}, 6), (std::map<int, double>{{3, 90}}));
    EXPECT_TRUE(GearNumbering::guess({}, 6).empty());
    // A claimed gear count far beyond any gearbox fills no more than the highest guessed gear.
    EXPECT_EQ(GearNumbering::guess({{1, 100}, {2, 80}}, 2000000000).size(),
              static_cast<size_t>(GearNumbering::mostGears));
}

TEST(ExpectedGears, ValueOfAGear) {
    const ExpectedGears expected{ExpectedGears::Basis::learned, {100.0, std::nullopt, 0.0, 70.0}, {}};
    EXPECT_EQ(expected.value(1), 100);
    EXPECT_EQ(expected.value(4), 70);
    // Gears 0 and -1 lie before the list and 5 after it, gear 2 is empty, and gear 3 holds 0,
    // which does not count as a ratio.
    for (const int gear : {0, -1, 2, 3, 5}) EXPECT_EQ(expected.value(gear), std::nullopt) << gear;
}

EngineProfile bare() {
    EngineProfile profile;
    profile.id = base::Uuid::random();
    profile.idleRPM = 1500;
    profile.maxRPM = 11000;
    return profile;
}

TEST(ExpectedGears, FromTheProfile) {
    EngineProfile profile = bare();
    EXPECT_EQ(profile.expectedGears(), std::nullopt);
    // An empty entry and a negative ratio leave no usable gear, so the profile expects none, just
    // as if nothing had been learned.
    profile.learned = LearnedGears{{{"a", "a", {std::nullopt, -3.0}}}};
    EXPECT_EQ(profile.expectedGears(), std::nullopt);

    profile.learned = LearnedGears{{{"a", "a", {std::nullopt, 100.0, std::nullopt, 70.0}}}};
    profile.gearCount = 6;
    const auto learned = profile.learnedGears();
    ASSERT_EQ(learned.size(), 6u);
    EXPECT_EQ(learned[1], (LearnedGears::Gear{2, 100, 1}));
    EXPECT_TRUE(learned[0].guessed());
    const auto expected = profile.expectedGears();
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->basis, ExpectedGears::Basis::learned);
    EXPECT_EQ(expected->rpmPerMps.size(), 6u);
    // Just gears 2 and 4 were learned; the other four are filled in up to the gear count of 6 and
    // marked as guessed.
    EXPECT_EQ(expected->guessed, (std::set<int>{1, 3, 5, 6}));

    // The gear count is still 6, but a single learned gear is not enough to guess from. The
    // expected list then ends at that gear, with gear 1 left empty.
    profile.learned = LearnedGears{{{"a", "a", {std::nullopt, 100.0}}}};
    EXPECT_EQ(profile.learnedGears(), (std::vector<LearnedGears::Gear>{{2, 100, 1}}));
    EXPECT_EQ(profile.expectedGears()->rpmPerMps, (std::vector<std::optional<double>>{std::nullopt, 100.0}));

    profile.learned = LearnedGears{{{"a", "a", {std::nullopt, 100.0, std::nullopt, 70.0}}}};
    // Gearing takes precedence over learned gears even when it yields no values: the expected
    // gears below have the gearing basis and an empty list.
    profile.gearing = EngineProfile::Gearing{{EngineProfile::Teeth::pair(12, 31)},
                                             EngineProfile::Teeth::pair(27, 72),
                                             EngineProfile::Teeth::pair(14, 48),
                                             0,
                                             std::nullopt};
    EXPECT_EQ(profile.learnedGears().size(), 2u);  // with gearing nothing is guessed
    EXPECT_EQ(profile.expectedGears(), (ExpectedGears{ExpectedGears::Basis::gearing, {}, {}}));
}

}  // namespace
}  // namespace quarrow
