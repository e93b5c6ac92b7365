#pragma once

// Inside the imaging folder only.

#include <opencv2/core.hpp>

namespace quarrow::imaging::detail {

/// What `cv::warpAffine(source, destination, matrix, destination.size(), cv::INTER_LINEAR |
/// cv::WARP_INVERSE_MAP, border)` writes, `matrix` mapping each destination pixel to where it samples the
/// source. Pictures of 8-bit BGRA with their edges repeated, on a processor with AVX2, take a loop of our
/// own that gives OpenCV's bytes when `fast` (its fixed-point sums, eight pixels at a time); the others are
/// OpenCV's. `destination` must not overlap `source`.
void warpAffine(const cv::Mat& source, cv::Mat& destination, const cv::Matx23d& matrix, int border, bool fast);

}  // namespace quarrow::imaging::detail
