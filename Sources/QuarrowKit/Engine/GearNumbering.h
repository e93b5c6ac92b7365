#pragma once

#include "Platform/Foundation/StoredEnum.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace quarrow {

/// The RPM per metre per second of road speed that each gear of a bike should give, from its gearing or
/// from gears learned on earlier rides.
struct ExpectedGears {
    enum class Basis { gearing, learned };

    Basis basis = Basis::gearing;
    std::vector<std::optional<double>> rpmPerMps;  // element g - 1: gear g; absent where unknown
    std::set<int> guessed;                         // gears filled in between learned ones; never measured

    /// The expected value of a gear (1 = first), when it is known and above 0.
    std::optional<double> value(int gear) const;

    bool operator==(const ExpectedGears&) const = default;
};

constexpr std::array<base::EnumCase<ExpectedGears::Basis>, 2> enumCases(ExpectedGears::Basis) {
    return {{{ExpectedGears::Basis::gearing, "gearing"}, {ExpectedGears::Basis::learned, "learned"}}};
}

/// Gear numbers from the spacing of gear lines. All arithmetic is on natural logarithms of RPM per m/s,
/// so the step from gear g to gear g + 1 is positive. Pure functions, safe from any thread.
namespace GearNumbering {

/// A line the user says is a gear: `line` indexes the ratio list given alongside.
struct Pin {
    int line = 0;
    int gear = 0;
    bool operator==(const Pin&) const = default;
};

/// Allowed step per gear between two numbered lines: neighbouring gears lie 8 % to 80 % apart.
struct StepRange {
    double lower;
    double upper;
    constexpr bool contains(double step) const { return step >= lower && step <= upper; }
};
inline constexpr StepRange stepRange{0.0769610411361284, 0.5877866649021191};  // ln 1.08 … ln 1.80

/// ln 1.09: how far a line may lie from an expected gear and still be that gear.
inline constexpr double matchTolerance = 0.08617769624105241;

/// ln 1.08: how far the ratio a gear pin or a span was set at may lie from a line and still mark it.
inline constexpr double pinTolerance = 0.0769610411361284;

/// How far apart two ratios lie on the log scale every tolerance here is measured on: |ln(a ÷ b)|.
double logDistance(double a, double b);

inline constexpr std::array<double, 5> sixSpeedSteps{0.333, 0.26, 0.202, 0.173, 0.135};
inline constexpr std::array<double, 4> fiveSpeedSteps{0.365, 0.256, 0.223, 0.207};

/// The most gears a bike is taken to have: `guess` fills in none above it, whatever gear count a profile
/// claims, and a reading teaches none above it, so that a damaged number cannot make a list of billions.
inline constexpr int mostGears = 99;

/// Calls `bySpacing` may make before it settles for the best numbering found so far. Every reading with
/// the gear counts of real gearboxes finishes far below it.
inline constexpr long long spacingSearchBudget = 250'000;

/// The typical step from gear k to gear k + 1 (k ≥ 1): the five-speed table when `gearCount` is 5, the
/// six-speed table otherwise, shrinking by 0.85 per gear past the table's end.
double typicalStep(int k, std::optional<int> gearCount);

/// The gear of each line (ratios highest first) that best fits the anchors' gears and the typical
/// spacing of a gearbox: as many lines numbered as possible, then the least deviation from the typical
/// steps. Absent for a line that no gear fits, and for every line when the anchors contradict each other.
std::vector<std::optional<int>> bySpacing(const std::vector<double>& ratios, const std::map<int, int>& anchors,
                                          std::optional<int> gearCount);

/// Whether each pin is kept: the largest set of pins that fit together (later pins win ties).
std::vector<bool> agreeing(const std::vector<Pin>& pins, const std::vector<double>& ratios,
                           const std::optional<ExpectedGears>& expected);

/// The known gears with the missing ones filled in by the typical spacing, up to `top` when given.
std::map<int, double> guess(const std::map<int, double>& known, std::optional<int> top);

}  // namespace GearNumbering
}  // namespace quarrow
