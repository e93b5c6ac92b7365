/*
 * Builds a chain of colour operations and runs it over pictures. Operations that treat each
 * channel alone are sampled into tables, and neighbouring ones merge into a single step; matrices
 * that mix channels and vibrance become steps of their own. Each operation is also written to a
 * recipe, so that a program cleared and built again the same way finds its tables ready. `apply`
 * prepares byte tables once, then takes each row in short runs: opaque pixels may go eight at a
 * time, and the rest pass as planes of floats through `applyRun`. Both routes must give the same
 * bytes.
 */
#include "Platform/Imaging/PointProgram.h"

#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/PixelsAvx2.h"
#include "Platform/Imaging/Scratch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace quarrow::imaging {
namespace {

// The three add up to 1, so a grey has its own value as luma, and neither saturation nor vibrance
// moves it.
constexpr float kLumaRed = 0.2126F;
constexpr float kLumaGreen = 0.7152F;
constexpr float kLumaBlue = 0.0722F;

float clamp01(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }

using detail::larger;
using detail::smaller;
// Clamps by comparison, unlike `detail::within01`, so it is exact however large the value. NaN
// gives 0, since `larger` returns its second argument when the comparison fails.
float within01(float value) { return detail::within(value, 0.0F, 1.0F); }

// Without branches, so that loops of look-ups stay tight: x = 1 takes the last entry as the end of the
// last interval.
float lookUp(const PointProgram::Table& table, float x) {
    constexpr float kLastInterval = PointProgram::kTableSize - 2;
    // With a table of 5 entries, x = 0.6 would give position 2.4, index 2 and fraction 0.4: 60 %
    // of entry 2 and 40 % of entry 3. The clamps come before the cast, so the index stays in
    // range.
    const float position = smaller(larger(x, 0.0F) * (PointProgram::kTableSize - 1), kLastInterval + 1);
    const int index = std::min(static_cast<int>(position), static_cast<int>(kLastInterval));
    const float fraction = position - static_cast<float>(index);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

// The sRGB curve and, below, its inverse: 0.5 becomes about 0.214 and back. The straight part near
// black also takes any negative value, for which `pow` would give NaN.
double srgbToLinearValue(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double linearToSrgbValue(double value) {
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1 / 2.4) - 0.055;
}

// The fourth column is left out: an offset does not mix channels, so a matrix with offsets can
// still become tables.
bool isDiagonal(const std::array<std::array<float, 4>, 3>& m) {
    return m[0][1] == 0 && m[0][2] == 0 && m[1][0] == 0 && m[1][2] == 0 && m[2][0] == 0 && m[2][1] == 0;
}

using Rows = std::array<std::array<float, 4>, 3>;

// The loops of a run of pixels, as planes of floats: unpremultiplied colour 0 … 1 and alpha 0 … 255.
using Plane = float* __restrict;
using ConstPlane = const float* __restrict;

OLVARA_VECTOR_CLONES void unpackOpaque(const std::uint8_t* pixels, Plane red, Plane green, Plane blue, Plane alpha,
                                       int count) {
    for (int i = 0; i < count; ++i) {
        alpha[i] = 255;
        // Multiplies by the rounded reciprocal instead of dividing, as `applyOpaqueEight` does;
        // the two must start from the same floats.
        red[i] = pixels[4 * i + 2] * (1.0F / 255);
        green[i] = pixels[4 * i + 1] * (1.0F / 255);
        blue[i] = pixels[4 * i] * (1.0F / 255);
    }
}

OLVARA_VECTOR_CLONES void unpack(const std::uint8_t* pixels, Plane red, Plane green, Plane blue, Plane alpha,
                                 int count) {
    for (int i = 0; i < count; ++i) {
        alpha[i] = pixels[4 * i + 3];
        // Colour is 0 where alpha is: dividing by at least 1 needs no branch.
        const float scale = 1 / larger(alpha[i], 1.0F);
        // Red 64 at alpha 128 gives 0.5. The upper limit matters for a colour byte above its
        // alpha, which would otherwise leave the range 0 … 1.
        red[i] = smaller(pixels[4 * i + 2] * scale, 1.0F);
        green[i] = smaller(pixels[4 * i + 1] * scale, 1.0F);
        blue[i] = smaller(pixels[4 * i] * scale, 1.0F);
    }
}

OLVARA_VECTOR_CLONES void lookUpEach(const PointProgram::Table& r, const PointProgram::Table& g,
                                     const PointProgram::Table& b, Plane red, Plane green, Plane blue, int count) {
    for (int i = 0; i < count; ++i) {
        red[i] = lookUp(r, red[i]);
        green[i] = lookUp(g, green[i]);
        blue[i] = lookUp(b, blue[i]);
    }
}

OLVARA_VECTOR_CLONES void mixChannels(const Rows& m, Plane red, Plane green, Plane blue, int count) {
    for (int i = 0; i < count; ++i) {
        // Copied first because all three rows need the old values, and the planes are overwritten
        // in place.
        const float r = red[i], g = green[i], b = blue[i];
        red[i] = within01(m[0][0] * r + m[0][1] * g + m[0][2] * b + m[0][3]);
        green[i] = within01(m[1][0] * r + m[1][1] * g + m[1][2] * b + m[1][3]);
        blue[i] = within01(m[2][0] * r + m[2][1] * g + m[2][2] * b + m[2][3]);
    }
}

OLVARA_VECTOR_CLONES void vibranceEach(float amount, Plane red, Plane green, Plane blue, int count) {
    for (int i = 0; i < count; ++i) {
        const float most = larger(red[i], larger(green[i], blue[i]));
        const float least = smaller(red[i], smaller(green[i], blue[i]));
        // A division without a branch, so that the loop vectorises (black: 0 / tiny).
        const float saturation = (most - least) / larger(most, 1e-20F);
        // Dull colours gain most and a fully saturated one stays as it is. With amount 0.5, (0.8,
        // 0.4, 0.4) has saturation 0.5, gain 1.25 and luma 0.485, and becomes about (0.879, 0.379,
        // 0.379).
        const float gain = 1 + amount * (1 - saturation);
        const float luma = kLumaRed * red[i] + kLumaGreen * green[i] + kLumaBlue * blue[i];
        red[i] = within01(luma + (red[i] - luma) * gain);
        green[i] = within01(luma + (green[i] - luma) * gain);
        blue[i] = within01(luma + (blue[i] - luma) * gain);
    }
}

OLVARA_VECTOR_CLONES void pack(ConstPlane red, ConstPlane green, ConstPlane blue, ConstPlane alpha,
                               std::uint8_t* results, int count) {
    for (int i = 0; i < count; ++i) {
        // Premultiplies again: with colour at most 1 the result cannot exceed alpha. 0.5 at alpha
        // 128 gives 64.
        results[4 * i] = static_cast<std::uint8_t>(blue[i] * alpha[i] + 0.5F);
        results[4 * i + 1] = static_cast<std::uint8_t>(green[i] * alpha[i] + 0.5F);
        results[4 * i + 2] = static_cast<std::uint8_t>(red[i] * alpha[i] + 0.5F);
        // No rounding needed: alpha is still the whole number that was unpacked, as no step
        // changes it.
        results[4 * i + 3] = static_cast<std::uint8_t>(alpha[i]);
    }
}

#if defined(OLVARA_HAS_AVX2_LOOPS)

// Opaque pixels through tables of bytes, eight at a time; returns how many it did (a multiple of 8).
// `placed` holds the blue table, then the green and the red, each byte already in its place in a pixel.
OLVARA_AVX2 int lookUpBytes(const std::uint32_t* placed, const std::uint8_t* pixels, std::uint8_t* results, int count) {
    const auto* tables = reinterpret_cast<const int*>(placed);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000U));
    int i = 0;
    // Stops before a block that would run past `count`; the caller's plain loop does the up to
    // seven pixels left.
    for (; i + 8 <= count; i += 8) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 4 * i));
        // Each byte of a pixel is the index into its own 256 entries. The entries are already
        // shifted into place, so or-ing the three with a full alpha makes the finished pixel.
        const __m256i blue = _mm256_i32gather_epi32(tables, _mm256_and_si256(in, byte), 4);
        const __m256i green = _mm256_i32gather_epi32(tables + 256, _mm256_and_si256(_mm256_srli_epi32(in, 8), byte), 4);
        const __m256i red = _mm256_i32gather_epi32(tables + 512, _mm256_and_si256(_mm256_srli_epi32(in, 16), byte), 4);
        const __m256i out = _mm256_or_si256(_mm256_or_si256(blue, green), _mm256_or_si256(red, opaque));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(results + 4 * i), out);
    }
    return i;
}

