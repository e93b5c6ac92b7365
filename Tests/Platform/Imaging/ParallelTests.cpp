// Every operation gives the same bytes whether its rows are spread over the cores or run on one thread.

#include "ImagingSupport.h"
#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/Blur.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/Detail.h"
#include "Platform/Imaging/FlowInterpolator.h"
#include "Platform/Imaging/Gradient.h"
#include "Platform/Imaging/PointProgram.h"
#include "Platform/Imaging/Resample.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quarrow::imaging {
namespace {

using Operation = std::function<void(const ImageBuffer& in, ImageBuffer& out, Context& context)>;

// Each operation takes its input, output and Context as arguments, so the loop can run it twice
// with nothing but the Context changed. A new filter is covered by adding an entry to the list; it
// has to write the whole of out, because the two buffers are compared in full.
TEST(Parallel, ParallelAndSerialRunsGiveTheSameBytes) {
    // Odd sizes, so that stripes end unevenly.
    constexpr int kWidth = 263, kHeight = 149;
    // The same texture moved by (3, 1) serves as the second frame for the interpolation entry.
    // That entry captures it by reference, so it has to outlive the list.
    const ImageBuffer second = testing::texturePicture(kWidth, kHeight, 3, 1);
    const std::vector<std::pair<std::string, Operation>> operations{
        {"point program",
         [](auto& in, auto& out, auto& c) {
             // The program is built anew in each run. Its first part works in linear light and its
             // second on sRGB values.
             PointProgram p;
             p.srgbToLinear().exposure(0.4).temperatureAndTint({7000, 8}, {6500, 0}).linearToSrgb();
             p.colourControls(0, 1.1, 1.2).vibrance(0.3);
             p.apply(in.view(), out.view(), c);
         }},
        {"Gaussian", [](auto& in, auto& out, auto& c) { gaussianBlur(in.view(), out.view(), 2.5, c); }},
        {"large Gaussian", [](auto& in, auto& out, auto& c) { gaussianBlur(in.view(), out.view(), 17, c); }},
        {"unsharp", [](auto& in, auto& out, auto& c) { unsharpMask(in.view(), out.view(), 6, 0.5, c); }},
        {"luminance sharpening",
         [](auto& in, auto& out, auto& c) { sharpenLuminance(in.view(), out.view(), 1, 1.5, c); }},
        {"highlights and shadows",
         [](auto& in, auto& out, auto& c) { highlightShadow(in.view(), out.view(), 0.6, 0.4, 3, c); }},
        {"motion blur", [](auto& in, auto& out, auto& c) { motionBlur(in.view(), out.view(), 9, 0, c); }},
        {"zoom blur",
         [](auto& in, auto& out, auto& c) {
             zoomBlur(in.view(), out.view(), {100, 70}, 30, c);
         }},
        {"Lanczos",
         [](auto& in, auto& out, auto& c) {
             // The output must have the full size, so the picture is first reduced to 97 x 55 and
             // then enlarged again. That puts two kinds of resampling under test, and the
             // fractional source origin makes the first one start between pixels.
             ImageBuffer small(97, 55);
             resample(in.view(), {10.5, 3.25, 230, 130}, small.view(), Resampling::lanczos, c);
             resample(small.view(), {0, 0, 97, 55}, out.view(), Resampling::bilinear, c);
         }},
        {"warp",
         [](auto& in, auto& out, auto& c) {
             warp(in.view(), out.view(), Affine::rotation({131, 74}, 7, 1.2), Edges::replicate, c);
         }},
        {"vignette",
         [](auto& in, auto& out, auto& c) {
             vignette(in.view(), out.view(), {131, 74}, 120, 0.7, 0.6, c);
         }},
        {"masked blend",
         [](auto& in, auto& out, auto& c) {
             // Four operations feed each other here: the mask, the blur and the blend all use the
             // Context under test, so a difference in any of them can reach the output.
             FloatPlane mask(in.width(), in.height());
             radialGradient(mask, {131, 74}, 20, 90, 0, 1, c);
             ImageBuffer blurred(in.width(), in.height());
             zoomBlur(in.view(), blurred.view(), {131, 74}, 20, c);
             blendWithMask(blurred.view(), in.view(), mask, out.view(), c);
         }},
        {"interpolation",
         [&second](auto& in, auto& out, auto& c) {
             // A new interpolator for each run keeps anything it may hold from the parallel run
             // out of the serial one.
             FlowInterpolator interpolator;
             interpolator.interpolate(in.view(), second.view(), 0.4, out.view(), FlowInterpolator::Pair::unrelated, c);
         }},
    };
    const ImageBuffer input = testing::texturePicture(kWidth, kHeight);
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        ImageBuffer parallel(kWidth, kHeight), serial(kWidth, kHeight);
        // The comparison has a point only while a default Context is parallel. With a serial
        // default both runs would be alike and the test would pass without checking anything.
        Context spread;
        Context alone({.parallel = false});
        operation(input, parallel, spread);
        operation(input, serial, alone);
        // No tolerance is given: both runs do the same arithmetic on the same machine, so even one
        // level of difference means that a result depends on how the rows were split.
        EXPECT_EQ(testing::maxDifference(parallel.view(), serial.view()), 0);
    }
}

}  // namespace
}  // namespace quarrow::imaging
