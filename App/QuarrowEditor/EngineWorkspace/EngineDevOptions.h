#pragma once

#include "QuarrowKit/Engine/EngineAnalysis.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

// The Engine tab's developer options: parsing their values and building the lines they print. The lines
// give ratios in RPM per mph whatever the units, so scripts compare them as they stand.

/// One "TIME=GEAR" item of "--pin-gear=": a ride time as the clock parser reads it and a whole gear.
struct GearPinItem {
    double time = 0;
    int gear = 0;
    bool operator==(const GearPinItem&) const = default;
};

/// The items of "--pin-gear="'s value, split at "," with empty pieces dropped.
std::vector<std::string> pinGearItems(std::string_view value);
/// An item read: exactly two non-empty pieces around "=", a finite time and a gear within int. None else.
std::optional<GearPinItem> parsePinGearItem(std::string_view item);

/// "--spectrum-pin="'s "RATIO=GEAR": a finite ratio in RPM per mph and a whole gear.
struct SpectrumPinValue {
    double rpmPerMph = 0;
    int gear = 0;
    bool operator==(const SpectrumPinValue&) const = default;
};
std::optional<SpectrumPinValue> parseSpectrumPin(std::string_view value);

/// A gear line as the lines print it: "3rd 27 pinned", "- 31", with " predicted" when asked.
std::string devLineText(const GearLine& line, bool markPredicted);
/// "ENGINE 1st 40, 2nd 31 pinned | note: none | lane at pins: 5.0=2".
std::string gearSummaryLine(const EngineAnalysis& engine, const std::vector<EngineTuning::GearPin>& pins);
/// "BIKE Trail: 1st 4.5, 2nd 6.1 guessed", miles per hour at 1000 RPM of each learned gear.
std::string bikeLine(const EngineProfile& bike);
/// "ENGINE <ride> speed=camera lines: … | fit: … | pins: … | peaks: … | note: …".
std::string printEngineLine(std::string_view rideName, const EngineAnalysis& engine,
                            const std::optional<std::string>& speedNote);

}  // namespace quarrow::app
