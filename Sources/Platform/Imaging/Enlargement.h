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

/// A small matrix of floats or 8-bit values (any number of channels) enlarged to `size`, a row at a time.
/// Thread-safe once fitted: each thread passes its own line.
class Enlarger {
public:
    void fit(cv::Size small, cv::Size size);

    const Enlargement& across() const { return across_; }

    /// The two rows of `small` around output row `y` mixed into `line`, which ends with a copy of its last
    /// pixel so that a pixel and the one after it can always be read.
    void mixRows(const cv::Mat& small, int y, std::vector<float>& line) const;
    /// Row `y` of `small` (floats) enlarged into `out`: for a field whose rows are each read once.
    void row(const cv::Mat& small, int y, std::vector<float>& line, float* out) const;

    /// Every row of `small` enlarged across into `wide` (floats), spread over the cores: each output row
    /// is then a mix of two rows of it, which every output row shares with its neighbours.
    void widen(const cv::Mat& small, cv::Mat& wide) const;
    /// Row `y` of the enlargement from `wide` …
    void rowOfWide(const cv::Mat& wide, int y, float* out) const;
    /// … and rounded to bytes.
    void rowOfWide(const cv::Mat& wide, int y, std::uint8_t* out) const;

private:
    Enlargement across_;
    Enlargement down_;
};

}  // namespace quarrow::imaging::detail
