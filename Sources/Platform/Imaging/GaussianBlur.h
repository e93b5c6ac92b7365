#pragma once

// Inside the imaging folder only.

#include "Platform/Imaging/WorkerPool.h"

#include <opencv2/core.hpp>

#include <cstdint>

namespace quarrow::imaging::detail {

struct Scratch;

/// `gaussianBlur` on OpenCV matrices of 8-bit BGRA or float planes; `destination` may be `source`.
void gaussian(const cv::Mat& source, cv::Mat& destination, double sigma, Scratch& scratch);

/// `source` reduced to `size` by averaging areas (`cv::INTER_AREA`), spread over the cores. Reductions by the
/// same power of two both ways, as the blurs make them, run in loops of our own that give OpenCV's bytes
/// when `fast`; the others, and every reduction without `fast`, are OpenCV's.
void reduceByArea(const cv::Mat& source, cv::Mat& small, cv::Size size, bool fast);

/// Rows begin … end − 1 of the Gaussian blur of a plane of floats of one channel into `into` (from its row 0),
/// as `cv::GaussianBlur` of that row range with edges repeated gives them (the rows beyond the range read
/// from the whole plane), in loops of our own that give OpenCV's floats; false, and nothing done, where
/// they cannot (another kind of matrix, a width not a multiple of 8, a processor without AVX2 and FMA).
bool blurFloatRows(const cv::Mat& source, int begin, int end, double sigma, cv::Mat& into);

class Enlarger;

/// The same blur read a stripe of rows at a time, spread over the cores: a small one is made for each
/// stripe as it is read and a large one stays on its reduced copy, enlarged across only, each row enlarged
/// down as it is read; either way no full-size blur is written and read back.
class BlurredRows {
public:
    /// Blurs `source` (8-bit BGRA or floats); `written` is the picture the reader writes meanwhile (a
    /// blur of it is made from a copy). `source` and `scratch` must outlive the rows.
    BlurredRows(const cv::Mat& source, double sigma, const void* written, Scratch& scratch);

    /// Runs `body(begin, end)` for stripes of rows across the cores; inside it, the rows begin … end − 1 of
    /// the blur may be read, each valid until the same thread reads another.
    void eachStripe(RangeBody body) const;
    const float* floats(int y) const;
    const std::uint8_t* pixels(int y) const;

private:
    const cv::Mat* blur_ = nullptr;       // the reduced blur enlarged across, or what is blurred by stripes
    const Enlarger* enlarger_ = nullptr;  // set when the blur is on the reduced copy
    double sigma_ = 0;                    // above 0 when stripes are blurred as they are read
    int rows_ = 0;
    bool fast_ = true;  // the context's option
};

}  // namespace quarrow::imaging::detail
