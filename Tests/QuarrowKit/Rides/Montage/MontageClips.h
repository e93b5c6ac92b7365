#pragma once

#include "QuarrowKit/Rides/Montage/MontageSegment.h"
#include "Support/Fixtures.h"

#include <memory>

namespace quarrow::testing {

/// A ride of `seconds` in one chapter, built in memory: montages read only its length, frame rate and
/// whether a chapter has sound.
inline std::shared_ptr<const Ride> rideOf(double seconds, double frameRate = 60, bool sound = false) {
    Ride::Chapter chapter;
    chapter.url = "GX010001.MP4";
    chapter.duration = seconds;
    if (sound) chapter.audioTrack = media::AssetTrack{nullptr, 2};
    return std::make_shared<const Ride>("ride", std::vector{chapter}, base::Size{1920, 1080}, media::Transform{},
                                        frameRate, std::nullopt, Telemetry{}, std::nullopt, 0, RideExtras{});
}

inline std::shared_ptr<const Photo> aPhoto() { return Photo::load(sharedFixture("photos/DSCN0010.jpg")); }

/// Effects that play source `from` … `to` at `speed` without easing.
inline ClipEffects speedEffects(double from, double to, double speed) {
    ClipEffects effects;
    effects.speeds.emplace_back(base::Uuid::random(), from, to, speed, 0);
    return effects;
}

}  // namespace quarrow::testing
