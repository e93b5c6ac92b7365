/*
 * Makes the input pictures of the imaging tests and measures how far two pictures differ. The
 * picture makers all go through makePicture, which asks a function for each pixel and stores it as
 * four bytes. Both difference measures share one walk over the bytes and differ only in what they
 * do with each absolute difference.
 */
#include "ImagingSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace quarrow::imaging::testing {

// Calls the function row by row and from left to right, an order noisePicture depends on to be
// repeatable. Values outside 0 to 255 are clamped, so callers may overshoot.
ImageBuffer makePicture(int width, int height, const std::function<Pixel(int x, int y)>& pixelAt) {
    ImageBuffer picture(width, height);
    const base::PixelView view = picture.view();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = pixelAt(x, y);
            for (int c = 0; c < 4; ++c) view.row(y)[4 * x + c] = static_cast<std::uint8_t>(std::clamp(p[c], 0, 255));
        }
    }
    return picture;
}

ImageBuffer flatPicture(int width, int height, Pixel pixel) {
    return makePicture(width, height, [&](int, int) { return pixel; });
}

ImageBuffer noisePicture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    // Braces evaluate their items from left to right, so the draws always go to blue, green and
    // red in that order.
    return makePicture(width, height, [&](int, int) { return Pixel{byte(random), byte(random), byte(random), 255}; });
}

ImageBuffer texturePicture(int width, int height, double shiftX, double shiftY) {
    return makePicture(width, height, [&](int x, int y) {
        // Subtracting the shift moves the pattern right and down: what was at (0, 0) appears at
        // (shiftX, shiftY).
        const double u = x - shiftX, v = y - shiftY;
        const double a = std::sin(u * 0.11) * std::cos(v * 0.07) + 0.5 * std::sin((u + 2 * v) * 0.05);
        const double b = std::cos(u * 0.031 - v * 0.043) + 0.4 * std::sin(v * 0.13 + u * 0.02);
        // a stays within 1.5 and b within 1.4 of zero, so grey could reach 128 + 90 + 42 = 260;
        // makePicture clamps it.
        const int grey = static_cast<int>(128 + 60 * a + 30 * b);
        return Pixel{grey, static_cast<int>(128 + 70 * b), static_cast<int>(128 + 70 * a), 255};
    });
}

ImageBuffer testCard(int width, int height) {
    return makePicture(width, height, [&](int x, int y) {
        const double u = (x + 0.5) / width, v = (y + 0.5) / height;
        Pixel p{static_cast<int>(255 * (1 - u)), static_cast<int>(255 * v), static_cast<int>(255 * u), 255};
        // Later shapes paint over earlier ones, so the order of these tests is part of the
        // picture.
        if (u < 0.15) {
            const int grey = static_cast<int>(255 * v);
            p = {grey, grey, grey, 255};
        }
        if (u > 0.3 && u < 0.45 && v > 0.2 && v < 0.45) p = {40, 30, 20, 255};     // a dark square
        if (u > 0.6 && u < 0.75 && v > 0.55 && v < 0.8) p = {230, 240, 250, 255};  // a bright one
        if (y == height / 2) p = {255, 255, 255, 255};
        // Colour is halved along with alpha because pixels are premultiplied: 255 becomes 127,
        // which does not exceed the alpha of 128.
        if (u > 0.85 && v < 0.15) p = {p[0] / 2, p[1] / 2, p[2] / 2, 128};  // half transparent
        return p;
    });
}

// Coordinates are not checked; they must lie inside the view.
Pixel pixelAt(const base::ConstPixelView& view, int x, int y) {
    const std::uint8_t* p = view.row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

namespace {

template <typename Visit>
void forEachDifference(const base::ConstPixelView& a, const base::ConstPixelView& b, Visit&& visit) {
    // Sizes are compared first, since the loop reads b with the bounds of a.
    if (a.width != b.width || a.height != b.height) throw std::invalid_argument("pictures of different sizes");
    for (int y = 0; y < a.height; ++y) {
        // Bytes are promoted to int before subtracting, so 10 - 20 is -10 and not a wrapped value.
        // Alpha counts like the colours.
        for (int i = 0; i < 4 * a.width; ++i) visit(std::abs(a.row(y)[i] - b.row(y)[i]));
    }
}

}  // namespace

int maxDifference(const base::ConstPixelView& a, const base::ConstPixelView& b) {
    int most = 0;
    forEachDifference(a, b, [&](int d) { most = std::max(most, d); });
    return most;
}

double meanDifference(const base::ConstPixelView& a, const base::ConstPixelView& b) {
    double sum = 0;
    forEachDifference(a, b, [&](int d) { sum += d; });
    // The mean is over bytes, not pixels. Starting from 4.0 keeps the product in floating point;
    // an empty picture would give NaN.
    return sum / (4.0 * a.width * a.height);
}

}  // namespace quarrow::imaging::testing
