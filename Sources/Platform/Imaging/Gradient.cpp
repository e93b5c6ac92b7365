/*
 * Fills float masks with radial and linear gradients, multiplies one mask by another, and darkens
 * pictures towards their edges. Both gradients reduce a pixel centre to one position, which
 * `between` turns into 0 … 1 and `fillMask` writes row by row. The vignette works out its ramp
 * once, on construction; each row is then split into a middle that keeps its pixels and two sides
 * that are darkened, eight pixels at a time where AVX2 allows and singly for the rest.
 */
#include "Platform/Imaging/Gradient.h"

#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/PixelsAvx2.h"
#include "Platform/Imaging/Scratch.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quarrow::imaging {
namespace {

// Fills `mask` with value(x, y) at pixel centres.
template <typename Value>
void fillMask(FloatPlane& mask, Context& context, const char* operation, Value&& value) {
    detail::run(context, operation, [&] {
        // Each range writes only its own rows, but `value` may be called from several threads at
        // once, so it must only read what it captures.
        detail::parallelRows(mask.height(), [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                float* out = mask.row(y);
                const float centreY = static_cast<float>(y) + 0.5F;
                for (int x = 0; x < mask.width(); ++x) out[x] = value(static_cast<float>(x) + 0.5F, centreY);
            }
        });
    });
}

// Where x lies between two edges, 0 … 1: linear from `from` over 1 / `scale`, or, for `hard` edges, a
// step at `at`. Both are worked out and one taken, which keeps the loops free of branches.
float between(float x, float from, float scale, bool hard, float at) {
    const float ramp = detail::within((x - from) * scale, 0.0F, 1.0F);
    const float step = x < at ? 0.0F : 1.0F;
    return hard ? step : ramp;
}

}  // namespace

// Gives `inner` up to radius0 and `outer` from radius1 on, linear in between: with radii 10 and
// 30, a distance of 15 lies at 0.25, so a gradient from 1 to 0 gives 0.75 there.
void radialGradient(FloatPlane& mask, Point center, double radius0, double radius1, float inner, float outer,
                    Context& context) {
    const auto cx = static_cast<float>(center.x), cy = static_cast<float>(center.y);
    const auto r0 = static_cast<float>(radius0), r1 = static_cast<float>(radius1);
    // Written as a negation so that equal, reversed and NaN radii all become a step at radius1;
    // the zero scale then avoids dividing by their difference.
    const bool hard = !(r1 > r0);
    const float scale = hard ? 0.0F : 1 / (r1 - r0);
    fillMask(mask, context, "radial gradient", [&](float x, float y) {
        const float distance = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return inner + (outer - inner) * between(distance, r0, scale, hard, r1);
    });
}

// The dot product with the whole line vector, divided by its squared length, is the fraction of
// the way along: from (0, 0) to (10, 0), x = 2.5 gives 25 / 100 = 0.25.
void linearGradient(FloatPlane& mask, Point point0, Point point1, float start, float end, Context& context) {
    const auto x0 = static_cast<float>(point0.x), y0 = static_cast<float>(point0.y);
    const auto dx = static_cast<float>(point1.x - point0.x), dy = static_cast<float>(point1.y - point0.y);
    const float lengthSquared = dx * dx + dy * dy;
    fillMask(mask, context, "linear gradient", [&](float x, float y) {
        // Coinciding points make the scale infinite and the ramp NaN, but the step is taken
        // instead; its 0 < 0 is false, so the whole mask gets `end`.
        const float t = between((x - x0) * dx + (y - y0) * dy, 0, 1 / lengthSquared, !(lengthSquared > 0), 0);
        return start + (end - start) * t;
    });
}

void multiply(FloatPlane& mask, const FloatPlane& other, Context& context) {
    if (mask.width() != other.width() || mask.height() != other.height()) {
        throw std::invalid_argument("multiply: masks of different sizes");
    }
    detail::run(context, "multiply", [&] {
        detail::parallelRows(mask.height(), [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                float* out = mask.row(y);
                const float* by = other.row(y);
                for (int x = 0; x < mask.width(); ++x) out[x] *= by[x];
            }
        });
    });
}

