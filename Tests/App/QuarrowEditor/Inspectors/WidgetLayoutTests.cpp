/*
 * Checks the arithmetic and the state rules behind arranging widgets by dragging, without a
 * window. Free functions turn render pixels into overlay points and back at the scale k, and
 * others return edited copies of a config. DropState carries one drag through its life: change
 * follows the pointer, end hands out an edited config with a wait token, and either clear or
 * expire with that token finishes the wait. The last test covers splitAt, which turns a pointer
 * position into a fraction from 0 to 1.
 */
#include "Inspectors/BeforeAfterSplit.h"
#include "Inspectors/WidgetLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quarrow::app {
namespace {

using namespace widgetlayout;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 1200 × 600 widget area at the render origin, thirds 400 × 200.
const base::Rect kArea{0, 0, 1200, 600};

// A 100 × 50 widget in the middle of `slot`'s cell.
base::Rect inCell(WidgetSlot slot) {
    // For the top right cell (800, 0, 400, 200) the result is (950, 75, 100, 50), so the widget's
    // centre and the cell's coincide.
    const base::Rect cell = zone(slot, kArea);
    return {cell.midX() - 50, cell.midY() - 25, 100, 50};
}

// The divisor is the render width but at least 1: 640 / 1280 = 0.5, while 0, -5 and NaN count as 1
// and give 600 / 1 = 600. NaN needs its own row because comparisons with it are false, so the
// order of operands in a maximum can decide whether it gets through.
TEST(WidgetLayout, TheScaleIsTheOverlayWidthOverARenderWidthOfAtLeastOne) {
    struct Row {
        double overlay, render, k;
    };
    for (const Row& row : std::vector<Row>{{640, 1280, 0.5},
                                           {600, 1, 600},
                                           {600, 0, 600},  // before the first build
                                           {600, -5, 600},
                                           {600, kNaN, 600},
                                           {0, 1280, 0}}) {
        SCOPED_TRACE(testing::Message() << row.overlay << " over " << row.render);
        EXPECT_DOUBLE_EQ(scale(row.overlay, row.render), row.k);
    }
}

// The first value of each pair is vertical and the second horizontal: the bottom centre spot has
// end and centre, so its label sits low and in the middle.
TEST(WidgetLayout, EachSpotsLabelFacesThePicturesEdge) {
    using enum Edge;
    struct Row {
        WidgetSlot slot;
        LabelAlignment alignment;
    };
    for (const Row& row : std::vector<Row>{{WidgetSlot::topLeft, {start, start}},
                                           {WidgetSlot::topCenter, {start, centre}},
                                           {WidgetSlot::topRight, {start, end}},
                                           {WidgetSlot::middleLeft, {centre, start}},
                                           {WidgetSlot::middleRight, {centre, end}},
                                           {WidgetSlot::bottomLeft, {end, start}},
                                           {WidgetSlot::bottomCenter, {end, centre}},
                                           {WidgetSlot::bottomRight, {end, end}}}) {
        SCOPED_TRACE(std::string(base::storedText(row.slot)));
        EXPECT_EQ(labelAlignment(row.slot), row.alignment);
    }
}

TEST(WidgetLayout, TargetsAreTheirCellSixPointsSmallerAndBoxesFollowTheScaleAndTheDrag) {
    // k = 0.5: the top-right cell (800, 0, 400, 200) is 200 × 100 points centred on (500, 50).
    EXPECT_EQ(targetFrame(WidgetSlot::topRight, kArea, 0.5), (base::Rect{403, 3, 194, 94}));
    // With the area away from the origin, the cell (500, 450, 400, 200) halves to (250, 225, 200,
    // 100), and then three points come off each side.
    EXPECT_EQ(targetFrame(WidgetSlot::bottomCenter, base::Rect{100, 50, 1200, 600}, 0.5),
              (base::Rect{253, 228, 194, 94}));
    // A cell narrower than 6 points is a point at its centre, never a negative size.
    EXPECT_EQ(targetFrame(WidgetSlot::topLeft, kArea, 0.01), (base::Rect{2, 1, 0, 0}));

    const base::Rect widget{100, 200, 80, 40};
    EXPECT_EQ(boxFrame(widget, 0.5), (base::Rect{50, 100, 40, 20}));
    // The drag offset is already in overlay points, so it is added after scaling: 100 × 0.5 + 30 =
    // 80 and 200 × 0.5 - 10 = 90.
    EXPECT_EQ(boxFrame(widget, 0.5, {30, -10}), (base::Rect{80, 90, 40, 20}));
    // Points go back to render pixels at 1 / k.
    EXPECT_EQ(dropPoint(widget, {30, -10}, 0.5), (base::Point{200, 200}));
    // The travel is divided by the scale, so a scale of 0 needs a case of its own.
    EXPECT_EQ(dropPoint(widget, {30, -10}, 0), widget.center()) << "no scale: no travel";
}

// The distance is measured in a straight line and two itself counts: (1, 1) is about 1.41 and
// stays a click, (1.5, 1.5) is about 2.12 and starts a drag. Adding the two parts, or taking the
// larger one, would fail one of these checks.
TEST(WidgetLayout, ADragStartsAfterTwoPoints) {
    EXPECT_FALSE(startsDrag({0, 0}));
    EXPECT_FALSE(startsDrag({1, 1}));
    EXPECT_TRUE(startsDrag({2, 0}));
    EXPECT_TRUE(startsDrag({0, -2}));
    EXPECT_TRUE(startsDrag({1.5, 1.5}));
}

TEST(WidgetLayout, TheBoxMenuChecksTheCurrentSpotAndOffersResetOnlyForACustomLayout) {
    OverlayConfig config;
    const WidgetKind kind = WidgetKind::speedometer;
    BoxMenu menu = boxMenu(config, kind);
    ASSERT_EQ(menu.moveTo.size(), 8u);
    const auto cases = enumCases(WidgetSlot{});
    // The menu must follow the order of enumCases, since an item is also looked up by its slot's
    // number further down.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu.moveTo[i].slot, cases[i].value);
        EXPECT_EQ(menu.moveTo[i].title, cases[i].title);
        EXPECT_EQ(menu.moveTo[i].checked, cases[i].value == defaultSlot(kind));
    }
    EXPECT_EQ(menu.moveTo[0].title, "Top left");
    EXPECT_EQ(menu.hideTitle, "Hide Speedometer");
    EXPECT_FALSE(menu.offersReset);

