/*
 * Sharpens premultiplied BGRA pictures and evens out their highlights and shadows, judging each
 * pixel against a blur of the picture or of its luminance. An operation may run a point program
 * over each row before the luminance is measured; the program's output then lands in the
 * destination, which takes the place of the source for all later reads. The blur comes next, then
 * a row loop that writes the result and last an optional second program on the finished row. The
 * row loops exist twice: an AVX2 one does whole groups of eight pixels and returns how many, and
 * the plain one carries on from there. Buffers kept in the context's scratch are shared by
 * successive calls.
 */
#include "Platform/Imaging/Detail.h"

#include "Platform/Imaging/GaussianBlur.h"
#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/PixelsAvx2.h"
#include "Platform/Imaging/PointProgram.h"
#include "Platform/Imaging/Scratch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace quarrow::imaging {
namespace {

// The weights add up to 1, so opaque white measures 1. They are applied to the stored
// premultiplied bytes as they are, so a half-transparent white pixel measures about 0.5.
constexpr float kLumaRed = 0.2126F;
constexpr float kLumaGreen = 0.7152F;
constexpr float kLumaBlue = 0.0722F;

// Holds a channel between 0 and the pixel's alpha, the most a premultiplied channel may be, then
// rounds by adding 0.5 and cutting off. Since alpha is at most 255, the largest sum is 255.5,
// which still fits a byte.
std::uint8_t within(float value, float alpha) {
    return static_cast<std::uint8_t>(detail::within(value, 0.0F, alpha) + 0.5F);
}

OLVARA_VECTOR_CLONES void lumaRow(const std::uint8_t* in, float* out, int width) {
    for (int x = 0; x < width; ++x) {
        // Red is the third byte of a pixel and blue the first. The order of the additions and the
        // single division at the end match `lumaEight`; float sums depend on their order, so
        // change both loops together.
        out[x] = (kLumaRed * in[4 * x + 2] + kLumaGreen * in[4 * x + 1] + kLumaBlue * in[4 * x]) / 255;
    }
}

#if defined(OLVARA_HAS_AVX2_LOOPS)

// `lumaRow` eight pixels at a time; returns how many it did (a multiple of 8).
OLVARA_AVX2 int lumaEight(const std::uint8_t* in, float* out, int width) {
    // Read as little-endian 32-bit numbers, the pixels have blue in the low byte, green above it
    // and red above that. Shifting and masking with this value isolates one channel per lane and
    // drops alpha.
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 red = _mm256_set1_ps(kLumaRed), green = _mm256_set1_ps(kLumaGreen), blue = _mm256_set1_ps(kLumaBlue);
    int x = 0;
    // Stops while a full group of eight still fits, so the 32-byte load never passes the end of
    // the row. With a width of 21 it does 16 pixels and leaves 5 to `lumaRow`.
    for (; x + 8 <= width; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
        const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(p, byte));
        const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8), byte));
        const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
        const __m256 sum =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(red, r), _mm256_mul_ps(green, g)), _mm256_mul_ps(blue, b));
        _mm256_storeu_ps(out + x, _mm256_div_ps(sum, _mm256_set1_ps(255)));
    }
    return x;
}

#else

// Without AVX2 loops nothing is done here, and the count of 0 makes the caller's plain loop start
// at the first pixel.
int lumaEight(const std::uint8_t*, float*, int) { return 0; }

#endif

// A program run over rows inside another operation's pass; nothing when it has no steps.
class RowProgram {
public:
    // Null and empty programs are treated alike, so callers need test only the object itself. The
    // preparation is done once here; the rows, which run on several threads, then only read it.
    RowProgram(const PointProgram* program, const Context& context)
        : program_(program != nullptr && !program->isEmpty() ? program : nullptr) {
        if (program_) prepared_ = program_->prepare(context.fastPaths());
    }

    explicit operator bool() const { return program_ != nullptr; }
    void run(const std::uint8_t* in, std::uint8_t* out, int width) const {
        if (program_) program_->applyRow(prepared_, in, out, width);
    }

private:
    // Not owned: the program has to outlive this object.
    const PointProgram* program_;
    // Filled only when `program_` is set, and not used otherwise.
    PointProgram::Prepared prepared_;
};

