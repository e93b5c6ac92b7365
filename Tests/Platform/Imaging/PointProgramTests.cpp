/*
 * Checks PointProgram, which collects colour steps in order and then applies them to a picture in
 * one pass, either into another buffer or in place. Settings that change nothing must keep all
 * bytes, and single steps are compared with results worked out by hand. Longer programs are
 * compared with the same steps run as separate passes, and rebuilt programs with new ones. Pixels
 * are premultiplied and stored as blue, green, red, alpha.
 */
#include "Platform/Imaging/PointProgram.h"

#include "ImagingSupport.h"
#include "Platform/Imaging/Context.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quarrow::imaging {
namespace {

using testing::Pixel;

// All points lie on the diagonal, so the curve maps each value to itself.
constexpr std::array<Point, 5> kIdentityCurve{{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}}};

// A step set to neutral must not cost even one level of rounding, alone or together with others.
// This includes the way to linear light and back, which has to return to the byte it started from.
TEST(PointProgram, IdentitySettingsLeaveEveryPixelAlone) {
    const std::vector<std::pair<std::string, std::function<void(PointProgram&)>>> cases{
        {"empty", [](PointProgram&) {}},
        {"exposure 0", [](PointProgram& p) { p.exposure(0); }},
        {"gains 1", [](PointProgram& p) { p.gains(1, 1, 1); }},
        {"same white",
         [](PointProgram& p) {
             p.temperatureAndTint({6500, 0}, {6500, 0});
         }},
        {"straight curve", [](PointProgram& p) { p.toneCurve(kIdentityCurve); }},
        {"colour controls", [](PointProgram& p) { p.colourControls(0, 1, 1); }},
        {"identity matrix", [](PointProgram& p) { p.colourMatrix({}); }},
        {"vibrance 0", [](PointProgram& p) { p.vibrance(0); }},
        {"mix by 0", [](PointProgram& p) { p.mix(Colour::white(), 0); }},
        {"sRGB round trip", [](PointProgram& p) { p.srgbToLinear().linearToSrgb(); }},
        {"linear block",
         [](PointProgram& p) {
             p.srgbToLinear().exposure(0).temperatureAndTint({6500, 0}, {6500, 0}).linearToSrgb();
         }},
        {"mixed channels", [](PointProgram& p) { p.colourControls(0, 1, 1).vibrance(0).colourMatrix({}); }},
    };
    // The card has a half-transparent corner, so taking colour out of its alpha and putting it
    // back is checked as well.
    const ImageBuffer card = testing::testCard(97, 41);
    Context context;
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        PointProgram program;
        build(program);
        ImageBuffer out(card.width(), card.height());
        program.apply(card.view(), out.view(), context);
        EXPECT_EQ(testing::maxDifference(card.view(), out.view()), 0);
    }
}

