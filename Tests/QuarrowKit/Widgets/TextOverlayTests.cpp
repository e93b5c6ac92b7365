/*
 * Checks a title's stored form and the geometry that places its box in the frame. Reading is
 * lenient for a title, where a bad value falls back to its default, but strict for a placement on
 * its own. A placement is an anchor from 0 to 1 on each axis plus an offset as a fraction of the
 * frame. The tests follow it from presets to rectangles, back from a dropped rectangle to a
 * placement, and through snapping to guides. Written bytes are pinned exactly, so a change of key
 * order or number format shows up here.
 */
#include "QuarrowKit/Widgets/TextOverlay.h"

#include "Platform/Foundation/Json.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using Preset = TextPlacement::Preset;

const base::Rect kFrame{0, 0, 1920, 1080};

// Parses and converts in one go, so a thrown error may come from either step.
TextOverlay read(std::string_view text) { return TextOverlay::fromJson(base::parseJson(text)); }

// An end before the start is raised to the start, which leaves a range of no length rather than a
// reversed one.
TEST(TextOverlay, EndIsNeverBeforeStart) {
    const TextOverlay text(base::Uuid::random(), "Col", "", TextOverlay::Style::title, 1, TextOverlay::Tint::accent,
                           TextPlacement::topCenter, 10, 4);
    EXPECT_EQ(text.end, 10);
    EXPECT_EQ(text.range(), (ClosedRange{10, 10}));
}

TEST(TextOverlay, ReadsEachKeyOnItsOwn) {
    const auto empty = read("{}");
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.subtitle, "");
    EXPECT_EQ(empty.style, TextOverlay::Style::panel);
    EXPECT_EQ(empty.size, 1.0);
    EXPECT_EQ(empty.tint, TextOverlay::Tint::white);
    EXPECT_EQ(empty.placement, TextPlacement::topCenter);
    EXPECT_EQ(empty.start, 0);
    // The default end is the start plus 5, not a fixed 5; the case with only a start of 10 below
    // gives 15.
    EXPECT_EQ(empty.end, 5);
    EXPECT_NE(empty.id, read("{}").id);  // a new identifier each time

    EXPECT_EQ(read(R"({"start": 10})").end, 15);
    // The end is below the start and is raised to it, by the same rule as in the constructor.
    EXPECT_EQ(read(R"({"start": 10, "end": 4})").end, 10);
    // The unreadable start falls back to 0 without harming the valid end beside it.
    EXPECT_EQ(read(R"({"start": "soon", "end": 4})").start, 0);

    // Mixes good and bad values to show that one doesn't spoil another: an unknown style, a size
    // that is a string and a subtitle that is a number take their defaults, while text, tint and
    // times are kept. The placement counts as one value, so a missing part drops it whole instead
    // of filling in a zero.
    const auto mixed = read(R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "text": "Summit", "style": "neon",
                                "size": "big", "tint": "accent", "subtitle": 7,
                                "placement": {"anchorX": 0, "anchorY": 1, "dx": 0}, "start": 3, "end": 9})");
    EXPECT_EQ(mixed.id.text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(mixed.text, "Summit");
    EXPECT_EQ(mixed.subtitle, "");
    EXPECT_EQ(mixed.style, TextOverlay::Style::panel);
    EXPECT_EQ(mixed.size, 1.0);
    EXPECT_EQ(mixed.tint, TextOverlay::Tint::accent);
    EXPECT_EQ(mixed.placement, TextPlacement::topCenter);  // "dy" missing
    EXPECT_EQ(mixed.range(), (ClosedRange{3, 9}));
    // An unreadable identifier is replaced, not left at the default-constructed value, which
    // several titles would then share.
    EXPECT_NE(read(R"({"id": "not-a-uuid"})").id, base::Uuid());

    // With no object there are no keys to default one by one, so this input throws.
    EXPECT_THAT([] { read("[1]"); }, ThrowsMessage<base::DataError>(HasSubstr("expected an object")));
}

