/*
 * Builds the clips of a montage and keeps their range and their re-timing in step. For a ride, the
 * warp is worked out first and the stored start and end are read back from it, so they can differ
 * from the seconds asked for. A photo has no warp, and its range is simply 0 to its time on
 * screen.
 */
#include "QuarrowKit/Rides/Montage/MontageSegment.h"

#include <algorithm>
#include <limits>

namespace quarrow {

MontageSegment::MontageSegment(Source source, double start, double end, Framing framing, bool slowZoom,
                               ImageAdjustments adjust, ClipTransition transition, ClipEffects effects,
                               std::optional<ClipWarp> warp)
    : source_(std::move(source)),
      start_(start),
      end_(end),
      framing_(std::move(framing)),
      slowZoom_(slowZoom),
      adjust_(std::move(adjust)),
      transition_(transition),
      effects_(std::move(effects)),
      warp_(std::move(warp)) {}

MontageSegment MontageSegment::forRide(std::shared_ptr<const Ride> ride, double start, double end, Framing framing,
                                       ImageAdjustments adjust, ClipTransition transition, ClipEffects effects) {
    // Made before the return statement, which moves `ride` and `effects` away.
    ClipWarp warp = ClipWarp::forRange(start, end, effects, ride->duration());
    const double warpStart = warp.start(), warpEnd = warp.end();
    return {std::move(ride), warpStart,          warpEnd,        std::move(framing), false, std::move(adjust),
            transition,      std::move(effects), std::move(warp)};
}

MontageSegment MontageSegment::forPhoto(std::shared_ptr<const Photo> photo, double duration, Framing framing,
                                        bool slowZoom, ImageAdjustments adjust, ClipTransition transition) {
    return {std::move(photo),  0,          std::max(duration, 0.0), std::move(framing), slowZoom,
            std::move(adjust), transition, ClipEffects::none(),     std::nullopt};
}

std::shared_ptr<const Ride> MontageSegment::ride() const {
    const auto* ride = std::get_if<std::shared_ptr<const Ride>>(&source_);
    return ride ? *ride : nullptr;
}

std::shared_ptr<const Photo> MontageSegment::photo() const {
    const auto* photo = std::get_if<std::shared_ptr<const Photo>>(&source_);
    return photo ? *photo : nullptr;
}

// A ride clip's range is in source seconds, so its length is not the playing time: 4 s of source
// at half speed play for 8 s.
double MontageSegment::duration() const { return warp_ ? warp_->duration() : end_ - start_; }

double MontageSegment::available() const {
    const auto ride = this->ride();
    if (!ride) return std::numeric_limits<double>::infinity();
    // Builds a new warp over the rest of the ride instead of using `warp_`, which ends where the
    // clip does now.
    return ClipWarp::forRange(start_, ride->duration(), effects_, ride->duration()).duration();
}

MontageSegment MontageSegment::playing(double length) const {
    MontageSegment copy = *this;
    if (const auto ride = this->ride()) {
        ClipWarp warp = ClipWarp::forPlaying(start_, length, effects_, ride->duration());
        // The range must follow the new warp, since `clipMarks` and the title spans read both.
        // Transition, texts, text key and picture settings stay as copied.
        copy.start_ = warp.start();
        copy.end_ = warp.end();
        copy.slowZoom_ = false;
        copy.warp_ = std::move(warp);
    } else {
        copy.start_ = 0;
        copy.end_ = std::max(length, 0.0);
        copy.effects_ = ClipEffects::none();
        copy.warp_ = std::nullopt;
    }
    return copy;
}

}  // namespace quarrow
