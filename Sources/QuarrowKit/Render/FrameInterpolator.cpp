#include "QuarrowKit/Render/FrameInterpolator.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Imaging/ImagingError.h"
#include "QuarrowKit/Render/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace quarrow {
namespace {

using Pair = imaging::FlowInterpolator::Pair;

// The smallest side interpolated, as the converter this stands in for allowed.
constexpr int kLeastSide = 64;
// Failures in a row counted, enough to reach the longest back-off.
constexpr int kMostDoublings = 16;

FrameInterpolator::Processor flowProcessor() {
    // Shared by the copies of the function; only ever called under the interpolator's lock.
    auto flow = std::make_shared<imaging::FlowInterpolator>();
    return [flow](const base::ConstPixelView& first, const base::ConstPixelView& second, double phase,
                  const base::PixelView& out, Pair pair,
                  imaging::Context& context) { flow->interpolate(first, second, phase, out, pair, context); };
}

bool hasSize(const base::ConstPixelView& view, int width, int height) {
    return view.width == width && view.height == height;
}

}  // namespace

FrameInterpolator::FrameInterpolator(int width, int height, Processor processor)
    : width_(width), height_(height), processor_(std::move(processor)) {}

std::shared_ptr<FrameInterpolator> FrameInterpolator::shared(base::Size size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) {
        throw std::invalid_argument("frame interpolation: the frame size is not a finite number");
    }
    const int width = base::clampedRound<int>(size.width);
    const int height = base::clampedRound<int>(size.height);
    static std::mutex registryLock;
    static std::map<std::pair<int, int>, std::shared_ptr<FrameInterpolator>> registry;  // guarded by registryLock
    const std::lock_guard guard(registryLock);
    auto& interpolator = registry[{width, height}];
    if (!interpolator) interpolator = std::make_shared<FrameInterpolator>(width, height);
    return interpolator;
}

bool FrameInterpolator::ready(base::Size size) {
    const auto interpolator = shared(size);
    interpolator->start();
    return interpolator->state() == State::ready;
}

FrameInterpolator::State FrameInterpolator::state() const {
    const std::lock_guard guard(lock_);
    return state_;
}

void FrameInterpolator::start() {
    const std::lock_guard guard(lock_);
    startLocked();
}

void FrameInterpolator::startLocked() {
    if (state_ != State::idle) return;
    if (width_ < kLeastSide || height_ < kLeastSide) {
        state_ = State::unsupported;
        return;
    }
    if (!processor_) processor_ = flowProcessor();
    state_ = State::ready;
}

Pair FrameInterpolator::pairOf(double frameTime, double frameDuration, const base::Rect& crop) const {
    if (!lastPair_ || !(lastPair_->crop == crop)) return Pair::unrelated;
    const double tolerance = 0.01 * frameDuration;
    if (std::abs(lastPair_->frame - frameTime) < tolerance) return Pair::same;
    if (std::abs(frameTime - lastPair_->frame - frameDuration) < tolerance) return Pair::next;
    return Pair::unrelated;
}

bool FrameInterpolator::frame(const base::ConstPixelView& first, const base::ConstPixelView& second, double fraction,
                              double frameTime, double frameDuration, const base::Rect& crop,
                              const base::PixelView& out, RenderContext& context, Use use) {
    const std::lock_guard guard(lock_);
    startLocked();
    if (state_ != State::ready) return false;
    if (!hasSize(first, width_, height_) || !hasSize(second, width_, height_) || !hasSize(out, width_, height_)) {
        return false;
    }
    if (use == Use::preview && backOffLeft_ > 0) {
        --backOffLeft_;
        return false;
    }
    try {
        processor_(first, second, fraction, out, pairOf(frameTime, frameDuration, crop), context.pictures());
    } catch (const imaging::ImagingError&) {
        lastPair_.reset();
        failuresInARow_ = std::min(failuresInARow_ + 1, kMostDoublings);
        backOffLeft_ = std::min(1 << (failuresInARow_ - 1), kLongestBackOff);
        if (use == Use::exporting) throw;
        return false;
    }
    lastPair_ = LastPair{frameTime, crop};
    failuresInARow_ = 0;
    backOffLeft_ = 0;
    return true;
}

}  // namespace quarrow