#else

// Having done no pixels, it leaves the whole run to the caller's plain loop.
int lookUpBytes(const std::uint32_t*, const std::uint8_t*, std::uint8_t*, int) { return 0; }

#endif

// Natural cubic spline through up to kMaxCurvePoints points.
constexpr std::size_t kMaxCurvePoints = 16;

// Solves for the curve's second derivatives when constructed, then evaluates one cubic per
// interval. With two points they are all zero and the curve is a straight line.
class Spline {
public:
    explicit Spline(std::span<const Point> points) : count_(points.size()) {
        if (count_ < 2 || count_ > kMaxCurvePoints) {
            throw std::invalid_argument("a tone curve needs 2 to 16 points");
        }
        for (std::size_t i = 0; i < count_; ++i) {
            x_[i] = points[i].x;
            y_[i] = points[i].y;
            // Written as !(a > b) so that equal x values are refused too: they would make an
            // interval of width 0, by which the code below divides.
            if (!std::isfinite(x_[i]) || !std::isfinite(y_[i]) || (i > 0 && !(x_[i] > x_[i - 1]))) {
                throw std::invalid_argument("tone curve points must be finite with x ascending");
            }
        }
        // Second derivatives, zero at both ends, by the tridiagonal (Thomas) solve.
        std::array<double, kMaxCurvePoints> upper{};
        second_[0] = 0;
        for (std::size_t i = 1; i + 1 < count_; ++i) {
            const double left = x_[i] - x_[i - 1];
            const double right = x_[i + 1] - x_[i];
            // Since x ascends, each `upper` stays below 1 and the pivot stays above `right`, so it
            // is never zero and the rows need no swapping.
            const double pivot = 2 * (left + right) - left * upper[i - 1];
            upper[i] = right / pivot;
            const double rhs = 6 * ((y_[i + 1] - y_[i]) / right - (y_[i] - y_[i - 1]) / left);
            // For (0, 0), (0.5, 0.7), (1, 1) the pivot is 2 and rhs is 6 · (0.6 − 1.4) = −4.8, so
            // the middle second derivative is −2.4.
            second_[i] = (rhs - left * second_[i - 1]) / pivot;
        }
        second_[count_ - 1] = 0;
        // Back substitution over the inner points, from the last but one down to 1. The decrement
        // happens in the test, so with two points the body does not run.
        for (std::size_t i = count_ - 1; i-- > 1;) second_[i] -= upper[i] * second_[i + 1];
    }

