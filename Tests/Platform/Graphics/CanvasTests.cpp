/*
 * Draws small shapes on a Canvas and checks the resulting pixels against values worked out from
 * the geometry. Most tests follow one path: canvas() makes a transparent surface, the drawing
 * calls paint on it, and the canvas is moved from to give up its image, so that step comes last.
 * Pixels are probed with rows counted from the top, whatever origin the canvas draws with. Their
 * colours are premultiplied by alpha. The last tests hand over memory of their own, to check
 * strides and alignment.
 */
#include "Platform/Graphics/Canvas.h"

#include "Support/PixelProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace quarrow::gfx {
namespace {

using testing::columnCoverage;
using testing::Pixel;
using testing::pixelAt;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
// Pixel lists blue, green, red, alpha, while Color starts with red, so the same red is written the
// other way round here.
constexpr Pixel kOpaqueRed{0, 0, 255, 255};
constexpr Pixel kClear{};

// Takes the canvas out of the result without checking it, so the size must be one that
// Canvas::make accepts.
Canvas canvas(double width, double height, Origin origin = Origin::topLeft) {
    return std::move(*Canvas::make(width, height, origin));
}

TEST(Canvas, SizeIsRoundedUpToWholePixelsAndAtLeastOne) {
    struct Row {
        double width, height;
        int columns, rows;
    };
    // Zero and negative sizes are not refused but raised to one pixel, so -3 x 2 gives 1 x 2.
    for (const Row& row : {Row{0.2, 0, 1, 1}, Row{10.01, 3, 11, 3}, Row{5, 5, 5, 5}, Row{-3, 2, 1, 2}}) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height);
        auto made = Canvas::make(row.width, row.height, Origin::bottomLeft);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->width(), row.columns);
        EXPECT_EQ(made->height(), row.rows);
        const auto image = std::move(*made).image();
        EXPECT_EQ(image->width(), row.columns);
        // inkBox gives -1 for left when it finds no ink at all.
        EXPECT_EQ(testing::inkBox(image->view()).left, -1) << "a new canvas is transparent";
    }
}

TEST(Canvas, RefusesSizesThatAreNotFiniteOrTooLarge) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // 40000 x 2 would need only 320,000 bytes, so it is the length of a side that is limited. 1e12
    // does not fit an int and has to be caught before it is converted to one.
    const std::pair<double, double> sizes[] = {{kNaN, 10}, {10, infinity}, {40000, 2}, {2, 1e12}};
    for (const auto& [width, height] : sizes) EXPECT_FALSE(Canvas::make(width, height, Origin::topLeft)) << width;
}

TEST(Canvas, FilledRectangleCoversExactlyItsPixels) {
    // (2, 3, 4, 5) spans columns 2 … 5 and, counted from the top, rows 3 … 7 with the origin at the top
    // left, rows 4 … 8 of 12 with the origin at the bottom left.
    for (const auto& [origin, firstRow] : {std::pair{Origin::topLeft, 3}, std::pair{Origin::bottomLeft, 4}}) {
        SCOPED_TRACE(origin == Origin::topLeft ? "top left" : "bottom left");
        auto drawing = canvas(10, 12, origin);
        // The edges lie on whole pixels, so no pixel is partly covered and every one can be
        // compared exactly.
        drawing.fill(Path().rect({2, 3, 4, 5}), kRed);
        const auto image = std::move(drawing).image();
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= 2 && x < 6 && y >= firstRow && y < firstRow + 5;
                ASSERT_EQ(pixelAt(image->view(), x, y), inside ? kOpaqueRed : kClear) << x << ", " << y;
            }
        }
    }
}

TEST(Canvas, StrokeCoversItsWidth) {
    for (const double width : {1.0, 2.5, 4.0, 7.0}) {
        auto drawing = canvas(30, 20);
        drawing.stroke(Path().moveTo({5, 10}).lineTo({25, 10}), kRed, {.width = width});
        const auto image = std::move(drawing).image();
        // Partly covered pixels count by their share. A width of 2.5 around y 10 runs from 8.75 to
        // 11.25: a quarter of rows 8 and 11 and all of rows 9 and 10.
        EXPECT_NEAR(columnCoverage(image->view(), 15), width, 0.05) << width;
    }
}

