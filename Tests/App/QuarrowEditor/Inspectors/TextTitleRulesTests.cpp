/*
 * Checks the functions that work out a title's time span, its row in the list, its selection and
 * its wording, with no window or model involved. Two helpers build overlays that share one look,
 * so cases differ just in texts and times. Rule tests run tables of rows, each row traced so that
 * a failure tells which one broke. Times are seconds, and two lengths recur in the expected
 * values: 5 s for a new title and 0.5 s as the shortest a control leaves.
 */
#include "Inspectors/TextTitleRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

// Each call draws a new random id, which is how the selection test can tell titles with the same
// text apart.
TextOverlay titled(std::string text, std::string subtitle, double start = 0, double end = 5) {
    return TextOverlay(base::Uuid::random(), std::move(text), std::move(subtitle), TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, TextPlacement::topCenter, start, end);
}

TextOverlay spanning(double start, double end) { return titled("t", "", start, end); }

TEST(TextTitleRules, ANewTitleStartsAtThePlayheadInsideTheClip) {
    struct Row {
        const char* name;
        // In order: the used span from In to Out, the playhead if there is one, and the length of
        // the whole footage.
        TextFootage footage;
        ClosedRange expected;
    };
    // The space left between the playhead and the Out point decides the case. At 48 of 10…50 there
    // are 2 s left, so the title starts there and runs on to 53; at 49.8 just 0.2 s are left, so
    // it is moved back to 45…50. Moving back stops at the In point: in the clip 10…12, 12 − 5 = 7
    // lies too early and the title gets 10…12.
    const std::vector<Row> rows = {
        {"at the playhead, for 5 s", {{10, 50}, 20, 100}, {20, 25}},
        {"no playhead: the used span's start", {{10, 50}, std::nullopt, 100}, {10, 15}},
        {"its end may run past the used span", {{10, 50}, 48, 100}, {48, 53}},
        {"at the Out point: it ends there", {{22.7, 80.1}, 80.1, 120}, {75.1, 80.1}},
        {"under 0.5 s before the Out point: it ends there", {{10, 50}, 49.8, 100}, {45, 50}},
        {"at the Out point of a clip under 5 s: the whole clip", {{10, 12}, 12, 100}, {10, 12}},
        {"before the In point: from the In point", {{10, 50}, 4, 100}, {10, 15}},
        {"past the Out point: it ends there", {{10, 50}, 70, 100}, {45, 50}},
        {"before the footage: from 0", {{0, 50}, -3, 100}, {0, 5}},
        {"at the footage's end: it ends there", {{0, 100}, 99.8, 100}, {95, 100}},
        {"past the footage's end", {{0, 100}, 140, 100}, {95, 100}},
        {"short footage: shorter than 5 s", {{0, 3}, 1, 3}, {1, 3}},
        {"footage under 0.5 s: all of it", {{0, 0.3}, 0.2, 0.3}, {0, 0.3}},
        {"footage without length", {{0, 0}, 0, 0}, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(newTextSpan(row.footage), row.expected);
    }
}

TEST(TextTitleRules, ANewTitleIsAWhitePanelAtTheTopCentre) {
    const base::Uuid id = base::Uuid::random();
    // The id is handed in, so the test can compare the new title with a complete overlay instead
    // of field by field.
    const TextOverlay title = newText({3, 8}, id);
    EXPECT_EQ(title, TextOverlay(id, "Trail name", "", TextOverlay::Style::panel, 1.0, TextOverlay::Tint::white,
                                 TextPlacement::topCenter, 3, 8));
}

TEST(TextTitleRules, TimeControlsKeepHalfASecondAboveEveryOtherBound) {
    struct Row {
        const char* name;
        double start, end, value, duration;
        // These are the results of two separate calls on the same unchanged title, not one new
        // span. That is why a row may expect 4 for both.
        double newStart, newEnd;
    };
    // The half second is applied last and so wins over zero and the footage's length. With the
    // title 19.8…20 and a value of 25, the end is first held to 20, then raised to 19.8 + 0.5 =
    // 20.3. In the row before it, the start may be no later than 0.3 − 0.5 = −0.2, although that
    // is below zero.
    const std::vector<Row> rows = {
        {"inside", 2, 8, 4, 20, 4, 4},
        {"below zero", 2, 8, -1, 20, 0, 2.5},
        {"past the other end", 2, 8, 9, 20, 7.5, 9},
        {"past the footage", 2, 8, 30, 20, 7.5, 20},
        {"end under 0.5 s: start goes below zero", 0, 0.3, 0, 20, -0.2, 0.5},
        {"start near the footage's end: end passes it", 19.8, 20, 25, 20, 19.5, 20.3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TextOverlay title = spanning(row.start, row.end);
        // Sums such as 0.3 − 0.5 aren't exact in binary, so the comparison allows a few units in
        // the last place.
        EXPECT_DOUBLE_EQ(steppedStart(title, row.value), row.newStart);
        EXPECT_DOUBLE_EQ(steppedEnd(title, row.value, row.duration), row.newEnd);
    }
}

TEST(TextTitleRules, HereButtonsTakeThePlayheadButKeepHalfASecond) {
    struct Row {
        double start, end, playhead;
        double newStart, newEnd;
    };
    // A playhead of 7.8 is too close to the end at 8, so the start stops at 8 − 0.5 = 7.5, while
    // the end takes 7.8 as it is. At 0 the roles swap: the start takes 0 and the end stops at 2 +
    // 0.5 = 2.5.
    const std::vector<Row> rows = {
        {2, 8, 5, 5, 5},        // inside: both take it
        {2, 8, 7.8, 7.5, 7.8},  // start too near the end
        {2, 8, 2.2, 2.2, 2.5},  // end too near the start
        {2, 8, 12, 7.5, 12},    // the end may pass the old end; the start never
        {2, 8, 0, 0, 2.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.playhead);
        const TextOverlay title = spanning(row.start, row.end);
        EXPECT_DOUBLE_EQ(startAtPlayhead(title, row.playhead), row.newStart);
        EXPECT_DOUBLE_EQ(endAtPlayhead(title, row.playhead), row.newEnd);
    }
}

TEST(TextTitleRules, RowTitleIsTheFirstNonBlankLineElseEmptyText) {
    struct Row {
        const char* name;
        TextOverlay title;
        // The flag is true just where neither line has text and the placeholder stands in, so a
        // caller can tell it from a title that really reads the same.
        TextRowTitle expected;
    };
    const std::vector<Row> rows = {
        {"first line", titled("Stelvio", "Pass"), {"Stelvio", false}},
        {"empty first line: the second", titled("", "Pass"), {"Pass", false}},
        {"blank first line: the second", titled(" \t", "Pass"), {"Pass", false}},
        {"nothing", titled("", ""), {"Empty text", true}},
        {"spaces and tabs only", titled("  ", "\t \t"), {"Empty text", true}},
        {"a line break is text", titled("\n", ""), {"\n", false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textRowTitle(row.title), row.expected);
    }
}

TEST(TextTitleRules, RowSpanIsTwoClocksWithTenthsJoinedByAnEnDash) {
    EXPECT_EQ(textRowSpan(spanning(1, 6.25)), "0:01.0\u20130:06.2");
    // Tenths are cut, not rounded: 59.96 stays 0:59.9 and doesn't become 1:00.0. An hour field
    // appears when it is needed, as 3725 s is 1 h, 2 min and 5 s.
    EXPECT_EQ(textRowSpan(spanning(59.96, 3725)), "0:59.9\u20131:02:05.0");
}

TEST(TextTitleRules, ListIsByStartAndKeepsTheOrderOfEqualStarts) {
    const std::vector<TextOverlay> texts = {spanning(5, 6), spanning(1, 9), spanning(5, 5.5), spanning(0, 1),
                                            spanning(5, 30)};
    // The result holds indices into the vector passed in, not titles. The three that start at 5
    // keep their order 0, 2, 4 although their ends are 6, 5.5 and 30, so the end plays no part.
    EXPECT_EQ(textListOrder(texts), (std::vector<std::size_t>{3, 1, 0, 2, 4}));
    EXPECT_TRUE(textListOrder({}).empty());
}

TEST(TextTitleRules, SelectedIndexIsInTheBindingsOwnOrderAndNoneForOtherFootage) {
    std::vector<TextOverlay> texts = {spanning(9, 10), spanning(1, 2)};
    texts.push_back(texts[1]);  // a repeated id: the first counts
    // Sorted by start this title would come first, so the 1 proves that the index counts in the
    // vector as given and can be used to write back to it.
    EXPECT_EQ(selectedTextIndex(texts, texts[1].id), 1u);
    EXPECT_EQ(selectedTextIndex(texts, texts[0].id), 0u);
    EXPECT_EQ(selectedTextIndex(texts, base::Uuid::random()), std::nullopt);  // a title of other footage
    EXPECT_EQ(selectedTextIndex(texts, std::nullopt), std::nullopt);
    EXPECT_EQ(selectedTextIndex({}, texts[0].id), std::nullopt);
}

TEST(TextTitleRules, ClickDeselectsTheSelectedRowAndShowsOnlyWhenThePlayheadIsOutside) {
    const TextOverlay title = spanning(2, 6);
    const base::Uuid other = base::Uuid::random();
    struct Row {
        const char* name;
        std::optional<base::Uuid> selected;
        std::optional<double> playhead;
        TextRowClick expected;
    };
    // Selection is looked at before the playhead: a selected row is deselected wherever the
    // playhead stands. For the others both ends, 2 and 6, count as inside, and a missing playhead
    // counts as outside.
    const std::vector<Row> rows = {
        {"selected, playhead outside: never shown", title.id, 10, TextRowClick::deselect},
        {"selected, no playhead", title.id, std::nullopt, TextRowClick::deselect},
        {"playhead inside", other, 4, TextRowClick::select},
        {"playhead at the start", std::nullopt, 2, TextRowClick::select},
        {"playhead at the end", std::nullopt, 6, TextRowClick::select},
        {"playhead before", other, 1.9, TextRowClick::selectAndShow},
        {"playhead after", other, 6.1, TextRowClick::selectAndShow},
        {"no playhead", std::nullopt, std::nullopt, TextRowClick::selectAndShow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textRowClick(title, row.selected, row.playhead), row.expected);
    }
}

TEST(TextTitleRules, ShowTimeIsHalfASecondInOrTheMiddleOfAShortTitle) {
    // All three cases fit the start plus the smaller of 0.5 s and half the length. For 10…10.4
    // half the length is 0.2, which gives 10.2, and without any length the start itself remains.
    EXPECT_DOUBLE_EQ(textShowTime(spanning(10, 15)), 10.5);
    EXPECT_DOUBLE_EQ(textShowTime(spanning(10, 10.4)), 10.2);
    EXPECT_DOUBLE_EQ(textShowTime(spanning(10, 10)), 10);
}

TEST(TextTitleRules, PositionTitleIsThePresetsLabelOrCustom) {
    EXPECT_EQ(textPositionTitle(TextPlacement::topCenter), "Top center");
    EXPECT_EQ(textPositionTitle(TextPlacement::of(TextPlacement::Preset::lowerThird)), "Lower third");
    EXPECT_EQ(textPositionTitle(TextPlacement{0.5, 0, 0.1, 0}), "Custom");
    EXPECT_EQ(textPositionTitle(TextPlacement{0, 1, 0, -0.3}), "Custom");  // near the lower third is not it
}

TEST(TextTitleRules, ATitleWhollyOutsideItsClipIsToldAndOneThatTouchesItIsNot) {
    const ClosedRange clip{10, 50};
    const struct {
        double start, end;
        bool outside;
    } rows[] = {
        {0, 5, true},      {5, 10, true},  {5, 10.1, false}, {20, 30, false},
        {49.9, 55, false}, {50, 55, true}, {60, 65, true},   {0, 60, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + "–" + std::to_string(row.end));
        EXPECT_EQ(textOutside(spanning(row.start, row.end), clip), row.outside);
    }
    // The noun stays lower case in the sentence and is capitalised in the quoted button name,
    // which has to match what wholeFootageLabel returns.
    EXPECT_EQ(textOutsideNote({22.7, 80.1}, "clip"),
              "This text lies outside the clip (0:22.7\u20131:20.1), so it doesn't show there. \u201cWhole Clip\u201d "
              "puts it over the clip.");
    EXPECT_EQ(textOutsideNote({0, 4}, "photo"),
              "This text lies outside the photo (0:00.0\u20130:04.0), so it doesn't show there. \u201cWhole "
              "Photo\u201d puts it over the photo.");
}

TEST(TextTitleRules, NounTexts) {
    EXPECT_EQ(textListHint("clip"), "Add a trail or race name, a place or a note over part of the clip.");
    EXPECT_EQ(textListHint("photo"), "Add a trail or race name, a place or a note over part of the photo.");
    EXPECT_EQ(wholeFootageLabel("clip"), "Whole Clip");
    EXPECT_EQ(wholeFootageLabel("photo"), "Whole Photo");
    EXPECT_EQ(wholeFootageHelp("photo"), "Show it for the whole photo");
}

}  // namespace
}  // namespace quarrow::app
