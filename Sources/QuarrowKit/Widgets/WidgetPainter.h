#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Graphics/Color.h"
#include "QuarrowKit/Widgets/ElevationProfile.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

/// Draws every widget of the overlay into a transparent picture of exactly the size the layout gave it:
/// dark translucent panels with a thin light outline, white text at fixed alphas, the accent colour for
/// the live value. The painters know nothing of telemetry: they are given finished texts, numbers in
/// display units, normalised curves and colours. Sizes are in pixels; each returns its picture, or null
/// when no canvas can be made (a size that is not finite, or too large).
///
/// Called for every frame from the compositor's threads while other threads lay out titles: safe from any
/// thread. What does not change from frame to frame (fonts, fixed labels, tick marks, panels, curves) is
/// drawn once per widget size and look into process-wide caches of bounded size; a frame copies those
/// layers and draws only what moves. A number that is not finite is shown as a missing one; no scale top
/// or redline, however stored, makes a dial divide by zero or draw more than a few hundred ticks.
namespace WidgetPainter {

/// RPM at or past the redline.
inline constexpr gfx::Color redline{0.95, 0.2, 0.18, 1};
/// The band of the bar dash just below the redline.
inline constexpr gfx::Color amber{0.98, 0.78, 0.3, 1};

using Image = std::shared_ptr<const base::Bitmap>;

// Tiles, labels and curves.

/// The size of the rider label of `height` for these texts.
base::Size labelSize(double height, std::string_view title, const std::optional<std::string>& subtitle);
/// The rider label of a comparison: a capsule with a dot in the rider's `color`, the title and an optional
/// fainter subtitle.
Image label(double height, std::string_view title, const std::optional<std::string>& subtitle, gfx::Color color);
/// A tile with an accent bar, an upper-case caption, a big value and an optional unit; `dim` draws the value
/// fainter (an estimate).
Image statTile(double width, double height, std::string_view label, std::string_view value,
               const std::optional<std::string>& unit, gfx::Color accent, bool dim);
/// The elevation strip: the profile's curve (its `x` and `y`), filled in the accent up to `position`
/// (0 … 1 of the width) with a marker there, the elevation `value` with its `unit` and the climb `gain`.
Image elevationProfile(double width, double height, const ElevationProfile& profile, double position,
                       std::string_view value, const std::optional<std::string>& gain, std::string_view unit,
                       gfx::Color accent);
/// The data-trace strip: `points` (normalised; a missing point breaks the curve) filled in the accent up to
/// `position`, the current `value` and `unit`, the range texts "MIN low · MAX high", the current sample
/// `now` and the extreme `highPoint` marked, and a zero line at the height `baseline` (0 … 1).
Image trace(double width, double height, std::string_view title, const std::vector<std::optional<base::Point>>& points,
            double position, std::string_view value, std::string_view unit, const std::optional<std::string>& low,
            std::string_view high, std::optional<base::Point> now, std::optional<base::Point> highPoint,
            double baseline, gfx::Color accent);

// Dials and engine gauges.

/// Everything the rev dial and the bar dash show, filled by the renderer.
struct EngineReading {
    std::string speed;          // the road speed, formatted ("--" without a GPS fix)
    std::string speedUnit;      // "MPH", "KM/H"
    std::optional<double> rpm;  // nothing when nothing was read at this instant
    std::string rpmText;        // the RPM as shown ("6,250", "--")
    double maxRPM = 0;          // top of the scale
    double redline = 0;         // RPM where red begins
    std::optional<int> gear;
    bool estimated = false;  // the RPM was filled in rather than heard: drawn fainter
    bool blink = false;      // the phase of the over-redline blink
    bool operator==(const EngineReading&) const = default;
};

/// A round top for the speedometer's scale that leaves room above `displaySpeed`: the first of 20, 30,
/// 40, 50, 60, 80, 100, 120, 140, 160, 200, 250, 300 that is at least 1.08 × the speed, past that the
/// speed rounded up to a multiple of 50.
double niceGaugeMax(double displaySpeed);

/// The round speedometer, `size` square: a 270° arc filled to `value` of `maxValue` with a glow, ticks
/// and numbers, the value ("--" when absent) and the unit.
Image speedometer(double size, std::optional<double> value, double maxValue, std::string_view unit, gfx::Color accent);
/// The round tachometer: the RPM scale of `maxRPM` in thousands, red from `redline`, an arc and a needle
/// at `rpm` (outlined and faint when `estimated`), and `text` as the reading.
Image tachometer(double size, std::optional<double> rpm, double maxRPM, double redline, std::string_view text,
                 bool estimated, gfx::Color accent);
/// The tachometer's scale with the road speed in the middle and the gear below it; the arc turns red and
/// blinks past the redline.
Image revDial(double size, const EngineReading& reading, gfx::Color accent);
/// The lean gauge: a half-dial from 60° left to 60° right, the arc and needle at `degrees` (positive to
/// the right), the angle and the side.
Image leanGauge(double width, double height, std::optional<double> degrees, gfx::Color accent);
/// The segmented bar dash: 20 segments lit to the RPM (amber below the redline, red from it), the speed,
/// the RPM and the gear.
Image barDash(double width, double height, const EngineReading& reading, gfx::Color accent);
/// The gear tile: the gear number, or "–" without one.
Image gear(double width, double height, std::optional<int> gear, gfx::Color accent);

}  // namespace WidgetPainter
}  // namespace quarrow
