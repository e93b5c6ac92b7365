#include "QuarrowKit/Render/FrameDuration.h"

#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quarrow {
namespace {

struct NTSCRate {
    double rate;
    std::int32_t timescale;  // one frame lasts 1001 ticks of it
};

constexpr std::array<NTSCRate, 4> kNTSCRates = {{{23.976, 24000}, {29.97, 30000}, {59.94, 60000}, {119.88, 120000}}};
constexpr double kNTSCTolerance = 0.02;
constexpr double kDefaultRate = 30;

}  // namespace

media::MediaTime frameDuration(double sourceRate, std::optional<double> maxFPS) {
    double rate = sourceRate > 0 ? sourceRate : kDefaultRate;
    if (maxFPS && *maxFPS > 0 && *maxFPS + 0.5 < rate) rate /= std::ceil(rate / *maxFPS);
    for (const NTSCRate& ntsc : kNTSCRates) {
        if (std::abs(rate - ntsc.rate) < kNTSCTolerance) return {1001, ntsc.timescale};
    }
    // The timescale of one tick per frame must be a positive 32-bit number.
    const auto framesPerSecond = std::max(base::clampedRound<std::int32_t>(rate), std::int32_t{1});
    return {1, framesPerSecond};
}

}  // namespace quarrow
