/*
 * Checks what CompositionFactory::compareOverlay puts into the renderer for two rides shown side
 * by side: a LaneOverlay per ride with its time map, colour and widgets, and the gap and map that
 * belong to both. The rides are built in memory, and kMaps sets which 30 seconds of each ride
 * play. Expected places and label sizes come from ComparisonOverlayLayout and WidgetPainter, so
 * the tests compare how the parts are joined rather than pixels.
 */
#include "QuarrowKit/Rides/Montage/ComparisonOverlay.h"

#include "QuarrowKit/Render/Comparison.h"
#include "QuarrowKit/Render/RaceAlignment.h"
#include "QuarrowKit/Rides/Montage/ComparisonOverlayLayout.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"
#include "Support/PinnedLocale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarrow {
namespace {

constexpr base::Size kFrame{1920, 1080};

// A minute of ride going north at `speed` m/s, with a GPS track unless `speed` is 0; named "Morning loop".
std::shared_ptr<const Ride> ride(double speed, std::optional<base::Date> created = std::nullopt,
                                 std::optional<base::Date> clock = std::nullopt) {
    Ride::Chapter chapter;
    chapter.duration = 60;
    Telemetry telemetry;
    telemetry.utcAtZero = clock;
    // The speed test sits in the loop condition, so a ride at 0 gets an empty track; otherwise
    // samples run at ten a second from 0 to 60 s inclusive.
    for (int i = 0; speed > 0 && i <= 600; ++i) {
        const double t = i / 10.0;
        // Dividing metres by 111320 turns them into degrees of latitude: at 10 m/s the last sample
        // lies 600 m, or about 0.0054 degrees, north of 46.
        telemetry.gps.push_back({t, 46 + speed * t / 111320, 14, 300, speed, 3, 1});
    }
    return std::make_shared<const Ride>("Morning loop", std::vector{chapter}, kFrame, media::Transform{}, 60, created,
                                        telemetry, std::nullopt, 0, RideExtras{});
}

// Start in the ride and length played, in seconds: ride A shows 10 to 40, ride B 5 to 35.
// Different starts expose a lane that is given the other's map.
const RideAlignment::TimeMaps kMaps{TimeMap::linear(10, 30), TimeMap::linear(5, 30)};

OverlayConfig overlayWith(std::set<WidgetKind> widgets) {
    OverlayConfig overlay;
    overlay.widgets = std::move(widgets);
    // Fixed because the gauge scales expected below, such as 160, are in km/h.
    overlay.units = UnitSystem::metric;
    return overlay;
}

std::shared_ptr<const OverlayRenderer> overlayOf(const Ride& a, const Ride& b, const OverlayConfig& overlay) {
    return CompositionFactory::compareOverlay(
        a, b, kMaps, CompositionFactory::compareLanes(kFrame, CompareLayout::sideBySide).lanes,
        CompareLayout::sideBySide, overlay, kFrame, Insets::zero(), {"Ana", "Ben"}, testing::raceAlignment());
}

TEST(ComparisonOverlay, EachLaneShowsItsRideOnOneSharedGaugeScale) {
    const auto slow = ride(10);  // 36 km/h: a scale of 40 alone
    const auto fast = ride(40);  // 144 km/h: 160
    const OverlayConfig overlay = overlayWith({WidgetKind::timer, WidgetKind::speedometer, WidgetKind::gap});
    // Running both orders shows that the faster ride sets the scale whichever lane it is in.
    for (const auto& [a, b] : {std::pair{slow, fast}, std::pair{fast, slow}}) {
        const auto renderer = overlayOf(*a, *b, overlay);
        ASSERT_EQ(renderer->lanes.size(), 2u);
        for (const LaneOverlay& lane : renderer->lanes) EXPECT_EQ(lane.gaugeMax, 160);
        EXPECT_EQ(renderer->lanes[0].series, a->series());
        EXPECT_EQ(renderer->lanes[1].series, b->series());
    }

    const auto renderer = overlayOf(*slow, *fast, overlay);
    // No subtitles are needed here: without the label widget they cannot affect the places.
    const auto layout = ComparisonOverlayLayout::make(
        CompositionFactory::compareLanes(kFrame, CompareLayout::sideBySide).lanes, CompareLayout::sideBySide, overlay,
        kFrame, Insets::zero(), {"Ana", "Ben"}, {std::nullopt, std::nullopt});
    const std::array<double, 2> clipStarts{10, 5};
    // riderColors is left at its default here, which gives orange and cyan.
    const std::array<gfx::Color, 2> colors{OverlayColor::orange.cgColor(), OverlayColor::cyan.cgColor()};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const LaneOverlay& lane = renderer->lanes[i];
        EXPECT_EQ(lane.timeMap, i == 0 ? kMaps.a : kMaps.b);
        EXPECT_EQ(lane.clipStart, clipStarts[i]);
        EXPECT_EQ(lane.color, colors[i]);
        EXPECT_EQ(lane.items, layout.lanes[i].items);
        EXPECT_FALSE(lane.label);
        EXPECT_FALSE(lane.map);
        EXPECT_TRUE(lane.extras.isEmpty());
        EXPECT_FALSE(lane.profile);
        EXPECT_FALSE(lane.trace);
    }
    EXPECT_EQ(renderer->globalItems, (std::vector<PlacedWidget>{{WidgetKind::gap, *layout.gap}}));
    EXPECT_EQ(renderer->alignment, testing::raceAlignment());
    EXPECT_EQ(renderer->names, (std::pair<std::string, std::string>{"Ana", "Ben"}));
    // Both speedometers and tiles and the gap are drawn.
    EXPECT_EQ(renderer->render(3).size(), 5u);
}

