/*
 * Checks title pictures by drawing them and probing their pixels. Rectangles and sample points
 * have y growing upwards, so the first line of a title lies in the half with the larger y.
 * Expected positions come from the same font metrics the tests ask TextKit for, with small
 * tolerances for softened glyph edges. Bright pixels stand for white text and accent-coloured ones
 * for the bar, the tag or tinted text, so the colours tell the parts apart.
 */
#include "QuarrowKit/Widgets/TextPainter.h"

#include "QuarrowKit/Widgets/OverlayColor.h"
#include "QuarrowKit/Widgets/TextKit.h"
#include "WidgetProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarrow {
namespace {

using testing::brightBox;
using testing::isAccent;
using testing::samePixels;
using testing::widgetPixel;

const gfx::Color kAccent = OverlayColor::orange.cgColor();

// The horizontal anchor is a parameter because it also decides how the two lines align with each
// other. The times play no part in the picture.
TextOverlay title(std::string text, std::string subtitle, TextOverlay::Style style, double size = 1,
                  TextOverlay::Tint tint = TextOverlay::Tint::white, double anchorX = 0.5) {
    return TextOverlay(base::Uuid::random(), std::move(text), std::move(subtitle), style, size, tint,
                       {anchorX, 0, 0, 0}, 0, 5);
}

// Sizes outside 0.5 … 2 are drawn as the nearer limit: 5 looks like 2, and 0.1 like 0.5. Each
// style is tried on its own.
TEST(TextPainter, SizeLimitedToHalfToTwice) {
    for (const auto& entry : enumCases(TextOverlay::Style{})) {
        SCOPED_TRACE(base::storedText(entry.value));
        const auto five = TextPainter::image(title("Summit", "2,802 m", entry.value, 5), 1, kAccent);
        const auto two = TextPainter::image(title("Summit", "2,802 m", entry.value, 2), 1, kAccent);
        EXPECT_TRUE(samePixels(*five, *two));
        const auto tiny = TextPainter::image(title("Summit", "2,802 m", entry.value, 0.1), 1, kAccent);
        const auto half = TextPainter::image(title("Summit", "2,802 m", entry.value, 0.5), 1, kAccent);
        EXPECT_TRUE(samePixels(*tiny, *half));
        // NaN compares false with everything, so a limit can let it through depending on the order
        // of its operands. It must come out as the smallest size.
        const auto notANumber = TextPainter::image(title("Summit", "2,802 m", entry.value, std::nan("")), 1, kAccent);
        EXPECT_TRUE(samePixels(*notANumber, *half));
        // The size found without drawing is the picture's.
        EXPECT_EQ(TextPainter::size(title("Summit", "2,802 m", entry.value, 2), 1),
                  (base::Size{static_cast<double>(two->width()), static_cast<double>(two->height())}));
        // Twice the unit, twice the picture, give or take the rounding up.
        const auto doubled = TextPainter::image(title("Summit", "2,802 m", entry.value, 1), 2, kAccent);
        const auto single = TextPainter::image(title("Summit", "2,802 m", entry.value, 1), 1, kAccent);
        // Both widths are rounded up, so they can differ by nearly 2. A true width of 100.2 gives
        // 101 and 201, and twice 101 is 202.
        EXPECT_NEAR(doubled->width(), 2 * single->width(), 2);
    }
}

TEST(TextPainter, PanelTextIsUprightAndPlacedByCapHeight) {
    const auto image = TextPainter::image(title("T", "", TextOverlay::Style::panel), 1, kAccent);
    const auto font = TextKit::font(40, true);
    const double height = image->height();
    // Counted from the top: 16 units of padding, then the line's ascent down to the baseline. It
    // holds as the panel has a single line here.
    const double baseline = height - 16 - TextKit::line("T", font).ascent();
    const base::Rect ink = brightBox(*image, {0, 0, static_cast<double>(image->width()), height});
    // A "T" has no descender, so its ink starts on the baseline and ends at the cap height. About
    // one pixel is allowed for softened edges.
    EXPECT_NEAR(ink.minY(), baseline, 1.01);
    EXPECT_NEAR(ink.maxY(), baseline + font->capHeight(), 1.01);
    // A "T": its bar on top, its stem below.
    const base::Rect bar = brightBox(*image, {0, ink.maxY() - 2, 1000, 2});
    const base::Rect stem = brightBox(*image, {0, ink.minY(), 1000, 2});
    // Drawn upside down, the two strips would swap and the upper one would be the narrow one.
    EXPECT_GT(bar.width, 3 * stem.width);
    // The accent bar at the left.
    EXPECT_TRUE(isAccent(widgetPixel(*image, 26.5, height / 2)));
}

TEST(TextPainter, FreeTextStaysWithinItsPictureWithItsShadowBelow) {
    for (const auto style : {TextOverlay::Style::title, TextOverlay::Style::plain}) {
        SCOPED_TRACE(base::storedText(style));
        const auto image = TextPainter::image(title("Rally Stage 4", "Gravel \u00B7 12 km", style), 1, kAccent);
        const double margin = 14;
        // The rectangle is larger than the picture so that none of it is left out.
        const base::Rect ink = brightBox(*image, {0, 0, 5000, 5000});
        EXPECT_GE(ink.minX(), margin - 3);
        EXPECT_LE(ink.maxX(), image->width() - margin + 3);
        EXPECT_GE(ink.minY(), margin * 0.5);
        EXPECT_LE(ink.maxY(), image->height() - margin + 1);
        // The shadow is cast 2 units down: darker below the text than above it.
        const double x = ink.midX();
        // Five units off the ink on both sides, so only the shadow can make the difference.
        // Without the downward shift the two alphas would be about equal.
        const int below = widgetPixel(*image, x, ink.minY() - 5).alpha;
        const int above = widgetPixel(*image, x, ink.maxY() + 5).alpha;
        EXPECT_GT(below, above) << below << " " << above;
        // Nothing reaches the picture's edges but a faint haze.
        for (int column = 0; column < image->width(); ++column) {
            // A trace of the soft shadow is allowed, but a stronger alpha would mean it is cut off
            // at this edge, with a visible line.
            EXPECT_LT(gfx::testing::pixelAt(image->view(), column, 0).alpha, 40);
        }
    }
}

// An anchor of 0 lines up the left edges, 0.5 the centres and 1 the right edges. The lines differ
// widely in length, so a wrong alignment misses by far more than the tolerance.
TEST(TextPainter, LinesAlignByTheAnchor) {
    for (const auto& [anchor, side] : {std::pair{0.0, -1}, std::pair{0.5, 0}, std::pair{1.0, 1}}) {
        const auto image = TextPainter::image(
            title("A much longer first line", "Short", TextOverlay::Style::panel, 1, TextOverlay::Tint::white, anchor),
            1, kAccent);
        // The upper half holds the long first line, the lower half the short second one.
        const base::Rect first = brightBox(*image, {0, image->height() / 2.0, 5000, 5000});
        const base::Rect second = brightBox(*image, {0, 0, 5000, image->height() / 2.0}, 150);
        SCOPED_TRACE(anchor);
        const double firstEdge = side < 0 ? first.minX() : side > 0 ? first.maxX() : first.midX();
        const double secondEdge = side < 0 ? second.minX() : side > 0 ? second.maxX() : second.midX();
        // Letters begin and end at slightly different distances from their line's edge, so the ink
        // can't match to the pixel.
        EXPECT_NEAR(secondEdge, firstEdge, 3);
    }
}

TEST(TextPainter, TagIsACapsuleInTheTintWithDarkInk) {
    const auto accentTag = TextPainter::image(
        title("Summit", "2,802 m", TextOverlay::Style::tag, 1, TextOverlay::Tint::accent), 1, kAccent);
    const auto whiteTag = TextPainter::image(title("Summit", "2,802 m", TextOverlay::Style::tag), 1, kAccent);
    const double middle = accentTag->height() / 2.0;
    // The round end takes half the height before the text starts. Half of that, at mid height, is
    // therefore plain tag colour with no letter in the way.
    EXPECT_TRUE(isAccent(widgetPixel(*accentTag, middle / 2, middle)));
    EXPECT_GT(testing::brightness(widgetPixel(*whiteTag, middle / 2, middle)), 230);
    EXPECT_EQ(widgetPixel(*whiteTag, 0, 0).alpha, 0);  // round ends

    // A subtitle alone: no separator, the picture as wide as the subtitle and the capsule's ends.
    const auto alone = TextPainter::image(title("", "2,802 m", TextOverlay::Style::tag), 1, kAccent);
    const auto line = TextKit::line("2,802 m", TextKit::font(28, false));
    // The height is the line's ascent and descent plus 22 in all, rounded up.
    const double height = std::ceil(22 + line.ascent() + line.descent());
    EXPECT_EQ(alone->height(), height);
    // The two ends are half the height each, so together they add one height to the text's width.
    // A separator left in for the missing title would make the picture wider.
    EXPECT_EQ(alone->width(), std::ceil(line.width() + height));
}

TEST(TextPainter, PanelTintColoursTheTitleAndTheBarIsAlwaysTheAccent) {
    const auto tinted =
        TextPainter::image(title("HHHH", "", TextOverlay::Style::panel, 1, TextOverlay::Tint::accent), 1, kAccent);
    const auto white = TextPainter::image(title("HHHH", "", TextOverlay::Style::panel), 1, kAccent);
    // Text in the accent colour isn't bright enough for the probe, so an empty box proves the tint
    // was used. The search starts at x = 45 to leave out the bar; the white title next to it shows
    // that the probe does find letters there.
    EXPECT_TRUE(brightBox(*tinted, {45, 0, 5000, 5000}).isEmpty());
    EXPECT_FALSE(brightBox(*white, {45, 0, 5000, 5000}).isEmpty());
    for (const auto& image : {tinted, white}) EXPECT_TRUE(isAccent(widgetPixel(*image, 26.5, image->height() / 2.0)));
}

}  // namespace
}  // namespace quarrow