    double operator()(double x) const {
        // Beyond its end points the curve is flat. These two returns also guarantee that the
        // search below stops at an existing point.
        if (x <= x_[0]) return y_[0];
        if (x >= x_[count_ - 1]) return y_[count_ - 1];
        std::size_t i = 1;
        while (x > x_[i]) ++i;
        const double h = x_[i] - x_[i - 1];
        const double a = (x_[i] - x) / h;
        const double b = (x - x_[i - 1]) / h;
        // The straight line between the two points plus the bend. With the three points above, x =
        // 0.25 gives 0.35 + 0.0375 = 0.3875.
        return a * y_[i - 1] + b * y_[i] +
               ((a * a * a - a) * second_[i - 1] + (b * b * b - b) * second_[i]) * h * h / 6;
    }

private:
    std::size_t count_;
    std::array<double, kMaxCurvePoints> x_{};
    std::array<double, kMaxCurvePoints> y_{};
    std::array<double, kMaxCurvePoints> second_{};
};

// The recipe of an operation: its code, then its numbers by their bits, which decide its tables.
template <typename... Numbers>
std::vector<std::uint64_t> recipe(std::uint64_t code, Numbers... numbers) {
    // Bits compare exactly: any change in a number, however small, counts as another recipe.
    return {code, std::bit_cast<std::uint64_t>(static_cast<double>(numbers))...};
}

