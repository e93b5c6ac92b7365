/*
 * Checks the geometry behind cropping by hand: which lane a gesture falls on, how drags and zooms
 * change a framing within its limits, when a reset is offered, and where the guide lines lie.
 * Points come in as shown on screen and are turned into render pixels by a scale, the shown width
 * over the render width.
 */
#include "Support/CropLane.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarrow::app {
namespace {

// Two lanes side by side in a 1280 × 360 frame, each of a 1920 × 1080 source.
std::vector<CropLane> twoLanes() {
    CropLane a;
    a.id = 1;
    a.geometry.rect = {0, 0, 640, 360};
    a.geometry.sourceSize = {1920, 1080};
    CropLane b = a;
    b.id = 2;
    // A gap of 20 pixels, from 640 to 660, is left between the lanes; the second ends at 1280.
    b.geometry.rect = {660, 0, 620, 360};
    return {a, b};
}

TEST(CropLaneTest, AGestureTakesTheLaneUnderItsStart) {
    const auto lanes = twoLanes();
    const std::vector<CropLane> one = {lanes.front()};
    struct Row {
        const char* what;
        const std::vector<CropLane>* lanes;
        base::Point point;
        // Shown size per render pixel. At 0.5 the point (335, 50) stands for (670, 100), inside
        // the second lane, which starts at 660.
        double k;
        std::optional<int> want;
    };
    const Row rows[] = {
        {"in the first lane", &lanes, {100, 100}, 1, 1},
        {"in the second lane", &lanes, {700, 100}, 1, 2},
        {"between the lanes", &lanes, {650, 100}, 1, std::nullopt},
        {"at half size, the second lane", &lanes, {335, 50}, 0.5, 2},
        {"a lane's right edge belongs to what follows", &lanes, {640, 10}, 1, std::nullopt},
        {"one lane: anywhere moves it", &one, {900, 300}, 1, 1},
        {"no lanes", nullptr, {0, 0}, 1, std::nullopt},
    };
    const std::vector<CropLane> none;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(crop::laneAt(row.lanes ? *row.lanes : none, row.point, row.k), row.want);
    }
}

TEST(CropLaneTest, DragsAndZoomsStartFromTheGesturesFirstFramingAndStayInRange) {
    CropLane lane;
    lane.geometry.rect = {0, 0, 1280, 720};
    lane.geometry.sourceSize = {1920, 1440};  // 4:3 into 16:9: vertical slack only at zoom 1
    const Framing start{0, 0, 2};
    // A preview shown at half the render width: 100 points are 200 render pixels.
    EXPECT_EQ(crop::scale(640, 1280), 0.5);
    EXPECT_EQ(crop::dragged(start, {100, -40}, 0.5, lane), start.dragged({200, -80}, {1920, 1440}, {1280, 720}));
    // Dragging left raises x and dragging down lowers y; both stop at the ends of -1 to 1, and the
    // zoom is untouched.
    const Framing far = crop::dragged(start, {-100000, 100000}, 0.5, lane);
    EXPECT_EQ(far.x, 1);
    EXPECT_EQ(far.y, -1);
    EXPECT_EQ(far.zoom, 2);
    EXPECT_EQ(crop::scale(640, 0.5), 640) << "a render width of 1 or less counts as 1";

    struct Row {
        double magnification;
        double want;
    };
    // A pinch multiplies the starting zoom of 2 and is held within 1 to 4: 1.5 gives 3, 10 gives
    // 20 and so 4, 0.1 gives 0.2 and so 1. A NaN leaves the zoom as it was.
    for (const Row& row : {Row{1.5, 3}, Row{10, 4}, Row{0.1, 1}, Row{std::numeric_limits<double>::quiet_NaN(), 2}}) {
        SCOPED_TRACE(row.magnification);
        const Framing pinched = crop::pinched({0.3, -0.2, 2}, row.magnification);
        EXPECT_EQ(pinched, (Framing{0.3, -0.2, row.want}));
    }
    // Unlike a pinch, this sets the zoom outright, within the same limits.
    EXPECT_EQ(crop::zoomed({0.5, 0.5, 2}, 9), (Framing{0.5, 0.5, 4}));
    EXPECT_EQ(crop::zoomed({0.5, 0.5, 2}, 0), (Framing{0.5, 0.5, 1}));
}

TEST(CropLaneTest, ResetIsOffOnlyForACentredFraming) {
    struct Row {
        Framing framing;
        bool want;
    };
    // A tiny offset such as 0.0000005 still counts as centred, so rounding left over from a drag
    // does not offer a reset.
    for (const Row& row : {Row{{0, 0, 1}, false}, Row{{0.0000005, 0, 1}, false}, Row{{0.01, 0, 1}, true},
                           Row{{0, 0, 1.01}, true}, Row{{0, -0.2, 1}, true}}) {
        SCOPED_TRACE(row.framing.x);
        EXPECT_EQ(crop::canReset(row.framing), row.want);
    }
}

TEST(CropLaneTest, ThirdsAreTwoVerticalsAndTwoHorizontalsInTurn) {
    // The rectangle is 90 wide from x 30 and 30 high from y 60, so the verticals lie at 60 and 90
    // and the horizontals at 70 and 80.
    const auto lines = crop::thirds({30, 60, 90, 30});
    const std::array<crop::Line, 4> want = {
        {{{60, 60}, {60, 90}}, {{30, 70}, {120, 70}}, {{90, 60}, {90, 90}}, {{30, 80}, {120, 80}}}};
    EXPECT_EQ(lines, want);
}

}  // namespace
}  // namespace quarrow::app
