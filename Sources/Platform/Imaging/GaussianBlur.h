#pragma once

// Inside the imaging folder only.

#include <opencv2/core.hpp>

namespace quarrow::imaging::detail {

struct Scratch;

/// `gaussianBlur` on OpenCV matrices of 8-bit BGRA or float planes; `destination` may be `source`.
void gaussian(const cv::Mat& source, cv::Mat& destination, double sigma, Scratch& scratch);

}  // namespace quarrow::imaging::detail
