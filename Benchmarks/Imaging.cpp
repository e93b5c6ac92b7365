// Picture work per frame at 1080p and 2160p, all cores in use. Prints one line per stage:
//   <stage> p1080_ms=<ms> p2160_ms=<ms>
// Each figure is the best of several runs after a first one that sizes the buffers, since other work on
// the machine slows single runs. Stages: `chain`, the adjustment chain with every setting on; each
// transition at mid-progress, by its command-line name; `interpolate`, one frame made between two by
// optical flow (both flows computed: a pair never seen before).
//
//   bench-imaging --interpolate A.png B.png PHASE OUT.png
// writes the frame between A and B at PHASE (0 … 1) as a PNG file.
//
//   bench-imaging --serial-chain [RUNS]
// runs the chain on the 1080p frame RUNS times (1 by default) on the calling thread alone and prints
// `chain_serial p1080_ms=<ms>`, the best run: the work a profiler counts (instruction counts under
// callgrind do not depend on the machine's load, nor on how the pool's threads wait for each other).
//
//   bench-imaging --chain-steps
// prints, for the whole chain and for each of its steps alone on the 1080p frame, all cores in use,
//   <step> p1080_ms=<ms> serial_ms=<ms> no_avx2_ms=<ms> plain_ms=<ms>
// on our loops with AVX2 (on all cores, then on one thread, which the machine's load changes least), on the
// plain loops of ours beside them (what processors without AVX2 run), and with the fast paths off
// (OpenCV's filters and no loops of ours where they stand in for them).

#include "Platform/Foundation/NumberText.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/FastPathsForTesting.h"
#include "Platform/Imaging/FlowInterpolator.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "QuarrowKit/Render/EverySetting.h"
#include "QuarrowKit/Render/FrameMotion.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/RenderContext.h"
#include "QuarrowKit/Render/TransitionRender.h"
#include "Support/Png.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace quarrow;

constexpr int kRuns = 5;

struct Size {
    int width;
    int height;
};
constexpr Size k1080{1920, 1080};
constexpr Size k2160{3840, 2160};