TEST(Canvas, LineCapsEndAsAsked) {
    struct Row {
        LineCap cap;
        int justPastEnd;       // alpha of the pixel right of the end, on the line
        int capLengthPastEnd;  // alpha one cap length (half the width) further
    };
    // The line ends at x 30 and its caps are 3 long, so they stop at 33: pixel 30 lies wholly
    // inside a square or round cap, pixel 33 just beyond either.
    for (const Row& row : {Row{LineCap::butt, 0, 0}, Row{LineCap::square, 255, 0}, Row{LineCap::round, 255, 0}}) {
        auto drawing = canvas(40, 20);
        drawing.stroke(Path().moveTo({10, 10}).lineTo({30, 10}), kRed, {.width = 6, .cap = row.cap});
        const auto image = std::move(drawing).image();
        EXPECT_EQ(pixelAt(image->view(), 30, 10).alpha, row.justPastEnd) << static_cast<int>(row.cap);
        EXPECT_EQ(pixelAt(image->view(), 33, 10).alpha, row.capLengthPastEnd) << static_cast<int>(row.cap);
    }
}

TEST(Canvas, LineJoinsShapeTheCorner) {
    // A peak at (20, 10), 8 wide: the miter's tip reaches y 3.3, a round join y 6, a bevel y 7.6.
    struct Row {
        LineJoin join;
        bool inkAtRow4;
        bool inkAtRow6;
    };
    for (const Row& row :
         {Row{LineJoin::miter, true, true}, Row{LineJoin::round, false, true}, Row{LineJoin::bevel, false, false}}) {
        auto drawing = canvas(40, 40);
        drawing.stroke(Path().moveTo({5, 30}).lineTo({20, 10}).lineTo({35, 30}), kRed, {.width = 8, .join = row.join});
        const auto image = std::move(drawing).image();
        const int join = static_cast<int>(row.join);
        // Column 20 lies just right of the peak's axis, where the miter covers only about five
        // sixths of the pixel in row 4. The bar is therefore well below 255.
        EXPECT_EQ(pixelAt(image->view(), 20, 4).alpha > 100, row.inkAtRow4) << join;
        EXPECT_EQ(pixelAt(image->view(), 20, 6).alpha > 200, row.inkAtRow6) << join;
        // Without this check, a bevel that left faint ink in row 6 would still pass the comparison
        // above.
        if (!row.inkAtRow6) {
            EXPECT_EQ(pixelAt(image->view(), 20, 6).alpha, 0) << join;
        }
    }
}

TEST(Canvas, ClockwiseArcTurnsClockwiseWithTheOriginAtTheBottomLeft) {
    // From the left end of a circle to its right end: clockwise passes over the top on screen.
    for (const auto& [direction, overTheTop] :
         {std::pair{ArcDirection::clockwise, true}, std::pair{ArcDirection::counterClockwise, false}}) {
        auto drawing = canvas(40, 40, Origin::bottomLeft);
        // The arc runs from angle pi, the left end, to angle 0, the right end. With radius 15 and
        // width 4 its top covers rows 3 to 7 and its bottom rows 33 to 37, so the pixels in rows 5
        // and 34 tell which half was drawn.
        drawing.stroke(Path().arc({20, 20}, 15, std::numbers::pi, 0, direction), kRed, {.width = 4});
        const auto image = std::move(drawing).image();
        EXPECT_EQ(pixelAt(image->view(), 20, 5).alpha == 255, overTheTop);
        EXPECT_EQ(pixelAt(image->view(), 20, 34).alpha == 255, !overTheTop);
    }
}

TEST(Canvas, RoundedRectangleRadiusIsLimitedToACapsule) {
    auto drawing = canvas(40, 10);
    // The radius of 100 is cut to 5, half the shorter side, which turns each end into a half
    // circle.
    drawing.fill(Path().roundedRect({0, 0, 40, 10}, 100), kRed);
    const auto image = std::move(drawing).image();
    EXPECT_EQ(pixelAt(image->view(), 0, 0).alpha, 0);
    EXPECT_EQ(pixelAt(image->view(), 39, 9).alpha, 0);
    EXPECT_EQ(pixelAt(image->view(), 20, 0), kOpaqueRed);
    EXPECT_EQ(pixelAt(image->view(), 5, 5), kOpaqueRed);
    EXPECT_GT(pixelAt(image->view(), 0, 5).alpha, 0) << "the ends are half circles that touch the sides";
}