// Each operation needs a code of its own: the two sRGB conversions carry no numbers, so only their
// codes tell their recipes apart.
enum Code : std::uint64_t {
    kSrgbToLinear = 1,
    kLinearToSrgb,
    kExposure,
    kGains,
    kToneCurve,
    kScales,
    kMatrix,
    kVibrance,
    kMix
};

}  // namespace

// Forgets the steps but keeps `tables_` and `made_`, the recipe those tables were made for, so
// that building the same program again costs no table work.
PointProgram& PointProgram::clear() {
    steps_.clear();
    operations_ = 0;
    recipe_.clear();
    following_ = true;
    return *this;
}

// Adds the operation to the recipe and tells whether everything so far equals the beginning of
// `made_`. Only the new part is compared, as `following_` carries the answer for the earlier ones;
// the size test keeps the comparison from reading past the end of `made_`.
bool PointProgram::follow(const Recipe& operation) {
    const std::size_t start = recipe_.size();
    recipe_.insert(recipe_.end(), operation.begin(), operation.end());
    following_ = following_ && recipe_.size() <= made_.size() &&
                 std::equal(recipe_.begin() + static_cast<std::ptrdiff_t>(start), recipe_.end(),
                            made_.begin() + static_cast<std::ptrdiff_t>(start));
    return following_;
}

template <typename Function>
PointProgram& PointProgram::perChannel(const Recipe& operation, Function&& function) {
    const bool known = follow(operation);
    // Right after another table step, the new function is applied to that step's entries, so that
    // the chain still costs one look-up. Entries are clamped after each operation: exposure by 2
    // and then gains of 0.5 turn 0.8 into 1 and then 0.5, not back into 0.8.
    const bool continues = !steps_.empty() && steps_.back().kind == Kind::tables;
    // Even a merged operation gets three tables of its own. Writing over the previous ones would
    // spoil them for a later program that shares only the beginning of this recipe.
    const int first = 3 * operations_++;
    // Grown before any reference into it is taken, since a resize may move the tables.
    if (tables_.size() < static_cast<std::size_t>(first + 3)) tables_.resize(static_cast<std::size_t>(first + 3));
    if (!known) {
        for (int channel = 0; channel < 3; ++channel) {
            Table& table = tables_[first + channel];
            if (continues) {
                const Table& before = tables_[steps_.back().tables + channel];
                for (int i = 0; i < kTableSize; ++i)
                    table[i] = clamp01(function(channel, static_cast<double>(before[i])));
            } else {
                for (int i = 0; i < kTableSize; ++i) {
                    // Entry 0 stands for 0 and the last entry for 1, matching the positions
                    // `lookUp` works out.
                    const float identity = static_cast<float>(i) / (kTableSize - 1);
                    table[i] = clamp01(function(channel, static_cast<double>(identity)));
                }
            }
        }
        // The tables after these hold the results of another recipe, which nothing now claims.
        made_ = recipe_;
        // The tables up to this operation now agree with `made_`. Later operations still find it
        // too short and make theirs afresh.
        following_ = true;
    }
    // Points the existing step at the merged tables instead of adding one; this must happen for
    // reused tables as well as new ones.
    if (continues) {
        steps_.back().tables = first;
    } else {
        steps_.push_back({Kind::tables, first});
    }
    return *this;
}

PointProgram& PointProgram::srgbToLinear() {
    return perChannel(recipe(kSrgbToLinear), [](int, double value) { return srgbToLinearValue(value); });
}

PointProgram& PointProgram::linearToSrgb() {
    return perChannel(recipe(kLinearToSrgb), [](int, double value) { return linearToSrgbValue(value); });
}

PointProgram& PointProgram::exposure(double ev) {
    // The recipe holds the factor, which is what the tables depend on: 1 EV gives 2 and −1 EV
    // gives 0.5.
    const double factor = std::exp2(ev);
    return perChannel(recipe(kExposure, factor), [factor](int, double value) { return value * factor; });
}

