// The drawing half of `ImageAdjustments`: levelling, speed blur and the filter chain.

#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/Detail.h"
#include "Platform/Imaging/Gradient.h"
#include "Platform/Imaging/Resample.h"
#include "QuarrowKit/Render/Easing.h"
#include "QuarrowKit/Render/FrameMotion.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/RenderContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace quarrow {
namespace {

// A step of the chain that looks at neighbouring pixels and runs colour steps in its own passes.
struct NeighbourStep {
    enum class Kind { none, highlightShadow, unsharpMask, sharpenLuminance };
    Kind kind = Kind::none;
    double strength = 0;  // the highlights kept, the unsharp mask's intensity, the sharpness
    double shadows = 0;
    double radius = 0;
};

// The steps of one run of the chain, from the source to the destination: per-pixel colour steps wait in
// the context's program until a step that looks at neighbouring pixels (or the end) needs their result,
// so that colour steps that follow each other cost one pass. A step that looks at neighbouring pixels
// waits in turn until the next step, so that it runs the colour steps before it in its first pass over
// the picture and those after it in its last. Each stretch of colour steps between those steps gathers in
// a program of its own, which the same stretch takes again in the next frame: a clip's frames reuse
// their tables instead of working them out again on one thread while the others wait.
class Chain {
public:
    Chain(const base::ConstPixelView& source, const base::PixelView& destination, RenderContext& context)
        : current_(source), destination_(destination), context_(context), program_(&context.chainProgram(0)) {}

    // Where the colour steps at this point of the chain gather: asked for at each one, since a step that
    // looks at neighbouring pixels moves the chain on to the next stretch's program.
    imaging::PointProgram& program() { return *program_; }
    imaging::Context& pictures() { return context_.pictures(); }
    int width() const { return destination_.width; }
    int height() const { return destination_.height; }

    void then(const NeighbourStep& step) {
        runWaiting();
        waiting_ = step;
        before_ = program_;
        program_ = &context_.chainProgram(++stretch_);
    }

    // A step from the picture so far into the destination; `step(source, destination)` may work in place.
    template <typename Step>
    void then(Step&& step) {
        runWaiting();
        flush();
        step(current_, destination_);
        current_ = destination_;
    }

    // A step that cannot work in place (a warp): into the destination unless that is the picture so far.
    template <typename Step>
    void thenApart(Step&& step) {
        runWaiting();
        flush();
        const base::PixelView into =
            current_.data == destination_.data ? context_.second(width(), height()) : destination_;
        step(current_, into);
        current_ = into;
    }

    void finish() {
        runWaiting();
        flush();
        if (current_.data != destination_.data) imaging::copy(current_, destination_, pictures());
    }

private:
    void flush() {
        if (program_->isEmpty()) return;
        program_->apply(current_, destination_, pictures());
        program_->clear();
        current_ = destination_;
    }

    void runWaiting() {
        using Kind = NeighbourStep::Kind;
        const NeighbourStep step = waiting_;
        if (step.kind == Kind::none) return;
        waiting_ = {};
        const imaging::PointProgram* before = before_ == nullptr || before_->isEmpty() ? nullptr : before_;
        const imaging::PointProgram* after = program_->isEmpty() ? nullptr : program_;
        switch (step.kind) {
        case Kind::none:
            break;
        case Kind::highlightShadow:
            imaging::highlightShadow(current_, destination_, step.strength, step.shadows, step.radius, pictures(),
                                     before, after);
            break;
        case Kind::unsharpMask:
            // Its first pass reduces the picture: the colour steps before it take a pass of their own.
            if (before) {
                before->apply(current_, destination_, pictures());
                current_ = destination_;
            }
            imaging::unsharpMask(current_, destination_, step.radius, step.strength, pictures(), after);
            break;
        case Kind::sharpenLuminance:
            imaging::sharpenLuminance(current_, destination_, step.strength, step.radius, pictures(), before, after);
            break;
        }
        if (before_) before_->clear();
        before_ = nullptr;
        program_->clear();
        current_ = destination_;
    }

    base::ConstPixelView current_;
    base::PixelView destination_;
    RenderContext& context_;
    int stretch_ = 0;
    imaging::PointProgram* program_;
    imaging::PointProgram* before_ = nullptr;  // the colour steps that the waiting step runs first
    NeighbourStep waiting_;
};

// Every value not finite as 0 and within its key's range, as the chain reads settings.
ImageAdjustments heldToRanges(const ImageAdjustments& adjustments) {
    ImageAdjustments held;
    for (const auto key : ImageAdjustments::allKeys()) held.set(key, adjustments[key]);
    return held;
}

}  // namespace

ImageAdjustments::Levelling ImageAdjustments::level(const FrameMotion& motion, base::Size size) const {
    const double c = horizon / 100;
    if (!(c > 0) || !motion.tilt) return {straighten, zoom(size, std::abs(straighten))};
    const ClosedRange turns{-kMaxHorizonTurn, kMaxHorizonTurn};
    ClosedRange limits = turns;
    if (motion.tiltRange) {
        limits.lower = turns.clamped(motion.tiltRange->lower);
        limits.upper = std::max(turns.clamped(motion.tiltRange->upper), limits.lower);
    }
    const double degrees = straighten + c * limits.clamped(*motion.tilt);
    const double zoomAngle =
        motion.tiltRange ? std::max(std::abs(straighten + c * limits.lower), std::abs(straighten + c * limits.upper))
                         : std::abs(degrees);
    return {degrees, zoom(size, zoomAngle)};
}