// A textured frame with a moving block, shifted by (dx, dy): content that optical flow has to follow,
// with an occlusion at the block's edges.
imaging::ImageBuffer syntheticFrame(Size size, double dx, double dy) {
    imaging::ImageBuffer frame(size.width, size.height);
    const base::PixelView view = frame.view();
    const double scale = 1920.0 / size.width;  // the same picture at both sizes
    for (int y = 0; y < size.height; ++y) {
        std::uint8_t* row = view.row(y);
        for (int x = 0; x < size.width; ++x) {
            const double u = x * scale - dx, v = y * scale - dy;
            const double a = std::sin(u * 0.045) * std::cos(v * 0.031) + 0.5 * std::sin((u + 2 * v) * 0.013);
            const double b = std::cos(u * 0.011 - v * 0.017) + 0.3 * std::sin(v * 0.07 + u * 0.05);
            // The block moves twice as fast as the background.
            const double bu = x * scale - 2 * dx - 800, bv = y * scale - 2 * dy - 400;
            const bool block = bu > 0 && bu < 300 && bv > 0 && bv < 200;
            const int grey =
                block ? 230 - static_cast<int>(40 * std::sin(bu * 0.1)) : static_cast<int>(128 + 60 * a + 30 * b);
            row[4 * x + 0] = static_cast<std::uint8_t>(std::clamp(grey, 0, 255));
            row[4 * x + 1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(128 + 70 * b), 0, 255));
            row[4 * x + 2] = static_cast<std::uint8_t>(std::clamp(block ? 40 : static_cast<int>(128 + 70 * a), 0, 255));
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

double bestMilliseconds(const std::function<void()>& work, int runs = kRuns) {
    work();  // sizes the buffers
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

double interpolateMilliseconds(Size size) {
    const imaging::ImageBuffer first = syntheticFrame(size, 0, 0);
    const imaging::ImageBuffer second = syntheticFrame(size, 9, 4);
    imaging::ImageBuffer out(size.width, size.height);
    imaging::FlowInterpolator interpolator;
    imaging::Context context;
    return bestMilliseconds([&] {
        interpolator.interpolate(first.view(), second.view(), 0.5, out.view(),
                                 imaging::FlowInterpolator::Pair::unrelated, context);
    });
}

double chainMilliseconds(Size size, imaging::Context::Options options = {}, int runs = kRuns,
                         const ImageAdjustments& adjustments = testing::everySettingOn()) {
    const FrameMotion motion{6, ClosedRange{-8, 12}, 9};
    const imaging::ImageBuffer frame = syntheticFrame(size, 0, 0);
    imaging::ImageBuffer out(size.width, size.height);
    RenderContext context(options);
    return bestMilliseconds([&] { adjustments.apply(frame.view(), out.view(), motion, context); }, runs);
}

// The chain's steps, each with the settings of `testing::everySettingOn` that make it.
void printChainSteps() {
    using Key = ImageAdjustments::Key;
    const std::vector<std::pair<std::string_view, ImageAdjustments>> steps{
        {"chain", testing::everySettingOn()},
        {"level", ImageAdjustments::fromKeys({{Key::straighten, 2}, {Key::horizon, 50}})},
        {"linear_colour", ImageAdjustments::fromKeys({{Key::exposure, 0.3}, {Key::temperature, 15}, {Key::tint, -10}})},
        {"highlights_shadows", ImageAdjustments::fromKeys({{Key::highlights, -30}, {Key::shadows, 25}})},
        {"dehaze", ImageAdjustments::fromKeys({{Key::dehaze, 30}})},
        {"colour_controls",
         ImageAdjustments::fromKeys({{Key::contrast, 20}, {Key::saturation, 10}, {Key::vibrance, 20}})},
        {"sharpness", ImageAdjustments::fromKeys({{Key::sharpness, 40}})},
        {"speed_blur", ImageAdjustments::fromKeys({{Key::speedBlur, 60},
                                                   {Key::speedBlurAlways, 1},
                                                   {Key::speedBlurMiddle, 10},
                                                   {Key::speedBlurBottom, 20},
                                                   {Key::speedBlurX, 5},
                                                   {Key::speedBlurY, -5}})},
        {"vignette", ImageAdjustments::fromKeys({{Key::vignette, 40}})},
    };
    // More runs than the other figures: the short steps vary most with the machine's load.
    constexpr int kStepRuns = 15;
    for (const auto& [name, adjustments] : steps) {
        const double ours = chainMilliseconds(k1080, {}, kStepRuns, adjustments);
        const double serial = chainMilliseconds(k1080, {.parallel = false}, kStepRuns, adjustments);
        double withoutAvx2 = 0;
        {
            const imaging::PlainLoopsForTesting plainLoops;
            withoutAvx2 = chainMilliseconds(k1080, {}, kStepRuns, adjustments);
        }
        const double plain = chainMilliseconds(k1080, {.fastPaths = false}, kStepRuns, adjustments);
        std::cout << name << " p1080_ms=" << base::formatted("%.2f", ours)
                  << " serial_ms=" << base::formatted("%.2f", serial)
                  << " no_avx2_ms=" << base::formatted("%.2f", withoutAvx2)
                  << " plain_ms=" << base::formatted("%.2f", plain) << std::endl;
    }
}

std::function<double(Size)> transitionAtMidProgress(TransitionKind kind) {
    return [kind](Size size) {
        const imaging::ImageBuffer outgoing = syntheticFrame(size, 0, 0);
        const imaging::ImageBuffer incoming = syntheticFrame(size, 40, 25);
        imaging::ImageBuffer out(size.width, size.height);
        RenderContext context;
        return bestMilliseconds([&] { render(kind, outgoing.view(), incoming.view(), 0.5, out.view(), context); });
    };
}

struct Stage {
    std::string_view name;
    std::function<double(Size)> milliseconds;
};

int interpolateFiles(const char* first, const char* second, const char* phaseText, const char* output) {
    const auto phase = base::parseNumber(phaseText);
    if (!phase || !(*phase >= 0 && *phase <= 1)) {
        std::cerr << "bench-imaging: the phase must be a number from 0 to 1, not '" << phaseText << "'\n";
        return 2;
    }
    const auto a = testing::readPng(first);
    const auto b = testing::readPng(second);
    if (a->width() != b->width() || a->height() != b->height()) {
        std::cerr << "bench-imaging: " << first << " and " << second << " differ in size\n";
        return 1;
    }
    imaging::ImageBuffer out(a->width(), a->height());
    imaging::FlowInterpolator interpolator;
    imaging::Context context;
    interpolator.interpolate(a->view(), b->view(), *phase, out.view(), imaging::FlowInterpolator::Pair::unrelated,
                             context);
    testing::writePng(out.view(), output);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (!arguments.empty() && arguments[0] == "--interpolate") {
            if (arguments.size() != 5) {
                std::cerr << "usage: bench-imaging --interpolate A.png B.png PHASE OUT.png\n";
                return 2;
            }
            return interpolateFiles(argv[2], argv[3], argv[4], argv[5]);
        }
        if (!arguments.empty() && arguments[0] == "--serial-chain" && arguments.size() <= 2) {
            const auto runs = arguments.size() == 2 ? base::parseNumber(arguments[1]) : std::optional<double>(1);
            if (!runs || !(*runs >= 1 && *runs <= 1000) || *runs != std::floor(*runs)) {
                std::cerr << "bench-imaging: RUNS must be a whole number from 1 to 1000\n";
                return 2;
            }
            const double p1080 = chainMilliseconds(k1080, {.parallel = false}, static_cast<int>(*runs));
            std::cout << "chain_serial p1080_ms=" << base::formatted("%.1f", p1080) << std::endl;
            return 0;
        }
        if (arguments.size() == 1 && arguments[0] == "--chain-steps") {
            printChainSteps();
            return 0;
        }
        if (!arguments.empty()) {
            std::cerr << "usage: bench-imaging [--interpolate A.png B.png PHASE OUT.png | --serial-chain [RUNS] | "
                         "--chain-steps]\n";
            return 2;
        }
        std::vector<Stage> stages{{"chain", [](Size size) { return chainMilliseconds(size); }}};
        for (const auto& entry : enumCases(TransitionKind{})) {
            stages.push_back({entry.text, transitionAtMidProgress(entry.value)});
        }
        stages.push_back({"interpolate", interpolateMilliseconds});
        for (const Stage& stage : stages) {
            const double p1080 = stage.milliseconds(k1080);
            const double p2160 = stage.milliseconds(k2160);
            std::cout << stage.name << " p1080_ms=" << base::formatted("%.1f", p1080)
                      << " p2160_ms=" << base::formatted("%.1f", p2160) << std::endl;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench-imaging: " << error.what() << "\n";
        return 1;
    }
}