// The Rec. 709 luminance of the premultiplied pixels, 0 … 1, of `source` run through `before` (when it
// has steps) into `destination` in the same pass; returns the picture measured.
base::ConstPixelView lumaOf(const base::ConstPixelView& source, const RowProgram& before,
                            const base::PixelView& destination, cv::Mat& luma, bool fastPaths) {
    // OpenCV allocates anew only if the size or type differs from what the matrix holds, so
    // repeated calls at one picture size reuse the memory.
    luma.create(source.height, source.width, CV_32FC1);
    const bool eights = fastPaths && detail::hasAvx2();
    detail::parallelRows(source.height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint8_t* row = source.row(y);
            // The row is measured from the program's output, not from the source, so that the
            // luminance belongs to the pixels the later step will change.
            if (before) {
                before.run(row, destination.row(y), source.width);
                row = destination.row(y);
            }
            float* out = luma.ptr<float>(y);
            const int done = eights ? lumaEight(row, out, source.width) : 0;
            lumaRow(row + 4 * done, out + done, source.width - done);
        }
    });
    // Callers must go on with the returned view: once `before` has run, the pixels that match
    // `luma` are those in the destination.
    if (before) return destination;
    return source;
}

// Fixed point, 1/256 steps of `gain`: whole-number arithmetic that vectorises.
OLVARA_VECTOR_CLONES void unsharpRow(const std::uint8_t* in, const std::uint8_t* blurred, std::uint8_t* out, int width,
                                     int gain) {
    OLVARA_PIXELS_INDEPENDENT
    for (int x = 0; x < width; ++x) {
        // Read before the colour channels are written, as `out` may be the same row as `in`.
        const int alpha = in[4 * x + 3];
        for (int c = 0; c < 3; ++c) {
            const int i = 4 * x + c;
            // Adding 128 before the shift rounds to the nearest whole step. With a gain of 128
            // (one half), a pixel of 100 over a blur of 90 gives (1280 + 128) >> 8 = 5, so 105; a
            // pixel of 90 over 100 gives (−1280 + 128) >> 8 = −5, so 85. Results outside 0 … alpha
            // are held there.
            const int value = in[i] + (((in[i] - blurred[i]) * gain + 128) >> 8);
            out[i] = static_cast<std::uint8_t>(detail::within(value, 0, alpha));
        }
        out[4 * x + 3] = static_cast<std::uint8_t>(alpha);
    }
}

OLVARA_VECTOR_CLONES void sharpenRow(const std::uint8_t* in, const float* luma, const float* blurred, std::uint8_t* out,
                                     int width, float gain) {
    OLVARA_PIXELS_INDEPENDENT
    for (int x = 0; x < width; ++x) {
        const float alpha = in[4 * x + 3];
        // One change for all three channels, so that sharpening moves brightness and leaves the
        // differences between the channels alone, except where a channel is held at 0 or alpha.
        // The luminances run from 0 to 1 while pixels are bytes, so `gain` must already carry the
        // factor 255: at 255, luminances of 0.50 and 0.48 add about 5.1 to each channel.
        const float change = gain * (luma[x] - blurred[x]);
        for (int c = 0; c < 3; ++c) out[4 * x + c] = within(in[4 * x + c] + change, alpha);
        out[4 * x + 3] = static_cast<std::uint8_t>(alpha);
    }
}

OLVARA_VECTOR_CLONES void gainRow(const std::uint8_t* in, const float* gain, std::uint8_t* out, int count) {
    OLVARA_PIXELS_INDEPENDENT
    for (int i = 0; i < count; ++i) {
        const float alpha = in[4 * i + 3];
        // Multiplying the channels by one factor keeps their ratios, and so the hue, until one of
        // them reaches alpha and is held there.
        for (int c = 0; c < 3; ++c) out[4 * i + c] = within(in[4 * i + c] * gain[i], alpha);
        out[4 * i + 3] = in[4 * i + 3];
    }
}

#if defined(OLVARA_HAS_AVX2_LOOPS)