PointProgram& PointProgram::gains(double red, double green, double blue) {
    const std::array<double, 3> factors{red, green, blue};
    return perChannel(recipe(kGains, red, green, blue),
                      [factors](int channel, double value) { return value * factors[channel]; });
}

PointProgram& PointProgram::temperatureAndTint(const WhitePoint& neutral, const WhitePoint& target) {
    // Recorded as plain gains, so different white points that lead to the same factors share their
    // tables.
    const auto factors = whiteBalanceGains(neutral, target);
    return gains(factors[0], factors[1], factors[2]);
}

PointProgram& PointProgram::toneCurve(std::span<const Point> points) {
    // Made before the recipe or the steps are touched, so points it refuses leave the program as
    // it was.
    const Spline spline(points);
    // The number of points goes first because a curve's recipe, unlike the others, has no fixed
    // length.
    Recipe operation = recipe(kToneCurve, static_cast<double>(points.size()));
    for (const Point& point : points) {
        operation.push_back(std::bit_cast<std::uint64_t>(point.x));
        operation.push_back(std::bit_cast<std::uint64_t>(point.y));
    }
    return perChannel(operation, [&spline](int, double value) { return spline(value); });
}

PointProgram& PointProgram::colourControls(double brightness, double contrast, double saturation) {
    const auto s = static_cast<float>(saturation);
    const auto k = static_cast<float>(contrast);
    // Brightness is added first, then contrast turns about 0.5. With brightness 0.1 and contrast
    // 1.2 the offset is 0.02, so 0.6 becomes 0.72 + 0.02 = 0.74, the same as (0.7 − 0.5) · 1.2 +
    // 0.5.
    const auto offset = static_cast<float>((brightness - 0.5) * contrast + 0.5);
    // L + s·(c − L) as rows over (r, g, b), then the contrast and brightness on each row.
    const std::array<float, 3> luma{kLumaRed, kLumaGreen, kLumaBlue};
    ColourMatrix matrix;
    std::array<std::array<double, 4>*, 3> rows{&matrix.red, &matrix.green, &matrix.blue};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // At saturation 1 the entries off the diagonal are exactly 0, so `colourMatrix` turns
            // brightness and contrast alone into tables.
            const float saturated = (1 - s) * luma[column] + (row == column ? s : 0.0F);
            (*rows[row])[column] = saturated * k;
        }
        (*rows[row])[3] = offset;
    }
    return colourMatrix(matrix);
}

PointProgram& PointProgram::colourMatrix(const ColourMatrix& matrix) {
    Rows rows{};
    const std::array<const std::array<double, 4>*, 3> source{&matrix.red, &matrix.green, &matrix.blue};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) rows[row][column] = static_cast<float>((*source[row])[column]);
    }
    // Tested after the conversion to float, on the numbers that will be used. As tables, the
    // matrix can merge with the table operations around it.
    if (isDiagonal(rows)) {
        return perChannel(
            recipe(kScales, rows[0][0], rows[0][3], rows[1][1], rows[1][3], rows[2][2], rows[2][3]),
            [&rows](int channel, double value) { return value * rows[channel][channel] + rows[channel][3]; });
    }
    // The matrix needs no tables, but the recipe must show it: tables that follow a matrix start
    // from the identity, while the same operation straight after another table step starts from
    // that step's entries.
    follow(recipe(kMatrix, rows[0][0], rows[0][1], rows[0][2], rows[0][3], rows[1][0], rows[1][1], rows[1][2],
                  rows[1][3], rows[2][0], rows[2][1], rows[2][2], rows[2][3]));
    steps_.push_back({Kind::matrix, 0, rows});
    return *this;
}

PointProgram& PointProgram::vibrance(double amount) {
    // Recorded for the same reason as a matrix. It cannot become a table, because its gain depends
    // on all three channels of the pixel.
    follow(recipe(kVibrance, static_cast<float>(amount)));
    steps_.push_back({Kind::vibrance, 0, {}, static_cast<float>(amount)});
    return *this;
}

PointProgram& PointProgram::mix(const Colour& colour, double amount) {
    const std::array<double, 3> target{colour.red, colour.green, colour.blue};
    // Amount 0 keeps the value and 1 gives the colour: 0.2 towards 1 by 0.25 becomes 0.4.
    return perChannel(recipe(kMix, colour.red, colour.green, colour.blue, amount),
                      [&](int channel, double value) { return value + (target[channel] - value) * amount; });
}

