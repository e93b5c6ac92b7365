#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/EngineTuning.h"
#include "QuarrowKit/Engine/GearNumbering.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace quarrow {

/// One gear line of a reading: an engine RPM per m/s of road speed at which the ride spent much of its
/// time (found), or where a gear the ride did not show should lie (predicted).
struct GearLine {
    double rpmPerMps = 0;
    std::optional<int> gear;  // 1 = first gear; absent for a line no gear fits
    bool predicted = false;
    std::optional<double> offset;  // found line with an expected gear: rpmPerMps ÷ expected − 1
    double share = 0;              // fraction of the ride's clear ratios within 3 %; 0 when predicted
    bool pinned = false;           // numbered by a gear pin that was kept
    bool guessed = false;          // predicted from an expected value that was itself guessed

    double rpmPerMph() const { return rpmPerMps * 0.44704; }
    double rpmPerKmh() const { return rpmPerMps / 3.6; }

    /// Only "rpmPerMps" is required; a wrong type throws `DataError`.
    static GearLine fromJson(const base::Json& object);
    base::Json toJson() const;
    bool operator==(const GearLine&) const = default;
};

/// The outcome of one gear pin when a reading was made.
struct GearPinCheck {
    /// Why a pin was left out.
    enum class Reason { noLine, lineOff, noSuchGear, disagrees };
    /// How a left-out pin disagrees with the pin named in `against`.
    enum class Clash { sameLine, sameGear, order, crowded, tooClose, tooFar, gearing };

    base::Uuid id;            // the gear pin reported on
    std::optional<int> line;  // index into the reading's lines of the line at the pin
    bool used = false;        // the pin took part in numbering the gears
    std::optional<Reason> reason;
    std::optional<base::Uuid> against;
    std::optional<Clash> clash;

    static GearPinCheck fromJson(const base::Json& object);
    base::Json toJson() const;
    bool operator==(const GearPinCheck&) const = default;
};

constexpr std::array<base::EnumCase<GearPinCheck::Reason>, 4> enumCases(GearPinCheck::Reason) {
    using R = GearPinCheck::Reason;
    return {
        {{R::noLine, "noLine"}, {R::lineOff, "lineOff"}, {R::noSuchGear, "noSuchGear"}, {R::disagrees, "disagrees"}}};
}

constexpr std::array<base::EnumCase<GearPinCheck::Clash>, 7> enumCases(GearPinCheck::Clash) {
    using C = GearPinCheck::Clash;
    return {{{C::sameLine, "sameLine"},
             {C::sameGear, "sameGear"},
             {C::order, "order"},
             {C::crowded, "crowded"},
             {C::tooClose, "tooClose"},
             {C::tooFar, "tooFar"},
             {C::gearing, "gearing"}}};
}

/// Gear lines from a ride's ratios of engine RPM to road speed, numbered as gears. Pure functions,
/// safe from any thread.
namespace GearModel {

/// A cluster of ratios as `findLines` gives it.
struct FoundLine {
    double ratio = 0;
    double share = 0;
    bool operator==(const FoundLine&) const = default;
};

/// The lines by falling rpmPerMps, and one check per gear pin in the pins' order.
struct Numbered {
    std::vector<GearLine> lines;
    std::vector<GearPinCheck> checks;
};

/// The clusters of the valid (finite, positive) ratios, tallest first; none with fewer than 100.
std::vector<FoundLine> findLines(const std::vector<double>& ratios);

/// The found lines without echoes, numbered by the gear pins, the expected gears and their spacing,
/// with predicted lines for the expected gears the ride did not show. `ratioAt` gives the ride's clear
/// ratio around a time, `isHidden` whether the user turned off the line at a ratio; both are called
/// synchronously and may be empty.
Numbered lines(const std::vector<FoundLine>& found, const std::optional<ExpectedGears>& expected,
               const std::vector<EngineTuning::GearPin>& pins,
               const std::function<std::optional<double>(double)>& ratioAt, const std::function<bool(double)>& isHidden,
               std::optional<int> gearCount);

/// Runs of the same value shorter than `minRun` made absent.
std::vector<std::optional<int>> steady(std::vector<std::optional<int>> values, int minRun);

/// `centredMovingAverage`: the window cut at both ends; unchanged for a window of 1 or less.
std::vector<double> movingAverage(const std::vector<double>& values, int window);

/// Found lines matched one to one to the nearest free expected gear (`predicted[k]`: gear k + 1, 0 where
/// unknown), with predicted lines for the gears left over.
std::vector<GearLine> matched(const std::vector<FoundLine>& found, const std::vector<double>& predicted);

}  // namespace GearModel
}  // namespace quarrow
