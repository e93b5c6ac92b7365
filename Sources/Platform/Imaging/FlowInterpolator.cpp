#include "Platform/Imaging/FlowInterpolator.h"

#include "Platform/Imaging/Enlargement.h"
#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/Scratch.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace quarrow::imaging {
namespace {

// The flow's grid: the frames at half size or less, at most this long. DIS starts there from its finest
// scale 1, which searches the same pyramid as its "fast" preset on frames twice the size but hands back
// the flow at the grid's size rather than enlarged to twice it.
constexpr int kFlowLongSide = 360;
constexpr int kFinestScale = 1;
constexpr int kLeastSide = 16;
// The smallest grid DIS searches from its finest scale 1 without running off its pyramid: below these
// sides it reads past its levels (a crash) or refuses the picture.
constexpr int kLeastGridShortSide = 32;
constexpr int kLeastGridLongSide = 64;
// Forward-backward mismatch (flow grid pixels) at which a sample's visibility falls to 1/e.
constexpr float kMismatchScale = 0.75F;

struct Vector {
    float x;
    float y;
};

// Bilinear sample of a two-channel float matrix at index coordinates, edges repeated.
Vector sampleFlow(const cv::Mat& flow, float x, float y) {
    x = std::clamp(x, 0.0F, static_cast<float>(flow.cols - 1));
    y = std::clamp(y, 0.0F, static_cast<float>(flow.rows - 1));
    const int x0 = std::min(static_cast<int>(x), flow.cols - 2 < 0 ? 0 : flow.cols - 2);
    const int y0 = std::min(static_cast<int>(y), flow.rows - 2 < 0 ? 0 : flow.rows - 2);
    const int x1 = std::min(x0 + 1, flow.cols - 1);
    const int y1 = std::min(y0 + 1, flow.rows - 1);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const auto* top = flow.ptr<float>(y0);
    const auto* bottom = flow.ptr<float>(y1);
    const auto mix = [&](int c) {
        const float upper = top[2 * x0 + c] + (top[2 * x1 + c] - top[2 * x0 + c]) * fx;
        const float lower = bottom[2 * x0 + c] + (bottom[2 * x1 + c] - bottom[2 * x0 + c]) * fx;
        return upper + (lower - upper) * fy;
    };
    return {mix(0), mix(1)};
}

float sampleNearest(const cv::Mat& plane, float x, float y) {
    const int column = std::clamp(static_cast<int>(std::lround(x)), 0, plane.cols - 1);
    const int row = std::clamp(static_cast<int>(std::lround(y)), 0, plane.rows - 1);
    return plane.at<float>(row, column);
}

// Rows of the output made at once by one thread: the fields, maps and moved frames of this many rows stay
// in cache between the steps.
constexpr int kRowsAtOnce = 8;

// A row of flow at full size, as the places that the pixels of output row `y` sample.
OLVARA_VECTOR_CLONES void placeRow(float* places, int width, float y, float sx, float sy) {
    for (int x = 0; x < width; ++x) {
        places[2 * x] = static_cast<float>(x) + places[2 * x] * sx;
        places[2 * x + 1] = y + places[2 * x + 1] * sy;
    }
}

// One thread's working rows for `warpAndBlend`, kept for the thread's life: allocated once per picture
// width rather than once per frame.
struct StripeBuffers {
    cv::Mat mapFirst, mapSecond;
    cv::Mat warpedFirst, warpedSecond;
    cv::Mat share;

    void fit(int width) {
        mapFirst.create(kRowsAtOnce, width, CV_32FC2);
        mapSecond.create(kRowsAtOnce, width, CV_32FC2);
        warpedFirst.create(kRowsAtOnce, width, CV_8UC4);
        warpedSecond.create(kRowsAtOnce, width, CV_8UC4);
        share.create(kRowsAtOnce, width, CV_32FC1);
    }
};

StripeBuffers& stripeBuffers() {
    thread_local StripeBuffers buffers;
    return buffers;
}

}  // namespace

struct FlowInterpolator::State {
    // One per direction, so that the two flows are computed at once, each keeping its buffers.
    std::array<cv::Ptr<cv::DISOpticalFlow>, 2> flows{disFlow(), disFlow()};
    cv::Mat reduced;                      // a frame in grey at full size, before shrinking to the grid
    cv::Mat greyFirst, greySecond;        // the pair on the flow's grid
    cv::Mat forward, backward;            // first → second and back, in grid pixels
    cv::Mat visibleFirst, visibleSecond;  // how surely each grid point of a frame is seen in the other
    cv::Mat towardsFirst, towardsSecond;  // the flows from the phase to each frame
    cv::Mat share;                        // the first frame's weight in the blend, on the grid
    detail::Enlarger enlarger;            // from the grid to the frames …
    cv::Mat wideFirst, wideSecond;        // … and the towards flows …
    cv::Mat wideShare;                    // … and the share enlarged across
    bool kept = false;                    // the mats above describe the last pair
    bool fastPaths = true;                // the context's option, for the steps that follow
    int width = 0;
    int height = 0;
    int computations = 0;

