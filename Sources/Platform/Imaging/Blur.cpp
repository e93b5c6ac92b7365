#include "Platform/Imaging/Blur.h"

#include "Platform/Imaging/AffineWarp.h"
#include "Platform/Imaging/FastPathsForTesting.h"
#include "Platform/Imaging/GaussianBlur.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/PixelsAvx2.h"
#include "Platform/Imaging/Scratch.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace quarrow::imaging {
namespace detail {
namespace {

// How many stripes a Gaussian blur of `rows` rows is made in. Each stripe filters the rows within the
// kernel's reach beyond it across as well, which stripes a kernel tall at least keep below the stripe's
// own work; a small picture (the reduced copy of a large blur) is still spread over several cores rather
// than left to one while the others wait. Their number does not depend on the machine, since OpenCV
// rounds a region of 8-bit pixels differently from a whole picture.
int blurStripes(const cv::Mat& source, double sigma) {
    const int reach = static_cast<int>(std::ceil(sigma * (source.depth() == CV_8U ? 3 : 4)));
    constexpr int kKernelsPerStripe = 1;
    constexpr int kMostStripes = 16;
    return std::clamp(source.rows / (kKernelsPerStripe * 2 * reach + 1), 1, kMostStripes);
}

// Runs `body(begin, end)` on each stripe of `rows` rows split `stripes` ways, across the pool, each on one
// thread.
void eachOfStripes(int rows, int stripes, RangeBody body) {
    WorkerPool::shared().run(stripes, [&](int stripe, int) {
        const WorkerPool::SerialScope serial;
        body(static_cast<int>(std::int64_t{rows} * stripe / stripes),
             static_cast<int>(std::int64_t{rows} * (stripe + 1) / stripes));
    });
}

// Rows begin … end − 1 of the blur of `source` into `into`. A stripe reads the rows around it from the
// whole picture (OpenCV takes a region's surroundings as its border), so stripes give the whole picture's
// result.
void blurRows(const cv::Mat& source, int begin, int end, double sigma, cv::Mat& into) {
    cv::GaussianBlur(source.rowRange(begin, end), into, {0, 0}, sigma, sigma, cv::BORDER_REPLICATE);
}

// cv::GaussianBlur with its rows spread over the pool, where OpenCV's filter would run on one thread; a
// picture blurred in place is copied first. `eachMade`, where given, runs on each stripe of the
// destination on the thread that made it.
void blurInStripes(const cv::Mat& source, cv::Mat& destination, double sigma, Scratch& scratch,
                   const RangeBody* eachMade = nullptr) {
    const cv::Mat* from = &source;
    if (source.data == destination.data) {
        source.copyTo(scratch.unblurred);
        from = &scratch.unblurred;
    }
    destination.create(source.size(), source.type());
    eachOfStripes(source.rows, blurStripes(source, sigma), [&](int begin, int end) {
        cv::Mat out = destination.rowRange(begin, end);
        blurRows(*from, begin, end, sigma, out);
        if (eachMade) (*eachMade)(begin, end);
    });
}

// The blur of scratch.small, the reduction of a picture of `size`, in scratch.smallBlurred. `widened`:
// its rows enlarged across into scratch.wideBlurred as well, as they are made, for reading enlarged rows
// with scratch.enlarger.
void blurTheReduced(cv::Size size, double sigma, const Reduction& reduction, Scratch& scratch, bool widened) {
    const double factor = reduction.factor;
    // Area reduction is a box of one reduced pixel (variance 1/12), bilinear enlargement a tent of two
    // (variance 1/6).
    const double reducedSigma = std::sqrt(sigma * sigma / (factor * factor) - 1.0 / 12 - 1.0 / 6);
    if (!widened) {
        blurInStripes(scratch.small, scratch.smallBlurred, reducedSigma, scratch);
        return;
    }
    scratch.enlarger.fit(reduction.size, size, scratch.fastPaths);
    scratch.enlarger.makeWide(scratch.small, scratch.wideBlurred);
    const auto widenRows = [&](int begin, int end) {
        scratch.enlarger.widenRows(scratch.smallBlurred, scratch.wideBlurred, begin, end);
    };
    const RangeBody widen = widenRows;
    blurInStripes(scratch.small, scratch.smallBlurred, reducedSigma, scratch, &widen);
}

// The blur of `source` on its reduced copy, in scratch.smallBlurred, for deviations too large to blur at
// full size; false for the others. `widened` as for `blurTheReduced`.
bool blurReduced(const cv::Mat& source, double sigma, Scratch& scratch, bool widened = false) {
    const std::optional<Reduction> reduction = reductionFor(source.size(), sigma);
    if (!reduction) return false;
    reduceByArea(source, scratch.small, reduction->size, scratch.fastPaths);
    blurTheReduced(source.size(), sigma, *reduction, scratch, widened);
    return true;
}

constexpr double kLeastSigma = 0.3;

// The working room of one thread reading blurred rows: a stripe blurred at full size (from row `top`
// on), or one row enlarged.
struct RowRoom {
    cv::Mat stripe;
    int top = 0;
    std::vector<float> floats;
    std::vector<std::uint8_t> pixels;
};

RowRoom& rowRoom() {
    thread_local RowRoom room;
    return room;
}

}  // namespace

cv::Mat& smallOf(Scratch& scratch) { return scratch.small; }

bool fastPathsOf(const Scratch& scratch) { return scratch.fastPaths; }

std::optional<Reduction> reductionFor(cv::Size size, double sigma) {
    constexpr double kDirectUpTo = 4;
    constexpr double kLeftForTheReduced = 2;
    if (sigma <= kDirectUpTo) return std::nullopt;
    const double factor = std::exp2(std::floor(std::log2(sigma / kLeftForTheReduced)));
    return Reduction{static_cast<int>(factor), cv::Size(static_cast<int>(std::ceil(size.width / factor)),
                                                        static_cast<int>(std::ceil(size.height / factor)))};
}

void BlurredRows::fromReduced(cv::Size size, double sigma, const Reduction& reduction, Scratch& scratch) {
    blurTheReduced(size, sigma, reduction, scratch, true);
    blur_ = &scratch.wideBlurred;
    enlarger_ = &scratch.enlarger;
}

void gaussian(const cv::Mat& source, cv::Mat& destination, double sigma, Scratch& scratch) {
    if (!(sigma >= kLeastSigma)) {
        if (source.data != destination.data) source.copyTo(destination);
    } else if (blurReduced(source, sigma, scratch)) {
        cv::resize(scratch.smallBlurred, destination, source.size(), 0, 0, cv::INTER_LINEAR);
    } else {
        blurInStripes(source, destination, sigma, scratch);
    }
}

BlurredRows::BlurredRows(const cv::Mat& source, double sigma, const void* written, Scratch& scratch)
    : rows_(source.rows), fast_(scratch.fastPaths) {
    if (!(sigma >= kLeastSigma)) {
        blur_ = &source;
    } else if (blurReduced(source, sigma, scratch, true)) {
        blur_ = &scratch.wideBlurred;
        enlarger_ = &scratch.enlarger;
    } else {
        if (source.data == written) {
            source.copyTo(scratch.unblurred);
            blur_ = &scratch.unblurred;
        } else {
            blur_ = &source;
        }
        sigma_ = sigma;
    }
}

void BlurredRows::eachStripe(RangeBody body) const {
    if (!(sigma_ > 0)) {
        parallelRows(rows_, body);
        return;
    }
    eachOfStripes(rows_, blurStripes(*blur_, sigma_), [&](int begin, int end) {
        RowRoom& room = rowRoom();
        if (room.stripe.rows < end - begin || room.stripe.cols != blur_->cols || room.stripe.type() != blur_->type()) {
            room.stripe.create(end - begin, blur_->cols, blur_->type());
        }
        cv::Mat rows = room.stripe.rowRange(0, end - begin);
        if (!(fast_ && blurFloatRows(*blur_, begin, end, sigma_, rows))) blurRows(*blur_, begin, end, sigma_, rows);
        room.top = begin;
        body(begin, end);
    });
}

const float* BlurredRows::floats(int y) const {
    if (sigma_ > 0) {
        const RowRoom& room = rowRoom();
        return room.stripe.ptr<float>(y - room.top);
    }
    if (!enlarger_) return blur_->ptr<float>(y);
    std::vector<float>& row = rowRoom().floats;
    row.resize(static_cast<std::size_t>(blur_->cols) * blur_->channels());
    enlarger_->row(*blur_, y, row.data());
    return row.data();
}

const std::uint8_t* BlurredRows::pixels(int y) const {
    if (sigma_ > 0) {
        const RowRoom& room = rowRoom();
        return room.stripe.ptr<std::uint8_t>(y - room.top);
    }
    if (!enlarger_) return blur_->ptr<std::uint8_t>(y);
    std::vector<std::uint8_t>& row = rowRoom().pixels;
    row.resize(std::size_t{4} * blur_->cols);
    enlarger_->row(*blur_, y, row.data());
    return row.data();
}

}  // namespace detail

