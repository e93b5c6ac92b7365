/*
 * Derives picture settings from pixel statistics, and a mounting angle from gravity readings.
 * `adjustments` shrinks the pictures, pools their pixels in one `Measures`, sorts the lumas and
 * darkest channels, and then maps percentiles and means to settings through fixed formulas with
 * limits. Haze is handled after contrast because it lowers the contrast already worked out.
 * `mountTilt` is independent of all this and takes medians over sampled sensor rows.
 */
#include "QuarrowKit/Render/AutoAdjust.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/Resample.h"
#include "QuarrowKit/Render/GravityRoll.h"
#include "QuarrowKit/Telemetry/DataLanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quarrow::AutoAdjust {
namespace {

// Pictures are measured at this width, whatever their size.
constexpr int kMeasureWidth = 96;
// A measured picture gives at least 96 pixels, so only no picture at all, or a single one reduced
// to one row, falls short.
constexpr std::size_t kLeastPixels = 100;
constexpr int kLeastNeutralPixels = 50;
// The mount tilt reads every row up to this many, and every n-th row of longer recordings.
constexpr std::size_t kTiltRows = 4000;
constexpr std::size_t kLeastTiltRows = 10;

// Pools the pixels of all pictures, so a tall picture, having more rows at the common width,
// weighs more than a flat one. The lists match pixel by pixel only until `adjustments` sorts two
// of them.
struct Measures {
    std::vector<float> luma;
    std::vector<float> darkest;  // the smallest channel of each pixel
    std::vector<float> saturation;
    int neutral = 0;  // mid-tones of little colour, and their channel sums
    double red = 0;
    double green = 0;
    double blue = 0;

    void add(const base::ConstPixelView& view) {
        for (int y = 0; y < view.height; ++y) {
            const std::uint8_t* pixel = view.row(y);
            // Four bytes a pixel, blue first; the fourth is not read.
            for (int x = 0; x < view.width; ++x, pixel += 4) {
                // Premultiplied bytes are the picture drawn over black.
                const float r = pixel[2] / 255.0F, g = pixel[1] / 255.0F, b = pixel[0] / 255.0F;
                const float l = 0.2126F * r + 0.7152F * g + 0.0722F * b;
                const float most = std::max({r, g, b}), least = std::min({r, g, b});
                // Nearly black pixels count as colourless: the ratio would divide by zero or blow
                // up tiny differences.
                const float s = most > 0.02F ? (most - least) / most : 0.0F;
                luma.push_back(l);
                darkest.push_back(least);
                saturation.push_back(s);
                // Very dark and very bright pixels are left out because their channel ratios say
                // little about a colour cast; strongly coloured ones show the subject rather than
                // the light.
                if (l > 0.2F && l < 0.85F && s < 0.3F) {
                    ++neutral;
                    red += r;
                    green += g;
                    blue += b;
                }
            }
        }
    }
};

// The element at p·(count − 1), truncated: no interpolation. `sorted` is not empty.
double percentile(const std::vector<float>& sorted, double p) {
    // With 100 values and p = 0.95 the position 94.05 becomes index 94.
    const auto last = static_cast<std::ptrdiff_t>(sorted.size()) - 1;
    const auto index =
        std::clamp<std::ptrdiff_t>(base::clampedCast<std::ptrdiff_t>(p * static_cast<double>(last)), 0, last);
    return sorted[static_cast<std::size_t>(index)];
}

double rounded(double value) { return std::round(value); }

// A colour cast's correction: ±20 at most, nothing below 3.
double castCorrection(double value) {
    // 2.9 gives 0, 3.4 gives 3 and 27 gives 20, so a faint cast is left alone.
    if (value <= -20) return -20;
    if (value > 20) return 20;
    return std::abs(value) >= 3 ? rounded(value) : 0;
}

}  // namespace

