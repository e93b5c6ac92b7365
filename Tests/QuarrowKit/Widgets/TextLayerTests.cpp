/*
 * Checks how titles, timed in seconds of source footage, land on the composition's clock and in
 * the picture. Most tests build a layer from spans, each tying a stretch of composition to source
 * time by a start or a time map. They then hand over titles through the update callback and read
 * back the placed items with their times, rectangles and shared pictures. Opacity is asked for
 * separately, since a title can be set solid after it was placed. The last test runs updates and
 * reads on two threads at once.
 */
#include "QuarrowKit/Widgets/TextLayer.h"

#include "QuarrowKit/Widgets/OverlayColor.h"
#include "QuarrowKit/Widgets/TextPainter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quarrow {
namespace {

const gfx::Color kAccent = OverlayColor::orange.cgColor();

// Start and end are source seconds, not composition seconds. The default identifier is drawn anew
// at each call, so two titles with equal text still count as different ones.
TextOverlay titled(double start, double end, base::Uuid id = base::Uuid::random()) {
    return TextOverlay(id, "Summit", "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white,
                       TextPlacement::topCenter, start, end);
}

// The area is inset by 40 on each side of a 1920 × 1080 frame, so its centre stays at x = 960
// while its first row is y = 40. A mix-up of frame and area would therefore show in the vertical
// position.
TextLayer layer(std::vector<TextLayer::Span> spans) {
    return TextLayer({1920, 1080}, {40, 40, 1840, 1000}, std::move(spans), kAccent);
}

// The fade length is the smaller of 0.35 s and a third of the item's length. The 0.9 s item fades
// for 0.3 s, so 0.15 s in it stands at 0.5. The 3 s item is capped at 0.35 s, so 0.0875 s in it
// stands at 0.25.
TEST(PlacedText, FadesInAndOutOverAThirdOfItsLengthAtMost035Seconds) {
    // The picture is null and the rectangle empty because only the two times matter for the fade.
    const PlacedText shortOne{base::Uuid::random(), nullptr, {}, 10, 10.9};
    const PlacedText longOne{base::Uuid::random(), nullptr, {}, 10, 13};
    struct Case {
        // A reference, so the two items above must outlive the table.
        const PlacedText& item;
        double at;
        double opacity;
    };
    const Case cases[] = {
        {shortOne, 10, 0},      {shortOne, 10.15, 0.5}, {shortOne, 10.3, 1},      {shortOne, 10.45, 1},
        {shortOne, 10.75, 0.5}, {shortOne, 10.9, 0},    {shortOne, 9.99, 0},      {longOne, 10, 0},
        {longOne, 10.35, 1},    {longOne, 12.825, 0.5}, {longOne, 10.0875, 0.25}, {longOne, 13, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.item.opacity(c.at), c.opacity, 1e-9) << c.item.until - c.item.from << " s at " << c.at;
    }
}

TEST(TextLayer, PlacesTitlesByTheirVisiblePartOfEachPiece) {
    // Two pieces of one ride: source 100 … 110 at composition 0 … 10, and source 50 … 60 at 10 … 20.
    const auto first = base::Uuid::random();
    const auto second = base::Uuid::random();
    // Each span gives the key its titles are asked for by, its composition range, the source
    // second shown at its start and an optional time map. Without a map, source runs at normal
    // speed: composition = source − 100 for the first piece and source − 50 + 10 for the second.
    TextLayer text = layer({{first, {0, 10}, 100, std::nullopt}, {second, {10, 20}, 50, std::nullopt}});
    // Source 105 … 110 is what the first piece shows of it, hence composition 5 … 10. The second
    // piece ends at source 60, so the same title gives nothing there although the callback returns
    // it for both.
    const auto runsOn = titled(105, 200);  // past the first piece's end
    const auto within = titled(52, 55);
    const auto flash = titled(109.95, 120);  // 0.05 s of the first piece
    std::vector<std::optional<base::Uuid>> asked;
    // The callback runs once per span, in span order; the recorded keys prove it. Each piece can
    // so have titles of its own.
    text.update([&](const std::optional<base::Uuid>& key) {
        asked.push_back(key);
        return key == first ? std::vector{runsOn, flash} : std::vector{within, runsOn};
    });
    EXPECT_EQ(asked, (std::vector<std::optional<base::Uuid>>{first, second}));
    const auto items = text.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, runsOn.id);
    EXPECT_EQ(items[0].from, 5);
    EXPECT_EQ(items[0].until, 10);  // ends exactly with its piece
    EXPECT_EQ(items[1].id, within.id);
    EXPECT_EQ(items[1].from, 12);
    EXPECT_EQ(items[1].until, 15);
    // Top centre of the area, at the picture's size.
    EXPECT_EQ(items[0].rect.width, items[0].image->width());
    EXPECT_EQ(items[0].rect.height, items[0].image->height());
    EXPECT_EQ(items[0].rect.y, 40);
    // Half of the area's 1840 is 920, added to its left edge at 40. The position is rounded to a
    // whole pixel, so an odd picture width doesn't put it between two.
    EXPECT_EQ(items[0].rect.x, std::round(40 + 920 - items[0].rect.width / 2));