    void grey(const base::ConstPixelView& frame, cv::Mat& into) {
        const cv::Mat pixels = detail::matOf(frame);
        if (greySize() == pixels.size()) {
            cv::cvtColor(pixels, into, cv::COLOR_BGRA2GRAY);
        } else {
            cv::cvtColor(pixels, reduced, cv::COLOR_BGRA2GRAY);
            cv::resize(reduced, into, greySize(), 0, 0, cv::INTER_AREA);
        }
    }

    static cv::Ptr<cv::DISOpticalFlow> disFlow() {
        auto flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_FAST);
        flow->setFinestScale(kFinestScale);
        return flow;
    }

    // Reduced as far as the grid's least sides allow, frames too small for it kept whole.
    cv::Size greySize() const {
        const double longSide = std::max(width, height);
        const double shortSide = std::min(width, height);
        const double factor = std::max(1.0, std::min({std::max(2.0, longSide / kFlowLongSide),
                                                      shortSide / kLeastGridShortSide, longSide / kLeastGridLongSide}));
        return {std::max(1, static_cast<int>(std::lround(width / factor))),
                std::max(1, static_cast<int>(std::lround(height / factor)))};
    }

    bool gridIsSearchable() const {
        const cv::Size grid = greySize();
        return std::min(grid.width, grid.height) >= kLeastGridShortSide &&
               std::max(grid.width, grid.height) >= kLeastGridLongSide;
    }

    void visibility(const cv::Mat& there, const cv::Mat& back, cv::Mat& visible) {
        visible.create(there.size(), CV_32FC1);
        detail::parallelRows(there.rows, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const auto* motion = there.ptr<float>(y);
                auto* out = visible.ptr<float>(y);
                for (int x = 0; x < there.cols; ++x) {
                    const float u = motion[2 * x], v = motion[2 * x + 1];
                    const Vector returned = sampleFlow(back, static_cast<float>(x) + u, static_cast<float>(y) + v);
                    const float dx = u + returned.x, dy = v + returned.y;
                    out[x] = std::exp(-(dx * dx + dy * dy) / (kMismatchScale * kMismatchScale));
                }
            }
        });
    }

    void computeFlows(const base::ConstPixelView& first, const base::ConstPixelView& second, Pair pair) {
        if (!gridIsSearchable()) throw ImagingError("frame interpolation", "the frames are too small for optical flow");
        const bool continuing = kept && pair == Pair::next;
        if (continuing) {
            std::swap(greyFirst, greySecond);
        } else {
            grey(first, greyFirst);
        }
        grey(second, greySecond);
        // The flow search starts from the flows in the mats: the last pair's when continuing, none else.
        forward.create(greyFirst.size(), CV_32FC2);
        backward.create(greyFirst.size(), CV_32FC2);
        if (!continuing) {
            forward.setTo(cv::Scalar::all(0));
            backward.setTo(cv::Scalar::all(0));
        }
        // Each flow on one thread: DIS splits its work into many short loops, which cost more spread over
        // the cores than they gain.
        detail::WorkerPool::shared().run(2, [&](int direction, int) {
            const detail::WorkerPool::SerialScope serial;
            if (direction == 0) {
                flows[0]->calc(greyFirst, greySecond, forward);
            } else {
                flows[1]->calc(greySecond, greyFirst, backward);
            }
        });
        visibility(forward, backward, visibleFirst);
        visibility(backward, forward, visibleSecond);
        ++computations;
    }

    void render(const base::ConstPixelView& first, const base::ConstPixelView& second, float t,
                const base::PixelView& output) {
        const float a0 = -(1 - t) * t, b0 = t * t;
        const float a1 = (1 - t) * (1 - t), b1 = -t * (1 - t);
        cv::addWeighted(forward, a0, backward, b0, 0, towardsFirst);
        cv::addWeighted(forward, a1, backward, b1, 0, towardsSecond);

        // The first frame's share at each grid point, by how visible each sampled point is.
        share.create(forward.size(), CV_32FC1);
        detail::parallelRows(share.rows, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const auto* toFirst = towardsFirst.ptr<float>(y);
                const auto* toSecond = towardsSecond.ptr<float>(y);
                auto* out = share.ptr<float>(y);
                for (int x = 0; x < share.cols; ++x) {
                    const auto gx = static_cast<float>(x), gy = static_cast<float>(y);
                    const float w0 =
                        (1 - t) * sampleNearest(visibleFirst, gx + toFirst[2 * x], gy + toFirst[2 * x + 1]);
                    const float w1 = t * sampleNearest(visibleSecond, gx + toSecond[2 * x], gy + toSecond[2 * x + 1]);
                    out[x] = w0 + w1 > 1e-6F ? w0 / (w0 + w1) : 1 - t;
                }
            }
        });

        warpAndBlend(first, second, output);
    }

    // Both frames moved to the phase and blended, in one pass over stripes of rows: the grid's fields,
    // enlarged across once, are enlarged down a few rows at a time (bilinear, as `cv::resize` does), each
    // frame sampled along them and the two mixed while the rows are in cache, so no full-size map or moved
    // frame is ever made.
    void warpAndBlend(const base::ConstPixelView& first, const base::ConstPixelView& second,
                      const base::PixelView& output) {
        enlarger.fit(share.size(), {width, height}, fastPaths);
        enlarger.widen(towardsFirst, wideFirst);
        enlarger.widen(towardsSecond, wideSecond);
        enlarger.widen(share, wideShare);
        const float sx = static_cast<float>(width) / static_cast<float>(share.cols);
        const float sy = static_cast<float>(height) / static_cast<float>(share.rows);
        const cv::Mat firstPixels = detail::matOf(first);
        const cv::Mat secondPixels = detail::matOf(second);
        detail::parallelRows(height, [&](int begin, int end) {
            // Each stripe runs on one thread: OpenCV's remap below is not split further.
            const detail::WorkerPool::SerialScope serial;
            StripeBuffers& b = stripeBuffers();
            b.fit(width);
            for (int top = begin; top < end; top += kRowsAtOnce) {
                const int rows = std::min(kRowsAtOnce, end - top);
                for (int r = 0; r < rows; ++r) {
                    const int y = top + r;
                    enlarger.row(wideFirst, y, b.mapFirst.ptr<float>(r));
                    placeRow(b.mapFirst.ptr<float>(r), width, static_cast<float>(y), sx, sy);
                    enlarger.row(wideSecond, y, b.mapSecond.ptr<float>(r));
                    placeRow(b.mapSecond.ptr<float>(r), width, static_cast<float>(y), sx, sy);
                    enlarger.row(wideShare, y, b.share.ptr<float>(r));
                }
                // Views of `rows` rows: remap sizes its output to its map, and these already fit.
                cv::Mat warpedFirst = b.warpedFirst.rowRange(0, rows);
                cv::Mat warpedSecond = b.warpedSecond.rowRange(0, rows);
                cv::remap(firstPixels, warpedFirst, b.mapFirst.rowRange(0, rows), cv::noArray(), cv::INTER_LINEAR,
                          cv::BORDER_REPLICATE);
                cv::remap(secondPixels, warpedSecond, b.mapSecond.rowRange(0, rows), cv::noArray(), cv::INTER_LINEAR,
                          cv::BORDER_REPLICATE);
                for (int r = 0; r < rows; ++r) {
                    detail::mixPixelsByMask(warpedFirst.ptr<std::uint8_t>(r), warpedSecond.ptr<std::uint8_t>(r),
                                            b.share.ptr<float>(r), output.row(top + r), width);
                }
            }
        });
    }
};