    // Chosen to differ from the default, or the move would not make the layout custom.
    const WidgetSlot elsewhere = defaultSlot(kind) == WidgetSlot::topRight ? WidgetSlot::topLeft : WidgetSlot::topRight;
    config = movedTo(config, kind, elsewhere);
    menu = boxMenu(config, kind);
    EXPECT_TRUE(menu.offersReset);
    // The check mark moves with the widget; the default slot's item must lose it.
    EXPECT_EQ(std::count_if(menu.moveTo.begin(), menu.moveTo.end(), [](const MoveItem& i) { return i.checked; }), 1);
    EXPECT_TRUE(menu.moveTo[static_cast<std::size_t>(elsewhere)].checked);

    const OverlayConfig reset = resetPositions(config);
    EXPECT_FALSE(reset.hasCustomLayout());
    EXPECT_FALSE(boxMenu(reset, kind).offersReset);
    EXPECT_EQ(reset.widgets, config.widgets) << "a reset moves, never hides";

    // The edit is made on a copy, so the untouched config can serve as the reference for the size.
    const OverlayConfig hiddenOne = hidden(config, kind);
    EXPECT_FALSE(hiddenOne.contains(kind));
    EXPECT_EQ(hiddenOne.widgets.size(), config.widgets.size() - 1);
}

TEST(WidgetLayout, MovingToTheCheckedSpotPutsTheWidgetAtTheEndOfItsList) {
    OverlayConfig config;
    config.widgets = {WidgetKind::speedometer, WidgetKind::odometer, WidgetKind::timer};
    // The order of the moves sets the order within the slot, so the loop builds the list as
    // speedometer, odometer, timer.
    for (const WidgetKind kind : {WidgetKind::speedometer, WidgetKind::odometer, WidgetKind::timer})
        config = movedTo(config, kind, WidgetSlot::bottomLeft);
    const std::vector<WidgetKind> shown{WidgetKind::speedometer, WidgetKind::odometer, WidgetKind::timer};
    ASSERT_EQ(config.arrangement(shown).at(WidgetSlot::bottomLeft), shown);

    // A move to the slot the widget already has is still an edit: the widget leaves its position
    // and goes to the end, so movedTo must not skip it.
    const OverlayConfig moved = movedTo(config, WidgetKind::speedometer, config.slot(WidgetKind::speedometer));
    EXPECT_EQ(moved.arrangement(shown).at(WidgetSlot::bottomLeft),
              (std::vector<WidgetKind>{WidgetKind::odometer, WidgetKind::timer, WidgetKind::speedometer}));
}

