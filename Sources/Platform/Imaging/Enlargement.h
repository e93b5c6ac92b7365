#pragma once

// Inside the imaging folder only: reading a small matrix enlarged bilinearly a row at a time, where a
// full-size enlargement would be written once and read once.

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace quarrow::imaging::detail {

/// Where each pixel of a line of `size` pixels samples a line of `source` pixels when enlarged bilinearly
/// with pixel centres aligned, as `cv::resize` does: between `index` and the pixel after it, `fraction`
/// of the way.
struct Enlargement {
    std::vector<int> index;
    std::vector<float> fraction;

    /// Kept while the sizes hold.
    void fit(int source, int size);

private:
    int source_ = 0;
};

/// A small matrix of floats or 8-bit values (1, 2 or 4 channels) enlarged to a size a row at a time: its
/// rows are enlarged across once (`widen`), and each output row is then a mix of two of those, which it
/// shares with its neighbours. Thread-safe once fitted.
class Enlarger {
public:
    /// `fastPaths` as the option of the context whose operation enlarges.
    void fit(cv::Size small, cv::Size size, bool fastPaths = true);

    /// Every row of `small` enlarged across into `wide` (floats), spread over the cores.
    void widen(const cv::Mat& small, cv::Mat& wide) const;
    /// `wide` sized for `small`, ready for `widenRows` …
    void makeWide(const cv::Mat& small, cv::Mat& wide) const;
    /// … rows begin … end − 1 of `small` enlarged across into it on this thread: how a step that makes
    /// `small` in stripes widens each stripe while it is still in the cache, without a pass of its own.
    void widenRows(const cv::Mat& small, cv::Mat& wide, int begin, int end) const;
    /// The two rows of `wide` that row `y` of the enlargement mixes, and the share of the second: the
    /// row is upper + (lower − upper) · share.
    struct Between {
        const float* upper;
        const float* lower;
        float share;
    };
    Between between(const cv::Mat& wide, int y) const;
    /// Row `y` of the enlargement from `wide` …
    void row(const cv::Mat& wide, int y, float* out) const;
    /// … and rounded to bytes.
    void row(const cv::Mat& wide, int y, std::uint8_t* out) const;

private:
    Enlargement across_;
    Enlargement down_;
    bool eights_ = false;  // rows widened eight floats at a time with AVX2
};

}  // namespace quarrow::imaging::detail
