/*
 * Does the arithmetic and wording behind two engine charts, leaving the painting to the caller.
 * For the gear chart, GearChartScale::make fixes the axes from a reading, and the dots and gear
 * lines are then mapped through that scale. For the spectrum, spectrumDomain picks the range of
 * ratios and SpectrumGeometry converts between ratios and positions on a logarithmic axis. Ratios
 * are kept in RPM per m/s and converted to the rider's units only for drawing slopes and text.
 */
#include "EngineWorkspace/EngineChartScales.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/Ordinal.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrow::app {

namespace {

// ln 1.02: two ratios closer than this are one line to the hide switch.
constexpr double kHideTolerance = 0.01980262729617973;

// Rounds to the nearest whole number, unlike the bike editor's function of the same name, which
// cuts the fraction off.
std::string wholeText(double value) { return std::to_string(base::clampedRound<long long>(value)); }

}  // namespace

GearChartScale GearChartScale::make(const EngineAnalysis& engine, UnitSystem units, double width, double height) {
    GearChartScale scale;
    scale.speedFactor = units == UnitSystem::metric ? 3.6 : 2.236936;
    scale.width = width;
    scale.height = height;
    // Speeds are in tenths of a metre per second. Starting at -1 tells "no speed at all" from a
    // ride that stood still, and the former gets an assumed top of 10 m/s.
    int topTenths = -1;
    for (const int speed : engine.speed) topTenths = std::max(topTenths, speed);
    const double topMps = topTenths >= 0 ? topTenths / 10.0 : 10.0;
    // Rounds up to a full ten, and to no less than 10. A top of 253 tenths is 25.3 m/s or 91.08
    // km/h, so the axis ends at 100.
    scale.topSpeed = std::max(10.0, std::ceil(topMps * scale.speedFactor / 10) * 10);
    int topRPM = 0;
    for (const int rpm : engine.rpm) topRPM = std::max(topRPM, rpm);
    double top = std::max(static_cast<double>(topRPM), engine.profile.maxRPM);
    // A reading with no RPM whose bike has no top RPM still draws: against 1 RPM rather than dividing by 0.
    if (!(top >= 1)) top = 1;
    scale.topRPM = top;
    return scale;
}

ChartPoint GearChartScale::map(double speed, double rpm) const {
    // Leaves a margin of 4 on each side and turns the RPM axis over, since y grows downwards. In a
    // 208 by 108 chart, half the top speed at the top RPM lands at (104, 4). RPM is capped at the
    // top; speed is not.
    return {4 + (width - 8) * speed / topSpeed, (height - 4) - (height - 8) * std::min(rpm, topRPM) / topRPM};
}

std::vector<GearChartDot> gearChartDots(const EngineAnalysis& engine, const GearChartScale& scale) {
    std::vector<GearChartDot> dots;
    // Every third sample is enough for the cloud of dots and keeps the drawing short.
    for (size_t i = 0; i < engine.rpm.size(); i += 3) {
        // Skips samples without RPM, without a matching speed, or slower than 2 m/s (20 tenths).
        if (engine.rpm[i] < 1 || i >= engine.speed.size() || engine.speed[i] < 20) continue;
        const bool heard = i < engine.source.size() && engine.source[i] == 1;
        dots.push_back({scale.map(engine.speed[i] / 10.0 * scale.speedFactor, engine.rpm[i]), heard});
    }
    return dots;
}

bool isHiddenRatio(const std::vector<double>& hidden, double rpmPerMps) {
    // The logarithm compares by proportion, the same in both directions: 100 and 101 match
    // (0.00995), 100 and 103 do not (0.0296).
    return std::any_of(hidden.begin(), hidden.end(),
                       [&](double h) { return std::abs(std::log(h / rpmPerMps)) < kHideTolerance; });
}

