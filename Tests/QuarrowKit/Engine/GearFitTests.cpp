/*
 * Checks how the gear lines found in a recording are judged against the expected gears and summed
 * up in a sentence. GearFit::make parts the lines into gears with an offset, gears numbered
 * without one and lines with no gear, then picks a kind from the offsets, which text puts into
 * words. Predicted lines take no part. Offsets are fractions, so 0.03 means 3% above.
 */
#include "QuarrowKit/Engine/GearFit.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

using Basis = ExpectedGears::Basis;
using Kind = GearFit::Kind;

// Gear and offset are separate because a line can have a gear number, from a pin or its spacing,
// and still no offset. With neither, it fits no gear.
GearLine found(std::optional<int> gear, std::optional<double> offset, bool pinned = false) {
    return {300, gear, false, offset, 0.2, pinned, false};
}

GearLine predicted(int gear) { return {200, gear, true, std::nullopt, 0, false, false}; }

TEST(GearFit, Kinds) {
    struct Case {
        std::vector<double> offsets;
        Kind kind;
    };
    // Close allows 0.03 either way, the limit included. Shifted needs offsets on one side and near
    // each other: 0.06 and 0.07 are 0.01 apart, but 0.05 and 0.09 are 0.04 apart and so loose. A
    // lone 0.04 is loose too, since one gear can't show a shift shared by several.
    const Case cases[] = {
        {{0.02, -0.01}, Kind::close},    {{0.03, -0.03}, Kind::close}, {{0.06, 0.07}, Kind::shifted},
        {{-0.06, -0.08}, Kind::shifted}, {{-0.04, 0.05}, Kind::loose}, {{0.04}, Kind::loose},
        {{0.05, 0.09}, Kind::loose},     {{0.06, -0.06}, Kind::loose},
    };
    for (const auto& [offsets, kind] : cases) {
        std::vector<GearLine> lines;
        for (size_t i = 0; i < offsets.size(); ++i) lines.push_back(found(static_cast<int>(i) + 1, offsets[i]));
        const auto fit = GearFit::make(lines, Basis::gearing);
        ASSERT_TRUE(fit);
        EXPECT_EQ(fit->kind, kind) << ::testing::PrintToString(offsets);
        EXPECT_EQ(fit->isGood(), kind == Kind::close);
    }
    // Lines were found here, so there is a result, but without a single offset there is nothing to
    // measure.
    EXPECT_EQ(GearFit::make({found(std::nullopt, std::nullopt), found(2, std::nullopt)}, Basis::gearing)->kind,
              Kind::noFit);
    // No result at all comes back when each line is only predicted, or when there is no basis to
    // compare with.
    EXPECT_FALSE(GearFit::make({predicted(1), predicted(2)}, Basis::gearing));
    EXPECT_FALSE(GearFit::make({found(1, 0.01)}, std::nullopt));
    // The flag form stands for the gearing or nothing: false acts like a missing basis, true like
    // Basis::gearing.
    EXPECT_FALSE(GearFit::make({found(1, 0.01)}, false));
    EXPECT_EQ(GearFit::make({found(1, 0.01)}, true)->basis, Basis::gearing);
}

TEST(GearFit, CollectsGearsInRisingOrder) {
    // The lines are given out of order, so the sorted lists can't come from the input order.
    const auto fit = *GearFit::make({found(3, 0.02), predicted(1), found(2, -0.01, true), found(5, std::nullopt, true),
                                     found(4, std::nullopt), found(std::nullopt, std::nullopt)},
                                    Basis::learned);
    EXPECT_EQ(fit.gears, (std::vector<int>{2, 3}));
    // Offsets run parallel to gears, so they must be sorted together: -0.01 belongs to 2nd and
    // 0.02 to 3rd.
    EXPECT_EQ(fit.offsets, (std::vector<double>{-0.01, 0.02}));
    // Gear 5 is in both this list and the next, as it is pinned and has no offset.
    EXPECT_EQ(fit.pinned, (std::vector<int>{2, 5}));
    EXPECT_EQ(fit.spaced, (std::vector<int>{4, 5}));
    // The line without a gear counts as seen, the predicted one doesn't.
    EXPECT_EQ(fit.seen, 5);
    EXPECT_EQ(fit.basis, Basis::learned);
}

TEST(GearFit, Sentences) {
    struct Case {
        std::vector<GearLine> lines;
        Basis basis;
        const char* text;
    };
    // A close fit names the 3% limit, not the measured offsets. A shifted one names their middle,
    // so 6% and 7% give 6.5%, shown as 7%. A loose one gives the range, with the smaller figure
    // first when both lie on one side. 11th to 13th check the ordinals that break the pattern 21st
    // follows.
    const Case cases[] = {
        {{found(1, 0.01), found(2, -0.02), found(3, 0)},
         Basis::gearing,
         "Found 1st, 2nd and 3rd, within 3% of this gearing."},
        {{found(2, 0.06), found(3, 0.07)},
         Basis::gearing,
         "Found 2nd and 3rd, all about 7% above this gearing. The same in every gear usually means other sprockets "
         "or another tire size."},
        {{found(1, -0.07), found(2, -0.06), found(3, -0.08)},
         Basis::learned,
         "Found 1st, 2nd and 3rd, all about 7% below the learned gears. The same in every gear usually means other "
         "sprockets or another tire size."},
        {{found(1, -0.04), found(2, 0.05)}, Basis::gearing, "Found 1st and 2nd, 4% below to 5% above this gearing."},
        {{found(1, -0.08), found(2, -0.03)}, Basis::gearing, "Found 1st and 2nd, 3\u20138% below this gearing."},
        {{found(5, 0.04)}, Basis::gearing, "Found 5th, about 4% above this gearing."},
        {{found(2, std::nullopt), found(3, std::nullopt), found(std::nullopt, std::nullopt)},
         Basis::gearing,
         "Found 2nd and 3rd from the pins and the lines' spacing. 1 more line fits no gear."},
        {{found(std::nullopt, std::nullopt)},
         Basis::learned,
         "Found 1 gear line, but none fit the learned gears: check the bike, sprockets and tire."},
        {{found(std::nullopt, std::nullopt), found(std::nullopt, std::nullopt)},
         Basis::gearing,
         "Found 2 gear lines, but none fit this gearing: check the bike, sprockets and tire."},
        {{found(1, 0.01), found(2, 0, true), found(4, std::nullopt), found(std::nullopt, std::nullopt)},
         Basis::gearing,
         "Found 1st and 2nd (2nd pinned), within 3% of this gearing. 4th numbered from its spacing. 1 more line fits "
         "no gear."},
        {{found(1, 0.01), found(3, std::nullopt), found(4, std::nullopt), found(std::nullopt, std::nullopt),
          found(std::nullopt, std::nullopt)},
         Basis::gearing,
         "Found 1st, within 3% of this gearing. 3rd and 4th numbered from their spacing. 2 more lines fit no gear."},
        {{found(11, 0.005), found(12, 0.005), found(13, 0.005), found(21, 0.005)},
         Basis::gearing,
         "Found 11th, 12th, 13th and 21st, within 3% of this gearing."},
    };
    for (const auto& [lines, basis, text] : cases) EXPECT_EQ(GearFit::make(lines, basis)->text(), text);
}

}  // namespace
}  // namespace quarrow