// The loop of `highlightShadow` that reads the gains at blurred luminances from its table of `steps` + 2
// entries, eight at a time; returns how many it did (a multiple of 8).
OLVARA_AVX2 int gainsAt(const float* table, int steps, const float* luma, float* gain, int count) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1);
    const __m256 scale = _mm256_set1_ps(static_cast<float>(steps));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // max and min as `within` compares: the second operand where the comparison fails.
        const __m256 held = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(luma + i), zero), one);
        const __m256 position = _mm256_mul_ps(held, scale);
        // Cutting off equals rounding down here because the position was held at 0 or above. A
        // luminance of 1 gives the index `steps`, so the gather from `table + 1` reads the entry
        // after it; that is why the table needs `steps` + 2 entries.
        const __m256i step = _mm256_cvttps_epi32(position);
        const __m256 lower = _mm256_i32gather_ps(table, step, 4);
        const __m256 upper = _mm256_i32gather_ps(table + 1, step, 4);
        const __m256 between = _mm256_sub_ps(position, _mm256_cvtepi32_ps(step));
        _mm256_storeu_ps(gain + i, _mm256_add_ps(lower, _mm256_mul_ps(_mm256_sub_ps(upper, lower), between)));
    }
    return i;
}

#else

int gainsAt(const float*, int, const float*, float*, int) { return 0; }

#endif

#if defined(OLVARA_HAS_AVX2_LOOPS)

// The loops above eight pixels at a time with AVX2, each returning how many pixels it did (a multiple of 8).

OLVARA_AVX2 int unsharpEight(const std::uint8_t* in, const std::uint8_t* blurred, std::uint8_t* out, int width,
                             int gain) {
    // The same whole-number steps as `unsharpRow`, in 32-bit lanes: both must round with 128 and
    // shift with the sign kept, or the pixels at the end of a row would differ from the rest.
    const __m256i k = _mm256_set1_epi32(gain), half = _mm256_set1_epi32(128), zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const detail::avx2::Pairs pixels = detail::avx2::pairsOf(in + 4 * x);
        const detail::avx2::Pairs blur = detail::avx2::pairsOf(blurred + 4 * x);
        __m256i values[4];
        // The eight pixels are spread over four vectors of two pixels each, one 32-bit lane per
        // channel. The limit is raised to 0 first and lowered to alpha second.
        for (int pair = 0; pair < 4; ++pair) {
            const __m256i p = pixels.whole[pair];
            const __m256i difference = _mm256_mullo_epi32(_mm256_sub_epi32(p, blur.whole[pair]), k);
            const __m256i change = _mm256_srai_epi32(_mm256_add_epi32(difference, half), 8);
            values[pair] =
                _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(p, change), zero), detail::avx2::alphaOf(p));
        }
        detail::avx2::store(values, in + 4 * x, out + 4 * x);
    }
    return x;
}

OLVARA_AVX2 int sharpenEight(const std::uint8_t* in, const float* luma, const float* blurred, std::uint8_t* out,
                             int width, float gain) {
    const __m256 k = _mm256_set1_ps(gain);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256 change = _mm256_mul_ps(k, _mm256_sub_ps(_mm256_loadu_ps(luma + x), _mm256_loadu_ps(blurred + x)));
        const detail::avx2::Pairs pixels = detail::avx2::pairsOf(in + 4 * x);
        __m256i values[4];
        for (int pair = 0; pair < 4; ++pair) {
            const __m256 p = _mm256_cvtepi32_ps(pixels.whole[pair]);
            // `change` holds one value per pixel; `perPair` picks the two that belong to this pair
            // and spreads them over the channels.
            const __m256 changed = _mm256_add_ps(p, detail::avx2::perPair(change, pair));
            values[pair] = detail::avx2::rounded(detail::avx2::heldWithin(changed, detail::avx2::alphaOf(p)));
        }
        detail::avx2::store(values, in + 4 * x, out + 4 * x);
    }
    return x;
}

OLVARA_AVX2 int gainEight(const std::uint8_t* in, const float* gain, std::uint8_t* out, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // The gains are indexed from the start of the run passed in, as are the pixels, so both
        // pointers must be moved together by a caller that works through a row in parts.
        const __m256 gains = _mm256_loadu_ps(gain + i);
        const detail::avx2::Pairs pixels = detail::avx2::pairsOf(in + 4 * i);
        __m256i values[4];
        for (int pair = 0; pair < 4; ++pair) {
            const __m256 p = _mm256_cvtepi32_ps(pixels.whole[pair]);
            const __m256 scaled = _mm256_mul_ps(p, detail::avx2::perPair(gains, pair));
            values[pair] = detail::avx2::rounded(detail::avx2::heldWithin(scaled, detail::avx2::alphaOf(p)));
        }
        detail::avx2::store(values, in + 4 * i, out + 4 * i);
    }
    return i;
}