    // Asking with a time keeps the items showing then. At 7 that is the first title alone; 10.5
    // falls in the hole between its end at 10 and the next start at 12.
    EXPECT_EQ(text.items(7).size(), 1u);
    EXPECT_TRUE(text.items(10.5).empty());
    EXPECT_EQ(text.items(14.9).front().id, within.id);
}

TEST(TextLayer, ThroughATimeMapWithSlowMotionAndFreezes) {
    // Source 0 … 10 shown over composition 0 … 20 (half speed).
    TextLayer text = layer({{std::nullopt, {0, 20}, 0, TimeMap({0, 20}, {0, 10})}});
    // At half speed a source second takes two on the composition: 2 … 4 becomes 4 … 8. The tail
    // starts at 16 and would run to 60, but is cut at the span's end, 20.
    const auto middle = titled(2, 4);
    const auto tail = titled(8, 30);
    text.update([&](const auto&) { return std::vector{middle, tail}; });
    const auto items = text.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0].from, 4);
    EXPECT_DOUBLE_EQ(items[0].until, 8);
    EXPECT_DOUBLE_EQ(items[1].from, 16);
    EXPECT_EQ(items[1].until, 20);

    // A freeze: source 5 held from composition 5 to 10. A title ending at the frozen instant goes when the
    // freeze begins; one starting there shows from its start.
    TextLayer frozen = layer({{std::nullopt, {0, 15}, 0, TimeMap({0, 5, 10, 15}, {0, 5, 5, 10})}});
    const auto before = titled(3, 5);
    const auto from = titled(5, 6);
    const auto after = titled(6, 8);
    // Source 5 belongs to all of composition 5 … 10, so the mapping has two candidates there. An
    // end takes the earlier one (3 … 5) and a start does too, so the title at 5 … 6 stays for the
    // 5 s freeze plus its own second, 5 … 11. The one at 6 … 8 is simply shifted by 5 s.
    frozen.update([&](const auto&) { return std::vector{before, from, after}; });
    const auto held = frozen.items();
    ASSERT_EQ(held.size(), 3u);
    const std::pair<double, double> shown[] = {{3, 5}, {5, 11}, {11, 13}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(held[i].from, shown[i].first) << i;
        EXPECT_DOUBLE_EQ(held[i].until, shown[i].second) << i;
    }

    // A map without points covers no source time and shows nothing.
    TimeMap empty = TimeMap::linear(0, 10);
    // Both lists are cleared together, as the entries of one pair up with those of the other.
    empty.comp.clear();
    empty.src.clear();
    TextLayer nothing = layer({{std::nullopt, {0, 10}, 0, empty}});
    nothing.update([&](const auto&) { return std::vector{middle}; });
    EXPECT_TRUE(nothing.items().empty());
}