TEST(PointProgram, FollowsTheDocumentedFormulas) {
    struct Case {
        std::string name;
        std::function<void(PointProgram&)> build;
        Pixel in;        // blue, green, red, alpha
        Pixel expected;  // within 1
    };
    // The expected values are traced by hand. Contrast 1.5 takes 200 to (200/255 - 0.5) * 1.5 +
    // 0.5 = 0.926, which is 236. Grey is 0.2126 * 100 + 0.7152 * 200 + 0.0722 * 10 = 165. Gains
    // are given as red, green, blue while pixels start with blue, so gains of 2, 1 and 0.5 turn
    // 100, 100, 100 into 50, 100, 200. For the premultiplied pixel, 32 at alpha 128 is a colour of
    // 0.25, which doubles to 0.5 and is stored as 64.
    const std::vector<Case> cases{
        {"exposure +1 doubles", [](PointProgram& p) { p.exposure(1); }, {20, 100, 60, 255}, {40, 200, 120, 255}},
        {"exposure -1 halves", [](PointProgram& p) { p.exposure(-1); }, {200, 100, 60, 255}, {100, 50, 30, 255}},
        {"contrast 1.5 about the middle",
         [](PointProgram& p) { p.colourControls(0, 1.5, 1); },
         {200, 50, 128, 255},
         {236, 11, 128, 255}},
        {"saturation 0 is Rec. 709 grey",
         [](PointProgram& p) { p.colourControls(0, 1, 0); },
         {10, 200, 100, 255},
         {165, 165, 165, 255}},
        {"brightness adds",
         [](PointProgram& p) { p.colourControls(0.1, 1, 1); },
         {10, 100, 200, 255},
         {36, 126, 226, 255}},
        {"dehaze matrix of 50",
         [](PointProgram& p) {
             // The matrix computes (x - k) / (1 - k): k goes to black and white stays white. For
             // 128 this is (0.502 - 0.03) / 0.97 = 0.487, or 124.
             const double k = 0.03, s = 1 / (1 - k), b = -k / (1 - k);
             p.colourMatrix({{s, 0, 0, b}, {0, s, 0, b}, {0, 0, s, b}});
         },
         {128, 128, 128, 255},
         {124, 124, 124, 255}},
        {"tone curve of highlights 40",
         [](PointProgram& p) {
             // The input 191 is 0.749, just below the point (0.75, 0.79), so it comes out near
             // 0.789, or 201. The end points hold black and white in place.
             const std::array<Point, 5> lift{{{0, 0}, {0.25, 0.25}, {0.5, 0.512}, {0.75, 0.79}, {1, 1}}};
             p.toneCurve(lift);
         },
         {0, 191, 255, 255},
         {0, 201, 255, 255}},
        {"gains per channel", [](PointProgram& p) { p.gains(2, 1, 0.5); }, {100, 100, 100, 255}, {50, 100, 200, 255}},
        {"halfway to white",
         [](PointProgram& p) { p.mix(Colour::white(), 0.5); },
         {100, 0, 255, 255},
         {178, 128, 255, 255}},
        {"sRGB to linear", [](PointProgram& p) { p.srgbToLinear(); }, {128, 255, 0, 255}, {55, 255, 0, 255}},
        {"linear to sRGB", [](PointProgram& p) { p.linearToSrgb(); }, {55, 255, 0, 255}, {128, 255, 0, 255}},
        {"vibrance lifts a dull colour",
         [](PointProgram& p) { p.vibrance(1); },
         {120, 120, 150, 255},
         {115, 115, 169, 255}},
        {"premultiplied colour is worked on as colour",
         [](PointProgram& p) { p.exposure(1); },
         {32, 32, 32, 128},
         {64, 64, 64, 128}},
        {"transparent stays transparent",
         [](PointProgram& p) { p.mix(Colour::white(), 1); },
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
    };
    Context context;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PointProgram program;
        c.build(program);
        ImageBuffer picture = testing::flatPicture(3, 2, c.in);
        // Applied in place, unlike the other form, which takes an input and an output.
        program.apply(picture.view(), context);
        // The last pixel of the last row is read, so a pass that stops short of the end is
        // noticed.
        const Pixel out = testing::pixelAt(picture.view(), 2, 1);
        for (int channel = 0; channel < 4; ++channel) EXPECT_NEAR(out[channel], c.expected[channel], 1) << channel;
    }
}

// The input is a neutral grey, so any gap between the channels of the result comes from the
// program. Only directions and a margin of 5 levels are checked, not exact colours.
TEST(PointProgram, AWarmerNeutralWarmsThePicture) {
    Context context;
    PointProgram program;
    program.srgbToLinear().temperatureAndTint({8000, 0}, {6500, 0}).linearToSrgb();
    ImageBuffer grey = testing::flatPicture(2, 2, {128, 128, 128, 255});
    program.apply(grey.view(), context);
    const Pixel warmed = testing::pixelAt(grey.view(), 0, 0);
    EXPECT_GT(warmed[2], 128 + 5);  // red up
    EXPECT_LT(warmed[0], 128 - 5);  // blue down

    // A neutral tinted towards green is corrected towards magenta: green falls against red and blue.
    program.clear().srgbToLinear().temperatureAndTint({6500, 30}, {6500, 0}).linearToSrgb();
    // A fresh grey is needed because the first one was changed in place.
    ImageBuffer other = testing::flatPicture(2, 2, {128, 128, 128, 255});
    program.apply(other.view(), context);
    const Pixel tinted = testing::pixelAt(other.view(), 0, 0);
    EXPECT_LT(tinted[1], tinted[0]);
    EXPECT_LT(tinted[1], tinted[2]);
}

TEST(PointProgram, ChannelMixingStepsComposeLikeSeparatePasses) {
    const ImageBuffer noise = testing::noisePicture(64, 16, 7);
    Context context;
    // Swaps red and blue; the fourth column is an offset, here 0.05 or about 13 levels on green. A
    // matrix so far from neutral makes a wrong order of steps show.
    const ColourMatrix swap{{0, 0, 1, 0}, {0, 1, 0, 0.05}, {1, 0, 0, 0}};
    PointProgram fused;
    // The steps that mix channels stand between steps that work on each channel alone, so the
    // program cannot be reduced to one table per channel. The identity curve at the end has no
    // pass of its own below, because it must change nothing.
    fused.exposure(0.3).colourControls(0, 1.2, 0.6).colourMatrix(swap).vibrance(0.4).toneCurve(kIdentityCurve);
    ImageBuffer once(64, 16);
    fused.apply(noise.view(), once.view(), context);

    ImageBuffer stepwise(64, 16);
    PointProgram step;
    // The first pass copies from noise into stepwise; the later ones read and write stepwise, so
    // their order must match the fused program.
    step.exposure(0.3).apply(noise.view(), stepwise.view(), context);
    step.clear().colourControls(0, 1.2, 0.6).apply(stepwise.view(), context);
    step.clear().colourMatrix(swap).apply(stepwise.view(), context);
    step.clear().vibrance(0.4).apply(stepwise.view(), context);
    // Separate passes round to bytes in between; the fused pass does not.
    EXPECT_LE(testing::maxDifference(once.view(), stepwise.view()), 2);
}