TEST(Canvas, EvenOddRuleLeavesTheHoleOfARing) {
    // Both ellipses turn the same way, so a point in the middle is wound round twice: not zero, so
    // nonZero fills it, but even, so evenOdd leaves it empty.
    const Path ring = Path().ellipse({0, 0, 40, 40}).ellipse({10, 10, 20, 20});
    for (const auto& [rule, holeAlpha] : {std::pair{FillRule::nonZero, 255}, std::pair{FillRule::evenOdd, 0}}) {
        auto drawing = canvas(40, 40);
        drawing.fill(ring, kRed, rule);
        const auto image = std::move(drawing).image();
        EXPECT_EQ(pixelAt(image->view(), 20, 20).alpha, holeAlpha);
        EXPECT_EQ(pixelAt(image->view(), 20, 5).alpha, 255);
    }
}

TEST(Canvas, LinearGradientRunsBetweenItsEndsAndKeepsTheirColoursBeyond) {
    auto drawing = canvas(100, 4);
    // The gradient starts 10 pixels in and ends 10 pixels early, so columns 2 and 97 lie beyond
    // its ends and must show the plain end colours.
    drawing.fill(Path().rect({0, 0, 100, 4}), Gradient::linear({10, 0}, {90, 0}, {{0, kRed}, {1, kBlue}}));
    const auto image = std::move(drawing).image();
    EXPECT_EQ(pixelAt(image->view(), 2, 1), kOpaqueRed);
    EXPECT_EQ(pixelAt(image->view(), 97, 1), (Pixel{255, 0, 0, 255}));
    // The middle of pixel 50 is at x 50.5, a share of 40.5 / 80 or about 0.51 along the gradient,
    // so red and blue are both near half.
    const Pixel middle = pixelAt(image->view(), 50, 1);
    EXPECT_NEAR(middle.red, 128, 4);
    EXPECT_NEAR(middle.blue, 128, 4);
    EXPECT_EQ(middle.alpha, 255);
}

TEST(Canvas, RadialGradientFadesFromItsCentreOutward) {
    auto drawing = canvas(100, 100);
    drawing.fill(Path().rect({0, 0, 100, 100}),
                 Gradient::radial({50, 50}, 0, {50, 50}, 40, {{0, Color::white()}, {1, Color::white(0)}}));
    const auto image = std::move(drawing).image();
    // The middle of this pixel is already 0.7 away from the centre, which at a radius of 40 brings
    // alpha down to about 250.5.
    EXPECT_GE(pixelAt(image->view(), 50, 50).alpha, 250);
    EXPECT_NEAR(pixelAt(image->view(), 70, 50).alpha, 128, 6);
    EXPECT_NEAR(pixelAt(image->view(), 50, 30).alpha, 128, 6);
    EXPECT_EQ(pixelAt(image->view(), 95, 50).alpha, 0);
}

TEST(Canvas, ClipLimitsDrawingUntilRestored) {
    auto drawing = canvas(40, 40);
    drawing.save();
    // The clip is part of the state that save keeps, so the restore below lifts it. The blue
    // square lies wholly outside the clip and shows only because it is drawn after that.
    drawing.clip(base::Rect{10, 10, 20, 20});
    drawing.fill(Path().rect({0, 0, 40, 40}), kRed);
    drawing.restore();
    drawing.fill(Path().rect({0, 36, 4, 4}), kBlue);
    const auto image = std::move(drawing).image();
    EXPECT_EQ(testing::inkBox(image->view(), 0).top, 10);
    EXPECT_EQ(pixelAt(image->view(), 9, 20).alpha, 0);
    EXPECT_EQ(pixelAt(image->view(), 10, 20), kOpaqueRed);
    EXPECT_EQ(pixelAt(image->view(), 29, 29), kOpaqueRed);
    EXPECT_EQ(pixelAt(image->view(), 30, 29).alpha, 0);
    EXPECT_EQ(pixelAt(image->view(), 1, 38), (Pixel{255, 0, 0, 255})) << "restore lifts the clip";
}

TEST(Canvas, TransformsMoveTurnAndScaleWhatFollows) {
    auto drawing = canvas(40, 40);
    drawing.translate(20, 20);
    drawing.rotate(std::numbers::pi / 2);  // x now points down the screen, y to the left
    drawing.scale(2, 1);
    // The last transform applies first: a point (x, y) is scaled to (2x, y), turned to (-y, 2x)
    // and moved to (20 - y, 20 + 2x). The rectangle therefore covers columns 18 and 19 and rows 20
    // to 29.
    drawing.fill(Path().rect({0, 0, 5, 2}), kRed);
    const auto image = std::move(drawing).image();
    // A bar of 128 passes over faint edge pixels, which the inexact value of pi / 2 could leave.
    const testing::InkBox box = testing::inkBox(image->view(), 128);
    EXPECT_EQ(box.left, 18);
    EXPECT_EQ(box.right, 19);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.bottom, 29);
}

