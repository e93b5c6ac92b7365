// Every operation gives the same bytes on its fast paths (our own loops in place of OpenCV's, loops written
// for AVX2) as on its plain ones, on random pictures of random sizes: our loops are run both with AVX2 and
// with the plain loops beside it, which are what processors without AVX2 run.

#include "ImagingSupport.h"
#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/Blur.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/Detail.h"
#include "Platform/Imaging/FastPathsForTesting.h"
#include "Platform/Imaging/FlowInterpolator.h"
#include "Platform/Imaging/Gradient.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/PointProgram.h"
#include "Platform/Imaging/Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quarrow::imaging {
namespace {

using Operation = std::function<void(const ImageBuffer& in, ImageBuffer& out, Context& context)>;

// Premultiplied noise: opaque, clear and half-covered pixels among the rest.
ImageBuffer translucentNoise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    return testing::makePicture(width, height, [&](int, int) {
        const int kind = byte(random) % 4;
        const int alpha = kind == 0 ? 255 : kind == 1 ? 0 : byte(random);
        return testing::Pixel{byte(random) * alpha / 255, byte(random) * alpha / 255, byte(random) * alpha / 255,
                              alpha};
    });
}

// `draw` run into a picture of width × height on the plain paths, then on our loops without AVX2 and with
// it (where the processor has it): each must give the plain paths' bytes.
void expectEveryPathGivesTheSameBytes(int width, int height, const std::function<void(ImageBuffer&, Context&)>& draw) {
    ImageBuffer plain(width, height);
    Context opencv({.fastPaths = false});
    draw(plain, opencv);
    for (const bool avx2 : {false, true}) {
        SCOPED_TRACE(avx2 ? "our loops with AVX2" : "our plain loops");
        std::optional<PlainLoopsForTesting> withoutAvx2;
        if (!avx2) withoutAvx2.emplace();
        ImageBuffer fast(width, height);
        Context ours;
        draw(fast, ours);
        EXPECT_EQ(testing::maxDifference(fast.view(), plain.view()), 0);
    }
}

// Whether two planes of floats hold the same bits.
bool sameBits(const FloatPlane& a, const FloatPlane& b) {
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), sizeof(float) * a.width()) != 0) return false;
    }
    return true;
}

// The zoom blur's amount whose longest streak is `streak` pixels, which decides how far it reduces the
// picture first: by 2 beyond 24 pixels, by 4 beyond 48.
double zoomForStreak(const ImageBuffer& picture, Point centre, double streak) {
    const double across = std::max(centre.x, picture.width() - centre.x);
    const double down = std::max(centre.y, picture.height() - centre.y);
    return 100 * streak / std::hypot(across, down);
}

