#include "RideEditor/TrimStripMath.h"

#include "QuarrowKit/Core/TimeFormat.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app::strip {
namespace {

TEST(TrimStripMath, DragZonesOfTheGripsAndWhereTheyMeet) {
    const struct {
        const char* what;
        double startX, xIn, xOut;
        DragMode mode;
    } rows[] = {
        {"middle of a wide clip", 150, 100, 200, DragMode::scrub},
        {"3 points left of the frame: inside the In grip", 97, 100, 200, DragMode::start},
        {"the In zone's left edge", 81, 100, 200, DragMode::start},
        {"just past it", 80.9, 100, 200, DragMode::scrub},
        {"5 points into the clip", 105, 100, 200, DragMode::start},
        {"6 points into the clip", 106, 100, 200, DragMode::scrub},
        {"inside the Out grip", 210, 100, 200, DragMode::end},
        {"the Out zone's right edge", 219, 100, 200, DragMode::end},
        {"5 points before the Out point", 195, 100, 200, DragMode::end},
        {"short clip: nearer the In point", 101, 100, 106, DragMode::start},
        {"short clip: nearer the Out point", 105, 100, 106, DragMode::end},
        {"short clip: halfway is a tie, the Out point wins", 103, 100, 106, DragMode::end},
        {"short clip: left of both", 90, 100, 106, DragMode::start},
        {"short clip: right of both", 115, 100, 106, DragMode::end},
        {"a clip of zero width", 100, 100, 100, DragMode::end},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(dragMode(row.startX, row.xIn, row.xOut), row.mode);
    }
}

TEST(TrimStripMath, DragStepsKeepTheClipHalfASecondLongAndInsideTheRide) {
    const ClosedRange clip{10, 20};
    const struct {
        const char* what;
        DragMode mode;
        double t;
        ClosedRange range;
        double shown;
    } rows[] = {
        {"In moves", DragMode::start, 12, {12, 20}, 12},
        {"In stops 0.5 s before Out", DragMode::start, 25, {19.5, 20}, 19.5},
        {"In stops at 0", DragMode::start, -3, {0, 20}, 0},
        {"Out moves", DragMode::end, 30, {10, 30}, 30},
        {"Out stops at the ride's end", DragMode::end, 90, {10, 60}, 60},
        {"Out stops 0.5 s after In", DragMode::end, 2, {10, 10.5}, 10.5},
        {"a scrub leaves the clip", DragMode::scrub, 42, {10, 20}, 42},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto step = dragTo(row.mode, row.t, clip, 60);
        EXPECT_EQ(step.range, row.range);
        EXPECT_DOUBLE_EQ(step.time, row.shown);
    }
    // With In less than 0.5 s before the ride's end, Out goes past it rather than under the shortest clip.
    EXPECT_EQ(dragTo(DragMode::end, 90, {59.8, 60}, 60).range, (ClosedRange{59.8, 60.3}));
}

TEST(TrimStripMath, TimeAndXOverTheWindow) {
    const ClosedRange window{10, 20};
    EXPECT_DOUBLE_EQ(xOf(15, window, 800), 400);
    EXPECT_DOUBLE_EQ(xOf(5, window, 800), -400);  // not clamped: frames reach out of the row
    EXPECT_DOUBLE_EQ(timeAt(400, window, 800), 15);
    EXPECT_DOUBLE_EQ(timeAt(-50, window, 800), 10);  // a pointer past the row's ends stays on the window
    EXPECT_DOUBLE_EQ(timeAt(900, window, 800), 20);
    EXPECT_DOUBLE_EQ(xOf(3, {3, 3}, 800), 0);    // an empty window divides by 0.001
    EXPECT_DOUBLE_EQ(timeAt(5, {0, 10}, 0), 0);  // a row of no width
}

TEST(TrimStripMath, RowHeightAndTiles) {
    const struct {
        std::optional<double> fill;
        bool lanes;
        double width;
        double height;
        int tiles;
    } rows[] = {
        {200, false, 800, 178, 3},                                     // ⌈800 / (178 × 16 / 9)⌉
        {200, true, 800, 56, 9},                                       // ⌈800 / 99.6⌉
        {std::nullopt, false, 800, 56, 9}, {77, false, 800, 56, 9},    // 55 of room: the normal height
        {78, false, 800, 56, 9},           {500, false, 800, 180, 3},  // never taller than 180
        {std::nullopt, false, 0, 56, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fill.value_or(-1));
        const double h = rowHeight(row.fill, row.lanes);
        EXPECT_DOUBLE_EQ(h, row.height);
        EXPECT_EQ(tileCount(row.width, h), row.tiles);
    }
    EXPECT_EQ(tileCentres({0, 90}, 3), (std::vector<double>{15, 45, 75}));
    EXPECT_DOUBLE_EQ(tileTolerance({0, 90}, 3), 15);
    // The request goes out again only when an end moves by half a second or the tile count changes.
    EXPECT_EQ(requestKey({10.1, 20.1}, 9), requestKey({10.4, 20.4}, 9));
    EXPECT_NE(requestKey({10.1, 20.1}, 9), requestKey({10.5, 20.5}, 9));
    EXPECT_NE(requestKey({10.1, 20.1}, 9), requestKey({10.1, 20.1}, 10));
}

// The column from the strip's top: headroom, row, ruler, then the lanes in what is left, scrolling there
// when they are taller, so that the row and the ruler never leave the strip.
TEST(TrimStripMath, TheColumnKeepsTheRowAndRulerAndScrollsLanesThatDoNotFit) {
    const struct {
        const char* what;
        std::optional<double> fill;
        std::optional<double> lanes;  // the stack's height; none: no lanes
        double height;                // the strip's own
        Column want;
    } rows[] = {
        {"no lanes, natural", std::nullopt, std::nullopt, 98, {20, 56, 79, 0, 0, false}},
        {"no lanes, the row fills", 200, std::nullopt, 220, {20, 178, 201, 0, 0, false}},
        {"lanes under the ruler, 6 below it", 131, 47, 151, {20, 56, 79, 104, 47, false}},
        {"a taller room: the viewport stays the lanes' height", 131, 47, 400, {20, 56, 79, 104, 47, false}},
        {"lanes taller than the room scroll in it", 250, 323, 270, {20, 56, 79, 104, 166, true}},
        {"no room at all under the ruler", 78, 47, 90, {20, 56, 79, 104, 0, true}},
        {"effect lanes above push the row down", std::nullopt, 71, 200, {60, 56, 119, 144, 56, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(column(row.want.rowTop, row.fill, row.lanes, row.height), row.want);
    }
    // The lanes are asked for what the row and ruler leave of the fill; the stack itself keeps its minimum.
    EXPECT_EQ(lanesHeight(440 - 90 - 32), 440 - 90 - 32 - 84);
    EXPECT_EQ(lanesHeight(std::nullopt), std::nullopt);
    EXPECT_EQ(lanesHeight(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(TrimStripMath, TrimModeZoomsOnlyAroundAShortClipOfTheWholeRide) {
    EXPECT_TRUE(trimZooms({100, 105}, 600, true));    // a 5 s clip of 10 minutes
    EXPECT_FALSE(trimZooms({100, 220}, 600, true));   // 2 minutes: 120 ≥ 90
    EXPECT_FALSE(trimZooms({100, 105}, 600, false));  // already zoomed
}

TEST(TrimStripMath, RulerStepsAndTicks) {
    const struct {
        ClosedRange window;
        double step;
        std::vector<double> ticks;
    } rows[] = {
        {{0, 4}, 0.5, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}},
        {{0, 4.1}, 1, {0, 1, 2, 3, 4}},
        {{12.3, 19.8}, 1, {13, 14, 15, 16, 17, 18, 19}},
        {{0, 1200}, 300, {0, 300, 600, 900, 1200}},
        {{0, 1199}, 300, {0, 300, 600, 900}},
        {{0, 8 * 3600}, 3600, {0, 3600, 7200, 10800, 14400, 18000, 21600, 25200, 28800}},
        {{0, 10 * 3600}, 3600, {0, 3600, 7200, 10800, 14400, 18000, 21600, 25200, 28800, 32400, 36000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window.upper);
        EXPECT_DOUBLE_EQ(tickStep(row.window.upper - row.window.lower), row.step);
        EXPECT_EQ(ticks(row.window), row.ticks);
    }
    // Far into a long ride each tick is a whole multiple, not a sum that drifts.
    const auto late = ticks({35999.5, 36003.5});
    ASSERT_FALSE(late.empty());
    EXPECT_EQ(late.back(), 36003.5);
    EXPECT_EQ(TimeFormat::clock(late.front(), tickStep(4) < 1), "9:59:59.5");
}

TEST(TrimStripMath, OverviewBarPanAndPinch) {
    EXPECT_FALSE(overviewThumb({0, 100}, 100, 800, false));
    EXPECT_FALSE(overviewThumb({0, 0.1}, 0, 800, true));
    EXPECT_EQ(overviewThumb({25, 50}, 100, 800, true), (Bar{200, 200}));
    EXPECT_EQ(overviewThumb({7200, 7203}, 7300, 800, true)->width, 4);  // never narrower than 4 points

    // A quarter of the ruler to the right moves the window a quarter span earlier, within the ride.
    EXPECT_DOUBLE_EQ(pannedStart(40, 200, 20, 100, 800), 35);
    EXPECT_DOUBLE_EQ(pannedStart(2, 200, 20, 100, 800), 0);
    EXPECT_DOUBLE_EQ(pannedStart(78, -400, 20, 100, 800), 80);

    // Pinching out by 2 on the whole of a 100 s ride, begun a quarter of the way along.
    const auto start = pinchStart({0, 100}, std::nullopt, 100, 0.25);
    EXPECT_DOUBLE_EQ(start.span, 100);
    EXPECT_DOUBLE_EQ(start.anchor, 25);
    EXPECT_DOUBLE_EQ(*pinchSpan(start, 2), 50);
    EXPECT_FALSE(pinchSpan(start, 0));
    EXPECT_FALSE(pinchSpan(start, -1));
    EXPECT_DOUBLE_EQ(wheelMagnification(120), 1.25);
    EXPECT_DOUBLE_EQ(wheelMagnification(-120), 0.8);
}

TEST(TrimStripMath, TimelineUseMarkers) {
    const ClosedRange window{0, 100};
    const struct {
        const char* what;
        ClosedRange use;
        std::optional<Bar> marker;
    } rows[] = {
        {"inside", {10, 30}, Bar{80, 160}},
        {"ends at the window's start", {-10, 0}, std::nullopt},
        {"starts at the window's end", {100, 120}, std::nullopt},
        {"3 points on screen", {50, 50.375}, Bar{400, 14}},
        {"starts 5 points before the right edge", {99.375, 120}, Bar{786, 14}},
        {"covers more than the window", {-10, 200}, Bar{0, 800}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(usedMarker(row.use, window, 800), row.marker);
    }
    EXPECT_EQ(usedHelp({base::Uuid::random(), 3, {62.5, 80}}),
              "Clip 3 on the timeline (1:02.5–1:20.0). Click to go there.");
}

TEST(TrimStripMath, AddButtonShowsOverAWideEnoughClipWhileHovered) {
    const struct {
        const char* what;
        double xIn, xOut;
        std::optional<double> hover;
        bool dragging, trimming, shown;
    } rows[] = {
        {"hovered over a wide clip", 100, 300, 200, false, false, true},
        {"not hovered", 100, 300, std::nullopt, false, false, false},
        {"hovered outside the clip", 100, 300, 350, false, false, false},
        {"30 points wide", 100, 130, 110, false, false, false},
        {"34 points wide", 100, 134, 110, false, false, true},
        {"Out within 30 points of the left edge", -100, 30, 10, false, false, false},
        {"In within 30 points of the right edge", 770, 900, 780, false, false, false},
        {"while a grip is dragged", 100, 300, 200, true, false, false},
        {"in trim mode", 100, 300, 200, false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(addButtonShown(row.xIn, row.xOut, 800, row.hover, row.dragging, row.trimming), row.shown);
    }
    EXPECT_DOUBLE_EQ(addButtonX(300, 800), 272);
    EXPECT_DOUBLE_EQ(addButtonX(900, 800), 772);  // the Out point past the row: at its right edge
    EXPECT_EQ(addHelp(std::nullopt), "Add this clip to the timeline (A). Right-click for more.");
    EXPECT_EQ(addHelp(2), "Already on the timeline as clip 2. Adds it again (A).");
}

std::vector<std::string> titles(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> all;
    for (const auto& entry : entries) all.push_back(entry.title.empty() ? "—" : entry.title);
    return all;
}

TEST(TrimStripMath, ClipMenuListsTheHostsActionsThenTheStrips) {
    TrimClipActions actions;
    actions.addTitle = "Add Clip to Main";
    actions.add = [] {};
    actions.play = [] {};
    actions.selectedNumber = 4;  // selected, but nothing to add after it
    EXPECT_EQ(titles(clipMenu(actions, {10, 20}, 60, {}, {})),
              (std::vector<std::string>{"Add Clip to Main", "—", "Play Clip", "Zoom to Clip", "Clear In and Out"}));

    // The other timelines in one submenu, however many there are; the active one's Add only while it has not
    // this clip already.
    actions.addAfterSelected = [] {};
    actions.others = {{"Short", [] {}}, {"Long", [] {}}};
    EXPECT_EQ(titles(clipMenu(actions, {10, 20}, 60, {}, {})),
              (std::vector<std::string>{"Add Clip to Main", "Add After Timeline Clip 4", "Add Clip to", "—",
                                        "Play Clip", "Zoom to Clip", "Clear In and Out"}));
    EXPECT_EQ(titles(clipMenu(actions, {10, 20}, 60, {}, {})[2].entries), (std::vector<std::string>{"Short", "Long"}));
    actions.onTimeline = 2;
    actions.showOnTimeline = [] {};
    EXPECT_EQ(titles(clipMenu(actions, {10, 20}, 60, {}, {})),
              (std::vector<std::string>{"Add After Timeline Clip 4", "Add Clip to", "Show Clip 2 in Timeline", "—",
                                        "Play Clip", "Zoom to Clip", "Clear In and Out"}));
    actions.others.clear();
    EXPECT_EQ(titles(clipMenu(actions, {10, 20}, 60, {}, {})).front(), "Add After Timeline Clip 4")
        << "no empty submenu";

    // Clear In and Out is offered only when the clip does not already cover the ride (within 0.01 s).
    const struct {
        ClosedRange clip;
        bool enabled;
    } rows[] = {{{0, 60}, false}, {{0.01, 59.99}, false}, {{0.02, 60}, true}, {{0, 59.98}, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.clip.lower);
        EXPECT_EQ(clipMenu(actions, row.clip, 60, {}, {}).back().enabled, row.enabled);
    }
}

}  // namespace
}  // namespace quarrow::app::strip