TEST(Canvas, ValuesThatAreNotFiniteDrawNothingAndLeaveTheCanvasUsable) {
    auto drawing = canvas(20, 20);
    drawing.restore();  // without a save
    // A scale of zero cannot be inverted. Cairo puts a context given such a matrix into an error
    // state in which it draws nothing more, so the call must be dropped before it gets there.
    drawing.scale(0, 1);
    drawing.scale(kNaN, 1);
    drawing.translate(kNaN, 0);
    drawing.rotate(kNaN);
    drawing.fill(Path().rect({kNaN, 0, 5, 5}), kRed);
    drawing.stroke(Path().moveTo({0, 0}).lineTo({10, 10}), kRed, {.width = kNaN});
    drawing.fill(Path().rect({0, 0, 20, 20}), Gradient::linear({0, kNaN}, {1, 1}, {{0, kRed}}));
    drawing.drawImage(base::Bitmap::make(2, 2)->view(), {0, 0, kNaN, 4});
    drawing.save();
    drawing.setShadow({{kNaN, 0}, kNaN, Color::black()});
    // Landing at columns 2 to 5 shows that none of the transforms above took hold. In the colour,
    // the red that is not a number becomes 0 and the blue of 2 becomes 1, which gives cyan.
    drawing.fill(Path().rect({2, 2, 4, 4}), {kNaN, 1, 2, 1});  // colour limited to 0 … 1
    drawing.restore();
    const auto image = std::move(drawing).image();
    EXPECT_EQ(pixelAt(image->view(), 3, 3), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(testing::inkBox(image->view()).right, 5) << "only the last rectangle is drawn";
}

TEST(Canvas, ClipToAPathThatIsNotFiniteHidesEverything) {
    auto drawing = canvas(10, 10);
    // A bad shape can simply be skipped, but skipping a bad clip would let everything after it
    // show. It has to count as an empty clip instead.
    drawing.clip(Path().rect({0, 0, kNaN, 10}));
    drawing.fill(Path().rect({0, 0, 10, 10}), kRed);
    EXPECT_EQ(testing::inkBox(std::move(drawing).image()->view()).left, -1);
}

TEST(Canvas, ShadowFallsAtItsOffsetAndIsBlurred) {
    // A white square at x 15 … 25, 15 … 25 from the top; its shadow moved 10 right and 10 down on screen.
    auto drawing = canvas(60, 60, Origin::bottomLeft);
    drawing.save();
    // The offset is in the canvas's own directions: with the origin at the bottom left y points
    // up, so -10 moves the shadow down the screen.
    drawing.setShadow({{10, -10}, 4, Color::black()});
    drawing.fill(Path().rect({15, 35, 10, 10}), Color::white());
    drawing.restore();
    drawing.fill(Path().rect({40, 5, 5, 5}), Color::white());  // after restore: no shadow
    const auto image = std::move(drawing).image();
    const auto view = image->view();

    EXPECT_EQ(pixelAt(view, 20, 20), (Pixel{255, 255, 255, 255})) << "the shape lies over its shadow";
    EXPECT_EQ(pixelAt(view, 30, 30).red, 0);
    // The shadow is 10 wide with a sigma of 2, half the blur, so its middle is about 2.5 sigmas
    // from each edge and a little short of 255.
    EXPECT_GT(pixelAt(view, 30, 30).alpha, 240) << "the shadow's middle is nearly solid";
    EXPECT_EQ(pixelAt(view, 9, 9).alpha, 0) << "nothing the other way";
    // The moved edge lies between columns 34 and 35: half strength there.
    EXPECT_NEAR((pixelAt(view, 34, 31).alpha + pixelAt(view, 35, 31).alpha) / 2.0, 128, 10);
    int soft = 0;
    for (int x = 30; x < 42; ++x) {
        const int alpha = pixelAt(view, x, 31).alpha;
        if (alpha > 10 && alpha < 245) ++soft;
    }
    EXPECT_GE(soft, 4) << "the edge fades over several pixels";
    for (int y = 49; y < 60; ++y) EXPECT_EQ(pixelAt(view, 48, y).alpha, 0) << "restore removed the shadow";
}

TEST(Canvas, ShadowEdgeFollowsAGaussianAtEveryBlur) {
    // Small blurs are made at full resolution, wide ones at a half or a quarter and scaled up: the moved
    // edge of a tall rectangle's shadow must follow the normal curve in every case.
    for (const double blur : {4.0, 10.0, 20.0, 36.0}) {
        SCOPED_TRACE(blur);
        const double sigma = blur / 2;
        auto drawing = canvas(240, 200);
        drawing.setShadow({{30, 0}, blur, Color::black()});
        drawing.fill(Path().rect({40, 20, 80, 160}), Color::white());
        const auto image = std::move(drawing).image();
        // Starts past column 119, where the white rectangle itself ends, so that only shadow is
        // measured.
        for (int x = 122; x < 230; ++x) {
            // The shadow's right edge lies at 40 + 80 + 30 = 150, and x + 0.5 is the middle of the
            // pixel. At blur 20, sigma is 10 and column 160 is 1.05 sigmas out, so about 37 is
            // expected. Row 100 is 80 away from the top and bottom edges, over four sigmas even at
            // the widest blur, so those do not matter.
            const double expected = 255 * 0.5 * std::erfc((x + 0.5 - 150) / sigma / std::sqrt(2));
            EXPECT_NEAR(pixelAt(image->view(), x, 100).alpha, expected, 6) << x;
        }
    }
}

TEST(Canvas, ShadowTakesTheDrawnAlpha) {
    auto drawing = canvas(40, 40);
    drawing.setShadow({{0, 20}, 0, Color::black()});
    // The shadow colour is opaque, so the half strength measured below can come only from the
    // shape's own alpha. With no blur the shadow fills rows 20 to 29, clear of the shape.
    drawing.fill(Path().rect({0, 0, 10, 10}), kRed.withAlpha(0.5));
    const auto image = std::move(drawing).image();
    EXPECT_NEAR(pixelAt(image->view(), 5, 25).alpha, 128, 1);
}

// Fills a bitmap with one pixel value, stored as given: a caller who wants a translucent colour
// must pass it already multiplied by its alpha. Rows are found through the stride, since they may
// be longer than four bytes per pixel.
std::shared_ptr<base::Bitmap> solidBitmap(int width, int height, Pixel pixel) {
    auto bitmap = base::Bitmap::make(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap->mutableData() + y * bitmap->stride() + x * 4;
            p[0] = pixel.blue;
            p[1] = pixel.green;
            p[2] = pixel.red;
            p[3] = pixel.alpha;
        }
    }
    return bitmap;
}