namespace {

// Pixels first … first + count − 1 of a row.
OLVARA_VECTOR_CLONES void vignetteRow(const std::uint8_t* in, std::uint8_t* out, int first, int count, float dy,
                                      Vignette::Shape v) {
    OLVARA_PIXELS_INDEPENDENT
    for (int x = first; x < first + count; ++x) {
        // x is the column in the whole row, not an offset from `first`, so `in` and `out` must
        // point at the row's start.
        const float dx = static_cast<float>(x) + 0.5F - v.cx;
        const float distance = std::sqrt(dx * dx + dy * dy);
        const float t = detail::within01((distance - v.from) * v.scale + v.offset);
        // A smoothstep of t, flat at both ends so that neither edge of the ramp shows. With
        // strength 0.5 and t 0.5 the gain is 1 − 0.5 · 0.25 · 2 = 0.75. Clamping it to 0 … 1 keeps
        // the product within a byte.
        const float gain = detail::within01(1 - v.strength * t * t * (3 - 2 * t));
        for (int c = 0; c < 3; ++c) {
            out[4 * x + c] = static_cast<std::uint8_t>(in[4 * x + c] * gain + 0.5F);
        }
        out[4 * x + 3] = in[4 * x + 3];
    }
}

#if defined(OLVARA_HAS_AVX2_LOOPS)

// `vignetteRow` eight pixels at a time; returns how many it did (a multiple of 8).
OLVARA_AVX2 int vignetteEight(const std::uint8_t* in, std::uint8_t* out, int first, int count, float dy,
                              Vignette::Shape v) {
    // The operations follow the order of `vignetteRow`, since both loops meet within a row; change
    // one and the other must change with it.
    const __m256 one = _mm256_set1_ps(1), half = _mm256_set1_ps(0.5F);
    const __m256 across = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 dySquared = _mm256_set1_ps(dy * dy);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const int x = first + i;
        const __m256 column = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x)), across);
        const __m256 dx = _mm256_sub_ps(_mm256_add_ps(column, half), _mm256_set1_ps(v.cx));
        const __m256 distance = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dySquared));
        const __m256 t = detail::avx2::within01(
            _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(distance, _mm256_set1_ps(v.from)), _mm256_set1_ps(v.scale)),
                          _mm256_set1_ps(v.offset)));
        const __m256 curve = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(v.strength), t), t),
                                           _mm256_sub_ps(_mm256_set1_ps(3), _mm256_mul_ps(_mm256_set1_ps(2), t)));
        const __m256 gain = detail::avx2::within01(_mm256_sub_ps(one, curve));
        const detail::avx2::Pairs pixels = detail::avx2::pairsOf(in + 4 * x);
        __m256i values[4];
        // Eight pixels of four channels are 32 values, handled as four vectors of two pixels each.
        for (int pair = 0; pair < 4; ++pair) {
            const __m256 p = _mm256_cvtepi32_ps(pixels.whole[pair]);
            values[pair] = detail::avx2::rounded(_mm256_mul_ps(p, detail::avx2::perPair(gain, pair)));
        }
        detail::avx2::store(values, in + 4 * x, out + 4 * x);
    }
    return i;
}

#else

// Doing no pixels leaves the whole run to `vignetteRow`.
int vignetteEight(const std::uint8_t*, std::uint8_t*, int, int, float, Vignette::Shape) { return 0; }

#endif

constexpr float kHardEdgeScale = 1000;

Vignette::Shape vignetteShape(Point center, double radius, double intensity, double falloff) {
    // The ramp reaches `falloff` of the radius to either side: radius 100 and falloff 0.25 give
    // edges 75 and 125 and a scale of 0.02, so t is 0.5 at distance 100.
    const auto inner = static_cast<float>(radius * (1 - falloff));
    const auto outer = static_cast<float>(radius * (1 + falloff));
    // Equal edges make a step at the outer one: a ramp a thousandth of a pixel wide, ending there. A
    // steeper one would lose the clamp's precision far from the edge.
    const bool hard = !(outer > inner);
    // For a step the offset of 1 puts t = 1 exactly at the outer edge and t = 0 a thousandth of a
    // pixel before it.
    return {hard ? outer : inner,         hard ? kHardEdgeScale : 1 / (outer - inner),
            hard ? 1.0F : 0.0F,           static_cast<float>(intensity),
            static_cast<float>(center.x), static_cast<float>(center.y)};
}

}  // namespace

Vignette::Vignette(Point center, double radius, double intensity, double falloff, bool fastPaths)
    : shape_(vignetteShape(center, radius, intensity, falloff)), eights_(fastPaths && detail::hasAvx2()) {}

void Vignette::runPixels(const std::uint8_t* in, std::uint8_t* out, int first, int count, float dy) const {
    // The AVX2 loop stops at a multiple of 8, and the plain loop goes on from there with the up to
    // 7 pixels left.
    const int done = eights_ ? vignetteEight(in, out, first, count, dy, shape_) : 0;
    vignetteRow(in, out, first + done, count - done, dy, shape_);
}

void Vignette::run(int y, const std::uint8_t* in, std::uint8_t* out, int width) const {
    const float dy = static_cast<float>(y) + 0.5F - shape_.cy;
    // The pixels well within the untouched middle (a pixel short of its edge, beyond any rounding) are
    // left as they are.
    const float reach = shape_.from * shape_.from - dy * dy;
    // Half the chord that this row cuts from the inner circle. `from` must be tested by itself, as
    // a negative one (falloff above 1) would square to a positive reach. A centre that is not
    // finite must not reach the casts to int below.
    const float half = shape_.from > 0 && reach > 0 && std::isfinite(shape_.cx) ? std::sqrt(reach) - 1 : 0;
    if (!(half > 1)) {
        runPixels(in, out, 0, width, dy);
        return;
    }
    const auto begin = static_cast<int>(std::clamp(std::ceil(shape_.cx - half), 0.0F, static_cast<float>(width)));
    // With cx 100, `from` 50 and dy 30, half is 39 and columns 61 … 137 are left as they are. The
    // lower bound `begin` keeps the three parts in order, covering each column once, even where
    // the circle lies beside the picture.
    const auto end = static_cast<int>(
        std::clamp(std::floor(shape_.cx + half) - 1, static_cast<float>(begin), static_cast<float>(width)));
    runPixels(in, out, 0, begin, dy);
    // In place the middle already holds its pixels, and `std::copy` may not write to the start of
    // its own source range.
    if (in != out) std::copy(in + std::size_t{4} * begin, in + std::size_t{4} * end, out + std::size_t{4} * begin);
    runPixels(in, out, end, width - end, dy);
}

void vignette(const base::ConstPixelView& source, const base::PixelView& destination, Point center, double radius,
              double intensity, double falloff, Context& context) {
    Vignette(center, radius, intensity, falloff, context.fastPaths()).apply(source, destination, context);
}

}  // namespace quarrow::imaging
