/*
 * Checks how effects such as slow motion and freezes are laid out, hit and dragged on the trim
 * strip. A mark's time range becomes a span in points, effectRows stacks the spans into rows, and
 * effectHit needs that row table to find the mark under a pointer. For a drag, effectSnaps lists
 * the targets, and effectDragTo picks one and holds the effect to the clip. The functions take the
 * window, the width and the marks as arguments, so each case stands on its own.
 */
#include "RideEditor/TrimStripEffects.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quarrow::app::strip {
namespace {

using base::Uuid;

// A window of 100 s over 1000 points: 10 points a second, 0.1 s a point.
constexpr ClosedRange kWindow{0, 100};
constexpr double kWidth = 1000;

// A resizable mark with a new random id, so two bars with equal times are still told apart.
EffectMark bar(double lower, double upper, std::string label = "\u00bd\u00d7") {
    return {Uuid::random(),      {lower, upper}, std::move(label),          "tortoise.fill",
            EffectColor::orange, true,           "Slow motion \u00bd\u00d7"};
}
// An instant: both ends of its range are equal, and it can be moved but not resized.
EffectMark badge(double at) {
    return {Uuid::random(), {at, at}, "", "snowflake", EffectColor::cyan, false, "Freeze 2.0 s"};
}

TEST(TrimStripEffects, BarsSpanTheirTimesWithLeastWidths) {
    // The second bar is truly 5 points wide; it is widened to the right and keeps its start,
    // whereas a badge is centred, 11 points on either side of 100.
    EXPECT_EQ(effectSpan(bar(10, 20), kWindow, kWidth), (EffectSpan{100, 200}));
    EXPECT_EQ(effectSpan(bar(10, 10.5), kWindow, kWidth), (EffectSpan{100, 120})) << "never under 20 points";
    EXPECT_EQ(effectSpan(badge(10), kWindow, kWidth), (EffectSpan{89, 111})) << "a 22-point badge on its instant";
    // A bar counts as shown until it lies 10 points or more outside the row, on either side.
    EXPECT_TRUE(effectBarShown({-30, -9.5}, kWidth));
    EXPECT_FALSE(effectBarShown({-30, -10}, kWidth));
    EXPECT_TRUE(effectBarShown({1009.5, 1030}, kWidth));
    EXPECT_FALSE(effectBarShown({1010, 1030}, kWidth));
}

TEST(TrimStripEffects, BarsStackIntoTheLowestFreeRow) {
    struct Row {
        const char* name;
        std::vector<EffectMark> marks;
        std::vector<int> rows;  // of each mark, in the given order
        int count;
    };
    // Marks are taken by start, and each goes to the lowest row whose last bar has ended, with an
    // overlap of 1 point forgiven. Of the bars given as 30–40, 10–35 and 36–45, 10–35 takes row 0,
    // 30–40 must go to row 1, and 36–45 fits row 0 again. The widened spans are compared, so
    // 10–10.1, drawn from 100 to 120, collides with a bar starting at 110.
    const std::vector<Row> rows = {
        {"none: still one row", {}, {}, 1},
        {"1 point apart share a row", {bar(10, 20), bar(20.1, 30)}, {0, 0}, 1},
        {"touching share a row", {bar(10, 20), bar(20, 30)}, {0, 0}, 1},
        {"overlapping by 1 point share a row", {bar(10, 20), bar(19.9, 30)}, {0, 0}, 1},
        {"overlapping by 2 points split", {bar(10, 20), bar(19.8, 30)}, {0, 1}, 2},
        {"a later bar takes the lowest free row", {bar(10, 20), bar(15, 25), bar(21, 30)}, {0, 1, 0}, 2},
        {"stacked by start, not by order given", {bar(30, 40), bar(10, 35), bar(36, 45)}, {1, 0, 0}, 2},
        {"a freeze and a punch-in at one instant", {badge(10), badge(10)}, {0, 1}, 2},
        {"a short bar is as wide as its least width", {bar(10, 10.1), bar(11, 12)}, {0, 1}, 2},
        {"marks outside the window hold rows too", {bar(-50, 150), bar(10, 20)}, {0, 1}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const EffectRows stacked = effectRows(row.marks, kWindow, kWidth);
        EXPECT_EQ(stacked.count, row.count);
        for (std::size_t i = 0; i < row.marks.size(); ++i) EXPECT_EQ(stacked.rowOf(row.marks[i].id), row.rows[i]) << i;
    }
    // An id that is not in the table reads as row 0. Rows are 20 high with gaps of 3: 3 × 20 + 2 ×
    // 3 = 66.
    EXPECT_EQ(effectRows({}, kWindow, kWidth).rowOf(Uuid::random()), 0);
    EXPECT_EQ(effectLanesHeight(1), 20);
    EXPECT_EQ(effectLanesHeight(3), 66);
    EXPECT_EQ(effectRowTop(2), 46);
}

TEST(TrimStripEffects, TextsOfABar) {
    const EffectMark freeze{Uuid::random(), {12.3, 12.3}, "", "snowflake", EffectColor::cyan, false, "Freeze 2.0 s"};
    EXPECT_EQ(effectTimes(freeze), "at 0:12.3");
    EXPECT_EQ(effectHelp(freeze), "Freeze 2.0 s \u00b7 at 0:12.3. Click to edit; drag to move.");
    const EffectMark slow = bar(10, 14.5);
    EXPECT_EQ(effectTimes(slow), "0:10.0\u20130:14.5");
    EXPECT_EQ(effectHelp(slow),
              "Slow motion \u00bd\u00d7 \u00b7 0:10.0\u20130:14.5. Click to edit; drag to move, or "
              "drag an end.");
    // While an end is dragged the readout names that end and the resulting length, 14.5 - 10.4 =
    // 4.1.
    EXPECT_EQ(effectReadout(bar(10.4, 14.5), TextDragPart::start), "Starts 0:10.4 \u00b7 4.1 s");
    EXPECT_EQ(effectReadout(bar(10.4, 14.5), TextDragPart::end), "Ends 0:14.5 \u00b7 4.1 s");
    EXPECT_EQ(effectReadout(slow, TextDragPart::body), "0:10.0\u20130:14.5");
    EXPECT_EQ(effectReadout(freeze, TextDragPart::body), "at 0:12.3");

    EXPECT_FALSE(effectLabelShown(slow, 64)) << "only on bars wider than 64 points";
    EXPECT_TRUE(effectLabelShown(slow, 64.5));
    EXPECT_FALSE(effectLabelShown(bar(0, 50, ""), 500));
    EXPECT_FALSE(effectLabelShown(freeze, 500));
}

TEST(TrimStripEffects, ReadoutStaysNearTheStrip) {
    struct Row {
        const char* name;
        EffectMark mark;
        TextDragPart part;
        int row;
        ReadoutFrame frame;
    };
    // The frame is the left and top of a readout 150 wide. Dragging the end lines up its right
    // side with the bar's end: 400 - 150 = 250. The left is held between -10 and 1000 + 10 - 150 =
    // 860. Rows are 23 apart, so row 1 moves the top from -22 to 1.
    const std::vector<Row> rows = {
        {"start: at the bar's start, above its row", bar(30, 40), TextDragPart::start, 0, {300, -22}},
        {"end: ending at the bar's end", bar(30, 40), TextDragPart::end, 1, {250, 1}},
        {"near the right edge pulled in", bar(95, 99), TextDragPart::body, 0, {860, -22}},
        {"near the left edge at most 10 points out", bar(-5, 1), TextDragPart::start, 0, {-10, -22}},
        {"an end near the left edge", bar(0, 2), TextDragPart::end, 0, {-10, -22}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(effectReadoutFrame(row.mark, row.part, row.row, kWindow, kWidth), row.frame);
    }
}

TEST(TrimStripEffects, APointerTakesAHandleTheBodyOrNothing) {
    const EffectMark wide = bar(10, 30);    // 100 … 300: handles 16 wide, from 90 to 106 and 294 to 310
    const EffectMark narrow = bar(50, 52);  // 500 … 520: handles 15 wide, from 490 to 505 and 515 to 530
    const EffectMark freeze = badge(70);    // 689 … 711
    const std::vector<EffectMark> marks = {wide, narrow, freeze};
    const EffectRows rows = effectRows(marks, kWindow, kWidth);
    struct Row {
        double x;
        double y;
        std::optional<EffectHit> hit;
    };
    // A wide bar's handle reaches 10 points out and 6 in; on the 20-point bar it reaches only 5
    // in, so that 505 to 515 is left for the body. A freeze has no handles, so 685, just outside
    // it, hits nothing. A y of 21 is below the 20-point row.
    const std::vector<Row> cases = {
        {91, 10, EffectHit{wide.id, TextDragPart::start}},
        {105, 10, EffectHit{wide.id, TextDragPart::start}},
        {107, 10, EffectHit{wide.id, TextDragPart::body}},
        {200, 0, EffectHit{wide.id, TextDragPart::body}},
        {295, 20, EffectHit{wide.id, TextDragPart::end}},
        {309, 10, EffectHit{wide.id, TextDragPart::end}},
        {311, 10, std::nullopt},
        {200, 21, std::nullopt},
        {504, 10, EffectHit{narrow.id, TextDragPart::start}},
        {510, 10, EffectHit{narrow.id, TextDragPart::body}},
        {516, 10, EffectHit{narrow.id, TextDragPart::end}},
        {690, 10, EffectHit{freeze.id, TextDragPart::body}},
        {685, 10, std::nullopt},
    };
    for (const Row& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(effectHit(marks, rows, kWindow, kWidth, c.x, c.y), c.hit);
    }

    // Overlapping bars in one row (a frozen table): the dragged bar is on top, else the later one.
    const EffectMark under = bar(40, 60);
    const EffectMark over = bar(45, 65);
    EffectRows oneRow;
    // Written by hand, since effectRows would put these two in separate rows. 550 lies in the body
    // of both, away from their handles.
    oneRow.rows = {{under.id, 0}, {over.id, 0}};
    EXPECT_EQ(effectHit({under, over}, oneRow, kWindow, kWidth, 550, 10), (EffectHit{over.id, TextDragPart::body}));
    EXPECT_EQ(effectHit({under, over}, oneRow, kWindow, kWidth, 550, 10, under.id),
              (EffectHit{under.id, TextDragPart::body}));
}

TEST(TrimStripEffects, SnapTimesAreCollectedInListOrder) {
    const EffectMark dragged = bar(10, 20);
    const EffectMark other = bar(30, 40);
    const EffectMark freeze = badge(50);
    // The dragged mark is left out, else it would snap to its own old ends. The order matters
    // because effectSnapped settles ties by it. An instant adds its time twice, which changes no
    // result.
    EXPECT_EQ(effectSnaps({dragged, other, freeze}, dragged.id, {5, 60}, 25),
              (std::vector<double>{5, 60, 25, 30, 40, 50, 50}));
    EXPECT_EQ(effectSnaps({dragged, other}, dragged.id, {5, 60}, std::nullopt), (std::vector<double>{5, 60, 30, 40}));
}

TEST(TrimStripEffects, SnappingTakesTheNearestWithinEightPointsTheEarlierOfEquals) {
    // A power of two, so that 8 × 0.125 is exactly 1 and the check of the limit itself does not
    // hang on rounding.
    const double perPoint = 0.125;  // 8 points: 1 s
    EXPECT_EQ(effectSnapped(10.5, {5, 11.2, 10.1}, perPoint), 10.1);
    EXPECT_EQ(effectSnapped(10, {11}, perPoint), 11) << "exactly 8 points away";
    EXPECT_EQ(effectSnapped(10, {11.01, 8.98}, perPoint), std::nullopt);
    EXPECT_EQ(effectSnapped(10, {10.5, 9.5}, perPoint), 10.5) << "the earlier listed of two as near";
    EXPECT_EQ(effectSnapped(10, {}, perPoint), std::nullopt);
}

TEST(TrimStripEffects, DragsStayInTheClipAndSnap) {
    struct Row {
        const char* name;
        TextDragPart part;
        ClosedRange original;
        bool resizable;
        double seconds;
        std::vector<double> snaps;
        EffectDragStep step;
    };
    const ClosedRange clip{5, 12};
    const double perPoint = 0.01;  // 8 points: 0.08 s
    const std::vector<double> ends = {5, 12};
    // The seconds are the whole distance from the original range, not from the last step. Where
    // the start snaps first, 6–8 moves to 7–9, and the start takes 7.05 although the end is
    // already exactly on 9.0. For an effect longer than the clip the latest start, 12 - 10 = 2,
    // lies before In, and In wins.
    const std::vector<Row> rows = {
        {"moved right stops with its start at Out − length", TextDragPart::body, {6, 10}, true, 10, ends, {{8, 12}, 8}},
        {"moved left stops at In", TextDragPart::body, {6, 10}, true, -10, ends, {{5, 9}, 5}},
        {"its end dragged left stops 0.3 s after its start",
         TextDragPart::end,
         {6, 10},
         true,
         -10,
         ends,
         {{6, 6.3}, 6.3}},
        {"its end dragged past Out stops there", TextDragPart::end, {6, 10}, true, 5, {}, {{6, 12}, 12}},
        {"its start dragged right stops 0.3 s before its end",
         TextDragPart::start,
         {6, 10},
         true,
         10,
         {},
         {{9.7, 10}, 9.7}},
        {"its start dragged before In stops there", TextDragPart::start, {6, 10}, true, -3, {}, {{5, 10}, 5}},
        {"start snaps to the playhead, listed before an effect's end as near",
         TextDragPart::start,
         {6, 10},
         true,
         1.5,
         {5, 12, 7.55, 7.45},
         {{7.55, 10}, 7.55}},
        {"start beyond 8 points does not snap",
         TextDragPart::start,
         {6, 10},
         true,
         1.5,
         {5, 12, 7.59},
         {{7.5, 10}, 7.5}},
        {"moved: its start snaps first", TextDragPart::body, {6, 8}, true, 1, {5, 12, 7.05, 9.0}, {{7.05, 9.05}, 7.05}},
        {"moved: else its end snaps", TextDragPart::body, {6, 8}, true, 1, {5, 12, 9.04}, {{7.04, 9.04}, 7.04}},
        {"an instant moves as a point", TextDragPart::body, {6, 6}, false, 2.5, ends, {{8.5, 8.5}, 8.5}},
        {"an instant stops at Out", TextDragPart::body, {6, 6}, false, 20, ends, {{12, 12}, 12}},
        {"an effect longer than the clip sits at In", TextDragPart::body, {0, 10}, true, 3, {}, {{5, 15}, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const EffectDragStep step =
            effectDragTo(row.part, row.original, row.resizable, row.seconds, row.snaps, clip, perPoint);
        // Compared with a tolerance since the sums are rounded. The step's time is the end being
        // dragged, or the start when the whole effect moves.
        EXPECT_NEAR(step.range.lower, row.step.range.lower, 1e-9);
        EXPECT_NEAR(step.range.upper, row.step.range.upper, 1e-9);
        EXPECT_NEAR(step.time, row.step.time, 1e-9);
    }
}

}  // namespace
}  // namespace quarrow::app::strip