#else

int unsharpEight(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int, int) { return 0; }
int sharpenEight(const std::uint8_t*, const float*, const float*, std::uint8_t*, int, float) { return 0; }
int gainEight(const std::uint8_t*, const float*, std::uint8_t*, int) { return 0; }

#endif

// scratch.luma for `source` (run through `before` into `destination` first), and its blur.
detail::BlurredRows lumaAndItsBlur(base::ConstPixelView& source, const RowProgram& before,
                                   const base::PixelView& destination, double radius, detail::Scratch& scratch) {
    // Has to come first, as the blur reads `scratch.luma`. `source` is changed for the caller too:
    // it becomes the destination if `before` has steps.
    source = lumaOf(source, before, destination, scratch.luma, scratch.fastPaths);
    return {scratch.luma, radius, nullptr, scratch};
}

// `lumaAndItsBlur` for a blur that reduces the luminance by 4 or more, which divides the picture's sides:
// the luminance of each block of rows reduced as it is made, none of it stored at full size.
detail::BlurredRows reducedLumaAndItsBlur(base::ConstPixelView& source, const RowProgram& before,
                                          const base::PixelView& destination, double radius, detail::Scratch& scratch) {
    // Keeps the view to read from, since `source` is about to be pointed at the destination, whose
    // rows are filled only as the blocks are made.
    const base::ConstPixelView picture = source;
    if (before) source = destination;
    const bool eights = scratch.fastPaths && detail::hasAvx2();
    // The function handed over refers to this call's local variables, so it may run only while the
    // `BlurredRows` is being built, not later.
    return detail::BlurredRows({picture.width, picture.height}, radius, scratch, [&](cv::Mat& small, int factor) {
        detail::parallelRows(small.rows, [&](int begin, int end) {
            // Kept per thread between calls, so threads do not share a block and steady work does
            // not allocate. `rows` points into `block`, which therefore must not be resized inside
            // the loop.
            thread_local std::vector<float> block;
            thread_local std::vector<const float*> rows;
            block.resize(static_cast<std::size_t>(factor) * picture.width);
            rows.resize(static_cast<std::size_t>(factor));
            for (int y = begin; y < end; ++y) {
                for (int i = 0; i < factor; ++i) {
                    // Block `y` covers rows y·factor to y·factor + factor − 1: with a factor of 4,
                    // block 3 takes rows 12 to 15. As the factor divides the height, the blocks
                    // meet without gaps or overlap, and `before` runs once on each row; a
                    // remainder would leave rows of the destination unwritten.
                    const int row = y * factor + i;
                    const std::uint8_t* pixels = picture.row(row);
                    if (before) {
                        before.run(pixels, destination.row(row), picture.width);
                        pixels = destination.row(row);
                    }
                    float* luma = block.data() + static_cast<std::size_t>(i) * picture.width;
                    const int done = eights ? lumaEight(pixels, luma, picture.width) : 0;
                    lumaRow(pixels + 4 * done, luma + done, picture.width - done);
                    rows[i] = luma;
                }
                detail::reduceFloatRows(rows.data(), factor, small.cols, small.ptr<float>(y));
            }
        });
    });
}