TEST(PointProgram, ARebuiltProgramGivesWhatANewOneGives) {
    // A program rebuilt after `clear()` takes the tables it made before while its operations repeat the
    // earlier ones: random programs, each the last one changed at a random operation (or not at all), built
    // one after the other in one program and each also in a new one.
    using Operation = std::function<void(PointProgram&)>;
    std::mt19937 random(77);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto any = [&]() -> Operation {
        // Three numbers are drawn for each operation, whether it uses them or not, and captured by
        // value. An operation therefore repeats with the same settings in both programs and in
        // later rounds.
        const double a = unit(random), b = unit(random), c = unit(random);
        switch (std::uniform_int_distribution<int>(0, 8)(random)) {
        case 0:
            return [](PointProgram& p) { p.srgbToLinear(); };
        case 1:
            return [](PointProgram& p) { p.linearToSrgb(); };
        case 2:
            return [a](PointProgram& p) { p.exposure(2 * a - 1); };
        case 3:
            return [a, b, c](PointProgram& p) { p.gains(0.5 + a, 0.5 + b, 0.5 + c); };
        case 4:
            return [a, b](PointProgram& p) {
                // The inner heights stay within 0.2 to 0.4 and 0.6 to 0.9, so the curve always
                // rises and its x values are in order.
                const std::array<Point, 4> curve{{{0, 0}, {0.3, 0.2 + 0.2 * a}, {0.7, 0.6 + 0.3 * b}, {1, 1}}};
                p.toneCurve(curve);
            };
        case 5:
            return [a, b](PointProgram& p) { p.colourControls(0.1 * a, 0.8 + 0.5 * b, 1.3); };
        case 6:
            return [a, b](PointProgram& p) {
                p.colourMatrix({{1 + a, 0, 0, -0.1 * b}, {0, 1, 0, 0}, {0, 0, 1 - b, a / 10}});
            };
        case 7:
            return [a](PointProgram& p) { p.vibrance(2 * a - 1); };
        default:
            return [a, b](PointProgram& p) { p.mix({a, b, 0.5, 1}, 0.3); };
        }
    };
    // Opaque and translucent pixels, which take different ways through the tables.
    const ImageBuffer noise = testing::makePicture(128, 24, [&](int x, int y) {
        // The upper 12 rows are opaque; below them alpha runs through many values, for example (37
        // + 132) % 256 = 169 at (1, 12).
        const int alpha = y < 12 ? 255 : (x * 37 + y * 11) % 256;
        // Each colour is scaled by alpha / 255, so it never exceeds alpha, as premultiplied pixels
        // require.
        return Pixel{(x * 7 + y) % 256 * alpha / 255, (x * 3 + 5 * y) % 256 * alpha / 255,
                     (x + 9 * y) % 256 * alpha / 255, alpha};
    });
    Context context;
    PointProgram reused;
    std::vector<Operation> program;
    for (int round = 0; round < 60; ++round) {
        // The number of leading operations to keep, from none to all of them. With 4 operations
        // and kept = 2, the first two stay and new ones may follow, so the reused program meets
        // both repeated and changed steps.
        const std::size_t kept =
            program.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, program.size())(random);
        program.resize(kept);
        while (program.size() < 5 && (program.size() < 2 || unit(random) < 0.7)) program.push_back(any());
        // Only reused carries anything over from earlier rounds; fresh is created inside the loop
        // and serves as the standard.
        reused.clear();
        PointProgram fresh;
        for (const Operation& operation : program) {
            operation(reused);
            operation(fresh);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        ImageBuffer expected(128, 24), got(128, 24);
        fresh.apply(noise.view(), expected.view(), context);
        reused.apply(noise.view(), got.view(), context);
        // Both programs hold the same operations, so a single differing byte means that something
        // left from an earlier round was used wrongly.
        EXPECT_EQ(testing::maxDifference(got.view(), expected.view()), 0);
    }
}

// A curve needs at least two points with x going forwards. The first has x falling from 0.6 to
// 0.2, the second has one point and so no segment to follow.
TEST(PointProgram, RefusesACurveItCannotDraw) {
    PointProgram program;
    const std::array<Point, 2> backwards{{{0.6, 0}, {0.2, 1}}};
    EXPECT_THROW(program.toneCurve(backwards), std::invalid_argument);
    EXPECT_THROW(program.toneCurve(std::span<const Point>(kIdentityCurve.data(), 1)), std::invalid_argument);
}

}  // namespace
}  // namespace quarrow::imaging
