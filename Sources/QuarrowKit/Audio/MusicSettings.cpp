#include "QuarrowKit/Audio/MusicSettings.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Core/ClosedRange.h"

namespace quarrow {
namespace {

constexpr ClosedRange kGain{0, 1};

double fadeLength(double seconds) { return seconds > 0 ? seconds : 0; }

}  // namespace

MusicSettings MusicSettings::fromJson(const base::Json& object) {
    using base::json::value;
    const MusicSettings defaults;
    MusicSettings settings;
    settings.offset = value(object, "offset", defaults.offset);
    settings.volume = kGain.clamped(value(object, "volume", defaults.volume));
    settings.rideVolume = kGain.clamped(value(object, "rideVolume", defaults.rideVolume));
    settings.fadeIn = fadeLength(value(object, "fadeIn", defaults.fadeIn));
    settings.fadeOut = fadeLength(value(object, "fadeOut", defaults.fadeOut));
    settings.snap = value(object, "snap", defaults.snap);
    return settings;
}

base::Json MusicSettings::toJson() const {
    base::Json object = base::Json::object();
    base::json::put(object, "offset", offset);
    base::json::put(object, "volume", volume);
    base::json::put(object, "rideVolume", rideVolume);
    base::json::put(object, "fadeIn", fadeIn);
    base::json::put(object, "fadeOut", fadeOut);
    base::json::put(object, "snap", snap);
    return object;
}

}  // namespace quarrow
