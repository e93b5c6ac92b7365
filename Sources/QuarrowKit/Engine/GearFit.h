#pragma once

#include "QuarrowKit/Engine/GearModel.h"
#include "QuarrowKit/Engine/GearNumbering.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrow {

/// How well a reading's found gear lines fit the gears the bike should give, with the sentence that says
/// so. Computed on demand, never stored.
struct GearFit {
    enum class Kind { close, shifted, loose, noFit };

    Kind kind = Kind::noFit;
    std::vector<int> gears;       // gears of the found lines that have an offset, rising
    std::vector<double> offsets;  // their offsets, in the same order
    int seen = 0;                 // found lines
    ExpectedGears::Basis basis = ExpectedGears::Basis::gearing;
    std::vector<int> pinned;  // gears of pinned found lines, rising
    std::vector<int> spaced;  // gears of found lines numbered without an offset, rising

    /// The verdict, or none without a basis or without a found line.
    static std::optional<GearFit> make(const std::vector<GearLine>& lines, std::optional<ExpectedGears::Basis> basis);
    /// The same against the bike's gearing, or none without one.
    static std::optional<GearFit> make(const std::vector<GearLine>& lines, bool hasGearing);

    bool isGood() const { return kind == Kind::close; }
    /// "Found 1st, 2nd and 3rd, within 3% of this gearing."
    std::string text() const;

    bool operator==(const GearFit&) const = default;
};

}  // namespace quarrow
