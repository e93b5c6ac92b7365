/*
 * Draws small previews of the looks in a background job and delivers them together as one map. A
 * request becomes a key and a job; the job obtains the poster, shrinks it once and draws each look
 * from that one copy. The drawing functions work only on their arguments and local data, while
 * `LookThumbnailer` holds the task and the delivery callback. A run without a usable poster ends
 * without calling that callback.
 */
#include "Inspectors/LookThumbnails.h"

#include "Inspectors/LooksGallery.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/Resample.h"
#include "QuarrowKit/Render/FrameMotion.h"
#include "QuarrowKit/Render/RenderContext.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace quarrow::app {

ThumbSize thumbSize(int width, int height, int maxSide) {
    const int longest = std::max(width, height);
    // The cap at 1 prevents enlarging, and the test for a positive side avoids dividing by zero.
    const double scale = longest > 0 ? std::min(static_cast<double>(maxSide) / longest, 1.0) : 1.0;
    // The lower bound of 1 matters for long, thin pictures: 4000 × 10 at 180 has a scale of 0.045,
    // so the short side comes to 0.45, is cut to 0 and is raised to 1.
    return {std::max(base::clampedCast<int>(scale * width), 1), std::max(base::clampedCast<int>(scale * height), 1)};
}

std::shared_ptr<const base::Bitmap> downscaledPoster(const base::Bitmap& picture, int maxSide) {
    const ThumbSize size = thumbSize(picture.width(), picture.height(), maxSide);
    auto small = base::Bitmap::make(size.width, size.height);
    // On the calling thread alone: a thumbnail is too small to gain from spreading it over the cores.
    imaging::Context context(imaging::Context::Options{.parallel = false});
    // At an unchanged size there is nothing to average, so the pixels are copied as they are.
    if (size.width == picture.width() && size.height == picture.height()) {
        imaging::copy(picture.view(), small->view(), context);
    } else {
        imaging::resample(picture.view(),
                          {0, 0, static_cast<double>(picture.width()), static_cast<double>(picture.height())},
                          small->view(), imaging::Resampling::area, context);
    }
    // Premultiplied pixels made opaque: whatever was transparent now shows black.
    for (int y = 0; y < small->height(); ++y) {
        // Rows are found by the stride rather than by four times the width, so padding at a row's
        // end does no harm.
        std::uint8_t* row = small->mutableData() + y * small->stride();
        for (int x = 0; x < small->width(); ++x) row[4 * x + 3] = 255;
    }
    return small;
}

LookThumbs renderLookThumbs(const base::Bitmap& poster, const std::vector<ImageLook>& looks, std::stop_token stop) {
    LookThumbs thumbs;
    std::shared_ptr<const base::Bitmap> small;
    try {
        small = downscaledPoster(poster, kLookThumbMaxSide);
    } catch (const std::exception&) {
        return thumbs;
    }
    // Entered before any look is drawn, so the unadjusted picture is there even if every look
    // fails. The map shares this bitmap with the loop, which only reads it.
    thumbs.emplace(kOriginalThumb, small);
    RenderContext context(imaging::Context::Options{.parallel = false});
    for (const auto& look : looks) {
        // Checked outside the `try`, so that the handler below cannot take a stop for a look that
        // failed.
        base::throwIfStopped(stop);
        try {
            auto drawn = base::Bitmap::make(small->width(), small->height());
            // Each look starts from the small copy, not from the previous look's result, so the
            // looks do not add up.
            look.adjustments.apply(small->view(), drawn->view(), FrameMotion::none(), context);
            thumbs.insert_or_assign(look.id, std::move(drawn));
        } catch (const std::exception&) {
            // This look shows the placeholder; the others still get their pictures.
        }
    }
    return thumbs;
}

LookThumbnailer::LookThumbnailer(Scheduler& scheduler, const QObject* owner, Delivery delivered)
    : task_(scheduler, owner), delivered_(std::move(delivered)) {}

void LookThumbnailer::request(const base::Uuid& source, std::vector<ImageLook> looks, LookPoster poster) {
    // The key must be built before `looks` is moved into the job below, or its ids would be read
    // from a moved-from vector.
    LookThumbKey key{source, lookIds(looks)};
    task_.run(
        key, 0, WorkPool::interactiveWork,
        [looks = std::move(looks), poster = std::move(poster)](std::stop_token stop) -> std::optional<LookThumbs> {
            const auto picture = poster ? poster(stop) : nullptr;
            // An empty optional means there was no poster. It differs from an empty map, which
            // means the small copy could not be made and which is still delivered.
            if (!picture) return std::nullopt;
            return renderLookThumbs(*picture, looks, stop);
        },
        [this](TaskResult<std::optional<LookThumbs>> result) {
            // A poster that failed counts as none: the tiles keep the pictures they have.
            if (!result.ok() || !result.value()) return;
            delivered_(std::move(*result.value()));
        });
}

}  // namespace quarrow::app