std::vector<GearChartLine> gearChartLines(const EngineAnalysis& engine, const std::vector<double>& hidden,
                                          UnitSystem units, const GearChartScale& scale) {
    std::vector<GearChartLine> out;
    for (size_t i = 0; i < engine.lines.size(); ++i) {
        const GearLine& line = engine.lines[i];
        GearChartLine drawn;
        drawn.hidden = isHiddenRatio(hidden, line.rpmPerMps);
        drawn.gear = engine.gearNumber(static_cast<int>(i));
        // The units must be those the scale was made with, or the slope and the speed axis would
        // disagree.
        const double slope = ratioInUnits(line.rpmPerMps, units);
        // Ends the line where it first meets the top RPM or the top speed. With a top of 10000 RPM
        // and 80 km/h, a slope of 250 stops at 40 km/h, while a slope of 100 runs to 80 km/h at
        // 8000 RPM. A slope of zero would divide by zero, so it takes the full width.
        const double end = slope > 0 ? std::min(scale.topRPM / slope, scale.topSpeed) : scale.topSpeed;
        drawn.from = scale.map(0, 0);
        drawn.to = scale.map(end, slope * end);
        drawn.width = line.predicted ? 1 : 1.8;
        // Guessed is tested first, so a guessed line stays dotted even when it is hidden or
        // predicted. Hidden lines are still returned, for the caller to draw or leave out.
        drawn.dash = line.guessed                       ? LineDash::dotted
                     : (line.predicted || drawn.hidden) ? LineDash::dashed
                                                        : LineDash::solid;
        out.push_back(drawn);
    }
    return out;
}

std::string topSpeedLabel(const GearChartScale& scale, UnitSystem units) {
    return std::to_string(base::clampedCast<long long>(scale.topSpeed)) + " " + speedUnitText(units);
}

std::string topRPMLabel(const GearChartScale& scale) {
    return std::to_string(base::clampedCast<long long>(scale.topRPM / 1000)) + "k rpm";
}

RatioDomain spectrumDomain(const std::vector<EngineAnalysis::SpectrumBin>& bins, const std::vector<GearLine>& lines,
                           const std::optional<ExpectedGears>& expected) {
    std::vector<double> values;
    double total = 0;
    for (const auto& bin : bins) total += bin.seconds;
    if (total > 0) {
        double running = 0;
        bool lowFound = false;
        for (const auto& bin : bins) {
            running += bin.seconds;
            // Cuts off the outer 1% of the time at each end so that stray bins do not stretch the
            // axis; this relies on bins in ascending order. With 0.5, 60, 39 and 0.5 seconds, the
            // range runs from the second bin's low to the third bin's high.
            if (!lowFound && running >= 0.01 * total) {
                values.push_back(bin.low);
                lowFound = true;
            }
            if (running >= 0.99 * total) {
                values.push_back(bin.high);
                break;
            }
        }
    }
    // Found and expected gears join untrimmed, so their marks fall inside the axis even where
    // little time was spent.
    for (const auto& line : lines) values.push_back(line.rpmPerMps);
    if (expected) {
        for (const auto& ratio : expected->rpmPerMps) {
            if (ratio) values.push_back(*ratio);
        }
    }
    if (values.empty()) return {};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // A non-finite ratio would make the log axis meaningless: keep the default then.
    if (!(*low > 0) || !std::isfinite(*high)) return {};
    // Dividing and multiplying by the same factor gives equal margins on a log axis. It also keeps
    // the two ends apart when there is just one value, and x() divides by their distance.
    return {*low / 1.08, *high * 1.08};
}

double SpectrumGeometry::plotWidth() const { return std::max(width - 16, 1.0); }

double SpectrumGeometry::plotHeight() const { return std::max(height - 44, 1.0); }

double SpectrumGeometry::x(double ratio) const {
    // Equal proportions take equal widths: with a domain of 50 to 200 and a width of 216, a ratio
    // of 100 sits in the middle, at 108.
    return 8 +
           plotWidth() * (std::log(ratio) - std::log(domain.lower)) / (std::log(domain.upper) - std::log(domain.lower));
}

std::optional<double> SpectrumGeometry::ratioAtX(double x) const {
    // The inverse of x(), but on the raw width instead of plotWidth(), so a view too narrow for a
    // plot gives no ratio rather than one from the 1-wide minimum.
    const double w = width - 16;
    if (!(w > 0) || x < 8 || x > 8 + w) return std::nullopt;
    const double low = std::log(domain.lower);
    return std::exp(low + (std::log(domain.upper) - low) * (x - 8) / w);
}

double SpectrumGeometry::readoutX(double hoverX) const {
    // Keeps the readout's position 80 inside both ends of the plot. In a plot narrower than 160
    // the limits cross and the right one wins, a case std::clamp does not allow.
    return std::min(std::max(hoverX, 88.0), 8 + plotWidth() - 80);
}

