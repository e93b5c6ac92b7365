/*
 * Checks the pure functions that decide what lies over the editor's preview: which overlays and
 * bar a mode shows, whether there are text boxes, which lane can be cropped and how a moved text
 * is stored. They take the built composition as a pointer, which is null before the first build,
 * so several checks start from null and fill the composition step by step. The ride's own texts
 * and framings come in separately and are combined with it.
 */
#include "RideEditor/EditorOverlays.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quarrow::app {
namespace {

using namespace editoroverlays;

TEST(EditorOverlays, EachModeShowsItsOwnOverlaysAndBar) {
    struct Row {
        const char* what;
        bool cropping, moving, beforeAfter, widgetArea, texts;
        Shown shown;
    };
    // Cropping wins over moving widgets, and both win over the plain view, the one place where
    // divider and texts appear. Members that a row does not name keep their defaults, so comparing
    // the whole value also checks what must be hidden.
    const std::vector<Row> rows = {
        {"plain", false, false, false, true, true, {.texts = true}},
        {"plain, before/after", false, false, true, true, true, {.divider = true, .texts = true}},
        {"plain, no texts", false, false, true, true, false, {.divider = true}},
        {"plain, nothing", false, false, false, false, false, {}},
        {"cropping", true, false, false, true, true, {.crop = true, .bar = Bar::crop}},
        {"cropping takes the divider away", true, false, true, true, true, {.crop = true, .bar = Bar::crop}},
        {"moving widgets", false, true, false, true, true, {.widgets = true, .bar = Bar::widgets}},
        {"moving widgets hides divider and texts",
         false,
         true,
         true,
         true,
         true,
         {.widgets = true, .bar = Bar::widgets}},
        {"moving widgets without an area: the bar alone", false, true, false, false, false, {.bar = Bar::widgets}},
        {"both modes: cropping wins", true, true, true, true, true, {.crop = true, .bar = Bar::crop}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(shown(row.cropping, row.moving, row.beforeAfter, row.widgetArea, row.texts), row.shown);
    }
}

TextOverlay title(base::Uuid id, TextPlacement placement = TextPlacement::topCenter) {
    return TextOverlay(id, "Col de la Bonette", "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white, placement,
                       0, 5);
}

TEST(EditorOverlays, TextBoxesNeedALayerAndTexts) {
    BuiltComposition built;
    const std::vector<TextOverlay> texts{title(base::Uuid::random())};
    EXPECT_FALSE(hasTexts(nullptr, texts));
    EXPECT_FALSE(hasTexts(&built, texts)) << "no text layer";
    // The layer has no spans, yet the next check passes: what counts is that a layer exists and
    // that the ride's own list of texts is not empty.
    built.texts = std::make_shared<TextLayer>(base::Size{1280, 720}, base::Rect{0, 0, 1280, 720},
                                              std::vector<TextLayer::Span>{}, gfx::Color{});
    EXPECT_TRUE(hasTexts(&built, texts));
    EXPECT_FALSE(hasTexts(&built, {})) << "a ride without texts";
}

TEST(EditorOverlays, TheCropLaneIsTheFirstLaneWithTheItemsFramingForItsShape) {
    const OverlayColor accent{0.1, 0.6, 0.9, 1};
    // Framings are stored by shape, so the landscape and the portrait size below each keep their
    // own.
    FramingSet framings;
    framings.set({1280, 720}, Framing{0.25, -0.5, 2});
    framings.set({720, 1280}, Framing{-1, 0, 3});
    EXPECT_TRUE(cropLanes(nullptr, "ride", accent, framings).empty());
    BuiltComposition built;
    built.renderSize = {1280, 720};
    EXPECT_TRUE(cropLanes(&built, "ride", accent, framings).empty()) << "a composition without lanes";

    // The portrait lane has a stored framing too, so picking the wrong lane would show in the
    // rectangle as well as in the framing.
    for (const base::Rect rect : {base::Rect{0, 0, 1280, 720}, base::Rect{0, 0, 720, 1280}}) {
        LaneGeometry lane;
        lane.rect = rect;
        built.lanes.push_back(lane);
    }
    const auto lanes = cropLanes(&built, "Alps day 2", accent, framings);
    // Stops here if the list is empty, since the checks below index into it.
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_EQ(lanes[0].id, 0);
    EXPECT_EQ(lanes[0].title, "Alps day 2");
    EXPECT_EQ(lanes[0].color, accent.cgColor());
    EXPECT_EQ(lanes[0].geometry.rect, (base::Rect{0, 0, 1280, 720}));
    EXPECT_EQ(lanes[0].framing, (Framing{0.25, -0.5, 2}));
    // 1280 / 720 is 1.777…, and the key is that ratio with two decimals.
    EXPECT_EQ(FramingSet::key(lanes[0].geometry.rect.size()), "1.78");

    // The size of the built composition goes before the one passed in, which serves only while
    // nothing is built.
    EXPECT_EQ(cropRenderSize(&built, {1920, 1080}), (base::Size{1280, 720}));
    EXPECT_EQ(cropRenderSize(nullptr, {1920, 1080}), (base::Size{1920, 1080})) << "before the first build";
}

TEST(EditorOverlays, AMovedTextTakesItsNewPlacementAndAnUnknownIdChangesNothing) {
    const base::Uuid a = base::Uuid::random();
    const base::Uuid b = base::Uuid::random();
    // Both texts have the same words and placement, so the id alone tells which one was moved.
    const std::vector<TextOverlay> texts{title(a), title(b)};
    const TextPlacement there{0.2, 0.8, 0.01, -0.02};

    const auto moved = placed(texts, b, there);
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->size(), 2u);
    // The text that was not moved must come back equal in full, and in its old position in the
    // list.
    EXPECT_EQ((*moved)[0], texts[0]);
    EXPECT_EQ((*moved)[1].placement, there);
    EXPECT_EQ((*moved)[1].id, b);
    EXPECT_EQ((*moved)[1].text, texts[1].text);

    // An unknown id gives an empty result, not an unchanged copy, so a caller can tell that there
    // is nothing to store.
    EXPECT_FALSE(placed(texts, base::Uuid::random(), there));
    EXPECT_FALSE(placed({}, a, there));
}

}  // namespace
}  // namespace quarrow::app
