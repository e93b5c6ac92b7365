/*
 * Checks where widgets go on the frame, from the names of kinds and slots up to the moves and
 * drops that rearrange them. A slot is one cell of a three by three grid with y running down, and
 * a layout is a list of kind and slot pairs whose order is the order within each slot. The tests
 * change an OverlayConfig through move() or drop() and read the result back through arrangement(),
 * slot() and hasCustomLayout(). They keep apart two questions: whether a layout has been written
 * out, and whether it differs from the default in a way that counts.
 */
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Widgets/LogoOverlay.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "QuarrowKit/Widgets/TextPlacement.h"
#include "QuarrowKit/Widgets/TraceChannel.h"
#include "Support/StoredBytes.h"
#include "Support/StoredEnumTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace quarrow::testing {

using WidgetsEnums =
    ::testing::Types<StoredCases<WidgetKind, WidgetKind::barDash>, StoredCases<WidgetGroup, WidgetGroup::compare>,
                     StoredCases<WidgetPreset, WidgetPreset::motorcycling>,
                     StoredCases<WidgetSlot, WidgetSlot::bottomRight>,
                     StoredCases<TextPlacement::Preset, TextPlacement::Preset::bottomCenter>,
                     StoredCases<TextOverlay::Style, TextOverlay::Style::plain>,
                     StoredCases<TextOverlay::Tint, TextOverlay::Tint::accent>,
                     StoredCases<LogoOverlay::Position, LogoOverlay::Position::center>,
                     StoredCases<TraceChannel, TraceChannel::rpm>, StoredCases<MapStyle, MapStyle::hybrid>>;
// Runs the whole StoredEnumTable suite once for each type in the list, so a new stored enum needs
// an entry there to be covered by it.
INSTANTIATE_TYPED_TEST_SUITE_P(Widgets, StoredEnumTable, WidgetsEnums);

}  // namespace quarrow::testing

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using enum WidgetKind;
using enum WidgetSlot;
using Arrangement = std::map<WidgetSlot, std::vector<WidgetKind>>;

// A third of this frame is 640 by 360, which gives the cell edges used below: x at 640 and 1280, y
// at 360 and 720.
const base::Rect kFrame{0, 0, 1920, 1080};