// The overlay's drag of one widget alone in a spot of its own.
struct Drag {
    OverlayConfig config;
    WidgetKind kind = WidgetKind::speedometer;
    base::Rect rect = inCell(defaultSlot(WidgetKind::speedometer));
    // Built from kind and rect, which therefore have to be declared before it.
    std::vector<PlacedWidget> shown{{kind, rect}};
    DropState state;
    static constexpr double k = 0.5;

    Drag() { config.widgets = {kind}; }
    // The translation in points that carries the widget's centre onto `slot`'s centre.
    base::Size to(WidgetSlot slot) const {
        const base::Point c = zone(slot, kArea).center();
        // From a centre of (200, 100) to the top right's (1000, 100) the travel is 800 render
        // pixels, which at 0.5 is 400 points.
        return {(c.x - rect.midX()) * k, (c.y - rect.midY()) * k};
    }
    bool move(base::Size t) { return state.change(kind, t, rect, kArea, k); }
    // end gets the config as it stands at the drop, so a test that adopts an edit has to store it
    // in config first.
    std::optional<DropState::Dropped> drop(base::Size t) { return state.end(kind, t, rect, kArea, k, config, shown); }
    WidgetSlot elsewhere() const {
        return defaultSlot(kind) == WidgetSlot::topRight ? WidgetSlot::topLeft : WidgetSlot::topRight;
    }
};

TEST(WidgetLayoutDrop, ADropInANewSpotHandsOneEditedCopyAndWaitsForNewPlaces) {
    Drag d;
    const base::Size t = d.to(d.elsewhere());
    ASSERT_TRUE(d.move({t.width / 2, t.height / 2}));
    ASSERT_TRUE(d.move(t));
    EXPECT_EQ(d.state.dragging(), d.kind);
    EXPECT_EQ(d.state.target(), d.elsewhere());
    EXPECT_EQ(d.state.offset(), t);

    const auto dropped = d.drop(t);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->config.slot(d.kind), d.elsewhere());
    EXPECT_EQ(d.config.slot(d.kind), defaultSlot(d.kind)) << "the overlay edits a copy";
    // The box stays where it was let go, its target lit, until the new places come.
    EXPECT_TRUE(d.state.waiting());
    EXPECT_EQ(d.state.dragging(), d.kind);
    EXPECT_EQ(d.state.target(), d.elsewhere());
    EXPECT_EQ(d.state.offset(), t);

    // Meanwhile a new drag, and its end, are ignored.
    EXPECT_FALSE(d.move({5, 5}));
    EXPECT_EQ(d.state.offset(), t);
    EXPECT_FALSE(d.drop({5, 5}));
    EXPECT_TRUE(d.state.waiting());

    d.state.clear();  // the rebuilt preview's places
    EXPECT_FALSE(d.state.waiting());
    EXPECT_FALSE(d.state.dragging());
    EXPECT_FALSE(d.state.target());
    EXPECT_EQ(d.state.offset(), (base::Size{}));
    // After clear the token is spent, so a timer that fires late finds nothing to do.
    EXPECT_FALSE(d.state.expire(dropped->wait)) << "nothing left to end";
}

TEST(WidgetLayoutDrop, ADropBackInPlaceChangesNothingAndEndsAtOnce) {
    Drag d;
    // At a scale of 0.5 these are (6, 6) and (-6, 0) render pixels, within the 200 × 100 around
    // the cell's centre, so the slot stays the same.
    for (const base::Size t : {base::Size{3, 3}, base::Size{-3, 0}}) {
        ASSERT_TRUE(d.move(t));
        EXPECT_FALSE(d.drop(t));
        EXPECT_FALSE(d.state.waiting());
        EXPECT_FALSE(d.state.dragging());
        EXPECT_FALSE(d.state.target());
    }
    // The translation alone would name a new slot, but without a change before it there is no drag
    // to end.
    EXPECT_FALSE(d.drop(d.to(d.elsewhere()))) << "an end without a drag drops nothing";
}

