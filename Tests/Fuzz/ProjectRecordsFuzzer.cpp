// The picture, effect and timing records come from the project file, where a damaged or hand-edited
// entry must fail to decode or decode into a value that stays within its ranges, writes back to itself,
// and whose time warp (built for every clip of a timeline) finishes.

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Align/SyncMark.h"
#include "QuarrowKit/Audio/MusicSettings.h"
#include "QuarrowKit/Render/ClipEffects.h"
#include "QuarrowKit/Render/ClipWarp.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/ImageLook.h"
#include "QuarrowKit/Render/Transition.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using quarrow::base::Json;

// Keeps the results alive so that the work is not optimised away.
volatile double sink;

// Reads `json` as T; a value that reads must write back to an equal value.
template <class T>
void roundTrip(const Json& json) {
    try {
        const T value = T::fromJson(json);
        if (!(T::fromJson(value.toJson()) == value)) __builtin_trap();
    } catch (const quarrow::base::DataError&) {
    }
}

void checkEffects(const Json& json) {
    using namespace quarrow;
    ClipEffects effects;
    try {
        effects = ClipEffects::fromJson(json);
    } catch (const base::DataError&) {
        return;
    }
    if (!(ClipEffects::fromJson(effects.toJson()) == effects)) __builtin_trap();
    for (const auto& change : effects.speeds) {
        if (!SpeedChange::speedRange.contains(change.speed()) || !(change.start() <= change.end())) __builtin_trap();
    }
    for (const auto& freeze : effects.freezes) {
        if (!FreezeFrame::holdRange.contains(freeze.hold())) __builtin_trap();
    }
    for (const double limit : {0.0, 7.5, 600.0}) {
        const auto ranged = ClipWarp::forRange(0.5, limit, effects, limit);
        const auto playing = ClipWarp::forPlaying(0, 30, effects, limit);
        sink = ranged.duration() + playing.duration() +
               ranged.soundLevel().value_or(std::vector<ClipWarp::LevelPoint>{}).size();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json json;
    try {
        json = quarrow::base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const quarrow::base::DataError&) {
        return 0;
    }
    if (!json.is_object()) return 0;
    checkEffects(json);
    roundTrip<quarrow::Framing>(json);
    roundTrip<quarrow::FramingSet>(json);
    roundTrip<quarrow::ClipTransition>(json);
    roundTrip<quarrow::ImageAdjustments>(json);
    roundTrip<quarrow::ImageLook>(json);
    roundTrip<quarrow::MusicSettings>(json);
    try {
        const auto mark = quarrow::SyncMark::fromJson(json);
        sink = mark.a + mark.b;
    } catch (const quarrow::base::DataError&) {
    }
    return 0;
}