TEST(TextOverlay, WritesAllNineKeysAndReadsThemBack) {
    const TextOverlay text(base::Uuid::random(), "Col du Galibier", "2,642 m", TextOverlay::Style::tag, 1.4,
                           TextOverlay::Tint::accent, TextPlacement::of(Preset::lowerThird), 12.5, 20);
    const auto stored = text.toJson();
    EXPECT_EQ(stored.size(), 9u);
    EXPECT_EQ(stored["placement"], base::parseJson(R"({"anchorX": 0, "anchorY": 1, "dx": 0, "dy": -0.33})"));
    EXPECT_EQ(TextOverlay::fromJson(stored), text);
    // Read by itself, the placement throws on the missing key. The same object inside a title
    // above only led to the default placement.
    EXPECT_THAT([] { TextPlacement::fromJson(base::parseJson(R"({"anchorX": 0, "anchorY": 1, "dx": 0})")); },
                ThrowsMessage<base::DataError>(HasSubstr("missing key \"dy\"")));
}

// Spaces and tabs count as nothing, but a line break counts as content. Either of the two texts is
// enough to make the title not empty.
TEST(TextOverlay, BlankOnlyWithSpacesAndTabs) {
    const auto blank = [](std::string text, std::string subtitle) {
        return TextOverlay(base::Uuid(), std::move(text), std::move(subtitle), TextOverlay::Style::plain, 1,
                           TextOverlay::Tint::white, TextPlacement::topCenter, 0, 1)
            .isEmpty();
    };
    EXPECT_TRUE(blank("   ", ""));
    EXPECT_TRUE(blank("\t", " "));
    EXPECT_FALSE(blank("\n", ""));
    EXPECT_FALSE(blank("", "x"));
}

TEST(TextPlacement, PresetsAndCommandLineNames) {
    // A preset is recognised by its exact four numbers. An offset of −0.3 instead of −0.33, or a
    // shift of 0.01, makes it a placement of the user's own with no preset.
    EXPECT_EQ((TextPlacement{0, 1, 0, -0.33}).preset(), Preset::lowerThird);
    EXPECT_EQ((TextPlacement{0, 1, 0, -0.3}).preset(), std::nullopt);
    EXPECT_EQ((TextPlacement{0.5, 0, 0.01, 0}).preset(), std::nullopt);
    for (const auto preset : base::allCases<Preset>()) EXPECT_EQ(TextPlacement::of(preset).preset(), preset);
    // Names are matched without regard to case, and underscores may part the words. Short forms
    // and British spelling work too, but "left" fits no preset.
    EXPECT_EQ(textPresetFromCliName("Lower_Third"), Preset::lowerThird);
    EXPECT_EQ(textPresetFromCliName("top"), Preset::topCenter);
    EXPECT_EQ(textPresetFromCliName("Centre"), Preset::center);
    EXPECT_EQ(textPresetFromCliName("left"), std::nullopt);
}

TEST(TextPlacement, BoxRectanglesStayInsideTheBounds) {
    struct Case {
        const char* name;
        TextPlacement placement;
        base::Size box;
        base::Rect bounds;
        base::Rect rect;
    };
    const Case cases[] = {
        {"top centre", TextPlacement::topCenter, {400, 100}, kFrame, {760, 0, 400, 100}},
        {"lower third", TextPlacement::of(Preset::lowerThird), {400, 100}, kFrame, {0, 624, 400, 100}},
        {"pulled back on the right", {1, 0, 0.2, 0}, {400, 100}, kFrame, {1520, 0, 400, 100}},
        {"wider than the bounds", TextPlacement::of(Preset::center), {2500, 100}, kFrame, {0, 490, 2500, 100}},
        {"inside smaller bounds",
         TextPlacement::of(Preset::topLeft),
         {100, 50},
         {200, 100, 1000, 800},
         {200, 100, 100, 50}},
    };
    for (const auto& [name, placement, box, bounds, rect] : cases) {
        // Anchor and offset are measured on the whole frame even if the bounds are smaller; the
        // bounds only limit the result.
        EXPECT_EQ(placement.rect(box, kFrame, bounds), rect) << name;
    }
}