namespace {

// The rows of `source` moved by `move` (which maps a sample's place to where its value lands) from row
// `top` of the result on, into `into`; edges repeat.
void moveRows(const cv::Mat& source, const Affine& move, int top, cv::Mat& into, bool fast) {
    const Affine map = Affine::translation(0.5, 0.5).then(move.inverted()).then(Affine::translation(-0.5, -0.5));
    // A warp's first row is its result's row 0: the map starts `top` rows down.
    const cv::Matx23d matrix(map.a, map.b, map.b * top + map.tx, map.c, map.d, map.d * top + map.ty);
    detail::warpAffine(source, into, matrix, cv::BORDER_REPLICATE, fast);
}

// What `cv::addWeighted(a, 0.5, b, 0.5, 0, out)` gives bytes: the halves add up exactly in its floats, and
// their sum is rounded half to even.
OLVARA_VECTOR_CLONES void halfway(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        const int sum = a[i] + b[i];
        const int down = sum >> 1;
        out[i] = static_cast<std::uint8_t>(down + (sum & down & 1));
    }
}

// One thread's rows of a moved copy, kept for the thread's life.
cv::Mat& movedRows(int rows, const cv::Mat& like) {
    thread_local cv::Mat moved;
    if (moved.rows < rows || moved.cols != like.cols || moved.type() != like.type()) {
        moved.create(rows, like.cols, like.type());
    }
    return moved;
}

