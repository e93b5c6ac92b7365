/*
 * Picks evenly spaced instants of a ride and decodes a small picture at each. The instants are
 * computed in ride seconds, matched to the chapter that holds them, then turned into that
 * chapter's own seconds for the thumbnailer. A failed picture skips its instant only, while a stop
 * request ends the whole call.
 */
#include "QuarrowKit/Rides/Composition/AutoAdjustFrames.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/Thumbnailer.h"
#include "QuarrowKit/Project/Ride.h"

#include <algorithm>
#include <cmath>

namespace quarrow::AutoAdjust {
namespace {

constexpr int kLargestSide = 320;
constexpr double kTolerance = 1;

const Ride::Chapter* chapterHolding(const Ride& ride, double at) {
    const auto& chapters = ride.chapters();
    if (chapters.empty()) return nullptr;
    const auto holding = std::find_if(chapters.begin(), chapters.end(), [at](const Ride::Chapter& c) {
        return c.start <= at && at < c.start + c.duration;
    });
    // Chapter ranges are half open, so the very end of the ride lies in none of them and falls to
    // the last chapter.
    return holding != chapters.end() ? &*holding : &chapters.back();
}

}  // namespace

std::vector<std::shared_ptr<const media::VideoFrame>> frames(const Ride& ride, ClosedRange range, int count,
                                                             std::stop_token stop) {
    const int n = std::max(count, 1);
    const double lo = std::max(range.lower, 0.0);
    const double hi = std::min(ride.duration(), range.upper);
    const double span = std::max(hi - lo, 0.0);
    std::vector<std::shared_ptr<const media::VideoFrame>> result;
    // An infinite or NaN lower bound survives the clamping above and would spoil every instant
    // computed from it.
    if (!std::isfinite(lo) || !std::isfinite(span)) return result;
    for (int i = 0; i < n; ++i) {
        base::throwIfStopped(stop);
        // With lo 10, span 8 and n 4 the instants are 11, 13, 15 and 17.
        const double at = lo + (i + 0.5) * span / n;
        const Ride::Chapter* chapter = chapterHolding(ride, at);
        if (!chapter) break;
        if (!chapter->asset) continue;  // a chapter whose file was never opened has no picture to give
        try {
            media::Thumbnailer thumbnailer(chapter->asset, {kLargestSide, kLargestSide});
            // The fallback to the last chapter can yield an instant before its start, hence the
            // floor at 0.
            result.push_back(thumbnailer.image(std::max(at - chapter->start, 0.0), kTolerance));
        } catch (const media::MediaError&) {
            // A picture that cannot be made leaves its instant out.
        }
    }
    return result;
}

}  // namespace quarrow::AutoAdjust