TEST(TextLayer, OneTitleInSeveralPiecesIsRenderedOnce) {
    const auto shared = titled(0, 100);
    TextLayer text = layer({{std::nullopt, {0, 10}, 0, std::nullopt}, {std::nullopt, {10, 20}, 30, std::nullopt}});
    text.update([&](const auto&) { return std::vector{shared}; });
    const auto items = text.items();
    ASSERT_EQ(items.size(), 2u);
    // Compares the pointers, not the pixels: both items must hold the very same picture.
    EXPECT_EQ(items[0].image, items[1].image);

    // Blank titles give nothing to place.
    const TextOverlay blank(base::Uuid::random(), "   ", "\t", TextOverlay::Style::title, 1, TextOverlay::Tint::white,
                            TextPlacement::topCenter, 0, 5);
    // An update replaces the former list, so the two items placed above must be gone as well.
    text.update([&](const auto&) { return std::vector{blank}; });
    EXPECT_TRUE(text.items().empty());
    EXPECT_FALSE(text.size(blank));
}

TEST(TextLayer, SolidTitleShowsWithoutFades) {
    const auto title = titled(0, 3);
    TextLayer text = layer({{std::nullopt, {0, 10}, 0, std::nullopt}});
    text.update([&](const auto&) { return std::vector{title}; });
    const PlacedText item = text.items().front();
    // The first instant of a fade is fully transparent, which is what makes the solid case below
    // tell the two apart.
    EXPECT_EQ(text.opacity(item, 0), 0);
    text.setSolid(title.id);
    EXPECT_EQ(text.solid(), title.id);
    // Solid gives full opacity from the start up to, but not including, the end: 2.999 still shows
    // and 3 doesn't. The item was fetched before setSolid, so no new placing is needed.
    for (const double at : {0.0, 0.1, 1.5, 2.999}) EXPECT_EQ(text.opacity(item, at), 1) << at;
    EXPECT_EQ(text.opacity(item, 3), 0);
    EXPECT_EQ(text.opacity(item, -0.1), 0);
    text.setSolid(std::nullopt);
    EXPECT_NEAR(text.opacity(item, 2.825), 0.5, 1e-9);
}

TEST(TextLayer, PictureWiderThanTheFrameSitsAtItsLeftEdge) {
    TextOverlay huge(base::Uuid::random(), "A title far wider than this small frame", "", TextOverlay::Style::title, 2,
                     TextOverlay::Tint::white, {1, 1, 0, 0}, 0, 5);
    // The anchor is the bottom right corner. Lining up the right edges would give a negative x, so
    // the position is held at 0 and the overflow goes to the right, where the start of the text
    // stays readable.
    TextLayer text({320, 180}, {0, 0, 320, 180}, {{std::nullopt, {0, 5}, 0, std::nullopt}}, kAccent);
    text.update([&](const auto&) { return std::vector{huge}; });
    const auto item = text.items().front();
    EXPECT_GT(item.rect.width, 320);
    EXPECT_EQ(item.rect.x, 0);
    EXPECT_EQ(item.rect.y, 180 - item.rect.height);  // it fits the height: at the bottom, as anchored
    EXPECT_EQ(text.size(huge),
              (base::Size{static_cast<double>(item.image->width()), static_cast<double>(item.image->height())}));
}

TEST(TextLayer, EditsWhileFramesAreDrawn) {
    // The GUI thread rewrites the titles while a compositor reads them for every frame: a reader sees the
    // whole old list or the whole new one.
    TextLayer text = layer({{std::nullopt, {0, 60}, 0, std::nullopt}});
    // At second 15 the first two titles show and the third hasn't begun, so a full list gives 2
    // items and an emptied one 0. A count of 1 would mean a half-written list.
    const std::vector titles{titled(0, 60), titled(10, 20), titled(30, 60)};
    std::atomic<bool> done = false;
    std::thread reader([&] {
        while (!done) {
            const auto items = text.items(15);
            EXPECT_TRUE(items.empty() || items.size() == 2) << items.size();
            for (const auto& item : items) EXPECT_GE(text.opacity(item, 15), 0);
        }
    });
    for (int edit = 0; edit < 20; ++edit) {
        text.update([&](const auto&) { return edit % 2 == 0 ? titles : std::vector<TextOverlay>{}; });
        // Changes the solid title on a different beat from the list, so the reader's opacity call
        // meets this change too, even while the list is empty.
        text.setSolid(edit % 3 == 0 ? std::optional(titles[1].id) : std::nullopt);
    }
    // Must come before the join, since the reader loops until it sees the flag.
    done = true;
    reader.join();
}

}  // namespace
}  // namespace quarrow