// destination = mean of 2ⁿ copies of source, copy j = source warped by step(j) where the steps compose:
// copy j is the product of the passes' moves for the bits of j. `firstMove` places copy 0. Each pass
// moves and averages a stripe of rows at once on one thread, spread over the cores (OpenCV would spread
// a small picture's warp over few threads, and its average over none). `eachMade`, where given, runs on
// each stripe of the destination on the thread that made it.
template <typename MoveOfPass>
void meanOfMovedCopies(const cv::Mat& source, cv::Mat& destination, int passes, const Affine& firstMove,
                       MoveOfPass&& moveOfPass, detail::Scratch& scratch, const detail::RangeBody* eachMade = nullptr) {
    scratch.passA.create(source.size(), source.type());
    scratch.passB.create(source.size(), source.type());
    destination.create(source.size(), source.type());
    // The mean so far: the source itself, unless it is moved first or is overwritten as the destination.
    const cv::Mat* running = &source;
    if (firstMove != Affine{}) {
        detail::parallelRows(source.rows, [&](int begin, int end) {
            const detail::WorkerPool::SerialScope serial;
            cv::Mat into = scratch.passA.rowRange(begin, end);
            moveRows(source, firstMove, begin, into, scratch.fastPaths);
        });
        running = &scratch.passA;
    } else if (source.data == destination.data) {
        source.copyTo(scratch.passA);
        running = &scratch.passA;
    }
    for (int pass = 0; pass < passes; ++pass) {
        const Affine move = moveOfPass(pass);
        cv::Mat& into = pass + 1 == passes ? destination : running == &scratch.passA ? scratch.passB : scratch.passA;
        detail::parallelRows(source.rows, [&](int begin, int end) {
            const detail::WorkerPool::SerialScope serial;
            cv::Mat moved = movedRows(end - begin, source).rowRange(0, end - begin);
            moveRows(*running, move, begin, moved, scratch.fastPaths);
            cv::Mat out = into.rowRange(begin, end);
            if (scratch.fastPaths && source.depth() == CV_8U) {
                const int count = source.cols * source.channels();
                for (int y = 0; y < end - begin; ++y) {
                    halfway(running->ptr<std::uint8_t>(begin + y), moved.ptr<std::uint8_t>(y), out.ptr<std::uint8_t>(y),
                            count);
                }
            } else {
                cv::addWeighted(running->rowRange(begin, end), 0.5, moved, 0.5, 0, out);
            }
            if (eachMade && pass + 1 == passes) (*eachMade)(begin, end);
        });
        running = &into;
    }
}