ImageAdjustments adjustments(std::span<const base::ConstPixelView> images) {
    Measures measures;
    imaging::Context context;
    imaging::ImageBuffer small;
    for (const base::ConstPixelView& image : images) {
        if (image.width < 1 || image.height < 1) continue;
        // 1920 × 1080 gives 54 rows; the lower limit of 1 keeps a very wide picture from
        // vanishing.
        const int rows =
            std::max(1, base::clampedRound<int>(kMeasureWidth * static_cast<double>(image.height) / image.width));
        small.resize(kMeasureWidth, rows);
        imaging::resample(image, {0, 0, static_cast<double>(image.width), static_cast<double>(image.height)},
                          small.view(), imaging::Resampling::area, context);
        // Must run before the next turn, which reuses `small` for another picture.
        measures.add(small.view());
    }
    const std::size_t count = measures.luma.size();
    // Also protects what follows: `percentile` needs a filled list, and the means divide by
    // `count`.
    if (count < kLeastPixels) return ImageAdjustments::identity();

    std::sort(measures.luma.begin(), measures.luma.end());
    std::sort(measures.darkest.begin(), measures.darkest.end());
    const double p05 = percentile(measures.luma, 0.05), p50 = percentile(measures.luma, 0.5);
    const double p95 = percentile(measures.luma, 0.95), p99 = percentile(measures.luma, 0.99);
    const auto bright = std::count_if(measures.luma.begin(), measures.luma.end(), [](float l) { return l > 0.97F; });
    const double clipped = static_cast<double>(bright) / static_cast<double>(count);
    const double dark = percentile(measures.darkest, 0.05);
    double saturationSum = 0;
    for (const float s : measures.saturation) saturationSum += s;
    const double meanSaturation = saturationSum / static_cast<double>(count);

    ImageAdjustments result;
    // Exposure aims the median luma at 0.46; a frame with its median between 0.46 and 0.62 and no clipping
    // is not darkened.
    double steps = 0;
    // A practically black median keeps exposure at 0 and stays out of the logarithm.
    if (p50 > 0.01) {
        // A median of 0.4 gives about 0.22 stops, 4 whole steps, so an exposure of 0.2. With more
        // than 3% of the pixels clipped, brightening is cut to 0.4 of that, here 2 steps or 0.1.
        double stops = std::log2(0.46 / p50) * 2.2 * 0.5;
        if (stops > 0 && clipped > 0.03) stops *= 0.4;
        if (stops < 0 && p50 < 0.62 && clipped < 0.01) {
            steps = 0;
        } else if (stops <= -1) {
            steps = -20;
        } else {
            steps = 20 * std::min(stops, 1.0);
        }
    }
    result.exposure = rounded(steps) / 20;

    // With p99 at 1 and 2% clipped, v is 35 + 6 = 41 and highlights become -41.
    if (p99 > 0.96 || clipped > 0.01) {
        const double v = (p99 - 0.9) * 350 + clipped * 300;
        result.highlights = v >= 0 ? -rounded(std::min(v, 50.0)) : 0;
    }
    // A spread of 0.72 between p05 and p95 asks for no change; a narrower one raises contrast, a
    // wider one lowers it. 0.1 and 0.6 give 15.4, rounded to 15.
    const double c = (p05 - p95 + 0.72) * 70;
    result.contrast = c <= -20 ? -20 : rounded(std::min(c, 30.0));
    // p05 = 0.04 gives 20. The setting starts with a jump to about 8 just below 0.07, not from 0.
    result.shadows = p05 < 0.07 ? rounded(std::min((0.09 - p05) * 400, 35.0)) : 0;

    // Haze lifts even the darkest channel of the darkest pixels. A value of 0.2 gives dehaze 22,
    // which takes 6.6 off the contrast: 15 becomes 8.
    const double d = (dark - 0.1) * 220;
    if (d > 0) {
        const double dehaze = d > 45 ? 45 : rounded(d);
        if (dehaze > 0) {
            result.dehaze = dehaze;
            result.shadows = rounded(std::max(result.shadows - 0.5 * dehaze, 0.0));
            result.contrast = rounded(result.contrast - 0.3 * dehaze);
        }
    }

    // Neutral mid-tones should average to grey, so the channel ratios show the cast. Red 0.5 and
    // blue 0.6 give temperature 11; green 0.5 against that mean of 0.55 gives tint -12.
    if (measures.neutral >= kLeastNeutralPixels) {
        const double r = measures.red / measures.neutral, g = measures.green / measures.neutral;
        const double b = measures.blue / measures.neutral;
        if (r > 0.01 && b > 0.01) {
            result.temperature = castCorrection(40 * std::log2(b / r));
            result.tint = castCorrection(90 * std::log2(g / ((r + b) / 2)));
        }
    }

    // A mean saturation of 0.2 gives 14; from 0.32 up nothing is added.
    const double v = (0.32 - meanSaturation) * 120;
    result.vibrance = v <= 0 ? 0 : rounded(std::min(v, 30.0));
    return result;
}

std::optional<double> mountTilt(const SensorData& sensors, std::optional<ClosedRange> range) {
    const auto roll = GravityRoll::of(sensors);
    if (!roll) return std::nullopt;
    const std::size_t rows = roll->count();
    // 7999 rows are all read, 10000 give every second one. The stride comes from the whole
    // recording, so a short `range` within a long one may keep too few rows for an answer.
    const std::size_t stride = rows >= kTiltRows ? rows / kTiltRows : 1;
    std::vector<float> tilts;
    std::vector<float> ys;
    for (std::size_t row = 0; row < rows; row += stride) {
        const double time = roll->time(row);
        // Written as a negation so that a row with a NaN time is dropped too.
        if (range && !(time >= range->lower && time <= range->upper)) continue;
        if (const auto reading = roll->at(row)) {
            tilts.push_back(static_cast<float>(reading->degrees));
            ys.push_back(static_cast<float>(reading->y));
        }
    }
    // Both lists grow together, so this check also ensures that neither percentile below is taken
    // of an empty list.
    if (tilts.size() < kLeastTiltRows) return std::nullopt;
    const double median = *DataLanes::percentile(std::move(tilts), 0.5);
    // A camera mounted upside down sees gravity along the other half of its second axis.
    return *DataLanes::percentile(std::move(ys), 0.5) < 0 ? -median : median;
}

}  // namespace quarrow::AutoAdjust