TEST(FastPaths, FastAndPlainPathsGiveTheSameBytes) {
    // Blurs too wide to make at full size reduce the picture by a power of two first: by 2, 4 and 8 here,
    // of floats (the luminance) and of pixels. Sizes that the factors divide take our loops, the others
    // OpenCV's on both paths.
    const std::vector<std::pair<std::string, Operation>> operations{
        {"Gaussian by 2", [](auto& in, auto& out, auto& c) { gaussianBlur(in.view(), out.view(), 5, c); }},
        {"Gaussian by 8", [](auto& in, auto& out, auto& c) { gaussianBlur(in.view(), out.view(), 19, c); }},
        {"unsharp by 4", [](auto& in, auto& out, auto& c) { unsharpMask(in.view(), out.view(), 9, 0.6, c); }},
        {"unsharp by 8, in place",
         [](auto& in, auto& out, auto& c) {
             copy(in.view(), out.view(), c);
             unsharpMask(out.view(), out.view(), 17, 1.4, c);
         }},
        {"colour tables",
         [](auto& in, auto& out, auto& c) {
             PointProgram program;
             program.srgbToLinear().exposure(0.7).gains(1.1, 0.9, 1.2).linearToSrgb();
             program.apply(in.view(), out.view(), c);
         }},
        {"highlights and shadows with colour tables before and after",
         [](auto& in, auto& out, auto& c) {
             PointProgram before, after;
             before.srgbToLinear().exposure(-0.4).linearToSrgb();
             after.colourMatrix({{1.1, 0, 0, -0.05}, {0, 1.1, 0, -0.05}, {0, 0, 1.1, -0.05}});
             highlightShadow(in.view(), out.view(), 0.7, 0.3, 9, c, &before, &after);
         }},
        {"luminance sharpening",
         [](auto& in, auto& out, auto& c) { sharpenLuminance(in.view(), out.view(), 0.9, 1.5, c); }},
        {"wide luminance sharpening in place, with colour steps before and after",
         [](auto& in, auto& out, auto& c) {
             PointProgram before, after;
             before.srgbToLinear().exposure(0.3).linearToSrgb();
             after.colourControls(0, 1.2, 0.8).vibrance(0.3);
             copy(in.view(), out.view(), c);
             sharpenLuminance(out.view(), out.view(), 1.1, 3.9, c, &before, &after);
         }},
        {"vignette",
         [](auto& in, auto& out, auto& c) {
             vignette(in.view(), out.view(), {in.width() * 0.4, in.height() * 0.6}, in.width() * 0.3, 0.8, 0.6, c);
         }},
        {"hard-edged vignette",
         [](auto& in, auto& out, auto& c) {
             vignette(in.view(), out.view(), {in.width() * 0.5, in.height() * 0.5}, in.height() * 0.4, 1, 0, c);
         }},
        {"highlights and shadows by 2",
         [](auto& in, auto& out, auto& c) { highlightShadow(in.view(), out.view(), 0.5, 0.7, 6, c); }},
        {"highlights and shadows by 4",
         [](auto& in, auto& out, auto& c) { highlightShadow(in.view(), out.view(), 0.8, -0.4, 11, c); }},
        {"highlights and shadows by 8",
         [](auto& in, auto& out, auto& c) { highlightShadow(in.view(), out.view(), 0.3, 0.2, 20, c); }},
        {"interpolation",
         [](auto& in, auto& out, auto& c) {
             const ImageBuffer second = testing::texturePicture(in.width(), in.height(), 3, 2);
             FlowInterpolator interpolator;
             interpolator.interpolate(in.view(), second.view(), 0.3, out.view(), FlowInterpolator::Pair::unrelated, c);
         }},
        {"zoom blur by 2",
         [](auto& in, auto& out, auto& c) {
             zoomBlur(in.view(), out.view(), {40, 30}, zoomForStreak(in, {40, 30}, 36), c);
         }},
        {"zoom blur by 4 through a mask",
         [](auto& in, auto& out, auto& c) {
             FloatPlane mask(in.width(), in.height());
             radialGradient(mask, {60, 40}, 10, 70, 0, 1, c);
             zoomBlur(in.view(), out.view(), {60, 40}, zoomForStreak(in, {60, 40}, 80), c, &mask);
         }},
        {"zoom blur by 4",
         [](auto& in, auto& out, auto& c) {
             zoomBlur(in.view(), out.view(), {90, 20}, zoomForStreak(in, {90, 20}, 90), c);
         }},
    };
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> blocks(3, 14);
    for (int round = 0; round < 4; ++round) {
        // Whole blocks of 16 in the first rounds, odd sizes in the last.
        const int width = 16 * blocks(random) + (round < 2 ? 0 : blocks(random));
        const int height = 16 * blocks(random) + (round < 2 ? 0 : 2 * blocks(random) + 1);
        // Opaque pictures take the colour programs' byte tables, translucent ones their floats.
        const ImageBuffer opaque = testing::noisePicture(width, height, 100 + round);
        const ImageBuffer translucent = translucentNoise(width, height, 200 + round);
        // Not a structured binding: a lambda may not capture one before Clang 16.
        for (const auto& entry : operations) {
            const std::string& name = entry.first;
            const Operation& operation = entry.second;
            for (const ImageBuffer* input : {&opaque, &translucent}) {
                SCOPED_TRACE(name + " on " + std::to_string(width) + "x" + std::to_string(height) +
                             (input == &opaque ? ", opaque" : ", translucent"));
                expectEveryPathGivesTheSameBytes(width, height,
                                                 [&](ImageBuffer& out, Context& c) { operation(*input, out, c); });
            }
        }
    }
}