// Works in place because each run, or block of eight pixels, is read in full before its results
// are written.
void PointProgram::apply(const base::PixelView& view, Context& context) const { apply(view, view, context); }

void PointProgram::apply(const base::ConstPixelView& source, const base::PixelView& destination,
                         Context& context) const {
    detail::requireSameSize(source, destination, "colour operations");
    if (steps_.empty()) {
        // With no steps the result is the source, so there is nothing to do in place. Otherwise
        // rows are copied one at a time, as the two strides may differ.
        if (source.data != destination.data) {
            for (int y = 0; y < source.height; ++y) {
                std::copy_n(source.row(y), std::size_t{4} * source.width, destination.row(y));
            }
        }
        return;
    }
    // Made once per call and only read afterwards, so all row ranges can share it.
    const Prepared prepared = prepare(context.fastPaths());
    detail::run(context, "colour operations", [&] {
        detail::parallelRows(source.height, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) applyRow(prepared, source.row(y), destination.row(y), source.width);
        });
    });
}

PointProgram::Prepared PointProgram::prepare(bool fastPaths) const {
    Prepared prepared;
    prepared.startsWithTables = !steps_.empty() && steps_.front().kind == Kind::tables;
    prepared.tablesOnly = prepared.startsWithTables && steps_.size() == 1;
    prepared.eights = fastPaths && detail::hasAvx2();
    if (prepared.startsWithTables) {
        for (int channel = 0; channel < 3; ++channel) {
            const Table& table = tables_[steps_.front().tables + channel];
            for (int byte = 0; byte < 256; ++byte) {
                prepared.firstTables[channel][byte] = lookUp(table, static_cast<float>(byte) / 255);
                // Rounds as `pack` does at alpha 255, so this shortcut gives the same bytes as the
                // float route.
                prepared.byteTables[channel][byte] =
                    static_cast<std::uint8_t>(prepared.firstTables[channel][byte] * 255 + 0.5F);
                // Red is the third byte of a pixel, blue the first.
                prepared.placedTables[256 * (2 - channel) + byte] = std::uint32_t{prepared.byteTables[channel][byte]}
                                                                    << (8 * (2 - channel));
            }
        }
    }
    return prepared;
}

void PointProgram::applyRow(const Prepared& prepared, const std::uint8_t* in, std::uint8_t* out, int width) const {
    const auto& byteTables = prepared.byteTables;
    for (int first = 0; first < width; first += detail::kRun) {
        // A width of 300 makes runs of 256 and 44. Opacity is judged for each run, so one
        // translucent pixel slows down only its own run.
        const int count = std::min(detail::kRun, width - first);
        const std::uint8_t* pixels = in + 4 * first;
        std::uint8_t* results = out + 4 * first;
        // Every alpha and-ed together, with no early way out: a loop the compiler turns into vector code.
        std::uint8_t alphas = 255;
        for (int i = 0; i < count; ++i) alphas &= pixels[4 * i + 3];
        const bool opaque = alphas == 255;
        // Opaque colour is the same premultiplied or not, so with a single table step each byte
        // maps straight to its result.
        if (prepared.tablesOnly && opaque) {
            const int done = prepared.eights ? lookUpBytes(prepared.placedTables.data(), pixels, results, count) : 0;
            for (int i = done; i < count; ++i) {
                results[4 * i] = byteTables[2][pixels[4 * i]];
                results[4 * i + 1] = byteTables[1][pixels[4 * i + 1]];
                results[4 * i + 2] = byteTables[0][pixels[4 * i + 2]];
                results[4 * i + 3] = 255;
            }
            continue;
        }
        const int done = prepared.eights && opaque ? applyOpaqueEight(prepared, pixels, results, count) : 0;
        // Takes what the eights left: all of a run that is not opaque, or the last 4 pixels of an
        // opaque run of 44.
        if (done < count) applyRun(prepared, pixels + 4 * done, results + 4 * done, count - done, opaque);
    }
}

