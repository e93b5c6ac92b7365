/*
 * Checks how fonts are resolved and measured, and how lines of text set in them are measured and
 * drawn. Tests of widths and line boxes set a line and compare numbers, without a canvas. Tests
 * that look at ink draw the line, move the finished image out of the canvas and read its pixels
 * through the probe functions, whose rows count from the top whatever the canvas origin is. The
 * expected values are those of Inter, with DejaVu Sans as the fallback, so both families have to
 * resolve where the tests run.
 */
#include "Platform/Graphics/TextLine.h"

#include "Platform/Graphics/Canvas.h"
#include "Support/PixelProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace quarrow::gfx {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

std::shared_ptr<const Font> font(double size, FontWeight weight = FontWeight::bold,
                                 std::vector<std::string> features = {}) {
    return Font::make({.size = size, .weight = weight, .features = std::move(features)});
}

TEST(Font, InterIsFoundWithPlausibleMetrics) {
    for (const FontWeight weight : {FontWeight::regular, FontWeight::bold}) {
        const auto inter = font(100, weight);
        EXPECT_EQ(inter->resolvedFamily(), "Inter");
        // Inter's capitals are 0.727 em tall; its line box about 0.97 em above and 0.24 em below.
        EXPECT_NEAR(inter->capHeight(), 72.7, 1);
        EXPECT_NEAR(inter->ascent(), 97, 3);
        EXPECT_NEAR(inter->descent(), 24, 3);
    }
}

TEST(Font, MissingFamilyFallsBackAndStillSetsText) {
    const auto missing = Font::make({.family = "No Such Family Anywhere", .size = 40});
    EXPECT_EQ(missing->resolvedFamily(), "DejaVu Sans");
    EXPECT_GT(missing->capHeight(), 20);
    const TextLine line("Fallback", missing);
    EXPECT_GT(line.width(), 100);
    auto canvas = std::move(*Canvas::make(300, 60, Origin::bottomLeft));
    canvas.drawText(line, {5, 15}, Color::white());
    // The line starts at x = 5, so no ink may appear further left.
    EXPECT_GE(testing::inkBox(std::move(canvas).image()->view()).left, 5);
}

TEST(Font, SizeIsLimitedToWhatAFrameCanShow) {
    // A size that is not a number ends at the lower limit, the same as zero, while infinity ends
    // at the upper one.
    EXPECT_EQ(font(std::numeric_limits<double>::quiet_NaN())->size(), 0.5);
    EXPECT_EQ(font(0)->size(), 0.5);
    EXPECT_EQ(font(1e9)->size(), 4096);
    EXPECT_EQ(font(std::numeric_limits<double>::infinity())->size(), 4096);
}

TEST(TextLine, LetterSpacingWidensBetweenCharactersOnly) {
    const auto caption = font(30);
    for (const char* text : {"A", "HAT", "GEAR", "×1000 RPM"}) {
        const double plain = TextLine(text, caption).width();
        // Counts bytes and takes one off for "×", which is two bytes in UTF-8. "×1000 RPM" is 10
        // bytes but 9 characters, so it has 8 gaps and a spacing of 2 widens it by 16. "A" has no
        // gap and must keep its width.
        const int characters = static_cast<int>(std::u8string_view(reinterpret_cast<const char8_t*>(text)).size()) -
                               (std::string_view(text).find("×") != std::string_view::npos ? 1 : 0);
        for (const double spacing : {2.0, 5.5}) {
            EXPECT_NEAR(TextLine(text, caption, spacing).width() - plain, (characters - 1) * spacing, 0.01)
                << text << " spaced " << spacing;
        }
    }
    // Spacing that is not a number has to act as no spacing. If it reached the width, this would
    // fail, since NaN equals nothing.
    EXPECT_EQ(TextLine("HAT", caption, std::numeric_limits<double>::quiet_NaN()).width(),
              TextLine("HAT", caption).width());
}

TEST(TextLine, TabularDigitsAllHaveOneWidth) {
    for (const FontWeight weight : {FontWeight::regular, FontWeight::bold}) {
        const auto tabular = font(50, weight, {"tnum"});
        const double ones = TextLine("1111", tabular).width();
        EXPECT_DOUBLE_EQ(TextLine("0000", tabular).width(), ones);
        EXPECT_DOUBLE_EQ(TextLine("8888", tabular).width(), ones);
        EXPECT_DOUBLE_EQ(TextLine("111", tabular).width(), TextLine("888", tabular).width());
        // Without the feature Inter's digits are proportional: the feature is what makes them equal.
        const auto proportional = font(50, weight);
        // Ones are narrower than zeros in proportional digits; over four digits at size 50 the gap
        // must exceed 10.
        EXPECT_LT(TextLine("1111", proportional).width(), TextLine("0000", proportional).width() - 10);
    }
}

TEST(TextLine, WidthGrowsWithSizeInProportion) {
    const double small = TextLine("Speed 88", font(20)).width();
    const double large = TextLine("Speed 88", font(80)).width();
    EXPECT_NEAR(large, 4 * small, 0.01 * large) << "no hinting: widths scale exactly";
}

