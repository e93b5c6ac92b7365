/*
 * Checks how widget kinds are listed in the inspector's sections, and the help text and symbol
 * given for each spot. The section lists are compared with the constant kSingleWidgetKinds, so the
 * two have to be changed together.
 */
#include "Inspectors/OverlayWidgetRows.h"

#include "Platform/Foundation/StoredEnum.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace quarrow::app {
namespace {

using enum WidgetKind;

TEST(OverlayWidgetRows, EachSectionListsItsKindsInPanelOrderAndTogetherEverySingleRideKindOnce) {
    const std::vector<std::pair<WidgetSection, std::vector<WidgetKind>>> rows = {
        {WidgetSection::widgets, {speedometer, timer, odometer, averageSpeed, map, trace, elevation, gradient}},
        {WidgetSection::riderData, {power, heartRate, cadence, temperature}},
        {WidgetSection::motion, {lean, gForce}},
        {WidgetSection::engine, {tachometer, rpm, gear, revDial, barDash}},
    };
    std::vector<WidgetKind> all;
    for (const auto& [section, kinds] : rows) {
        SCOPED_TRACE(std::string(title(section)));
        EXPECT_EQ(widgetRows(section), kinds);
        all.insert(all.end(), kinds.begin(), kinds.end());
    }
    // The sections joined in this order must match the constant element by element, so a kind that
    // is missing, listed twice or out of place fails here.
    EXPECT_EQ(all, std::vector<WidgetKind>(kSingleWidgetKinds.begin(), kSingleWidgetKinds.end()));
    EXPECT_FALSE(std::set<WidgetKind>(all.begin(), all.end()).contains(gap));
    EXPECT_FALSE(std::set<WidgetKind>(all.begin(), all.end()).contains(label));

    // Gap and label appear only in this list for comparing, which is why no section above offers
    // them.
    EXPECT_EQ(std::vector<WidgetKind>(kCompareWidgetKinds.begin(), kCompareWidgetKinds.end()),
              (std::vector<WidgetKind>{speedometer, timer, odometer, averageSpeed, map, gap, label}));
}

TEST(OverlayWidgetRows, TheSpotHelpNamesTheKindAndItsSpotInLowerCase) {
    // Only the spot is put in lower case; the kind keeps its title's capital.
    EXPECT_EQ(spotHelp(speedometer, WidgetSlot::bottomLeft), "Speedometer: bottom left. Click to move it.");
    EXPECT_EQ(spotHelp(gForce, WidgetSlot::topCenter), "G-force: top center. Click to move it.");
    EXPECT_EQ(spotHelp(revDial, WidgetSlot::middleRight), "Rev dial: middle right. Click to move it.");

    // Every spot has a symbol of its own.
    std::set<std::string_view> symbols;
    for (const WidgetSlot slot : base::allCases<WidgetSlot>()) {
        SCOPED_TRACE(std::string(base::title(slot)));
        EXPECT_FALSE(spotSymbol(slot).empty());
        symbols.insert(spotSymbol(slot));
    }
    // A set drops duplicates, so two spots sharing a symbol would leave fewer than eight. The
    // number has to follow if a spot is added.
    EXPECT_EQ(symbols.size(), 8u);
}

}  // namespace
}  // namespace quarrow::app