// How a zoom blur made on a reduced copy gives way to the full-size picture where streaks are short.
struct StreakShape {
    float perPixel;  // streak length per pixel of distance from the centre
    float rise;      // 1 / (the streak from which the reduced copy alone shows − 1 pixel)
    float cx;
    float cy;
};

// The reduced copy's weights (0 … 256) for `count` pixels of a row from column `first`, each times the
// mask's (0 … 1) where there is one.
OLVARA_VECTOR_CLONES void streakWeights(const StreakShape& shape, int first, float dy, const float* mask, int* weights,
                                        int count) {
    for (int i = 0; i < count; ++i) {
        const float dx = static_cast<float>(first + i) + 0.5F - shape.cx;
        const float streak = shape.perPixel * std::sqrt(dx * dx + dy * dy);
        const float shown = mask ? detail::within01(mask[i]) : 1.0F;
        weights[i] = static_cast<int>(detail::within01((streak - 1) * shape.rise) * shown * 256 + 0.5F);
    }
}

#if defined(OLVARA_HAS_AVX2_LOOPS)

// The zoom blur's last pass over a row, eight pixels at a time: the reduced blur enlarged down from the two
// rows `between` mixes (as `Enlarger::row` rounds them to bytes), the weights of `streakWeights` and the mix
// of `mixPixels`, in registers. Returns how many pixels it did (a multiple of 8).
OLVARA_AVX2 int zoomRowEight(const StreakShape& shape, float dy, const detail::Enlarger::Between& between,
                             const std::uint8_t* source, const float* mask, std::uint8_t* out, int width) {
    const __m256 half = _mm256_set1_ps(0.5F), one = _mm256_set1_ps(1), share = _mm256_set1_ps(between.share);
    const __m256 across = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7), dySquared = _mm256_set1_ps(dy * dy);
    const __m256i rounding = _mm256_set1_epi32(128);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256 dx =
            _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(static_cast<float>(x)), across), half),
                          _mm256_set1_ps(shape.cx));
        const __m256 streak = _mm256_mul_ps(_mm256_set1_ps(shape.perPixel),
                                            _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dySquared)));
        const __m256 shown = mask ? detail::avx2::within01(_mm256_loadu_ps(mask + x)) : one;
        const __m256 ramp =
            detail::avx2::within01(_mm256_mul_ps(_mm256_sub_ps(streak, one), _mm256_set1_ps(shape.rise)));
        const __m256i weights =
            _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(ramp, shown), _mm256_set1_ps(256)), half));
        const detail::avx2::Pairs background = detail::avx2::pairsOf(source + 4 * x);
        __m256i values[4];
        for (int pair = 0; pair < 4; ++pair) {
            const std::size_t at = 4 * static_cast<std::size_t>(x + 2 * pair);
            const __m256 upper = _mm256_loadu_ps(between.upper + at), lower = _mm256_loadu_ps(between.lower + at);
            const __m256i blurred = _mm256_cvttps_epi32(
                _mm256_add_ps(_mm256_add_ps(upper, _mm256_mul_ps(_mm256_sub_ps(lower, upper), share)), half));
            const __m256i weight = _mm256_permutevar8x32_epi32(
                weights, _mm256_setr_epi32(2 * pair, 2 * pair, 2 * pair, 2 * pair, 2 * pair + 1, 2 * pair + 1,
                                           2 * pair + 1, 2 * pair + 1));
            const __m256i b = background.whole[pair];
            const __m256i change = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(blurred, b), weight), rounding), 8);
            values[pair] = _mm256_add_epi32(b, change);
        }
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(values[0], values[1]), _mm256_packs_epi32(values[2], values[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
    return x;
}

#else

int zoomRowEight(const StreakShape&, float, const detail::Enlarger::Between&, const std::uint8_t*, const float*,
                 std::uint8_t*, int) {
    return 0;
}

#endif

int passesFor(double longest, double spacing, int most) {
    return std::clamp(static_cast<int>(std::ceil(std::log2(longest / spacing + 1))), 1, most);
}

}  // namespace