TEST(TextLine, BreaksAndBadBytesStayOnOneLine) {
    const auto body = font(20, FontWeight::regular);
    const double spaced = TextLine("A B", body).width();
    // Line feed, carriage return, line separator and paragraph separator must each take exactly
    // the width of a space.
    for (const char* text : {"A\nB", "A\rB", "A\u2028B", "A\u2029B"}) {
        const TextLine line(text, body);
        EXPECT_DOUBLE_EQ(line.width(), spaced) << text;
        EXPECT_NEAR(line.ascent() + line.descent(), body->ascent() + body->descent(), 0.01) << "still one line";
    }
    // The bytes FF and FE never occur in valid UTF-8. They must still take up room, so the line
    // has to be wider than the same text with them left out.
    EXPECT_GT(TextLine("bad \xff\xfe bytes", body).width(), TextLine("bad  bytes", body).width());
    EXPECT_EQ(TextLine("", body).width(), 0);
}

TEST(TextLine, NeedsAFont) {
    EXPECT_THAT([] { TextLine("x", nullptr); }, ThrowsMessage<std::invalid_argument>(HasSubstr("needs a font")));
}

TEST(TextLine, LineBoxIsTheFontsAscentAndDescent) {
    const auto title = font(64);
    const TextLine line("Ride", title);
    EXPECT_NEAR(line.ascent(), title->ascent(), 0.01);
    EXPECT_NEAR(line.descent(), title->descent(), 0.01);
}

TEST(TextLine, IsDrawnUprightOnItsBaselineWithEitherOrigin) {
    // A "T" drawn with its baseline 20 px above the bottom: its ink sits on the baseline, reaches up by
    // the cap height, and its bar (the widest row) is at the top on screen.
    const auto letter = font(60);
    const TextLine line("T", letter);
    // On a canvas 100 high, 20 up from the bottom and 80 down from the top are the same baseline,
    // so one set of expected rows serves both origins. Row 79 is the last one above that baseline.
    for (const auto& [origin, baselineY] : {std::pair{Origin::bottomLeft, 20.0}, std::pair{Origin::topLeft, 80.0}}) {
        SCOPED_TRACE(origin == Origin::topLeft ? "top left" : "bottom left");
        auto canvas = std::move(*Canvas::make(100, 100, origin));
        canvas.drawText(line, {20, baselineY}, Color::white());
        const auto image = std::move(canvas).image();
        // Counting only pixels more than half covered keeps faint edge pixels out of the box,
        // which lets the bottom row be compared exactly.
        const testing::InkBox box = testing::inkBox(image->view(), 127);
        EXPECT_EQ(box.bottom, 79) << "ink ends on the baseline";
        EXPECT_NEAR(box.top, 80 - letter->capHeight(), 1) << "capitals reach the cap height";
        EXPECT_GE(box.left, 20);
        int widestRow = -1;
        int widest = 0;
        for (int y = box.top; y <= box.bottom; ++y) {
            int inked = 0;
            for (int x = 0; x < 100; ++x) inked += testing::pixelAt(image->view(), x, y).alpha > 127 ? 1 : 0;
            // The strict comparison keeps the topmost of equally wide rows, so the rows of the bar
            // give its upper edge.
            if (inked > widest) {
                widest = inked;
                widestRow = y;
            }
        }
        // With capitals about 44 px tall the box runs from about row 36 to 79, so the widest row
        // must come before about row 46. Text drawn upside down would have its bar near the bottom
        // and fail.
        EXPECT_LT(widestRow, box.top + (box.bottom - box.top) / 4) << "the bar is at the top";
    }
}

TEST(TextLine, ShadowOfTextFallsBelowIt) {
    auto canvas = std::move(*Canvas::make(200, 100, Origin::bottomLeft));
    // The origin is at the bottom left, so a shadow offset of -6 points down the screen, which
    // means higher row numbers in the image.
    canvas.setShadow({{0, -6}, 2, Color::black()});
    canvas.drawText(TextLine("Summit", font(40)), {10, 40}, Color::white());
    const auto image = std::move(canvas).image();
    // Rows weighted by white ink and by shadow-only (dark) ink: the shadow's centre lies 6 px lower.
    double whiteRows = 0, whiteWeight = 0, darkRows = 0, darkWeight = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const testing::Pixel pixel = testing::pixelAt(image->view(), x, y);
            // Only solid white and nearly opaque black count. Soft edges, where text and shadow
            // mix to grey, belong to neither group and would blur the two means.
            if (pixel.red > 250) {
                whiteRows += y;
                whiteWeight += 1;
            } else if (pixel.red < 5 && pixel.alpha > 200) {
                darkRows += y;
                darkWeight += 1;
            }
        }
    }
    // Both weights are divisors below, so the test has to stop here if either kind of ink is
    // missing.
    ASSERT_GT(whiteWeight, 100);
    ASSERT_GT(darkWeight, 50);
    // The letters hide part of the shadow and only the visible rest is averaged, so the measured
    // distance need not be the full 6 rows.
    EXPECT_GT(darkRows / darkWeight - whiteRows / whiteWeight, 3);
}

}  // namespace
}  // namespace quarrow::gfx
