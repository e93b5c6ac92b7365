#include "QuarrowKit/Render/FrameInterpolator.h"

#include "Platform/Imaging/ImagingError.h"
#include "QuarrowKit/Render/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace quarrow {
namespace {

using Pair = imaging::FlowInterpolator::Pair;

// The smallest side interpolated, as the converter this stands in for allowed.
constexpr int kLeastSide = 64;
// Failures in a row counted, enough to reach the longest back-off.
constexpr int kMostDoublings = 16;

FrameInterpolator::Processor flowProcessor() {
    // Shared by the copies of the function; only ever called under its track's lock.
    auto flow = std::make_shared<imaging::FlowInterpolator>();
    return [flow](const base::ConstPixelView& first, const base::ConstPixelView& second, double phase,
                  const base::PixelView& out, Pair pair,
                  imaging::Context& context) { flow->interpolate(first, second, phase, out, pair, context); };
}

bool hasSize(const base::ConstPixelView& view, int width, int height) {
    return view.width == width && view.height == height;
}

}  // namespace

// What one track at one size keeps from call to call.
struct FrameInterpolator::Track {
    struct LastPair {
        double frame;
        base::Rect crop;
    };

    std::mutex lock;                   // held through the processor
    Processor processor;               // guarded by lock; made on first use
    std::optional<LastPair> lastPair;  // the last pair interpolated successfully; guarded by lock
    int failuresInARow = 0;            // guarded by lock
    int backOffLeft = 0;               // preview calls still to answer at once; guarded by lock

    // Requires lock.
    Pair pairOf(double frameTime, double frameDuration, const base::Rect& crop) const {
        if (!lastPair || !(lastPair->crop == crop)) return Pair::unrelated;
        const double tolerance = 0.01 * frameDuration;
        if (std::abs(lastPair->frame - frameTime) < tolerance) return Pair::same;
        if (std::abs(frameTime - lastPair->frame - frameDuration) < tolerance) return Pair::next;
        return Pair::unrelated;
    }
};

FrameInterpolator::FrameInterpolator(ProcessorFactory makeProcessor)
    : makeProcessor_(makeProcessor ? std::move(makeProcessor) : ProcessorFactory(flowProcessor)) {}

FrameInterpolator::~FrameInterpolator() = default;

bool FrameInterpolator::supports(int width, int height) { return width >= kLeastSide && height >= kLeastSide; }

FrameInterpolator::Track& FrameInterpolator::track(int trackID, int width, int height) {
    const std::lock_guard guard(tracksLock_);
    std::unique_ptr<Track>& found = tracks_[{trackID, width, height}];
    if (!found) found = std::make_unique<Track>();
    return *found;
}

bool FrameInterpolator::frame(int trackID, const base::ConstPixelView& first, const base::ConstPixelView& second,
                              double fraction, double frameTime, double frameDuration, const base::Rect& crop,
                              const base::PixelView& out, RenderContext& context, Use use) {
    const int width = first.width;
    const int height = first.height;
    if (!supports(width, height) || !hasSize(second, width, height) || !hasSize(out, width, height)) return false;
    Track& track = this->track(trackID, width, height);
    const std::lock_guard guard(track.lock);
    if (use == Use::preview && track.backOffLeft > 0) {
        --track.backOffLeft;
        return false;
    }
    if (!track.processor) track.processor = makeProcessor_();
    try {
        track.processor(first, second, fraction, out, track.pairOf(frameTime, frameDuration, crop), context.pictures());
    } catch (const imaging::ImagingError&) {
        track.lastPair.reset();
        track.failuresInARow = std::min(track.failuresInARow + 1, kMostDoublings);
        track.backOffLeft = std::min(1 << (track.failuresInARow - 1), kLongestBackOff);
        if (use == Use::exporting) throw;
        return false;
    }
    track.lastPair = Track::LastPair{frameTime, crop};
    track.failuresInARow = 0;
    track.backOffLeft = 0;
    return true;
}

}  // namespace quarrow