// `sharpenLuminance` where our loops blur the luminance: each stripe of rows measures its luminance, blurs
// it and sharpens its rows while they are in the cache, storing no full-size luminance or blur. The rows at
// the stripes' edges, which the stripes beside them read too, are measured first, so that a picture changed
// in place is read as it was.
void sharpenInStripes(const base::ConstPixelView& picture, const base::PixelView& destination, float gain,
                      const detail::FloatRowBlur& blur, const RowProgram& before, const RowProgram& after,
                      detail::Scratch& scratch) {
    // `reach` is how many rows above and below a pixel the blur reads.
    const int width = picture.width, height = picture.height, reach = blur.reach();
    constexpr int kLeastRows = 32;
    constexpr int kMostStripes = 16;
    // Stripes at least 2·reach + 1 rows tall, so that the rows a stripe reads beyond it lie in the stripes
    // beside it, and apart from the rows those read of it.
    const int stripes = std::clamp(height / std::max(2 * reach + 1, kLeastRows), 1, kMostStripes);
    // Stripe s runs from edge(s) to edge(s + 1), so the stripes join exactly and end at the
    // height. For 1080 rows and a reach of 12, 1080 / 32 = 33 is cut to 16 stripes, starting at 0,
    // 67, 135 and so on. The product is taken in 64 bits so that it cannot overflow.
    const auto edge = [&](int stripe) { return static_cast<int>(std::int64_t{height} * stripe / stripes); };
    const bool eights = scratch.fastPaths && detail::hasAvx2();
    // The luminance of a row of `picture` through `before`, which is written to `through`.
    const auto measure = [&](int y, std::uint8_t* through, float* luma) {
        const std::uint8_t* pixels = picture.row(y);
        if (before) {
            before.run(pixels, through, width);
            pixels = through;
        }
        const int done = eights ? lumaEight(pixels, luma, width) : 0;
        lumaRow(pixels + 4 * done, luma + done, width - done);
    };
    // Per stripe, the luminance of its first reach rows, then of its last.
    std::vector<float>& edges = scratch.stripeEdges;
    const auto edgeRow = [&](int stripe, bool last, int i) {
        // Rows lie as first and last groups in turn, stripe by stripe. With a reach of 2, row 1 of
        // the last group of stripe 1 is row (1·2 + 1)·2 + 1 = 7 of the buffer.
        return edges.data() + ((static_cast<std::size_t>(stripe) * 2 + (last ? 1 : 0)) * reach + i) * width;
    };
    if (stripes > 1) {
        edges.resize(static_cast<std::size_t>(stripes) * 2 * reach * width);
        detail::WorkerPool::shared().run(stripes, [&](int stripe, int) {
            // The program's output goes to a spare row here, not to the destination: if that is
            // the picture itself, the second pass would run `before` again on rows already
            // changed.
            thread_local std::vector<std::uint8_t> through;
            through.resize(std::size_t{4} * width);
            for (int i = 0; i < reach; ++i) {
                measure(edge(stripe) + i, through.data(), edgeRow(stripe, false, i));
                measure(edge(stripe + 1) - reach + i, through.data(), edgeRow(stripe, true, i));
            }
        });
    }
    // Each stripe writes the output of `before` to its destination rows before sharpening them, so
    // the sharpening reads its pixels there.
    const base::ConstPixelView pixels = before ? base::ConstPixelView(destination) : picture;
    detail::WorkerPool::shared().run(stripes, [&](int stripe, int) {
        const int begin = edge(stripe), end = edge(stripe + 1);
        thread_local std::vector<float> own, ring, blurred;
        thread_local std::vector<const float*> rows;
        own.resize(static_cast<std::size_t>(end - begin) * width);
        ring.resize(static_cast<std::size_t>(2 * reach + 1) * width);
        blurred.resize(static_cast<std::size_t>(width));
        rows.resize(static_cast<std::size_t>(2 * reach + 1));
        // The whole stripe is measured before any of its rows is sharpened. The loop below can
        // then overwrite rows in place, as it takes luminances from `own` and the saved edges, not
        // from the pixels.
        for (int y = begin; y < end; ++y) {
            measure(y, destination.row(y), own.data() + static_cast<std::size_t>(y - begin) * width);
        }
        const auto lumaAt = [&](int y) -> const float* {
            // Repeats the first and last row beyond the picture. It must come before the two tests
            // below: it keeps the first stripe from asking for a stripe above it and the last from
            // asking for one below.
            y = std::clamp(y, 0, height - 1);
            if (y < begin) return edgeRow(stripe - 1, true, y - (begin - reach));
            if (y >= end) return edgeRow(stripe + 1, false, y - end);
            return own.data() + static_cast<std::size_t>(y - begin) * width;
        };
        const auto slot = [&](int y) {
            // Adding `reach` keeps the remainder from going negative, as the first row asked for
            // is begin − reach. With a reach of 2 and a begin of 10, rows 8 to 12 fill slots 0 to
            // 4 and row 13 takes slot 0 again; row 8 was last needed for row 10, which is done by
            // then.
            return ring.data() + static_cast<std::size_t>((y - begin + reach) % (2 * reach + 1)) * width;
        };
        for (int y = begin - reach; y < end + reach; ++y) {
            blur.across(lumaAt(y), slot(y));
            // A row can be finished only once the row `reach` below it has been blurred across, so
            // output trails input by `reach` rows. The first 2·reach turns only fill the ring.
            const int made = y - reach;
            if (made < begin) continue;
            // The ring's slots are out of order after the first wrap; this lists them from the
            // topmost row to the lowest for the pass down.
            for (int k = 0; k <= 2 * reach; ++k) rows[k] = slot(made - reach + k);
            blur.down(rows.data(), blurred.data());
            const std::uint8_t* in = pixels.row(made);
            const float* luma = lumaAt(made);
            std::uint8_t* out = destination.row(made);
            const int done = eights ? sharpenEight(in, luma, blurred.data(), out, width, gain) : 0;
            sharpenRow(in + 4 * done, luma + done, blurred.data() + done, out + 4 * done, width - done, gain);
            after.run(out, out, width);
        }
    });
}

}  // namespace