TEST(ComparisonOverlay, ASingleRiderColourServesBothLanesAndTheMap) {
    const OverlayColor red{0.9, 0.1, 0.1, 1};
    OverlayConfig overlay = overlayWith({WidgetKind::map});
    overlay.riderColors = {red};
    const auto renderer = overlayOf(*ride(10), *ride(12), overlay);
    EXPECT_EQ(renderer->lanes[0].color, red.cgColor());
    EXPECT_EQ(renderer->lanes[1].color, red.cgColor());
    ASSERT_TRUE(renderer->sharedMap);
    const auto& riders = renderer->sharedMap->riders();
    ASSERT_EQ(riders.size(), 2u);
    EXPECT_EQ(riders[0].color, red.cgColor());
    EXPECT_EQ(riders[1].color, red.cgColor());
    EXPECT_EQ(riders[0].routeRange, (std::pair{10.0, 40.0}));
    EXPECT_EQ(riders[1].routeRange, (std::pair{5.0, 35.0}));
}

TEST(ComparisonOverlay, TheMapShowsOnlyWhenOneIsMade) {
    const OverlayConfig overlay = overlayWith({WidgetKind::map, WidgetKind::gap});
    // Ride B has GPS in both rows, so the second row shows that one ride without a track is enough
    // to lose the map, while the gap stays.
    const struct {
        const char* name;
        double speedA;
        bool map;
    } rows[] = {{"with GPS", 10, true}, {"without GPS", 0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto renderer = overlayOf(*ride(row.speedA), *ride(12), overlay);
        // Only shared widgets: the lanes carry nothing of their own.
        for (const LaneOverlay& lane : renderer->lanes) {
            EXPECT_TRUE(lane.items.empty());
            EXPECT_FALSE(lane.label);
        }
        ASSERT_EQ(renderer->globalItems.size(), row.map ? 2u : 1u);
        EXPECT_EQ(renderer->globalItems[0].first, WidgetKind::gap);
        EXPECT_EQ(static_cast<bool>(renderer->sharedMap), row.map);
        // Without a map there is neither a second global item nor a sharedMap to read.
        if (!row.map) continue;
        EXPECT_EQ(renderer->globalItems[1].first, WidgetKind::map);
        EXPECT_EQ(renderer->sharedMap->size(), renderer->globalItems[1].second.size());
    }
}

TEST(ComparisonOverlay, LabelsNameTheRiderAndDateTheRideAtItsMapsStart) {
    // Must be in place before overlayOf, which formats the dates into the label images.
    const quarrow::testing::PinnedLocale pinned("en_US", "UTC");
    const base::Date created{1717234170};  // 2024-06-01 09:29:30 UTC
    const auto renderer = overlayOf(*ride(10, created), *ride(12), overlayWith({WidgetKind::label, WidgetKind::timer}));
    // The layout's 54u label height, with u from half the frame's area: about 38.2.
    const double h = 54 * std::sqrt(960.0 * 1080 / (1920 * 1080));
    // A's map starts 10 s in, still 9:29; B has neither clock nor creation date: its name stands in.
    const std::array<base::Size, 2> sizes{WidgetPainter::labelSize(h, "Ana", "Jun 1 \u00B7 9:29 AM"),
                                          WidgetPainter::labelSize(h, "Ben", "Morning loop")};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const LaneOverlay& lane = renderer->lanes[i];
        ASSERT_TRUE(lane.label);
        EXPECT_NEAR(lane.label->width(), sizes[i].width, 1);
        ASSERT_EQ(lane.items.size(), 2u);
        EXPECT_EQ(lane.items[0].first, WidgetKind::label);
        // Twice the tolerance above, since rounding out to whole pixels can move both the left and
        // the right edge by up to one.
        EXPECT_NEAR(lane.items[0].second.width, sizes[i].width, 2);
    }
}

}  // namespace
}  // namespace quarrow
