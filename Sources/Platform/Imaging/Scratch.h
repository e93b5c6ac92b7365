#pragma once

// Inside the imaging folder only: the OpenCV side of a `Context`.

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/Enlargement.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/ImagingError.h"
#include "Platform/Imaging/WorkerPool.h"

#include <opencv2/core.hpp>

#include <array>
#include <optional>
#include <vector>

namespace quarrow::imaging::detail {

/// Taps of one direction of a Lanczos resampling: for output pixel i, the source pixels
/// index[i·taps + k] (edges repeated) with weights weight[i·taps + k].
struct LanczosTaps {
    int taps = 0;
    std::vector<int> index;
    std::vector<float> weight;
};

/// The reused buffers of one context, each named after the stage that owns it; `cv::Mat::create` keeps a
/// buffer whose size and type already fit.
struct Scratch {
    bool fastPaths = true;  // the context's option, for the steps that are handed the scratch alone
    cv::Mat small;          // Gaussian and zoom blurs: the reduced copy and its blur
    cv::Mat smallBlurred;
    cv::Mat unblurred;               // Gaussian blur in place, unsharp mask: the picture before
    Enlarger enlarger;               // blurs read by rows: from the reduced copy to full size …
    cv::Mat wideBlurred;             // … and the reduced blur enlarged across
    cv::Mat blurred;                 // zoom blur through a mask: the blur at full size
    cv::Mat luma;                    // luminance sharpening, highlights and shadows
    std::vector<float> stripeEdges;  // luminance sharpening by stripes: the rows at their edges
    cv::Mat passA;                   // motion and zoom blurs: the running mean before and after a pass
    cv::Mat passB;
    cv::Mat lanczosRows;  // Lanczos: rows resampled across, before resampling down
    LanczosTaps lanczosColumns;
    LanczosTaps lanczosLines;
    std::array<double, 8> lanczosKey{};  // what the taps were made for; they are kept while it holds
};

/// Runs an operation of a context: serial when the context asks, OpenCV's failures as `ImagingError`.
template <typename Work>
void run(Context& context, const char* operation, Work&& work) {
    std::optional<WorkerPool::SerialScope> serial;
    if (!context.parallel()) serial.emplace();
    try {
        work();
    } catch (const cv::Exception& error) {
        throw ImagingError(operation, error.what());
    }
}

inline cv::Mat matOf(const base::PixelView& view) {
    return {view.height, view.width, CV_8UC4, view.data, static_cast<std::size_t>(view.stride)};
}

// OpenCV has no read-only matrix: the result is only ever passed as an input.
inline cv::Mat matOf(const base::ConstPixelView& view) {
    return {view.height, view.width, CV_8UC4, const_cast<std::uint8_t*>(view.data),
            static_cast<std::size_t>(view.stride)};
}

void requireSameSize(const base::ConstPixelView& a, const base::ConstPixelView& b, const char* operation);

}  // namespace quarrow::imaging::detail