// Sharpens each colour channel against its own blur, unlike the luminance sharpening below. A
// negative intensity turns the difference round and softens instead.
void unsharpMask(const base::ConstPixelView& source, const base::PixelView& destination, double radius,
                 double intensity, Context& context, const PointProgram* after) {
    detail::requireSameSize(source, destination, "unsharp mask");
    if (source.width == 0 || source.height == 0) return;
    detail::run(context, "unsharp mask", [&] {
        detail::Scratch& scratch = context.scratch();
        const cv::Mat pixels = detail::matOf(source);
        const detail::BlurredRows blurred(pixels, radius, destination.data, scratch);
        // The intensity in steps of 1/256: 0.75 becomes 192. The limit of 64 bounds the gain at
        // 16384, so the largest product, 255 · 16384 = 4 177 920, stays well within 32 bits.
        const int k = static_cast<int>(std::lround(std::clamp(intensity, -64.0, 64.0) * 256));
        const RowProgram colour(after, context);
        const bool eights = context.fastPaths() && detail::hasAvx2();
        blurred.eachStripe([&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const std::uint8_t* in = source.row(y);
                const std::uint8_t* blur = blurred.pixels(y);
                std::uint8_t* out = destination.row(y);
                const int done = eights ? unsharpEight(in, blur, out, source.width, k) : 0;
                unsharpRow(in + 4 * done, blur + 4 * done, out + 4 * done, source.width - done, k);
                colour.run(destination.row(y), destination.row(y), source.width);
            }
        });
    });
}

void sharpenLuminance(const base::ConstPixelView& picture, const base::PixelView& destination, double sharpness,
                      double radius, Context& context, const PointProgram* before, const PointProgram* after) {
    detail::requireSameSize(picture, destination, "luminance sharpening");
    if (picture.width == 0 || picture.height == 0) return;
    detail::run(context, "luminance sharpening", [&] {
        detail::Scratch& scratch = context.scratch();
        // Scaled to bytes, since the luminances being compared run from 0 to 1.
        const auto k = static_cast<float>(sharpness) * 255;
        // The striped way serves only small blurs. `make` may still give nothing for this width
        // and radius, and then the general way below does the work; no pixel has been touched by
        // that point.
        if (context.fastPaths() && radius >= 0.3 && radius <= 4 && picture.height >= 2) {
            if (const auto blur = detail::FloatRowBlur::make(picture.width, radius)) {
                sharpenInStripes(picture, destination, k, *blur, RowProgram(before, context),
                                 RowProgram(after, context), scratch);
                // Leaves only the function passed to `run`, which ends the operation.
                return;
            }
        }
        // A copy of the view that `lumaAndItsBlur` can redirect; the rows below must be read
        // through it, not through `picture`.
        base::ConstPixelView source = picture;
        const detail::BlurredRows blurred =
            lumaAndItsBlur(source, RowProgram(before, context), destination, radius, scratch);
        const RowProgram colour(after, context);
        const bool eights = context.fastPaths() && detail::hasAvx2();
        blurred.eachStripe([&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const std::uint8_t* in = source.row(y);
                const float* luma = scratch.luma.ptr<float>(y);
                const float* blur = blurred.floats(y);
                std::uint8_t* out = destination.row(y);
                const int done = eights ? sharpenEight(in, luma, blur, out, source.width, k) : 0;
                sharpenRow(in + 4 * done, luma + done, blur + done, out + 4 * done, source.width - done, k);
                colour.run(destination.row(y), destination.row(y), source.width);
            }
        });
    });
}