TEST(Canvas, ImageAtHalfOpacityHasHalfItsAlpha) {
    const auto picture = solidBitmap(4, 4, {0, 0, 200, 255});
    auto drawing = canvas(8, 8);
    drawing.drawImage(std::as_const(*picture).view(), {2, 2, 4, 4}, 0.5);
    const auto image = std::move(drawing).image();
    const Pixel pixel = pixelAt(image->view(), 3, 3);
    EXPECT_NEAR(pixel.alpha, 128, 1);
    // Red falls along with alpha, from 200 to 100, because the colour is stored premultiplied.
    EXPECT_NEAR(pixel.red, 100, 1);
    EXPECT_EQ(pixelAt(image->view(), 1, 3).alpha, 0);
    EXPECT_EQ(pixelAt(image->view(), 5, 5).alpha, pixel.alpha) << "the edges are as sharp as the rectangle";
}

TEST(Canvas, ImageKeepsItsTopRowAtTheTopWithEitherOrigin) {
    auto picture = solidBitmap(1, 2, {255, 0, 0, 255});
    std::memcpy(picture->mutableData(), "\0\0\xff\xff", 4);  // top row red, bottom row blue
    // With the origin at the bottom left y points up, which would turn the picture upside down if
    // drawImage did not allow for it.
    for (const Origin origin : {Origin::topLeft, Origin::bottomLeft}) {
        auto drawing = canvas(10, 20, origin);
        drawing.drawImage(std::as_const(*picture).view(), {0, 0, 10, 20});
        const auto image = std::move(drawing).image();
        // Rows 1 and 18 are far from the middle, where enlarging two rows to twenty may blend red
        // into blue.
        EXPECT_EQ(pixelAt(image->view(), 5, 1), kOpaqueRed);
        EXPECT_EQ(pixelAt(image->view(), 5, 18), (Pixel{255, 0, 0, 255}));
    }
}

