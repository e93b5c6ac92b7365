#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/WhitePoint.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quarrow::imaging {

class Context;

/// A colour with straight (not premultiplied) alpha, each component 0 … 1.
struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static Colour black() { return {0, 0, 0, 1}; }
    static Colour white() { return {1, 1, 1, 1}; }
    static Colour clear() { return {0, 0, 0, 0}; }
    friend bool operator==(const Colour&, const Colour&) = default;
};

/// Output = matrix × (red, green, blue, 1): each row gives one output channel from the input's red, green
/// and blue and a bias. Alpha is never changed.
struct ColourMatrix {
    std::array<double, 4> red{1, 0, 0, 0};
    std::array<double, 4> green{0, 1, 0, 0};
    std::array<double, 4> blue{0, 0, 1, 0};
    friend bool operator==(const ColourMatrix&, const ColourMatrix&) = default;
};

/// A run of per-pixel colour operations applied in one pass over a picture: the operations that follow
/// each other in a filter chain without looking at neighbouring pixels are added here in order and
/// cost one read and one write of each pixel together.
///
/// Operations that act on each channel alone (tone curves, exposure, gains, sRGB ↔ linear, diagonal
/// matrices, contrast, mixing towards a colour) are composed into one lookup table per channel as they
/// are added; operations that mix channels (saturation, colour matrices, vibrance) run between tables.
/// Colour is worked on unpremultiplied, as floats held within 0 … 1 after every operation, and
/// premultiplied again at the end; alpha is kept. A program is rebuilt per frame with `clear()` and
/// reuses its memory: a program rebuilt with the operations it had before (the frames of a clip) takes
/// the tables it made then instead of working out every entry again.
class PointProgram {
public:
    PointProgram& clear();
    bool isEmpty() const { return steps_.empty(); }

    /// The sRGB transfer function (IEC 61966-2-1): stored values to linear light …
    PointProgram& srgbToLinear();
    /// … and back.
    PointProgram& linearToSrgb();
    /// c · 2^ev on every colour channel.
    PointProgram& exposure(double ev);
    /// c · gain per channel.
    PointProgram& gains(double red, double green, double blue);
    /// The white-balance gains that make `neutral` look like `target` (`whiteBalanceGains`); meant for
    /// linear light.
    PointProgram& temperatureAndTint(const WhitePoint& neutral, const WhitePoint& target);
    /// A tone curve through `points` (x ascending, at least two; x and y in 0 … 1) applied to each channel
    /// as stored: a natural cubic spline through the points, constant beyond the first and last.
    PointProgram& toneCurve(std::span<const Point> points);
    /// Saturation s blends from the Rec. 709 luminance grey (0) to the colour (1) and beyond; brightness b
    /// adds; contrast k pivots about the middle: ((L + s·(c − L)) + b − 0.5) · k + 0.5.
    PointProgram& colourControls(double brightness, double contrast, double saturation);
    PointProgram& colourMatrix(const ColourMatrix& matrix);
    /// Saturates dull colours more than vivid ones: c ↦ L + (c − L) · (1 + amount · (1 − S)), with L the
    /// Rec. 709 luminance and S = (max − min) / max the colour's saturation.
    PointProgram& vibrance(double amount);
    /// c ↦ c + (colour − c) · amount on the colour channels: towards white for a flash, black for a fade.
    PointProgram& mix(const Colour& colour, double amount);

    /// Runs the program over `view` in place …
    void apply(const base::PixelView& view, Context& context) const;
    /// … or from `source` into `destination` of the same size.
    void apply(const base::ConstPixelView& source, const base::PixelView& destination, Context& context) const;

    /// What running rows needs besides the program, made once per picture: opaque pixels enter the first
    /// tables by their bytes, and a program of tables alone maps their bytes to bytes (eight pixels at a
    /// time with AVX2, from tables of each byte already in its place in a pixel, on the fast paths).
    struct Prepared {
        bool startsWithTables = false;
        bool tablesOnly = false;
        bool eights = false;  // opaque runs eight pixels at a time with AVX2
        std::array<std::array<float, 256>, 3> firstTables{};
        std::array<std::array<std::uint8_t, 256>, 3> byteTables{};
        std::array<std::uint32_t, 3 * 256> placedTables{};  // blue, green and red bytes in their places
    };
    /// `fastPaths` as the context's option of that name.
    Prepared prepare(bool fastPaths = true) const;
    /// One row of `width` pixels from `in` into `out` (which may be `in`), for a step that runs the
    /// program inside its own pass over the rows; from any thread while the program stays unchanged.
    void applyRow(const Prepared& prepared, const std::uint8_t* in, std::uint8_t* out, int width) const;

    /// Table entries per channel: enough that linear interpolation between them stays within 1/50 000 of
    /// the steepest curve used (linear → sRGB near black).
    static constexpr int kTableSize = 4096;
    using Table = std::array<float, kTableSize>;

private:
    enum class Kind { tables, matrix, vibrance };
    struct Step {
        Kind kind;
        int tables = 0;  // kind tables: index of the red table in tables_ (green and blue follow)
        std::array<std::array<float, 4>, 3> matrix{};
        float amount = 0;
    };
    // `applyRow` on opaque pixels, eight at a time in AVX2 with every step in registers; returns how many
    // pixels it did (a multiple of 8).
    int applyOpaqueEight(const Prepared& prepared, const std::uint8_t* pixels, std::uint8_t* results, int count) const;
    // `applyRow` on a run of at most `detail::kRun` pixels, through planes of floats.
    void applyRun(const Prepared& prepared, const std::uint8_t* pixels, std::uint8_t* results, int count,
                  bool opaque) const;

    // An operation as its code and the bits of its numbers: what decides its tables.
    using Recipe = std::vector<std::uint64_t>;
    // Appends `operation` to the recipe; whether the recipe so far is how the kept tables were made.
    bool follow(const Recipe& operation);
    template <typename Function>
    PointProgram& perChannel(const Recipe& operation, Function&& function);

    std::vector<Step> steps_;
    // Each operation on the channels writes three tables of its own (its result so far in the step),
    // kept across `clear()`: a step's tables are those of its last operation.
    std::vector<Table> tables_;
    int operations_ = 0;     // operations on the channels since `clear()`
    Recipe recipe_;          // every operation since `clear()`
    Recipe made_;            // the operations whose results tables_ holds, in order
    bool following_ = true;  // whether recipe_ is the start of made_
};

}  // namespace quarrow::imaging
