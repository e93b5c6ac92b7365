#pragma once

// Inside the imaging folder only.

#include "Platform/Imaging/WorkerPool.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quarrow::imaging::detail {

struct Scratch;

/// scratch.small, where a reduced copy is made.
cv::Mat& smallOf(Scratch& scratch);
/// scratch.fastPaths, the option of the context whose scratch it is.
bool fastPathsOf(const Scratch& scratch);

/// `gaussianBlur` on OpenCV matrices of 8-bit BGRA or float planes; `destination` may be `source`.
void gaussian(const cv::Mat& source, cv::Mat& destination, double sigma, Scratch& scratch);

/// `source` reduced to `size` by averaging areas (`cv::INTER_AREA`), spread over the cores. Reductions by the
/// same power of two both ways, as the blurs make them, run in loops of our own that give OpenCV's bytes
/// when `fast`; the others, and every reduction without `fast`, are OpenCV's.
void reduceByArea(const cv::Mat& source, cv::Mat& small, cv::Size size, bool fast);

/// OpenCV's Gaussian blur of floats of one channel, edges repeated, a row at a time in loops of our own that
/// give its floats: each row blurred across (`across`), then each row of the result made from the rows
/// `reach()` above to `reach()` below it blurred across (`down`). Only for rows of a width that is a
/// multiple of 8 and kernels of 7 taps or more, where `hasAvx2()` holds. Used from any thread once made.
class FloatRowBlur {
public:
    /// Nothing where our loops cannot give OpenCV's floats.
    static std::optional<FloatRowBlur> make(int width, double sigma);

    int reach() const { return reach_; }
    /// `row` of the plane blurred across into `out`, both `width` floats.
    void across(const float* row, float* out) const;
    /// From `rows[k]`, the row k − reach() below blurred across (k = 0 … 2·reach()).
    void down(const float* const* rows, float* out) const;

private:
    std::vector<float> taps_;
    int reach_ = 0;
    int width_ = 0;
};

/// Rows begin … end − 1 of the Gaussian blur of a plane of floats of one channel into `into` (from its row 0),
/// as `cv::GaussianBlur` of that row range with edges repeated gives them (the rows beyond the range read
/// from the whole plane), in loops of our own that give OpenCV's floats; false, and nothing done, where
/// they cannot (another kind of matrix, a width not a multiple of 8, a kernel of 3 or 5 taps, no AVX2 and
/// FMA code run by OpenCV).
bool blurFloatRows(const cv::Mat& source, int begin, int end, double sigma, cv::Mat& into);

/// One row of `width` floats of the area reduction by `factor` both ways (a power of two, at least 4) of
/// the `factor` rows of `factor` · `width` floats, in the row's own order: the row of what
/// `reduceByArea` gives for a plane of floats whose rows those are.
void reduceFloatRows(const float* const* rows, int factor, int width, float* out);

/// How a blur of deviation `sigma` of a picture of `size` is made on a reduced copy: by `factor` to
/// `size`; nothing where it is made at full size.
struct Reduction {
    int factor;
    cv::Size size;
};
std::optional<Reduction> reductionFor(cv::Size size, double sigma);

class Enlarger;

/// The same blur read a stripe of rows at a time, spread over the cores: a small one is made for each
/// stripe as it is read and a large one stays on its reduced copy, enlarged across only, each row enlarged
/// down as it is read; either way no full-size blur is written and read back.
class BlurredRows {
public:
    /// Blurs `source` (8-bit BGRA or floats); `written` is the picture the reader writes meanwhile (a
    /// blur of it is made from a copy). `source` and `scratch` must outlive the rows.
    BlurredRows(const cv::Mat& source, double sigma, const void* written, Scratch& scratch);
    /// The same blur of a plane of floats of `size` that its caller reduces (where `reductionFor` gives a
    /// reduction): `reduce(small, factor)` fills `small`, of one channel of floats at the reduced size, with
    /// what `reduceByArea` gives for the plane.
    template <typename Reduce>
    BlurredRows(cv::Size size, double sigma, Scratch& scratch, Reduce&& reduce);

    /// Runs `body(begin, end)` for stripes of rows across the cores; inside it, the rows begin … end − 1 of
    /// the blur may be read, each valid until the same thread reads another.
    void eachStripe(RangeBody body) const;
    const float* floats(int y) const;
    const std::uint8_t* pixels(int y) const;

private:
    // The reduced copy in scratch.small made: blurs and widens it, and reads rows from there.
    void fromReduced(cv::Size size, double sigma, const Reduction& reduction, Scratch& scratch);

    const cv::Mat* blur_ = nullptr;       // the reduced blur enlarged across, or what is blurred by stripes
    const Enlarger* enlarger_ = nullptr;  // set when the blur is on the reduced copy
    double sigma_ = 0;                    // above 0 when stripes are blurred as they are read
    int rows_ = 0;
    bool fast_ = true;  // the context's option
};

template <typename Reduce>
BlurredRows::BlurredRows(cv::Size size, double sigma, Scratch& scratch, Reduce&& reduce)
    : rows_(size.height), fast_(fastPathsOf(scratch)) {
    const Reduction reduction = reductionFor(size, sigma).value();
    cv::Mat& small = smallOf(scratch);
    small.create(reduction.size, CV_32FC1);
    reduce(small, reduction.factor);
    fromReduced(size, sigma, reduction, scratch);
}

}  // namespace quarrow::imaging::detail