// `count` must not exceed `kRun`, the length of the planes on the stack; only their first `count`
// entries are filled and read.
void PointProgram::applyRun(const Prepared& prepared, const std::uint8_t* pixels, std::uint8_t* results, int count,
                            bool opaque) const {
    // The pixels go through each step in turn, as planes of floats: tight loops per step.
    std::array<float, detail::kRun> red, green, blue, alpha;
    const auto& firstTables = prepared.firstTables;
    auto step = steps_.begin();
    // An opaque byte indexes the prepared table directly, which does the first step while
    // unpacking, hence the `++step`. Colour divided by a lower alpha falls between those 256
    // values, so it is unpacked and takes every step in the loop.
    if (prepared.startsWithTables && opaque) {
        for (int i = 0; i < count; ++i) {
            alpha[i] = 255;
            red[i] = firstTables[0][pixels[4 * i + 2]];
            green[i] = firstTables[1][pixels[4 * i + 1]];
            blue[i] = firstTables[2][pixels[4 * i]];
        }
        ++step;
    } else if (opaque) {
        unpackOpaque(pixels, red.data(), green.data(), blue.data(), alpha.data(), count);
    } else {
        unpack(pixels, red.data(), green.data(), blue.data(), alpha.data(), count);
    }
    for (; step != steps_.end(); ++step) {
        switch (step->kind) {
        case Kind::tables:
            lookUpEach(tables_[step->tables], tables_[step->tables + 1], tables_[step->tables + 2], red.data(),
                       green.data(), blue.data(), count);
            break;
        case Kind::matrix:
            mixChannels(step->matrix, red.data(), green.data(), blue.data(), count);
            break;
        case Kind::vibrance:
            vibranceEach(step->amount, red.data(), green.data(), blue.data(), count);
            break;
        }
    }
    pack(red.data(), green.data(), blue.data(), alpha.data(), results, count);
}

#if defined(OLVARA_HAS_AVX2_LOOPS)

namespace {

// The loops of the planes above, on eight pixels held in registers; each computes what its loop does.

// `within01` above: a clamp, max and min returning their second operand where the comparison fails as
// `larger` and `smaller` do.
OLVARA_AVX2 __m256 clamped01(__m256 x) {
    return _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1));
}

OLVARA_AVX2 __m256 lookUpEight(const PointProgram::Table& table, __m256 x) {
    // Same order as `lookUp`: raise to 0, scale, then limit. Keeping it makes the floats agree bit
    // for bit.
    const __m256 position = _mm256_min_ps(
        _mm256_mul_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(PointProgram::kTableSize - 1)),
        _mm256_set1_ps(PointProgram::kTableSize - 1));
    const __m256i index =
        _mm256_min_epi32(_mm256_cvttps_epi32(position), _mm256_set1_epi32(PointProgram::kTableSize - 2));
    const __m256 fraction = _mm256_sub_ps(position, _mm256_cvtepi32_ps(index));
    // The index is at most `kTableSize` − 2, so the gather shifted by one entry still ends inside
    // the table.
    const __m256 lower = _mm256_i32gather_ps(table.data(), index, 4);
    const __m256 upper = _mm256_i32gather_ps(table.data() + 1, index, 4);
    return _mm256_add_ps(lower, _mm256_mul_ps(_mm256_sub_ps(upper, lower), fraction));
}

OLVARA_AVX2 __m256 rowOf(const std::array<float, 4>& m, __m256 r, __m256 g, __m256 b) {
    // Adds from left to right as `mixChannels` does. Float sums depend on their grouping, and
    // another order could change a byte.
    const __m256 sum =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[0]), r), _mm256_mul_ps(_mm256_set1_ps(m[1]), g)),
                      _mm256_mul_ps(_mm256_set1_ps(m[2]), b));
    return clamped01(_mm256_add_ps(sum, _mm256_set1_ps(m[3])));
}

OLVARA_AVX2 __m256 lumaOf(__m256 r, __m256 g, __m256 b) {
    return _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(kLumaRed), r), _mm256_mul_ps(_mm256_set1_ps(kLumaGreen), g)),
        _mm256_mul_ps(_mm256_set1_ps(kLumaBlue), b));
}