TEST(FastPaths, ColourProgramsGiveTheSameBytes) {
    // Random programs of every kind of step, on pictures large enough that values land next to every
    // rounding boundary: opaque runs take the fast paths, translucent ones the planes of floats.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    const ImageBuffer opaque = testing::noisePicture(512, 384, 11);
    const ImageBuffer translucent = translucentNoise(256, 96, 12);
    for (int round = 0; round < 12; ++round) {
        PointProgram program;
        std::string steps;
        const int count = 1 + static_cast<int>(unit(random) * 4);
        for (int i = 0; i < count; ++i) {
            const double a = unit(random), b = unit(random);
            switch (static_cast<int>(unit(random) * 5)) {
            case 0:
                // Gains of their own per channel, so that a channel read from another's table shows.
                program.srgbToLinear().exposure(a - 0.5).gains(1 + 0.3 * b, 1, 1 - 0.3 * a).linearToSrgb();
                steps += " tables";
                break;
            case 1: {
                const std::array<Point, 3> curve{{{0, 0}, {0.5, 0.3 + 0.4 * a}, {1, 1}}};
                program.toneCurve(curve);
                steps += " curve";
                break;
            }
            case 2:
                program.colourControls(0.2 * a - 0.1, 0.7 + 0.6 * b, 2 * a);
                steps += " controls";
                break;
            case 3:
                program.colourMatrix(
                    {{0.9 + 0.2 * a, 0.1 * b, 0, 0.02}, {0.05, 1 - 0.1 * a, 0.05 * b, 0}, {0, 0.2 * b, 0.8, -0.01}});
                steps += " matrix";
                break;
            default:
                program.vibrance(2 * a - 1);
                steps += " vibrance";
                break;
            }
        }
        SCOPED_TRACE(steps);
        for (const ImageBuffer* input : {&opaque, &translucent}) {
            expectEveryPathGivesTheSameBytes(input->width(), input->height(), [&](ImageBuffer& out, Context& c) {
                program.apply(input->view(), out.view(), c);
            });
        }
    }
}

TEST(FastPaths, WarpsGiveOpenCVsBytes) {
    // Random turns, zooms and moves, some reaching far beyond the picture's edges, between pictures of
    // random sizes (the destination's width not a multiple of the eight pixels done at once); and the
    // operations that warp: bilinear resampling and the blurs that average moved copies.
    std::mt19937 random(31337);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> side(2, 150);
    for (int round = 0; round < 40; ++round) {
        const int width = side(random), height = side(random);
        const int outWidth = round % 5 == 0 ? width : side(random), outHeight = round % 5 == 0 ? height : side(random);
        const ImageBuffer input = translucentNoise(width, height, round);
        const Point centre{unit(random) * width, unit(random) * height};
        const double degrees = round % 4 == 0 ? 0 : 360 * unit(random) - 180;
        const double zoom = round % 3 == 0 ? 1 : 0.3 + 3 * unit(random);
        const Affine map = Affine::rotation(centre, degrees, zoom)
                               .then(Affine::translation(40 * unit(random) - 20, 40 * unit(random) - 20));
        SCOPED_TRACE("round " + std::to_string(round));
        expectEveryPathGivesTheSameBytes(outWidth, outHeight, [&](ImageBuffer& out, Context& c) {
            warp(input.view(), out.view(), map, Edges::replicate, c);
        });

        const Rect crop{unit(random) * width / 2, unit(random) * height / 2, width / 2.0, height / 2.0};
        expectEveryPathGivesTheSameBytes(outWidth, outHeight, [&](ImageBuffer& out, Context& c) {
            resample(input.view(), crop, out.view(), Resampling::bilinear, c);
        });

        // Off the axes, where the motion blur averages moved copies.
        const double radius = 1 + 20 * unit(random);
        expectEveryPathGivesTheSameBytes(width, height, [&](ImageBuffer& out, Context& c) {
            motionBlur(input.view(), out.view(), radius, degrees + 17, c);
        });
    }
}