// Pins the tables that describe each kind, then the names a user may type for it.
TEST(WidgetKind, TablesAndCommandLineNames) {
    EXPECT_EQ(base::title(odometer), "Distance");
    EXPECT_EQ(base::storedText(group(cadence)), "Rider (activity file)");
    EXPECT_EQ(base::fromStoredText<WidgetGroup>("Engine (from sound)"), WidgetGroup::engine);
    int gpsKinds = 0;
    // needsGPS gives a bool, which adds 1 for each kind that needs it.
    for (const auto kind : base::allCases<WidgetKind>()) gpsKinds += needsGPS(kind);
    EXPECT_EQ(gpsKinds, 4);
    EXPECT_EQ(kSingleWidgetKinds.front(), speedometer);
    EXPECT_EQ(std::count(kSingleWidgetKinds.begin(), kSingleWidgetKinds.end(), gap), 0);
    EXPECT_EQ(widgets(WidgetPreset::motorcycling).size(), 12u);
    EXPECT_TRUE(widgets(WidgetPreset::cycling).contains(gradient));

    // Upper and lower case are treated alike and some kinds have short or alternative names, but
    // heart_rate and rev_dial with an underscore are not accepted.
    const std::pair<const char*, std::optional<WidgetKind>> cases[] = {
        {"HR", heartRate}, {"Rev-Counter", tachometer},  {"bar", barDash},           {"AverageSpeed", averageSpeed},
        {"g", gForce},     {"heart_rate", std::nullopt}, {"rev_dial", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(widgetKindFromCliName(text), kind) << text;
    // Each stored text must also work as a typed name, so a new alias must not take over the
    // stored text of another kind.
    for (const auto kind : base::allCases<WidgetKind>()) {
        EXPECT_EQ(widgetKindFromCliName(base::storedText(kind)), kind) << base::storedText(kind);
    }
}

// Column comes first, then row. The middle cell (1, 1) belongs to no slot, and cells off the grid
// give none.
TEST(WidgetSlot, GridCellsAndCommandLineNames) {
    EXPECT_EQ(slotAt(1, 1), std::nullopt);
    EXPECT_EQ(slotAt(3, 0), std::nullopt);
    EXPECT_EQ(slotAt(-1, 2), std::nullopt);
    for (const auto slot : base::allCases<WidgetSlot>()) {
        // The round trips also prove that no two slots share a cell or a command-line name.
        EXPECT_EQ(slotAt(column(slot), row(slot)), slot);
        EXPECT_EQ(widgetSlotFromCliName(cliName(slot)), slot);
    }
    // Separators and the spelling centre are accepted here, but topLeft without a separator is
    // not, nor is center alone, as there is no middle slot.
    const std::pair<const char*, std::optional<WidgetSlot>> cases[] = {
        {"Bottom_Centre", bottomCenter}, {"TL", topLeft},          {"top-centre", topCenter},
        {"middle_right", middleRight},   {"center", std::nullopt}, {"topLeft", std::nullopt},
    };
    for (const auto& [text, slot] : cases) EXPECT_EQ(widgetSlotFromCliName(text), slot) << text;
}

// First from a slot to its rectangle, then from a point back to a slot.
TEST(WidgetSlot, ZonesAndPointsOfAFullHDArea) {
    EXPECT_EQ(zone(middleRight, kFrame), (base::Rect{1280, 360, 640, 360}));
    // The area's own origin is kept: a third of 300 by 90 is 100 by 30, starting at (100, 50).
    EXPECT_EQ(zone(topLeft, base::Rect{100, 50, 300, 90}), (base::Rect{100, 50, 100, 30}));

    // A point in the middle cell goes to a neighbour. (700, 500) is 60 from that cell's left edge
    // and 140 from its top, and lands in middleLeft. Points outside the frame count for the
    // nearest slot on its border.
    const std::pair<base::Point, std::optional<WidgetSlot>> cases[] = {
        {{100, 1000}, bottomLeft},
        {{960, 540}, bottomCenter},  // the centre: a tie goes down
        {{700, 500}, middleLeft},
        {{1300, 560}, middleRight},
        {{960, 400}, topCenter},
        {{-50, -50}, topLeft},
        {{5000, 5000}, bottomRight},
        {{1919.9, 0}, topRight},
        {{std::numeric_limits<double>::quiet_NaN(), 10}, std::nullopt},
    };
    for (const auto& [point, slot] : cases) EXPECT_EQ(slotAt(point, kFrame), slot) << point.x << ", " << point.y;
    // An area without width or with a negative height has no cells to choose from.
    EXPECT_EQ(slotAt(base::Point{0, 0}, base::Rect{0, 0, 0, 1080}), std::nullopt);
    EXPECT_EQ(slotAt(base::Point{0, 0}, base::Rect{0, 0, 1920, -1}), std::nullopt);
}

TEST(WidgetPlace, StoredFormNeedsBothKeys) {
    const WidgetPlace place{map, bottomLeft};
    EXPECT_EQ(place.toJson(), base::parseJson(R"({"kind": "map", "slot": "bottomLeft"})"));
    EXPECT_EQ(WidgetPlace::fromJson(place.toJson()), place);
    // Fixes the exact bytes, key order and spacing included, which the comparison of parsed JSON
    // above cannot see.
    EXPECT_EQ(testing::expectStoredBytes(place, R"({"kind":"map","slot":"bottomLeft"})"), place);
    // The call is wrapped in a lambda because ThrowsMessage has to run it itself to catch the
    // exception.
    EXPECT_THAT([] { WidgetPlace::fromJson(base::parseJson(R"({"kind": "map"})")); },
                ThrowsMessage<base::DataError>(HasSubstr("missing key \"slot\"")));
}

TEST(WidgetPlacement, DefaultPlacementBySlot) {
    const OverlayConfig config;
    const auto all = base::allCases<WidgetKind>();
    // All 21 kinds in five slots. A slot with no widgets has no entry in the map, so the empty
    // ones are not listed.
    const Arrangement expected = {
        {topLeft, {power, heartRate, cadence, lean, gForce, rpm, gradient, temperature, label}},
        {topRight, {map}},
        {bottomLeft, {speedometer, revDial, gear}},
        {bottomCenter, {barDash, elevation, trace, gap}},
        {bottomRight, {tachometer, averageSpeed, odometer, timer}},
    };
    EXPECT_EQ(config.arrangement(all), expected);
    // places() gives one place for each kind even though nothing has been moved yet.
    EXPECT_EQ(config.places().size(), kWidgetKindCount);
    EXPECT_FALSE(config.hasCustomLayout());
    // Hidden widgets take no room, and the order of the request does not matter.
    EXPECT_EQ(config.arrangement({map, speedometer, gear}),
              (Arrangement{{topRight, {map}}, {bottomLeft, {speedometer, gear}}}));
}

// Moves one widget in a fresh config per case and checks the target slot's order.
TEST(WidgetPlacement, MovesRewriteTheWholeList) {
    struct Case {
        WidgetKind kind;
        WidgetSlot target;
        std::optional<WidgetKind> before;
        std::vector<WidgetKind> bottomLeftAfter;
        bool custom;
    };
    const Case cases[] = {
        {map, bottomLeft, std::nullopt, {speedometer, revDial, gear, map}, true},  // after the last, shown or not
        {map, bottomLeft, speedometer, {map, speedometer, revDial, gear}, true},
        {map, bottomLeft, timer, {speedometer, revDial, gear, map}, true},  // timer is elsewhere: as without
        // Reordered only against widgets that are switched off: still the default placement.
        {speedometer, bottomLeft, gear, {revDial, speedometer, gear}, false},
    };
    for (const auto& [kind, target, before, bottomLeftAfter, custom] : cases) {
        OverlayConfig config;
        config.move(kind, target, before);
        EXPECT_EQ(config.layout.size(), kWidgetKindCount);
        EXPECT_EQ(config.slot(kind), target);
        // Indexing the map yields an empty list for an absent slot, so a lost widget shows up as a
        // failed comparison.
        EXPECT_EQ(config.arrangement(base::allCases<WidgetKind>())[bottomLeft], bottomLeftAfter)
            << base::storedText(kind);
        EXPECT_EQ(config.hasCustomLayout(), custom);
        // Holds even where custom is false: equality sees the written layout, while
        // hasCustomLayout() looks at its effect.
        EXPECT_NE(config, OverlayConfig());
    }

    OverlayConfig toEmptySlot;
    toEmptySlot.move(timer, topCenter, std::nullopt);
    // With no widget in the slot to stand behind, the moved one goes to the end of the list.
    EXPECT_EQ(toEmptySlot.layout.back(), (WidgetPlace{timer, topCenter}));
    EXPECT_EQ(toEmptySlot.slot(timer), topCenter);
}

// Separates changes that make a layout custom from those that leave it equal in effect to the
// default.
TEST(WidgetPlacement, CustomLayoutCountsSlotsOfAllAndOrderOfShownWidgets) {
    OverlayConfig restored;
    restored.move(map, bottomLeft, std::nullopt);
    restored.move(map, topRight, std::nullopt);
    EXPECT_FALSE(restored.hasCustomLayout());
    EXPECT_FALSE(restored.layout.empty());
    EXPECT_NE(restored, OverlayConfig());
    // Such a layout is left out of the stored form, although the config still holds the full list.
    EXPECT_FALSE(restored.toJson().contains("layout"));

    OverlayConfig hiddenReordered;  // lean and gForce are switched off by default
    hiddenReordered.move(gForce, topLeft, lean);
    EXPECT_FALSE(hiddenReordered.hasCustomLayout());
    OverlayConfig shownReordered;
    shownReordered.move(cadence, topLeft, power);
    EXPECT_TRUE(shownReordered.hasCustomLayout());

    OverlayConfig hiddenMoved;  // a switched-off widget in another slot still counts
    hiddenMoved.move(lean, bottomRight, std::nullopt);
    EXPECT_TRUE(hiddenMoved.hasCustomLayout());
}

// Hand-written layouts may lack kinds or name one twice, and both must still work.
TEST(WidgetPlacement, LayoutsReadFromFilesAreUsedAsTheyStand) {
    OverlayConfig short_;
    short_.layout = {{map, bottomLeft}};
    // Kinds missing from the list keep their default slots and follow the listed ones, so map
    // comes first here.
    EXPECT_EQ(short_.arrangement({speedometer, revDial, gear, map})[bottomLeft],
              (std::vector{map, speedometer, revDial, gear}));

    OverlayConfig twice;
    twice.layout = {{map, topLeft}, {map, bottomRight}};
    // slot() reports the first entry, while arrangement() shows the widget in both places.
    EXPECT_EQ(twice.slot(map), topLeft);
    const auto arrangement = twice.arrangement({map});
    EXPECT_EQ(arrangement, (Arrangement{{topLeft, {map}}, {bottomRight, {map}}}));
    // A move removes both old entries before adding the new one, leaving a single place.
    twice.move(map, topRight, std::nullopt);
    EXPECT_EQ(twice.arrangement({map}), (Arrangement{{topRight, {map}}}));
}

// drop() finds the slot from the point, then ranks the widget against the rectangles of those
// shown there. Bottom slots rank from the bottom edge upwards.
TEST(WidgetPlacement, DropsRankByThePointAgainstShownWidgets) {
    const std::vector<std::pair<WidgetKind, base::Rect>> shown = {
        {speedometer, {40, 750, 290, 290}},  // middle y 895
        {map, {1550, 40, 330, 330}},
    };
    struct Case {
        WidgetKind kind;
        base::Point point;
        bool changed;
        std::vector<WidgetKind> bottomLeftAfter;
    };
    // The speedometer's middle is 750 + 145 = 895, so a drop at 1000 ranks before it and one at
    // 800 after it. A widget dropped on itself, or back into a slot it has alone, reports no
    // change.
    const Case cases[] = {
        {map, {100, 1000}, true, {map, speedometer}},  // below the middle of a bottom widget: in front
        {map, {100, 800}, true, {speedometer, map}},   // above it: behind
        {speedometer, {100, 1000}, false, {speedometer}},
        {map, {1700, 100}, false, {speedometer}},  // back into its own slot
    };
    for (const auto& [kind, point, changed, bottomLeftAfter] : cases) {
        OverlayConfig config;
        EXPECT_EQ(config.drop(kind, point, kFrame, shown), changed) << point.x << ", " << point.y;
        EXPECT_EQ(config.arrangement({speedometer, map})[bottomLeft], bottomLeftAfter);
        EXPECT_EQ(config.layout.size(), kWidgetKindCount);  // written out in full even without a change
    }

    // In the other slots a point above a widget's middle goes in front of it.
    OverlayConfig topRow;
    const std::vector<std::pair<WidgetKind, base::Rect>> topShown = {{power, {40, 40, 200, 100}},
                                                                     {map, {1550, 40, 330, 330}}};
    // Power spans y 40 to 140 with its middle at 90, and the point at 60 lies above that.
    EXPECT_TRUE(topRow.drop(map, {100, 60}, kFrame, topShown));
    EXPECT_EQ(topRow.arrangement({power, map})[topLeft], (std::vector{map, power}));

    OverlayConfig nowhere;
    EXPECT_FALSE(nowhere.drop(map, {100, 1000}, base::Rect{0, 0, 0, 0}, shown));
    // Unlike a drop that changes nothing, one without a usable frame leaves the layout unwritten.
    EXPECT_TRUE(nowhere.layout.empty());
}

}  // namespace
}  // namespace quarrow