// The third of the frame holding the box's centre picks the anchor, and the offset is what
// remains. A centre at 384 is in the left third, so dx = 334 / 1920 = 0.173958. A centre at
// exactly 640 already counts as the middle: 590 − 910 = −320, or −0.166667 of the width.
TEST(TextPlacement, DroppedBoxesGiveTheirPlacement) {
    struct Case {
        const char* name;
        base::Rect box;
        TextPlacement placement;
    };
    const Case cases[] = {
        {"centre at a fifth", {334, 500, 100, 80}, {0, 0.5, 0.173958, 0}},
        {"centre at exactly a third", {590, 0, 100, 100}, {0.5, 0, -0.166667, 0}},
        {"tiny offset dropped", {0.288, 0, 100, 100}, {0, 0, 0, 0}},  // 0.00015 of the width
        {"offset rounded to millionths", {237.0368864, 0, 100, 100}, {0, 0, 0.123457, 0}},
        {"bottom right", {1800, 1000, 120, 80}, {1, 1, 0, 0}},
    };
    for (const auto& [name, box, placement] : cases) {
        const auto found = TextPlacement::at(box, kFrame);
        EXPECT_DOUBLE_EQ(found.anchorX, placement.anchorX) << name;
        EXPECT_DOUBLE_EQ(found.anchorY, placement.anchorY) << name;
        EXPECT_DOUBLE_EQ(found.dx, placement.dx) << name;
        EXPECT_DOUBLE_EQ(found.dy, placement.dy) << name;
    }
    // A frame without width can't be divided by, so the answer is the default placement.
    EXPECT_EQ(TextPlacement::at({10, 10, 100, 100}, base::Rect{0, 0, 0, 500}), TextPlacement::topCenter);

    // The inverse of rect while the box stays inside.
    const TextPlacement placement{1, 0.5, -0.05, 0.1};
    // The numbers give whole pixels, x = 1620 − 96 = 1524 and y = 480 + 108 = 588, so rounding
    // loses nothing and the way back is exact.
    const base::Rect box = placement.rect({300, 120}, kFrame, kFrame);
    EXPECT_EQ(TextPlacement::at(box, kFrame), placement);
}

// Edges and centre of the box are tried on each axis, and the nearest guide within reach wins. In
// the second case the left edge is 5 away from 0 but the centre, 957, is 3 away from 960, so the
// box moves by 3. In a guide, true marks a position along x and false one along y.
TEST(TextPlacement, SnapsToTheClosestGuideOnEachAxis) {
    using Guide = TextPlacement::Guide;
    struct Case {
        const char* name;
        base::Rect box;
        base::Rect snapped;
        std::vector<Guide> guides;
    };
    const Case cases[] = {
        {"centre and top", {757, 6, 400, 100}, {760, 0, 400, 100}, {{true, 960}, {false, 0}}},
        {"the smaller distance wins", {5, 300, 1904, 40}, {8, 300, 1904, 40}, {{true, 960}}},
        {"nothing within reach", {100, 100, 50, 50}, {100, 100, 50, 50}, {}},
        {"bottom edge", {300, 878, 200, 195}, {300, 885, 200, 195}, {{false, 1080}}},
    };
    for (const auto& [name, box, snapped, guides] : cases) {
        // The reach is 8: the bottom edge at 1073 is 7 away from 1080 and still snaps.
        const auto result = TextPlacement::snap(box, kFrame, 8);
        EXPECT_EQ(result.rect, snapped) << name;
        EXPECT_EQ(result.guides, guides) << name;
    }
}

TEST(TextOverlay, WritesTheseExactBytes) {
    // The identifier is fixed, because a random one would change the bytes on each run.
    const TextOverlay text(*base::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), "Col du Galibier", "",
                           TextOverlay::Style::tag, 1.4, TextOverlay::Tint::accent,
                           TextPlacement::of(Preset::lowerThird), 12.5, 20);
    // Keys come in alphabetical order, in the nested placement too, and whole numbers keep their
    // ".0". What the helper returns is compared with the title to cover the other direction.
    EXPECT_EQ(
        testing::expectStoredBytes(
            text,
            R"({"end":20.0,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","placement":{"anchorX":0.0,"anchorY":1.0,"dx":0.0,"dy":-0.33},)"
            R"("size":1.4,"start":12.5,"style":"tag","subtitle":"","text":"Col du Galibier","tint":"accent"})"),
        text);
    const TextPlacement placement{0.5, 0, -0.125, 1};
    EXPECT_EQ(testing::expectStoredBytes(placement, R"({"anchorX":0.5,"anchorY":0.0,"dx":-0.125,"dy":1.0})"),
              placement);
}

}  // namespace
}  // namespace quarrow
