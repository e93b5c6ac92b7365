#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// ln 1.08: how far from a found gear line a click, the pointer or a developer option still names it.
inline constexpr double kGearPeakTolerance = 0.0769610411361284;

/// A point in a chart's own coordinates, points from the top left.
using ChartPoint = base::Point;

/// How a gear line is stroked in both engine charts.
enum class LineDash { solid, dashed, dotted };

/// The scales of the RPM-against-road-speed chart of the Engine tab, worked out anew for every drawing.
struct GearChartScale {
    double speedFactor = 3.6;  // speed units per m/s
    double topSpeed = 40;      // km/h or mph, a multiple of 10
    double topRPM = 1;         // never below 1, so a reading with no RPM and no top RPM still maps
    double width = 0;
    double height = 0;

    static GearChartScale make(const EngineAnalysis& engine, UnitSystem units, double width, double height);
    /// Speed in the display unit, RPM clamped to the top.
    ChartPoint map(double speed, double rpm) const;
};

/// One sampled frame of the gear chart: every third frame with RPM at a road speed of 2 m/s or more.
struct GearChartDot {
    ChartPoint centre;
    bool heard = false;
    bool operator==(const GearChartDot&) const = default;
};

/// One gear line of the gear chart, from the origin to where it meets the top RPM or the top speed.
struct GearChartLine {
    ChartPoint from;
    ChartPoint to;
    int gear = 1;  // for the colour
    bool hidden = false;
    double width = 1.8;
    LineDash dash = LineDash::solid;
};

std::vector<GearChartDot> gearChartDots(const EngineAnalysis& engine, const GearChartScale& scale);
std::vector<GearChartLine> gearChartLines(const EngineAnalysis& engine, const std::vector<double>& hidden,
                                          UnitSystem units, const GearChartScale& scale);
/// "90 km/h", "30 mph".
std::string topSpeedLabel(const GearChartScale& scale, UnitSystem units);
/// "13k rpm".
std::string topRPMLabel(const GearChartScale& scale);
/// Whether a ratio is within 2 % of one of the hidden ratios.
bool isHiddenRatio(const std::vector<double>& hidden, double rpmPerMps);

/// The ratio axis of the gear spectrum chart: RPM per m/s, drawn on a log scale.
struct RatioDomain {
    double lower = 100;
    double upper = 1000;
    bool contains(double r) const { return lower <= r && r <= upper; }
    bool operator==(const RatioDomain&) const = default;
};

RatioDomain spectrumDomain(const std::vector<EngineAnalysis::SpectrumBin>& bins, const std::vector<GearLine>& lines,
                           const std::optional<ExpectedGears>& expected);

/// The gear spectrum chart's plot inside a drawing of `width` × `height` points: 8 points left and right,
/// 18 on top for the line labels, 26 below for the ticks and axis texts.
struct SpectrumGeometry {
    double width = 0;
    double height = 0;
    RatioDomain domain;

    double plotWidth() const;
    double plotHeight() const;
    double baseline() const { return plotHeight() + 18; }
    double x(double ratio) const;
    /// The ratio under an x of the plot; none outside it or when the chart is narrower than its margins.
    std::optional<double> ratioAtX(double x) const;
    /// Where the hover readout is centred: the pointer's x kept clear of the plot's ends.
    double readoutX(double hoverX) const;
};

/// RPM per km/h or per mph of a ratio in RPM per m/s.
double ratioInUnits(double rpmPerMps, UnitSystem units);
const char* speedUnitText(UnitSystem units);
/// "118 rpm per km/h".
std::string ratioText(double rpmPerMps, UnitSystem units);
/// The seconds of the first bin holding the ratio; 0 when none does.
double secondsAtRatio(const std::vector<EngineAnalysis::SpectrumBin>& bins, double ratio);
/// "118 rpm per km/h · 12 s · click to name".
std::string spectrumReadout(double ratio, double seconds, bool onLine, UnitSystem units);
/// The label over a line: its gear as an ordinal ("–" without one) when lines are named, else index + 1.
std::string spectrumLineLabel(const EngineAnalysis& engine, int index);
/// The left and right axis texts.
std::string spectrumLowerText(const RatioDomain& domain, UnitSystem units);
std::string spectrumUpperText(const RatioDomain& domain, UnitSystem units);
std::string spectrumHelp(UnitSystem units);

/// The pin menu of a spectrum peak: its headline, the caption on the line's name now, the grid.
std::string pinMenuHeadline(const EngineAnalysis& engine, int line, UnitSystem units);
std::string currentLineName(const EngineAnalysis& engine, int line);
/// The gear numbers the pin menu offers: 1 up to the gear count, at least 1st.
int offeredGears(int gearCount);
/// Columns of the gear grid: up to four, at least one.
int gearGridColumns(int gearCount);
/// "Show on Timeline (1:23)".
std::string showOnTimelineTitle(double start);

}  // namespace quarrow::app
