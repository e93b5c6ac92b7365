#pragma once

// Inside the imaging folder only.

#include <opencv2/core.hpp>

#include <cstdint>

namespace quarrow::imaging::detail {

struct Scratch;

/// `gaussianBlur` on OpenCV matrices of 8-bit BGRA or float planes; `destination` may be `source`.
void gaussian(const cv::Mat& source, cv::Mat& destination, double sigma, Scratch& scratch);

/// `source` reduced to `size` by averaging areas (`cv::INTER_AREA`), spread over the cores.
void reduceByArea(const cv::Mat& source, cv::Mat& small, cv::Size size);

class Enlarger;

/// The same blur read a row at a time: a large one stays on its reduced copy, enlarged across only, and
/// each row is enlarged down as it is read, so no full-size enlargement is written and read back. Rows may be read from
/// any thread; a row read stays valid until the same thread reads another.
class BlurredRows {
public:
    /// Blurs `source` (8-bit BGRA or floats); a blur made at full size goes into `full`, which must not be
    /// `source`. `source` and `scratch` must outlive the rows.
    BlurredRows(const cv::Mat& source, double sigma, cv::Mat& full, Scratch& scratch);

    const float* floats(int y) const;
    const std::uint8_t* pixels(int y) const;

private:
    const cv::Mat* blur_ = nullptr;
    const Enlarger* enlarger_ = nullptr;  // set when the blur is on the reduced copy, enlarged across
};

}  // namespace quarrow::imaging::detail