TEST(Canvas, ShrunkImageAveragesItsPixels) {
    // One-pixel black and white stripes shrunk tenfold: a filter that only samples would give stripes
    // of black or white, one that averages gives even grey.
    auto stripes = solidBitmap(100, 100, {0, 0, 0, 255});
    for (int y = 0; y < 100; ++y) {
        // Sets every second column to opaque white. Each pixel of the small image then covers five
        // white and five black columns, an average of about 128.
        for (int x = 0; x < 100; x += 2) std::memset(stripes->mutableData() + y * stripes->stride() + x * 4, 255, 4);
    }
    auto drawing = canvas(10, 10);
    drawing.drawImage(std::as_const(*stripes).view(), {0, 0, 10, 10});
    const auto image = std::move(drawing).image();
    // The outermost columns are left out, as a filter may reach past the picture's edge there.
    for (int x = 1; x < 9; ++x) EXPECT_NEAR(pixelAt(image->view(), x, 5).red, 128, 20) << x;
}

TEST(Canvas, DrawsIntoPixelsWithAForeignStride) {
    constexpr int width = 7;
    constexpr int height = 5;
    constexpr std::ptrdiff_t stride = width * 4 + 12;
    // Whole 32-bit words keep the start on a 4-byte boundary. Each row is 28 bytes of pixels and
    // 12 of padding, and the 0xAB filling shows whether anything wrote into the padding.
    std::vector<std::uint32_t> memory(stride / 4 * height, 0xABABABABu);
    auto* bytes = reinterpret_cast<std::uint8_t*>(memory.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) std::memcpy(bytes + y * stride + x * 4, "\xff\0\0\xff", 4);  // blue
    }
    const base::PixelView pixels{bytes, width, height, stride};
    {
        auto drawing = Canvas::over(pixels, Origin::bottomLeft);
        ASSERT_TRUE(drawing);
        drawing->fill(Path().rect({1, 1, 3, 2}), kRed);  // rows 2 and 3 from the top
        const auto copy = std::move(*drawing).image();
        EXPECT_EQ(pixelAt(copy->view(), 1, 3), kOpaqueRed);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool red = x >= 1 && x < 4 && (y == 2 || y == 3);
            // Pixels outside the rectangle must still be blue: a canvas made over existing pixels
            // draws on top of them and does not clear them first.
            ASSERT_EQ(pixelAt(pixels, x, y), red ? kOpaqueRed : (Pixel{255, 0, 0, 255})) << x << ", " << y;
        }
        for (std::ptrdiff_t padding = width * 4; padding < stride; ++padding) {
            ASSERT_EQ(bytes[y * stride + padding], 0xAB) << "row padding is left alone";
        }
    }
}

TEST(Canvas, RefusesPixelsItCannotDrawInto) {
    // The memory is aligned and larger than any of these views needs, so each is refused only for
    // the reason beside it.
    std::vector<std::uint32_t> memory(64);
    auto* bytes = reinterpret_cast<std::uint8_t*>(memory.data());
    const base::PixelView views[] = {
        {nullptr, 2, 2, 8},    // no pixels
        {bytes, 4, 2, 12},     // rows overlap
        {bytes, 2, 2, 10},     // rows off the 4-byte grid
        {bytes + 1, 2, 2, 8},  // start off the grid
        {bytes, 0, 2, 8},      // no width
    };
    for (const base::PixelView& view : views) EXPECT_FALSE(Canvas::over(view, Origin::topLeft)) << view.stride;
}

TEST(Canvas, ImageFromRowsCairoCannotReadInPlaceIsCopied) {
    // Rows 10 bytes apart (two pixels and two bytes of padding) are read through a copy.
    std::vector<std::uint8_t> memory(1 + 10 * 2, 0);
    std::uint8_t* start = memory.data() + 1;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) std::memcpy(start + y * 10 + x * 4, "\0\0\xff\xff", 4);
    }
    auto drawing = canvas(2, 2);
    drawing.drawImage(base::ConstPixelView(start, 2, 2, 10), {0, 0, 2, 2});
    const auto image = std::move(drawing).image();
    EXPECT_EQ(pixelAt(image->view(), 1, 1), kOpaqueRed);
}

}  // namespace
}  // namespace quarrow::gfx
