#pragma once

#include <optional>
#include <vector>

namespace quarrow::detail {

/// The scales of the dials and gauges: where ticks, numbers and lit segments go. Every walk along a scale
/// is bounded, so that no scale top or redline, however it was stored, makes a frame hang, and every
/// division by a top is guarded, so that none gives a position that is not a number.

/// More ticks or numbers than this cannot be told apart on any dial; a scale stops there.
inline constexpr int kMaxScaleTicks = 400;

struct ScaleTick {
    double value = 0;
    bool major = false;     // a long tick
    bool labelled = false;  // carries its number
    bool operator==(const ScaleTick&) const = default;
};

/// The ticks from 0 up to `top` (with a millionth of slack) every `minorStep`, summed as the dial draws
/// them; a tick is major on a multiple of `majorStep` and labelled on a multiple of `labelStep`. None for a
/// top that is not a number or below 0, or a step that is not above 0; at most `kMaxScaleTicks`.
std::vector<ScaleTick> scaleTicks(double top, double minorStep, double majorStep, double labelStep);

/// The bar dash's numbers: `step`, 2 × `step`, … while below `top` (none at 0 or at the top); at most
/// `kMaxScaleTicks`.
std::vector<double> scaleNumbers(double top, double step);

/// How far `value` lies along a scale from 0 to `top`, limited to 0 … 1; 0 when either is not a number or
/// the top is not above 0.
double scaleFraction(double value, double top);

/// The angle of `value` on the round dials' 270° sweep, from 5π/4 (lower left) clockwise over the top to
/// −π/4 (lower right).
double dialAngle(double value, double top);

/// The speedometer's minor tick step for a scale top: 5 up to 40, 10 up to 100, 20 up to 160, else 50.
double speedometerMinorStep(double maxValue);
/// The step between the RPM numbers (in RPM): 2000 on a scale above 12,000, else 1000.
double rpmLabelStep(double maxRPM);

/// The colour band of a bar-dash segment by the RPM at its start.
enum class DashZone { accent, amber, red };
DashZone dashZone(int segment, double maxRPM, double redline);
/// How many of the bar dash's 20 segments the RPM lights: 0 without one, all 20 at the top or past it.
int litSegments(std::optional<double> rpm, double maxRPM);

inline constexpr int kDashSegments = 20;

}  // namespace quarrow::detail