FlowInterpolator::FlowInterpolator() {
    detail::WorkerPool::shared();  // OpenCV's loops run on the pool from its first call on
    state_ = std::make_unique<State>();
}

FlowInterpolator::~FlowInterpolator() = default;

int FlowInterpolator::flowComputationsForTesting() const { return state_->computations; }

void FlowInterpolator::interpolate(const base::ConstPixelView& first, const base::ConstPixelView& second, double phase,
                                   const base::PixelView& output, Pair pair, Context& context) {
    detail::requireSameSize(first, second, "frame interpolation");
    detail::requireSameSize(first, output, "frame interpolation");
    if (first.width < kLeastSide || first.height < kLeastSide) {
        throw std::invalid_argument("frame interpolation: frames must be at least 16 x 16 pixels");
    }
    State& s = *state_;
    if (s.kept && (s.width != first.width || s.height != first.height)) s.kept = false;
    s.width = first.width;
    s.height = first.height;
    s.fastPaths = context.fastPaths();
    const float t = std::isfinite(phase) ? static_cast<float>(std::clamp(phase, 0.0, 1.0)) : 0.0F;
    try {
        detail::run(context, "frame interpolation", [&] {
            if (!(s.kept && pair == Pair::same)) s.computeFlows(first, second, pair);
            s.kept = true;
            s.render(first, second, t, output);
        });
    } catch (...) {
        s.kept = false;
        throw;
    }
}

}  // namespace quarrow::imaging