// Brightens or darkens each pixel by a gain taken from the blurred luminance around it, so
// neighbouring pixels get nearly the same gain and fine detail keeps its contrast.
void highlightShadow(const base::ConstPixelView& picture, const base::PixelView& destination, double highlights,
                     double shadows, double radius, Context& context, const PointProgram* before,
                     const PointProgram* after) {
    detail::requireSameSize(picture, destination, "highlights and shadows");
    if (picture.width == 0 || picture.height == 0) return;
    detail::run(context, "highlights and shadows", [&] {
        detail::Scratch& scratch = context.scratch();
        base::ConstPixelView source = picture;
        const RowProgram first(before, context);
        const cv::Size size(picture.width, picture.height);
        const std::optional<detail::Reduction> reduction = detail::reductionFor(size, radius);
        // Where the blur reduces the luminance by our own loops, each block of rows is measured and reduced
        // at once, and the full-size luminance is never stored.
        const bool reducedAsMade = context.fastPaths() && reduction && reduction->factor >= 4 &&
                                   size.width % reduction->factor == 0 && size.height % reduction->factor == 0;
        // Either way `source` afterwards names the picture with `before` applied, and `blurred`
        // gives full-width rows of floats.
        const detail::BlurredRows blurred = reducedAsMade
                                                ? reducedLumaAndItsBlur(source, first, destination, radius, scratch)
                                                : lumaAndItsBlur(source, first, destination, radius, scratch);
        const RowProgram colour(after, context);
        // The gain depends on the blurred luminance alone: a table over it spares an exponential per pixel.
        constexpr int kSteps = 1024;
        std::array<float, kSteps + 2> gains;
        for (int i = 0; i <= kSteps; ++i) {
            const double b = static_cast<double>(i) / kSteps;
            // The exponent is in stops, weighted towards the dark end for shadows and the bright
            // end for highlights. Shadows of 0 with highlights of 1 give a gain of 1 throughout.
            // Shadows of 1 double the gain at b = 0, while highlights of 0 halve it at b = 1.
            gains[i] = static_cast<float>(std::exp2(shadows * (1 - b) * (1 - b) - (1 - highlights) * b * b));
        }
        // Read as the upper neighbour when the luminance is exactly 1. Equal to the entry before
        // it, it makes the interpolation add nothing.
        gains[kSteps + 1] = gains[kSteps];
        const bool eights = context.fastPaths() && detail::hasAvx2();
        blurred.eachStripe([&](int begin, int end) {
            std::array<float, detail::kRun> gain;
            for (int y = begin; y < end; ++y) {
                const std::uint8_t* in = source.row(y);
                const float* base = blurred.floats(y);
                std::uint8_t* out = destination.row(y);
                // The row is taken in runs of at most `kRun` pixels, the size of the `gain`
                // buffer. Gains are counted from the start of the run, pixels and luminances from
                // the start of the row.
                for (int first = 0; first < source.width; first += detail::kRun) {
                    const int count = std::min(detail::kRun, source.width - first);
                    const int done = eights ? gainsAt(gains.data(), kSteps, base + first, gain.data(), count) : 0;
                    for (int i = done; i < count; ++i) {
                        const float position = detail::within(base[first + i], 0.0F, 1.0F) * kSteps;
                        const int step = static_cast<int>(position);
                        // Linear between two entries: a luminance of 0.3 gives position 307.2,
                        // hence entry 307 plus 0.2 of the way to entry 308.
                        gain[i] = gains[step] + (gains[step + 1] - gains[step]) * (position - static_cast<float>(step));
                    }
                    const int scaled = eights ? gainEight(in + 4 * first, gain.data(), out + 4 * first, count) : 0;
                    gainRow(in + 4 * (first + scaled), gain.data() + scaled, out + 4 * (first + scaled),
                            count - scaled);
                }
                // Runs after the last run of the row, so the program sees the row complete.
                colour.run(out, out, source.width);
            }
        });
    });
}

}  // namespace quarrow::imaging