double ImageAdjustments::zoom(base::Size size, double degrees) {
    if (!(size.width > 0 && size.height > 0)) return 1;
    const double a = std::abs(degrees) * std::numbers::pi / 180;
    const double ratio = std::max(size.width / size.height, size.height / size.width);
    return std::cos(a) + ratio * std::sin(a);
}

double ImageAdjustments::speedBlurAmount(std::optional<double> speed) const {
    if (!(speedBlur > 0)) return 0;
    const double strength = speedBlur / 100;
    if (speedBlurAlways >= 0.5) return strength;
    if (!speed || !std::isfinite(*speed)) return 0;
    const double t =
        Easing::clamp01((*speed - kSpeedBlurSpeeds.lower) / (kSpeedBlurSpeeds.upper - kSpeedBlurSpeeds.lower));
    return Easing::smoothstep(t) * strength;
}

std::optional<EdgeBlur> ImageAdjustments::edgeBlur(std::optional<double> speed) const {
    const double amount = speedBlurAmount(speed);
    if (!(amount > 0)) return std::nullopt;
    // The record's constructor holds each value to its range.
    return EdgeBlur(amount, speedBlurX / 100, speedBlurY / 100, speedBlurMiddle / 100, speedBlurBottom / 100, 0);
}

void ImageAdjustments::apply(const base::ConstPixelView& source, const base::PixelView& destination,
                             const FrameMotion& motion, RenderContext& context) const {
    if (source.width != destination.width || source.height != destination.height) {
        throw std::invalid_argument("the adjusted picture differs in size from its source");
    }
    if (source.width <= 0 || source.height <= 0) return;
    if (isIdentity() && !motion.rush) {
        if (source.data != destination.data) imaging::copy(source, destination, context.pictures());
        return;
    }
    const ImageAdjustments a = heldToRanges(*this);
    Chain chain(source, destination, context);
    const double width = source.width, height = source.height;
    const double minSide = std::min(width, height);
    const base::Point centre{width / 2, height / 2};

    const Levelling levelling = a.level(motion, {width, height});
    if (levelling.degrees != 0 || levelling.zoom > 1.0001) {
        const auto turn = imaging::Affine::rotation(centre, levelling.degrees, levelling.zoom);
        chain.thenApart([&](const base::ConstPixelView& from, const base::PixelView& into) {
            imaging::warp(from, into, turn, imaging::Edges::replicate, chain.pictures());
        });
    }

    if (a.exposure != 0 || a.temperature != 0 || a.tint != 0) {
        chain.program().srgbToLinear();
        if (a.exposure != 0) chain.program().exposure(a.exposure);
        if (a.temperature != 0 || a.tint != 0) {
            chain.program().temperatureAndTint({6500 + 35 * a.temperature, 0.6 * a.tint}, {6500, 0});
        }
        chain.program().linearToSrgb();
    }

    if (a.highlights < 0 || a.shadows != 0) {
        const double pull = 1 + std::min(a.highlights, 0.0) / 100;
        chain.then({NeighbourStep::Kind::highlightShadow, pull, a.shadows / 100, minSide * 0.01});
    }

    if (a.highlights > 0) {
        const double w = a.highlights / 100;
        const std::array<imaging::Point, 5> points{
            {{0, 0}, {0.25, 0.25}, {0.5, 0.5 + 0.03 * w}, {0.75, 0.75 + 0.1 * w}, {1, 1}}};
        chain.program().toneCurve(points);
    }

    const double d = a.dehaze / 100;
    if (d > 0) {
        // The black point raised to k and the range stretched back to full.
        const double k = 0.06 * d;
        const double scale = 1 / (1 - k), bias = -k / (1 - k);
        chain.program().colourMatrix({{scale, 0, 0, bias}, {0, scale, 0, bias}, {0, 0, scale, bias}});
        chain.then({NeighbourStep::Kind::unsharpMask, 0.55 * d, 0, minSide * 0.025});
    }

    const double contrast = 1 + (a.contrast / 100) * (a.contrast > 0 ? 0.35 : 0.5) + 0.1 * d;
    const double saturation = std::max(1 + a.saturation / 100 + 0.15 * d, 0.0);
    if (contrast != 1 || saturation != 1) chain.program().colourControls(0, contrast, saturation);
    if (a.vibrance != 0) chain.program().vibrance(a.vibrance / 100);

    if (a.sharpness > 0) {
        const double radius = std::max(minSide * 1.5 / 1080, 1.0);
        chain.then({NeighbourStep::Kind::sharpenLuminance, a.sharpness / 100 * 1.2, 0, radius});
    }

    const std::optional<EdgeBlur> speedBlur = a.edgeBlur(motion.speed);
    const std::optional<EdgeBlur> look = motion.rush ? std::optional(motion.rush->look(speedBlur)) : speedBlur;
    std::optional<imaging::Vignette> vignette;
    if (a.vignette > 0) {
        vignette.emplace(centre, std::hypot(width, height) * 0.42, a.vignette / 100, 0.6,
                         context.pictures().fastPaths());
    }
    if (look) {
        // The vignette darkens the edge blur's rows as they are made.
        chain.then([&](const base::ConstPixelView& from, const base::PixelView& into) {
            look->apply(from, into, context, vignette ? &*vignette : nullptr);
        });
    } else if (vignette) {
        chain.then([&](const base::ConstPixelView& from, const base::PixelView& into) {
            vignette->apply(from, into, chain.pictures());
        });
    }
    chain.finish();
}

}  // namespace quarrow