void gaussianBlur(const base::ConstPixelView& source, const base::PixelView& destination, double sigma,
                  Context& context) {
    detail::requireSameSize(source, destination, "Gaussian blur");
    if (source.width == 0 || source.height == 0) return;
    detail::run(context, "Gaussian blur", [&] {
        cv::Mat out = detail::matOf(destination);
        detail::gaussian(detail::matOf(source), out, sigma, context.scratch());
    });
}

void motionBlur(const base::ConstPixelView& source, const base::PixelView& destination, double radius, double degrees,
                Context& context) {
    detail::requireSameSize(source, destination, "motion blur");
    if (source.width == 0 || source.height == 0) return;
    detail::run(context, "motion blur", [&] {
        cv::Mat out = detail::matOf(destination);
        const double length = 2 * radius;
        if (!(length >= 0.5) || !std::isfinite(length) || !std::isfinite(degrees)) {
            if (source.data != destination.data) detail::matOf(source).copyTo(out);
            return;
        }
        const double radians = degrees * std::numbers::pi / 180;
        // y points down: counter-clockwise as seen is negative y.
        const double dx = std::cos(radians), dy = -std::sin(radians);
        constexpr double kAxis = 1e-9;
        if (std::abs(dx) < kAxis || std::abs(dy) < kAxis) {
            const int box = 2 * static_cast<int>(std::lround(radius)) + 1;
            const cv::Size kernel = std::abs(dy) < kAxis ? cv::Size(box, 1) : cv::Size(1, box);
            // Across the rows of stripes, as the Gaussian's (OpenCV's box filter runs on one thread).
            const cv::Mat input = detail::matOf(source);
            const cv::Mat* from = &input;
            if (source.data == destination.data && kernel.height > 1) {
                input.copyTo(context.scratch().unblurred);
                from = &context.scratch().unblurred;
            }
            detail::parallelRows(source.height, [&](int begin, int end) {
                const detail::WorkerPool::SerialScope serial;
                cv::Mat rows = out.rowRange(begin, end);
                cv::blur(from->rowRange(begin, end), rows, kernel, {-1, -1}, cv::BORDER_REPLICATE);
            });
            return;
        }
        constexpr int kMostPasses = 8;
        const int passes = passesFor(length, 1, kMostPasses);
        const double spacing = length / (std::exp2(passes) - 1);
        // A copy moved by −offset shows at p the source at p + offset.
        meanOfMovedCopies(
            detail::matOf(source), out, passes, Affine::translation(length / 2 * dx, length / 2 * dy),
            [&](int pass) {
                const double step = spacing * std::exp2(pass);
                return Affine::translation(-step * dx, -step * dy);
            },
            context.scratch());
    });
}

