/*
 * Checks how a title's bar on the trim strip is placed, labelled and dragged. The functions tested
 * take the title or range, the visible window and the sizes as arguments, so the tests are mainly
 * tables of input and expected result. The drag tests follow one gesture: the place of the press
 * picks a part, textDragOriginal turns the title into a range, and textDragTo moves that range by
 * some seconds within the ride's length. secondsPerPoint gives the scale that turns a distance on
 * the row into those seconds.
 */
#include "RideEditor/TrimStripTextBars.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarrow::app::strip {
namespace {

// Builds a title with a random id and one fixed look, so that a test varies just its two texts and
// its times in seconds.
TextOverlay title(std::string text, std::string subtitle, double start, double end) {
    return TextOverlay(base::Uuid::random(), std::move(text), std::move(subtitle), TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, TextPlacement::topCenter, start, end);
}

// The bar is the title's time cut to the window and scaled, then widened to 10 points if it is
// shorter. For 90 … 101 the visible second is 8 points and becomes 10; for 90 … 105 it is 40. The
// minimum comes after the cut and is not cut again: 796 + 10 reaches 806 on an 800-point row. A
// title that merely touches an edge of the window has no bar.
TEST(TrimStripTextBars, BarsSpanTheirTitleWithinTheWindowAndAtLeastTenPoints) {
    // 100 … 200 s on an 800-point row: 8 points a second.
    const ClosedRange window{100, 200};
    const struct {
        const char* what;
        double start, end;
        std::optional<Bar> bar;
    } rows[] = {
        {"wholly inside", 110, 120, Bar{80, 80}},
        {"ends before the window", 80, 99, std::nullopt},
        {"ends exactly at its start", 80, 100, std::nullopt},
        {"starts after it", 201, 210, std::nullopt},
        {"starts exactly at its end", 200, 210, std::nullopt},
        {"crosses the left edge: drawn from 0", 90, 101, Bar{0, 10}},
        {"crosses the left edge, longer", 90, 105, Bar{0, 40}},
        {"crosses the right edge: cut at the row's end", 190, 260, Bar{720, 80}},
        {"covers the whole window", 0, 600, Bar{0, 800}},
        {"very short: 10 points", 150, 150.1, Bar{400, 10}},
        {"near the right end: still 10 points, reaching past it", 199.5, 199.9, Bar{796, 10}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(textBar(title("A", "", row.start, row.end), window, 800), row.bar);
    }
    // A title whose end lies before its start (set on the fields after construction) is 10 points from its
    // start.
    auto reversed = title("A", "", 150, 160);
    // The length is now 140 − 150, below zero, so the minimum width takes over at (150 − 100) × 8
    // = 400.
    reversed.end = 140;
    EXPECT_EQ(textBar(reversed, window, 800), (Bar{400, 10}));
    // The top is the row's height less 17 in both cases, 56 − 17 and 180 − 17, so the bar keeps
    // its distance from the bottom edge.
    EXPECT_DOUBLE_EQ(textBarTop(56), 39);
    EXPECT_DOUBLE_EQ(textBarTop(180), 163);
}

// Label and help fall back by different rules. The label passes over a blank line, going from the
// main line to the second line to "Text". The help looks at the main line alone and falls back
// just when it is empty, so a main line of one space stays in the help as it is.
TEST(TrimStripTextBars, LabelAndHelpText) {
    const struct {
        const char* what;
        std::string text, subtitle;
        const char* label;
        const char* help;
    } rows[] = {
        {"main line", "Trail name", "Alps", "Trail name",
         "Trail name · 0:12.0–0:17.0. Click to edit; drag to move, or drag an end."},
        {"second line only: the label falls back, the help does not", "", "Alps", "Alps",
         "Text · 0:12.0–0:17.0. Click to edit; drag to move, or drag an end."},
        {"nothing but spaces", " ", "\t", "Text", "  · 0:12.0–0:17.0. Click to edit; drag to move, or drag an end."},
        {"blank main line with a second line", "  ", "Alps", "Alps",
         "   · 0:12.0–0:17.0. Click to edit; drag to move, or drag an end."},
        {"empty", "", "", "Text", "Text · 0:12.0–0:17.0. Click to edit; drag to move, or drag an end."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto text = title(row.text, row.subtitle, 12, 17);
        EXPECT_EQ(textBarLabel(text), row.label);
        EXPECT_EQ(textBarHelp(text), row.help);
    }
    // Hours appear when there are some: 62.4 s is 1:02.4, while 3725 = 3600 + 2 × 60 + 5 is
    // 1:02:05.0.
    EXPECT_EQ(textBarHelp(title("Climb", "", 62.4, 3725)),
              "Climb · 1:02.4–1:02:05.0. Click to edit; drag to move, or drag an end.");
}

// The zone for grabbing an end is 6 points, its limit included, but at most a third of the bar. At
// width 40 the end zone begins at 34; at width 10 the zones shrink to 3.33, so 3.3 is the start
// and 3.4 the body. Two full zones would overlap on a 10-point bar and leave no body to move it
// by. A press just left of the bar still takes the start.
TEST(TrimStripTextBars, WhereADragBeginsChoosesThePart) {
    const struct {
        double local, width;
        TextDragPart part;
    } rows[] = {
        {2, 40, TextDragPart::start},  {6, 40, TextDragPart::start},   {6.1, 40, TextDragPart::body},
        {20, 40, TextDragPart::body},  {33.9, 40, TextDragPart::body}, {34, 40, TextDragPart::end},
        {36, 40, TextDragPart::end},   {3.3, 10, TextDragPart::start}, {3.4, 10, TextDragPart::body},
        {6.6, 10, TextDragPart::body}, {6.7, 10, TextDragPart::end},   {-1, 10, TextDragPart::start},
        {0, 400, TextDragPart::start}, {200, 400, TextDragPart::body}, {399, 400, TextDragPart::end},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.local << " of " << row.width);
        EXPECT_EQ(textDragPart(row.local, row.width), row.part);
    }
}

// Each row moves the same 12 … 17 on a 60 s ride. A dragged end is limited by the ride and by the
// other end: 12 + 30 = 42 is cut to 17 − 0.5 = 16.5. Dragging the body limits its start to 0 … 60
// − 5 = 55, which keeps the length. The time to preview is the end being dragged, or the start for
// the body.
TEST(TrimStripTextBars, DragStepsKeepTheTitleInsideTheRideAndHalfASecondLong) {
    const ClosedRange original{12, 17};
    const struct {
        const char* what;
        TextDragPart part;
        double seconds;
        ClosedRange range;
        double shown;
    } rows[] = {
        {"start moves", TextDragPart::start, -2, {10, 17}, 10},
        {"start past the end stops 0.5 s before it", TextDragPart::start, 30, {16.5, 17}, 16.5},
        {"start stops at 0", TextDragPart::start, -20, {0, 17}, 0},
        {"end moves, the preview at the end", TextDragPart::end, 3, {12, 20}, 20},
        {"end before the start stops 0.5 s after it", TextDragPart::end, -30, {12, 12.5}, 12.5},
        {"end stops at the ride's end", TextDragPart::end, 90, {12, 60}, 60},
        {"whole title moves, the preview at its start", TextDragPart::body, 5.5, {17.5, 22.5}, 17.5},
        {"whole title stops at 0 keeping its length", TextDragPart::body, -40, {0, 5}, 0},
        {"whole title stops with its end at the ride's end", TextDragPart::body, 100, {55, 60}, 55},
        {"not moved", TextDragPart::body, 0, {12, 17}, 12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto step = textDragTo(row.part, original, row.seconds, 60);
        EXPECT_EQ(step.range, row.range);
        EXPECT_DOUBLE_EQ(step.time, row.shown);
    }
}

// Where the half second and the ride's edges conflict, the edges win. For {0, 0.3} the latest
// start would be 0.3 − 0.5 = −0.2 and is held at 0. For {59.8, 59.9} the earliest end would be
// 60.3 and is held at 60, so a drag to the left makes the title longer. For {10, 90} the latest
// start would be 60 − 80 = −20 and again becomes 0.
TEST(TrimStripTextBars, TitlesShorterThanTheLimitsStayOnTheRide) {
    // A 0.3 s title at the ride's start: its start cannot go below 0 to keep 0.5 s.
    EXPECT_EQ(textDragTo(TextDragPart::start, {0, 0.3}, 5, 60).range, (ClosedRange{0, 0.3}));
    // Near the ride's end an end cannot pass it to keep 0.5 s.
    EXPECT_EQ(textDragTo(TextDragPart::end, {59.8, 59.9}, -5, 60).range, (ClosedRange{59.8, 60}));
    // A title longer than the ride moves to 0 and keeps its length.
    EXPECT_EQ(textDragTo(TextDragPart::body, {10, 90}, 3, 60).range, (ClosedRange{0, 80}));
    // A title ending before its start is dragged as starting and ending at its start.
    auto reversed = title("A", "", 20, 30);
    reversed.end = 15;
    EXPECT_EQ(textDragOriginal(reversed), (ClosedRange{20, 20}));
    // Moving the body keeps even a length of zero; the half-second minimum belongs to dragging an
    // end.
    EXPECT_EQ(textDragTo(TextDragPart::body, textDragOriginal(reversed), 4, 60).range, (ClosedRange{24, 24}));
    // Points to seconds over the window.
    EXPECT_DOUBLE_EQ(secondsPerPoint({100, 200}, 800), 0.125);
    EXPECT_DOUBLE_EQ(secondsPerPoint({0, 10}, 0), 10);  // a row of no width counts as 1 point
}

}  // namespace
}  // namespace quarrow::app::strip