double ratioInUnits(double rpmPerMps, UnitSystem units) {
    return units == UnitSystem::metric ? rpmPerMps / 3.6 : rpmPerMps * 0.44704;
}

const char* speedUnitText(UnitSystem units) { return units == UnitSystem::metric ? "km/h" : "mph"; }

std::string ratioText(double rpmPerMps, UnitSystem units) {
    return wholeText(ratioInUnits(rpmPerMps, units)) + " rpm per " + speedUnitText(units);
}

double secondsAtRatio(const std::vector<EngineAnalysis::SpectrumBin>& bins, double ratio) {
    for (const auto& bin : bins) {
        // Bins include their low edge and not their high one, so a ratio on a shared edge belongs
        // to the upper bin.
        if (bin.low <= ratio && ratio < bin.high) return bin.seconds;
    }
    return 0;
}

std::string spectrumReadout(double ratio, double seconds, bool onLine, UnitSystem units) {
    std::string text = ratioText(ratio, units) + " · ";
    text += seconds >= 10 ? base::formatted("%.0f", seconds) : base::formatted("%.1f", seconds);
    text += " s";
    if (onLine) text += " · click to name";
    return text;
}

std::string spectrumLineLabel(const EngineAnalysis& engine, int index) {
    if (index < 0 || static_cast<size_t>(index) >= engine.lines.size()) return {};
    // Without named gears the label is the line's position from 1; with them, a line that has no
    // gear gets a dash.
    if (!engine.gearsNamed()) return std::to_string(index + 1);
    const auto& gear = engine.lines[static_cast<size_t>(index)].gear;
    return gear ? ordinal(*gear) : "–";
}

std::string spectrumLowerText(const RatioDomain& domain, UnitSystem units) {
    return wholeText(ratioInUnits(domain.lower, units));
}

std::string spectrumUpperText(const RatioDomain& domain, UnitSystem units) { return ratioText(domain.upper, units); }

std::string spectrumHelp(UnitSystem units) {
    return std::string("Time at each RPM per ") + speedUnitText(units) +
           " while moving with the engine heard clearly: each gear you rode in is a peak. "
           "Click a peak to say which gear it is. Lines: the gears found (dashed: not seen in this ride). "
           "Numbers underneath: where the bike's gears should be. White: the playhead.";
}

std::string pinMenuHeadline(const EngineAnalysis& engine, int line, UnitSystem units) {
    if (line < 0 || static_cast<size_t>(line) >= engine.lines.size()) return {};
    return ratioText(engine.lines[static_cast<size_t>(line)].rpmPerMps, units) + " · " +
           TimeFormat::clock(engine.secondsOnLine(line)) + " on it";
}

std::string currentLineName(const EngineAnalysis& engine, int line) {
    if (line < 0 || static_cast<size_t>(line) >= engine.lines.size()) return {};
    const GearLine& l = engine.lines[static_cast<size_t>(line)];
    if (l.pinned && l.gear) return "Pinned as " + ordinal(*l.gear) + ". Pick another gear to change it.";
    if (!l.gear) {
        if (engine.gearsNamed()) return "It has no gear now: it doesn't fit between the others.";
        // Predicted lines are left out of the total, as the ride did not show them.
        const auto found =
            std::count_if(engine.lines.begin(), engine.lines.end(), [](const GearLine& g) { return !g.predicted; });
        return "Not named yet: line " + std::to_string(line + 1) + " of " + std::to_string(found) +
               ". Pick its gear; the others are numbered from it.";
    }
    const auto expected = engine.profile.expectedGears();
    // The order matters: learned gears are named as the source even if the line has an offset.
    const char* basis = expected && expected->basis == ExpectedGears::Basis::learned ? "the learned gears"
                        : l.offset                                                   ? "this gearing"
                                   : "the spacing of the pinned gears";
    return "Called " + ordinal(*l.gear) + " now (from " + basis + "). Pick its real gear to pin it.";
}

int offeredGears(int gearCount) { return std::max(gearCount, 1); }

// One column per gear up to four, so 3 gears take 3 columns and 6 wrap after the fourth; a count
// of 0 still gives one column, matching the one gear offered.
int gearGridColumns(int gearCount) { return std::clamp(gearCount, 1, 4); }

std::string showOnTimelineTitle(double start) { return "Show on Timeline (" + TimeFormat::clock(start) + ")"; }

}  // namespace quarrow::app
