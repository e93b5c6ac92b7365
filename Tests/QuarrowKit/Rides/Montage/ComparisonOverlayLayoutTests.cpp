/*
 * Pins down, in whole pixels, where a two-rider comparison overlay puts its widgets, which colours
 * the riders get and how a ride's subtitle is dated. The layout tests cut their lanes with
 * CompositionFactory::compareLanes from the same size and split that they hand to
 * ComparisonOverlayLayout::make, so lanes and layout agree. The result holds a unit u that margins
 * and widgets scale by, a list of placed widgets per lane, and the gap and map that both lanes
 * share.
 */
#include "QuarrowKit/Rides/Montage/ComparisonOverlayLayout.h"

#include "QuarrowKit/Render/Comparison.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"
#include "Support/PinnedLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace quarrow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using Item = PlacedWidget;

OverlayConfig overlayWith(std::set<WidgetKind> widgets) {
    OverlayConfig overlay;
    overlay.widgets = std::move(widgets);
    return overlay;
}

const std::set<WidgetKind> kTilesAndDials = {WidgetKind::timer, WidgetKind::odometer, WidgetKind::speedometer,
                                             WidgetKind::gap, WidgetKind::map};

ComparisonOverlayLayout layoutOf(base::Size size, CompareLayout split, const OverlayConfig& overlay,
                                 const Insets& insets = Insets::zero()) {
    return ComparisonOverlayLayout::make(CompositionFactory::compareLanes(size, split).lanes, split, overlay, size,
                                         insets, {"Ana", "Ben"}, {std::nullopt, std::nullopt});
}

TEST(ComparisonOverlayLayout, SideBySideStacksFromTheOuterTopCornersWithTheGapAndMapCentred) {
    const auto layout = layoutOf({1920, 1080}, CompareLayout::sideBySide, overlayWith(kTilesAndDials));
    // A lane is 960x1080, half the frame's area, and u is the square root of that share, about
    // 0.707. The 36u margin is then 25.46, which rounds down to the 25 seen below.
    EXPECT_NEAR(layout.u, std::sqrt(0.5), 1e-12);
    EXPECT_THAT(layout.lanes[0].items,
                ElementsAre(Item{WidgetKind::timer, {25, 25, 206, 63}}, Item{WidgetKind::odometer, {25, 96, 206, 63}},
                            Item{WidgetKind::speedometer, {25, 849, 206, 206}}));
    // Lane B mirrors lane A: 1689 + 206 = 1895, which leaves the same 25 at the right edge of the
    // frame.
    EXPECT_THAT(layout.lanes[1].items, ElementsAre(Item{WidgetKind::timer, {1689, 25, 206, 63}},
                                                   Item{WidgetKind::odometer, {1689, 96, 206, 63}},
                                                   Item{WidgetKind::speedometer, {1689, 849, 206, 206}}));
    // 853 + 214 / 2 = 960 is the split. The map below shares that centre, and its bottom, 828 +
    // 227 = 1055, keeps the margin of 25.
    EXPECT_EQ(layout.gap, (base::Rect{853, 25, 214, 69}));
    EXPECT_EQ(layout.map, (base::Rect{846, 828, 228, 227}));
}

TEST(ComparisonOverlayLayout, StackedLaneBGrowsUpwardsAndTheGapAndMapStraddleTheSplit) {
    const auto layout = layoutOf({1080, 1920}, CompareLayout::stacked, overlayWith(kTilesAndDials));
    EXPECT_THAT(layout.lanes[0].items,
                ElementsAre(Item{WidgetKind::timer, {25, 25, 206, 63}}, Item{WidgetKind::odometer, {25, 96, 206, 63}},
                            Item{WidgetKind::speedometer, {849, 25, 206, 206}}));
    // Reading down the list moves up the frame: the timer ends at 1832 + 63 = 1895, 25 above the
    // bottom, and the odometer ends at 1824, 8 above the timer.
    EXPECT_THAT(layout.lanes[1].items, ElementsAre(Item{WidgetKind::timer, {25, 1832, 206, 63}},
                                                   Item{WidgetKind::odometer, {25, 1761, 206, 63}},
                                                   Item{WidgetKind::speedometer, {849, 1689, 206, 206}}));
    EXPECT_EQ(layout.gap, (base::Rect{25, 926, 213, 68}));
    EXPECT_EQ(layout.map, (base::Rect{828, 846, 227, 228}));
}

TEST(ComparisonOverlayLayout, KeepsClearOfTheSafeMargins) {
    const auto layout =
        layoutOf({1920, 1080}, CompareLayout::sideBySide, overlayWith(kTilesAndDials), Insets::verticalSocial());
    EXPECT_EQ(layout.lanes[0].items[0].second, (base::Rect{102, 144, 206, 63}));
    // These margins differ by side: A's timer starts 102 from the left, while B's ends at 1645,
    // 275 from the right. The gap and map stay centred on the split at 960 all the same.
    EXPECT_EQ(layout.lanes[1].items[0].second, (base::Rect{1439, 144, 206, 63}));
    EXPECT_EQ(layout.gap, (base::Rect{853, 144, 214, 69}));
    EXPECT_EQ(layout.map, (base::Rect{846, 612, 228, 227}));
}

