/*
 * Checks where overlay widgets end up for a given arrangement of slots. Each slot holds a stack
 * that grows from its corner or edge, or is centred for the middle slots. The corner stacks
 * determine the room left for the middle and centre stacks, and a logo can push a corner stack
 * away from its edge. The cases compare complete lists, so they fix the order of the output as
 * well as the rectangles.
 */
#include "QuarrowKit/Widgets/OverlayLayout.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

using enum WidgetKind;
using enum WidgetSlot;
using Arrangement = std::map<WidgetSlot, std::vector<WidgetKind>>;

// A margin of 40 on each side leaves 1920 - 80 by 1080 - 80. The right edge is therefore at 1880
// and the bottom edge at 1040.
const base::Rect kArea{40, 40, 1840, 1000};  // the widget area of a 1920 × 1080 frame

// Cases are filled in by position, so the order of the fields matters. The unit comes last because
// only one case changes it.
struct LayoutCase {
    const char* name;
    Arrangement arrangement;
    base::Rect area = kArea;
    double spacing = 12;
    // The rectangle a logo already occupies, in the same coordinates as the area.
    std::optional<base::Rect> logo;
    std::vector<PlacedWidget> expected;
    double u = 1;
};

// The first widget of a stack lies nearest its corner: at the bottom left the speedometer starts
// at 1040 - 290 = 750 and the timer above it at 750 - 12 - 88 = 650.
TEST(OverlayLayout, PlacesStacksOnTheWorkedExamples) {
    // Centre stacks get the width between the corner stacks less two spacings: 1000 - 580 - 20 =
    // 400 for the first elevation profile. At 850 only 250 would be left, so it keeps 600 and
    // moves below them, to 290 + 10 = 300. The dial in an area 880 wide needs 290 but finds 280,
    // so it moves up to 512 - 10 - 290 = 212. A middle stack is centred between its neighbours:
    // from 330 to 952 the centre is 641, and 641 - 44 = 597.
    const LayoutCase cases[] = {
        {"a corner stack grows from its corner",
         {{bottomLeft, {speedometer, timer}}},
         kArea,
         12,
         {},
         {{speedometer, {40, 750, 290, 290}}, {timer, {40, 650, 290, 88}}}},
        {"right corners align on the right edge",
         {{topRight, {map, odometer}}},
         kArea,
         12,
         {},
         {{map, {1560, 40, 320, 320}}, {odometer, {1590, 372, 290, 88}}}},
        {"a logo in the top-left third pushes only its own column",
         {{topLeft, {timer}}, {topRight, {odometer}}, {topCenter, {gap}}},
         kArea,
         12,
         base::Rect{40, 40, 200, 100},
         {{timer, {40, 152, 290, 88}}, {odometer, {1590, 40, 290, 88}}, {gap, {810, 40, 300, 96}}}},
        {"a logo in the bottom-right third lifts the bottom-right stack",
         {{bottomRight, {timer}}, {bottomLeft, {odometer}}},
         kArea,
         12,
         base::Rect{1680, 940, 200, 100},
         {{odometer, {40, 952, 290, 88}}, {timer, {1590, 840, 290, 88}}}},
        {"a logo in the middle third moves nothing",
         {{topLeft, {timer}}, {bottomLeft, {odometer}}},
         kArea,
         12,
         base::Rect{40, 500, 200, 80},
         {{timer, {40, 40, 290, 88}}, {odometer, {40, 952, 290, 88}}}},
        {"a logo outside the area moves nothing",
         {{topLeft, {timer}}},
         kArea,
         12,
         base::Rect{0, 0, 30, 30},
         {{timer, {40, 40, 290, 88}}}},
        {"a logo taller than the room leaves an empty slot area; the stack runs past it",
         {{topLeft, {timer}}},
         kArea,
         12,
         base::Rect{40, -700, 200, 1800},
         {{timer, {40, 1112, 290, 88}}}},
        {"a middle stack alone is centred in the area",
         {{middleLeft, {speedometer}}},
         kArea,
         12,
         {},
         {{speedometer, {40, 395, 290, 290}}}},
        {"a middle stack is centred between the corner stacks of its side",
         {{topRight, {speedometer}}, {bottomRight, {timer}}, {middleRight, {odometer}}},
         kArea,
         12,
         {},
         {{speedometer, {1590, 40, 290, 290}}, {timer, {1590, 952, 290, 88}}, {odometer, {1590, 597, 290, 88}}}},
        {"a middle stack taller than the area starts at its top",
         {{middleLeft, {speedometer, tachometer, revDial, map}}},
         kArea,
         12,
         {},
         {{speedometer, {40, 40, 290, 290}},
          {tachometer, {40, 342, 290, 290}},
          {revDial, {40, 644, 290, 290}},
          {map, {40, 946, 320, 320}}}},
        {"an elevation profile shrinks to the room between the corner stacks",
         {{topLeft, {speedometer}}, {topRight, {speedometer}}, {topCenter, {elevation}}},
         {0, 0, 1000, 600},
         10,
         {},
         {{speedometer, {0, 0, 290, 290}}, {speedometer, {710, 0, 290, 290}}, {elevation, {300, 0, 400, 112}}}},
        {"below its least width it keeps its size below the corner stacks",
         {{topLeft, {speedometer}}, {topRight, {speedometer}}, {topCenter, {elevation}}},
         {0, 0, 850, 600},
         10,
         {},
         {{speedometer, {0, 0, 290, 290}}, {speedometer, {560, 0, 290, 290}}, {elevation, {125, 300, 600, 112}}}},
        {"or takes the whole width when that is less",
         {{topLeft, {speedometer}}, {topRight, {speedometer}}, {topCenter, {trace}}},
         {0, 0, 590, 600},
         10,
         {},
         {{speedometer, {0, 0, 290, 290}}, {speedometer, {300, 0, 290, 290}}, {trace, {0, 300, 590, 112}}}},
        {"a bottom-centre dial without room moves above the corner stacks",
         {{bottomLeft, {timer}}, {bottomRight, {timer}}, {bottomCenter, {speedometer, gear}}},
         {0, 0, 880, 600},
         10,
         {},
         {{timer, {0, 512, 290, 88}},
          {timer, {590, 512, 290, 88}},
          {speedometer, {295, 212, 290, 290}},
          {gear, {374, 70, 132, 132}}}},
        {"empty slots place nothing and leave the centre the whole width",
         {{topLeft, {}}, {topCenter, {barDash}}},
         kArea,
         12,
         {},
         {{barDash, {730, 40, 460, 140}}}},
        {"fractional units widen to whole pixels",
         {{topLeft, {gear}}},
         {10.4, 20.6, 500, 500},
         12,
         {},
         {{gear, {10, 20, 67, 67}}},
         0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the half-unit case the gear is 66 wide and runs from 10.4 to 76.4, which widens to 10
        // … 77, or 67 pixels.
        EXPECT_EQ(OverlayLayout::place(c.arrangement, c.u, c.area, c.spacing, c.logo), c.expected);
    }
}

// The arrangement is listed out of order on purpose. Corners must be placed first, since the room
// for the others depends on them.
TEST(OverlayLayout, OutputHoldsCornersThenMiddlesThenCentres) {
    const Arrangement arrangement = {
        {bottomCenter, {timer}},  {middleRight, {gear}}, {topCenter, {gap}},     {middleLeft, {lean}},
        {bottomRight, {cadence}}, {bottomLeft, {power}}, {topRight, {odometer}}, {topLeft, {speedometer}},
    };
    std::vector<WidgetKind> order;
    for (const auto& [kind, rect] : OverlayLayout::place(arrangement, 1, kArea, 12, std::nullopt)) {
        order.push_back(kind);
    }
    EXPECT_EQ(order, (std::vector{speedometer, odometer, power, cadence, lean, gear, gap, timer}));
}

TEST(OverlayLayout, WidgetSizesScaleWithTheUnit) {
    // At twice the unit the dial is 580 wide and high, so it starts at 2160 - 580 = 1580.
    const auto placed = OverlayLayout::place({{bottomLeft, {speedometer}}}, 2, {0, 0, 3840, 2160}, 24, std::nullopt);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].second, (base::Rect{0, 1580, 580, 580}));
    // The size is given in units, before scaling, and depends on the slot: an elevation profile is
    // 600 wide in a centre slot but 290 at the side.
    EXPECT_EQ(OverlayLayout::size(elevation, topCenter), (base::Size{600, 112}));
    EXPECT_EQ(OverlayLayout::size(elevation, middleLeft), (base::Size{290, 112}));
    EXPECT_EQ(OverlayLayout::size(label, topLeft), (base::Size{0, 54}));
}

TEST(OverlayLayout, IntegralWidensToWholePixels) {
    EXPECT_EQ((base::Rect{10.4, 20.6, 100, 50}.integral()), (base::Rect{10, 20, 101, 51}));
    EXPECT_EQ((base::Rect{-0.5, 3, 1, 2}.integral()), (base::Rect{-1, 3, 2, 2}));
}

}  // namespace
}  // namespace quarrow