OLVARA_AVX2 __m256 towards(__m256 luma, __m256 c, __m256 gain) {
    return clamped01(_mm256_add_ps(luma, _mm256_mul_ps(_mm256_sub_ps(c, luma), gain)));
}

// `pack` of opaque pixels: the channel times 255, rounded.
OLVARA_AVX2 __m256i packed(__m256 c) {
    // The conversion cuts off the fraction like the cast in `pack`; with c held to 0 … 1 the
    // result fits in a byte.
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(255)), _mm256_set1_ps(0.5F)));
}

}  // namespace

// Takes opaque pixels only, since it writes alpha 255 without looking at the input's. It returns
// how many pixels it did, a multiple of 8, and `applyRow` sends the rest through `applyRun`.
OLVARA_AVX2 int PointProgram::applyOpaqueEight(const Prepared& prepared, const std::uint8_t* pixels,
                                               std::uint8_t* results, int count) const {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 one = _mm256_set1_ps(1);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 4 * i));
        const __m256i b = _mm256_and_si256(in, byte);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(in, 8), byte);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(in, 16), byte);
        __m256 red, green, blue;
        auto step = steps_.begin();
        if (prepared.startsWithTables) {
            // The prepared tables carry out the first step, so the loop below starts at the
            // second.
            red = _mm256_i32gather_ps(prepared.firstTables[0].data(), r, 4);
            green = _mm256_i32gather_ps(prepared.firstTables[1].data(), g, 4);
            blue = _mm256_i32gather_ps(prepared.firstTables[2].data(), b, 4);
            ++step;
        } else {
            const __m256 scale = _mm256_set1_ps(1.0F / 255);
            red = _mm256_mul_ps(_mm256_cvtepi32_ps(r), scale);
            green = _mm256_mul_ps(_mm256_cvtepi32_ps(g), scale);
            blue = _mm256_mul_ps(_mm256_cvtepi32_ps(b), scale);
        }
        for (; step != steps_.end(); ++step) {
            switch (step->kind) {
            case Kind::tables:
                red = lookUpEight(tables_[step->tables], red);
                green = lookUpEight(tables_[step->tables + 1], green);
                blue = lookUpEight(tables_[step->tables + 2], blue);
                break;
            case Kind::matrix: {
                // Kept aside because every row needs the values from before the matrix.
                const __m256 r0 = red, g0 = green, b0 = blue;
                red = rowOf(step->matrix[0], r0, g0, b0);
                green = rowOf(step->matrix[1], r0, g0, b0);
                blue = rowOf(step->matrix[2], r0, g0, b0);
                break;
            }
            case Kind::vibrance: {
                const __m256 most = _mm256_max_ps(red, _mm256_max_ps(green, blue));
                const __m256 least = _mm256_min_ps(red, _mm256_min_ps(green, blue));
                // Black divides 0 by the tiny floor, giving saturation 0 instead of NaN.
                const __m256 saturation =
                    _mm256_div_ps(_mm256_sub_ps(most, least), _mm256_max_ps(most, _mm256_set1_ps(1e-20F)));
                const __m256 gain =
                    _mm256_add_ps(one, _mm256_mul_ps(_mm256_set1_ps(step->amount), _mm256_sub_ps(one, saturation)));
                const __m256 luma = lumaOf(red, green, blue);
                red = towards(luma, red, gain);
                green = towards(luma, green, gain);
                blue = towards(luma, blue, gain);
                break;
            }
            }
        }
        // Each channel is a whole number below 256, so the shifted values do not overlap and
        // or-ing them forms BGRA.
        const __m256i out = _mm256_or_si256(
            _mm256_or_si256(packed(blue), _mm256_slli_epi32(packed(green), 8)),
            _mm256_or_si256(_mm256_slli_epi32(packed(red), 16), _mm256_set1_epi32(static_cast<int>(0xFF000000U))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(results + 4 * i), out);
    }
    return i;
}

#else

// Doing no pixels sends the whole run through `applyRun`.
int PointProgram::applyOpaqueEight(const Prepared&, const std::uint8_t*, std::uint8_t*, int) const { return 0; }

#endif

}  // namespace quarrow::imaging