TEST(ComparisonOverlayLayout, LabelsComeFirstAndSizeToTheirTexts) {
    OverlayConfig overlay = overlayWith({WidgetKind::label, WidgetKind::timer});
    overlay.scale = 2;
    const auto layout = ComparisonOverlayLayout::make(
        CompositionFactory::compareLanes({1920, 1080}, CompareLayout::sideBySide).lanes, CompareLayout::sideBySide,
        overlay, {1920, 1080}, Insets::zero(), {"Ana", "Benedikt"}, {"Jun 1 · 9:30 AM", std::nullopt});
    const double u = 2 * std::sqrt(0.5);
    ASSERT_EQ(layout.lanes[0].items.size(), 2u);
    const base::Size labelA = WidgetPainter::labelSize(54 * u, "Ana", "Jun 1 · 9:30 AM");
    const base::Size labelB = WidgetPainter::labelSize(54 * u, "Benedikt", std::nullopt);
    EXPECT_EQ(layout.lanes[0].items[0],
              (Item{WidgetKind::label, base::Rect{36 * u, 36 * u, labelA.width, labelA.height}.integral()}));
    // B's label is right-aligned, so its x depends on its width, and the rectangle is rounded to
    // whole pixels after that subtraction.
    EXPECT_EQ(layout.lanes[1].items[0],
              (Item{WidgetKind::label,
                    base::Rect{1920 - 36 * u - labelB.width, 36 * u, labelB.width, labelB.height}.integral()}));
    // The timer starts below the label's 54u and a 12u space: 102 x 1.414 = 144.25, rounded down
    // to 144.
    EXPECT_EQ(layout.lanes[0].items[1].second.y, std::floor(36 * u + 54 * u + 12 * u));
    EXPECT_FALSE(layout.gap.has_value());
    EXPECT_FALSE(layout.map.has_value());

    const auto onlyShared =
        layoutOf({1920, 1080}, CompareLayout::sideBySide, overlayWith({WidgetKind::gap, WidgetKind::map}));
    EXPECT_TRUE(onlyShared.lanes[0].items.empty());
    EXPECT_TRUE(onlyShared.lanes[1].items.empty());
    EXPECT_TRUE(onlyShared.gap.has_value());
    EXPECT_TRUE(onlyShared.map.has_value());
}

TEST(ComparisonOverlayLayout, RiderColoursComeFromTheOverlay) {
    const OverlayColor red{0.9, 0.1, 0.1, 1};
    OverlayConfig overlay;
    overlay.accent = OverlayColor::white;
    // A third rider's colour is ignored, a single colour serves both lanes, and with none the
    // accent, white here, stands in.
    const std::pair<std::vector<OverlayColor>, std::array<OverlayColor, 2>> cases[] = {
        {{OverlayColor::orange, OverlayColor::cyan, red}, {OverlayColor::orange, OverlayColor::cyan}},
        {{red}, {red, red}},
        {{}, {OverlayColor::white, OverlayColor::white}},
    };
    for (const auto& [riders, colors] : cases) {
        overlay.riderColors = riders;
        EXPECT_EQ(layoutOf({1920, 1080}, CompareLayout::sideBySide, overlay).colors, colors);
    }
}

std::shared_ptr<const Ride> namedRide(std::optional<base::Date> created, std::optional<base::Date> clock) {
    Ride::Chapter chapter;
    chapter.duration = 60;
    Telemetry telemetry;
    telemetry.utcAtZero = clock;
    return std::make_shared<const Ride>("Morning loop", std::vector{chapter}, base::Size{1920, 1080},
                                        media::Transform{}, 60, created, telemetry, std::nullopt, 0, RideExtras{});
}

TEST(ComparisonSubtitle, DatesTheRideByItsClockOrElseItsCreation) {
    // The expected texts hold an English month, a 12-hour clock and UTC times, so locale and zone
    // must stay fixed while subtitle formats them.
    const quarrow::testing::PinnedLocale pinned("en_US", "UTC");
    const base::Date created{1717234200};  // 2024-06-01 09:30 UTC
    const base::Date clock{1717315200};    // 2024-06-02 08:00 UTC
    EXPECT_EQ(CompositionFactory::subtitle(*namedRide(created, std::nullopt), 0), "Jun 1 \u00B7 9:30 AM");
    // The clock wins over the creation date, and five hours into the ride 08:00 becomes 1:00 PM.
    EXPECT_EQ(CompositionFactory::subtitle(*namedRide(created, clock), 5 * 3600), "Jun 2 \u00B7 1:00 PM");
    EXPECT_EQ(CompositionFactory::subtitle(*namedRide(std::nullopt, std::nullopt), 10), "Morning loop");
}

}  // namespace
}  // namespace quarrow