TEST(WidgetLayoutDrop, TheWaitEndsOnlyThroughTheTimerOfItsOwnDrop) {
    Drag d;
    const base::Size t = d.to(d.elsewhere());
    d.move(t);
    const auto first = d.drop(t);
    ASSERT_TRUE(first);
    // The token matches the current wait, so expire ends it and reports that it did.
    EXPECT_TRUE(d.state.expire(first->wait));
    EXPECT_FALSE(d.state.waiting());

    // New places end the first wait early; a second drop waits; the first drop's timer then fires.
    d.move(t);
    const auto again = d.drop(t);
    ASSERT_TRUE(again);
    d.state.clear();
    // This time the edit is adopted. The rectangle stays at the default slot, so the next
    // translation is still measured from there.
    d.config = again->config;
    const base::Size back = d.to(WidgetSlot::bottomCenter);
    d.move(back);
    const auto second = d.drop(back);
    ASSERT_TRUE(second);
    // Without distinct tokens the earlier timer would end the newer wait too soon.
    EXPECT_NE(second->wait, again->wait);
    EXPECT_FALSE(d.state.expire(again->wait)) << "an older timer never ends a newer wait";
    EXPECT_TRUE(d.state.waiting());
    EXPECT_TRUE(d.state.expire(second->wait));
    EXPECT_FALSE(d.state.waiting());
}

// The centre cell (400, 200, 400, 200) has no slot, so the nearest edge wins: (450, 300) is 50
// from the left and 100 from top and bottom, and (600, 210) is 10 from the top. A point outside
// goes to the nearest cell: (1500, 900) lies past the right and bottom edges and becomes bottom
// right.
TEST(WidgetLayoutDrop, TheTargetIsTheSpotUnderTheWidgetsCentreWithTheCentreAndOutsideSentToAnEdge) {
    struct Row {
        const char* what;
        base::Point centre;  // where the drag carries the widget's centre, render pixels
        WidgetSlot target;
    };
    for (const Row& row : std::vector<Row>{
             {"top right cell", {1000, 100}, WidgetSlot::topRight},
             {"centre cell, nearer the left", {450, 300}, WidgetSlot::middleLeft},
             {"centre cell, nearer the top", {600, 210}, WidgetSlot::topCenter},
             {"centre cell, nearer the bottom", {600, 390}, WidgetSlot::bottomCenter},
             {"left of the area", {-300, 300}, WidgetSlot::middleLeft},
             {"below the area, right", {1500, 900}, WidgetSlot::bottomRight},
         }) {
        SCOPED_TRACE(row.what);
        Drag d;
        // Turns the wanted centre into a translation from the widget's present centre, in overlay
        // points.
        const base::Size t{(row.centre.x - d.rect.midX()) * Drag::k, (row.centre.y - d.rect.midY()) * Drag::k};
        ASSERT_TRUE(d.move(t));
        EXPECT_EQ(d.state.target(), row.target);
        const auto dropped = d.drop(t);
        // A row may name the slot the widget already has; such a drop is no edit and returns
        // nothing.
        if (row.target == defaultSlot(d.kind)) {
            EXPECT_FALSE(dropped);
        } else {
            ASSERT_TRUE(dropped);
            EXPECT_EQ(dropped->config.slot(d.kind), row.target);
        }
    }
}

// The split is x over a width of at least 1, held between 0 and 1: 150 / 600 = 0.25, -40 / 600
// becomes 0 and 900 / 600 becomes 1. Widths of 0.5 and 0 count as 1, so 0.4 stays 0.4 and 3
// becomes 1. A NaN position gives 0.
TEST(BeforeAfterSplit, TheDividerFollowsThePointerWithinTheEdges) {
    struct Row {
        double x, width, split;
    };
    for (const Row& row : std::vector<Row>{{150, 600, 0.25},
                                           {0, 600, 0},
                                           {600, 600, 1},
                                           {-40, 600, 0},
                                           {900, 600, 1},
                                           {0.4, 0.5, 0.4},  // narrower than a point: x itself
                                           {3, 0, 1},
                                           {kNaN, 600, 0}}) {
        SCOPED_TRACE(testing::Message() << row.x << " of " << row.width);
        EXPECT_DOUBLE_EQ(splitAt(row.x, row.width), row.split);
    }
}

}  // namespace
}  // namespace quarrow::app
