#include "Platform/Imaging/FlowInterpolator.h"

#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/Scratch.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quarrow::imaging {
namespace {

constexpr int kFlowLongSide = 720;
constexpr int kLeastSide = 16;
// Forward-backward mismatch (flow grid pixels) at which a sample's visibility falls to 1/e.
constexpr float kMismatchScale = 1.5F;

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

}  // namespace

struct FlowInterpolator::State {
    cv::Ptr<cv::DISOpticalFlow> flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_FAST);
    cv::Mat reduced;                      // a frame in grey at full size, before shrinking to the grid
    cv::Mat greyFirst, greySecond;        // the pair on the flow's grid
    cv::Mat forward, backward;            // first → second and back, in grid pixels
    cv::Mat visibleFirst, visibleSecond;  // how surely each grid point of a frame is seen in the other
    cv::Mat towardsFirst, towardsSecond;  // the flows from the phase to each frame
    cv::Mat share, shareFull;             // the first frame's weight in the blend, on the grid and full
    cv::Mat mapFirst, mapSecond;          // where each output pixel samples each frame
    cv::Mat warpedFirst, warpedSecond;    // each frame moved to the phase
    bool kept = false;                    // the mats above describe the last pair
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

    cv::Size greySize() const {
        const double factor = std::max(1.0, static_cast<double>(std::max(width, height)) / kFlowLongSide);
        return {std::max(1, static_cast<int>(std::lround(width / factor))),
                std::max(1, static_cast<int>(std::lround(height / factor)))};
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
                    const float mismatch = std::hypot(u + returned.x, v + returned.y) / kMismatchScale;
                    out[x] = std::exp(-mismatch * mismatch);
                }
            }
        });
    }

    void computeFlows(const base::ConstPixelView& first, const base::ConstPixelView& second, Pair pair) {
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
        flow->calc(greyFirst, greySecond, forward);
        flow->calc(greySecond, greyFirst, backward);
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

        const cv::Size full(width, height);
        const cv::Mat firstPixels = detail::matOf(first);
        const cv::Mat secondPixels = detail::matOf(second);
        sampleMap(towardsFirst, mapFirst);
        cv::remap(firstPixels, warpedFirst, mapFirst, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        sampleMap(towardsSecond, mapSecond);
        cv::remap(secondPixels, warpedSecond, mapSecond, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::resize(share, shareFull, full, 0, 0, cv::INTER_LINEAR);

        detail::parallelRows(height, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                detail::mixPixelsByMask(warpedFirst.ptr<std::uint8_t>(y), warpedSecond.ptr<std::uint8_t>(y),
                                        shareFull.ptr<float>(y), output.row(y), width);
            }
        });
    }

    // Where each output pixel samples a frame: its own place moved by `towards`, enlarged from the grid.
    void sampleMap(const cv::Mat& towards, cv::Mat& map) {
        cv::resize(towards, map, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
        const float sx = static_cast<float>(width) / static_cast<float>(towards.cols);
        const float sy = static_cast<float>(height) / static_cast<float>(towards.rows);
        detail::parallelRows(height, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                auto* m = map.ptr<float>(y);
                for (int x = 0; x < width; ++x) {
                    m[2 * x] = static_cast<float>(x) + m[2 * x] * sx;
                    m[2 * x + 1] = static_cast<float>(y) + m[2 * x + 1] * sy;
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
