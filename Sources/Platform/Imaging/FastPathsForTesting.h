#pragma once

#include "Platform/Foundation/Bitmap.h"

namespace quarrow::imaging {

class FloatPlane;

// For tests: steps of our own that give OpenCV's bytes or floats, run by them (`fast`) or by OpenCV, at
// the level where a difference in the last bit of a float shows.

/// While one exists, the loops written for AVX2 stand aside even on a processor that runs them, and the
/// plain loops of ours beside them run instead, for tests that compare those too. Made and ended while no
/// picture work runs.
class PlainLoopsForTesting {
public:
    PlainLoopsForTesting();
    ~PlainLoopsForTesting();
    PlainLoopsForTesting(const PlainLoopsForTesting&) = delete;
    PlainLoopsForTesting& operator=(const PlainLoopsForTesting&) = delete;

private:
    bool previous_;
};

/// `source` reduced to `small`'s size by averaging areas, as the blurs reduce pictures before blurring them
/// (by a power of two both ways).
void reduceByAreaForTesting(const base::ConstPixelView& source, const base::PixelView& small, bool fast);
void reduceByAreaForTesting(const FloatPlane& source, FloatPlane& small, bool fast);

/// The Gaussian blur of a plane of floats made at full size a stripe of rows at a time, as the luminance
/// sharpening reads it (deviations up to 4).
void blurRowsForTesting(const FloatPlane& source, FloatPlane& blurred, double sigma, bool fast);

}  // namespace quarrow::imaging