TEST(FastPaths, AreaReductionsGiveOpenCVsBytesAndFloats) {
    // By every power of two the blurs reduce by, and by 3 (which stays OpenCV's); floats compared by their
    // bits, since the order in which they are summed shows only there.
    std::mt19937 random(99);
    std::uniform_int_distribution<int> blocks(1, 9);
    std::uniform_real_distribution<float> unit(0, 1);
    for (const int factor : {2, 3, 4, 8, 16}) {
        for (int round = 0; round < 3; ++round) {
            const int width = factor * blocks(random), height = factor * blocks(random);
            SCOPED_TRACE("by " + std::to_string(factor) + " from " + std::to_string(width) + "x" +
                         std::to_string(height));
            const ImageBuffer pixels = translucentNoise(width, height, 7 * factor + round);
            FloatPlane plane(width, height);
            for (int y = 0; y < height; ++y) {
                // Values of every size, so that sums round at every step.
                for (int x = 0; x < width; ++x) plane.row(y)[x] = unit(random) * std::exp2(-8 * unit(random));
            }
            ImageBuffer plain(width / factor, height / factor);
            FloatPlane plainPlane(width / factor, height / factor);
            reduceByAreaForTesting(pixels.view(), plain.view(), false);
            reduceByAreaForTesting(plane, plainPlane, false);
            for (const bool avx2 : {false, true}) {
                SCOPED_TRACE(avx2 ? "our loops with AVX2" : "our plain loops");
                std::optional<PlainLoopsForTesting> withoutAvx2;
                if (!avx2) withoutAvx2.emplace();
                ImageBuffer fast(width / factor, height / factor);
                FloatPlane fastPlane(width / factor, height / factor);
                reduceByAreaForTesting(pixels.view(), fast.view(), true);
                reduceByAreaForTesting(plane, fastPlane, true);
                EXPECT_EQ(testing::maxDifference(fast.view(), plain.view()), 0);
                EXPECT_TRUE(sameBits(fastPlane, plainPlane));
            }
        }
    }
}

TEST(FastPaths, BlursOfFloatsGiveOpenCVsFloats) {
    // Deviations whose kernels reach from one row to far beyond short pictures, and the small ones whose
    // kernels of 3 and 5 taps OpenCV adds up in another order; widths that are whole vectors of 8 and 32
    // values and others (OpenCV's on both paths). Compared by their bits.
    std::mt19937 random(8);
    std::uniform_real_distribution<float> unit(0, 1);
    const struct {
        int width, height;
        double sigma;
    } cases[] = {{64, 40, 1.5}, {1920 / 8, 30, 0.7}, {96, 5, 3.9},  {40, 64, 2.2}, {8, 3, 1},
                 {37, 20, 1.5}, {72, 1, 2},          {64, 24, 0.3}, {96, 40, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " by " + std::to_string(c.sigma));
        FloatPlane plane(c.width, c.height), fast(c.width, c.height), plain(c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) plane.row(y)[x] = unit(random) * std::exp2(-6 * unit(random));
        }
        blurRowsForTesting(plane, fast, c.sigma, true);
        blurRowsForTesting(plane, plain, c.sigma, false);
        EXPECT_TRUE(sameBits(fast, plain));
    }
}

}  // namespace
}  // namespace quarrow::imaging
