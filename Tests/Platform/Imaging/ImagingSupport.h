#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Imaging/ImageBuffer.h"

#include <array>
#include <cstdint>
#include <functional>

namespace quarrow::imaging::testing {

/// A pixel as blue, green, red, alpha.
using Pixel = std::array<int, 4>;

ImageBuffer makePicture(int width, int height, const std::function<Pixel(int x, int y)>& pixelAt);
ImageBuffer flatPicture(int width, int height, Pixel pixel);
/// Opaque noise, the same for the same seed.
ImageBuffer noisePicture(int width, int height, unsigned seed);
/// Opaque and smooth but textured (sums of sines): what optical flow can follow.
ImageBuffer texturePicture(int width, int height, double shiftX = 0, double shiftY = 0);
/// The input of the reference images: colour ramps across, a grey ramp down the left, a dark and a bright
/// square, a white line and a half-transparent corner.
ImageBuffer testCard(int width, int height);

Pixel pixelAt(const base::ConstPixelView& view, int x, int y);
int maxDifference(const base::ConstPixelView& a, const base::ConstPixelView& b);
double meanDifference(const base::ConstPixelView& a, const base::ConstPixelView& b);

}  // namespace quarrow::imaging::testing