void zoomBlur(const base::ConstPixelView& source, const base::PixelView& destination, Point center, double amount,
              Context& context, const FloatPlane* mask, const RowStep* after) {
    detail::requireSameSize(source, destination, "zoom blur");
    if (mask && (mask->width() != source.width || mask->height() != source.height)) {
        throw std::invalid_argument("zoom blur: the mask's size differs from the pictures'");
    }
    if (source.width == 0 || source.height == 0) return;
    detail::run(context, "zoom blur", [&] {
        cv::Mat out = detail::matOf(destination);
        const double reach = std::min(amount / 100, 0.99);
        const double farthest = std::max({std::hypot(center.x, center.y), std::hypot(source.width - center.x, center.y),
                                          std::hypot(center.x, source.height - center.y),
                                          std::hypot(source.width - center.x, source.height - center.y)});
        if (!(reach * farthest >= 0.5) || !std::isfinite(farthest)) {
            if (after) {
                after->apply(source, destination, context);
            } else if (source.data != destination.data) {
                detail::matOf(source).copyTo(out);
            }
            return;
        }
        // Long streaks are made on a copy reduced by 2 or 4, where they are at most kFullStreak long.
        constexpr double kFullStreak = 24;
        constexpr int kMostReduction = 4;
        int reduction = 1;
        while (reach * farthest / reduction > kFullStreak && reduction < kMostReduction) reduction *= 2;
        detail::Scratch& scratch = context.scratch();
        const cv::Mat input = detail::matOf(source);
        const cv::Size small((source.width + reduction - 1) / reduction, (source.height + reduction - 1) / reduction);
        if (reduction > 1) detail::reduceByArea(input, scratch.small, small, scratch.fastPaths);
        const Point scaledCentre{center.x * small.width / source.width, center.y * small.height / source.height};

        constexpr int kMostPasses = 7;
        constexpr double kSpacing = 2;
        const int passes = passesFor(reach * farthest / reduction, kSpacing, kMostPasses);
        const double copies = std::exp2(passes);
        // At full size a masked blur is made apart and shown through the mask after.
        cv::Mat& fullSize = mask ? scratch.blurred : out;
        // The reduced blur's rows are widened as its last pass makes them.
        const auto widenRows = [&](int begin, int end) {
            scratch.enlarger.widenRows(scratch.smallBlurred, scratch.wideBlurred, begin, end);
        };
        const detail::RangeBody widen = widenRows;
        if (reduction > 1) {
            scratch.enlarger.fit(small, out.size(), scratch.fastPaths);
            scratch.enlarger.makeWide(scratch.small, scratch.wideBlurred);
        }
        // A copy scaled about the centre by 1/s shows at p the source at centre + (p − centre)·s.
        meanOfMovedCopies(
            reduction > 1 ? scratch.small : input, reduction > 1 ? scratch.smallBlurred : fullSize, passes, Affine{},
            [&](int pass) {
                const double s = std::pow(1 - reach, std::exp2(pass) / (copies - 1));
                return Affine::scale(scaledCentre, 1 / s);
            },
            scratch, reduction > 1 ? &widen : nullptr);
        if (reduction == 1) {
            if (!mask) {
                if (after) after->apply(destination, destination, context);
                return;
            }
            detail::parallelRows(source.height, [&](int begin, int end) {
                for (int y = begin; y < end; ++y) {
                    detail::mixPixelsByMask(fullSize.ptr<std::uint8_t>(y), source.row(y), mask->row(y),
                                            destination.row(y), source.width);
                    if (after) after->run(y, destination.row(y), destination.row(y), source.width);
                }
            });
            return;
        }
        // Where streaks are short the reduced copy would only soften the picture: the full-size picture
        // shows through up to a streak of 1 pixel and gives way by a streak of 2 pixels per step of reduction.
        const StreakShape shape{static_cast<float>(reach), 1.0F / (2.0F * static_cast<float>(reduction) - 1.0F),
                                static_cast<float>(center.x), static_cast<float>(center.y)};
        const bool eights = context.fastPaths() && detail::hasAvx2();
        detail::parallelRows(source.height, [&](int begin, int end) {
            std::array<int, detail::kRun> weights;
            std::vector<std::uint8_t>& enlarged = detail::rowRoom().pixels;
            enlarged.resize(std::size_t{4} * source.width);
            for (int y = begin; y < end; ++y) {
                const float dy = static_cast<float>(y) + 0.5F - shape.cy;
                const float* shown = mask ? mask->row(y) : nullptr;
                const int done = eights ? zoomRowEight(shape, dy, scratch.enlarger.between(scratch.wideBlurred, y),
                                                       source.row(y), shown, destination.row(y), source.width)
                                        : 0;
                if (done < source.width) scratch.enlarger.row(scratch.wideBlurred, y, enlarged.data());
                for (int first = done; first < source.width; first += detail::kRun) {
                    const int count = std::min(detail::kRun, source.width - first);
                    streakWeights(shape, first, dy, shown ? shown + first : nullptr, weights.data(), count);
                    detail::mixPixels(enlarged.data() + 4 * first, source.row(y) + 4 * first, weights.data(),
                                      destination.row(y) + 4 * first, count);
                }
                if (after) after->run(y, destination.row(y), destination.row(y), source.width);
            }
        });
    });
}

void blurRowsForTesting(const FloatPlane& source, FloatPlane& blurred, double sigma, bool fast) {
    if (!(sigma <= 4)) throw std::invalid_argument("blurRowsForTesting: deviations up to 4");
    Context context({.fastPaths = fast});
    const cv::Mat plane(source.height(), source.width(), CV_32FC1, const_cast<float*>(source.row(0)),
                        static_cast<std::size_t>(source.stride()) * sizeof(float));
    const detail::BlurredRows rows(plane, sigma, nullptr, context.scratch());
    rows.eachStripe([&](int begin, int end) {
        for (int y = begin; y < end; ++y) std::copy_n(rows.floats(y), source.width(), blurred.row(y));
    });
}

}  // namespace quarrow::imaging
