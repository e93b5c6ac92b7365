#pragma once

#include "QuarrowKit/Engine/BikeCatalog.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app::bikes {

/// The four gearing fields as typed: they are the editor's own, so a field that does not read yet keeps
/// what the rider typed while the bike goes without gearing.
struct GearingTexts {
    std::string gears;    // "13:33, 16:30, …", first gear first
    std::string primary;  // crank : clutch
    std::string final;    // front : rear sprocket
    std::string tire;     // a size ("140/80-18") or metres around ("2.14")

    bool operator==(const GearingTexts&) const = default;
};

/// The texts a gearing is shown as; four empty texts for none. A tire without a size shows its
/// circumference in metres with three decimals.
GearingTexts textsFor(const std::optional<EngineProfile::Gearing>& gearing);
/// The gearing the texts describe, or none while any of them does not read (a tire must come to more than
/// 0.5 and less than 4 m).
std::optional<EngineProfile::Gearing> gearingFrom(const GearingTexts& texts);
/// The line under the gearing fields: RPM per mph or km/h of each gear, or the fill-in sentence.
std::string gearingPreview(const std::optional<EngineProfile::Gearing>& gearing, UnitSystem units);

/// What the bike editor works on: the bike, and the switch and texts that its gearing comes from.
struct BikeEditorState {
    EngineProfile bike;
    bool knowsGearing = false;
    GearingTexts texts;

    /// Opened on a bike: the switch and texts follow its gearing; the bike itself is left as it is.
    static BikeEditorState opening(EngineProfile bike);

    /// A switch or text change: the bike's gearing becomes what the texts say while the switch is on, none
    /// while it is off (the texts stay, so turning it on again brings the same gearing back).
    void setKnowsGearing(bool on);
    void setTexts(GearingTexts texts);
    /// The stock values of the catalog bike, keeping the bike's id and name; learned gears go.
    void resetTo(const BikeCatalog::Bike& stock);

private:
    void applyTexts();
};

/// The catalog bike a profile was made from, when the catalog knows its id.
const BikeCatalog::Bike* catalogBike(const EngineProfile& bike);
/// The word of a part that differs from stock ("RPM range", "sprockets").
std::string partWord(BikeCatalog::Part part);
/// The orange note under the control of `part`, when the bike differs from stock there.
std::optional<std::string> stockNote(const EngineProfile& bike, BikeCatalog::Part part);
/// The stock section's footer: what changed (or that nothing did), where the numbers come from, the
/// catalog's notes.
std::string stockFooter(const EngineProfile& bike, const BikeCatalog::Bike& stock);

/// The name with spaces and tabs trimmed from both ends (line breaks stay).
std::string trimmedName(std::string_view name);
/// A bike may be saved: a name, an idle of at least 200 RPM and a top above twice the idle.
bool canSave(const EngineProfile& bike);

/// A whole number with its fraction cut off; values beyond 64 bits are written out in full all the same.
std::string wholeText(double value);

/// One row of the learned gears.
struct LearnedGearRow {
    std::string label;                  // "2nd"
    std::string speed;                  // "3.2 mph per 1000 rpm"
    std::optional<std::string> versus;  // "vs 3.3 stock, -2%", when the gearing lists the gear
    std::string count;                  // "2 rides", or "guessed"
    bool guessed = false;
};
/// One row of a learned ride.
struct LearnedRideRow {
    std::string id;
    std::string name;
    std::string gears;  // "2nd, 3rd"
};

/// The choices of "Number of gears": not set, then 3 to 7.
std::vector<std::optional<int>> gearCountChoices();
/// The rows of the learned gears; always in mph per 1000 rpm, whatever the editor's units.
std::vector<LearnedGearRow> learnedGearRows(const EngineProfile& bike);
/// The learned rides, in stored order; none while no gear was learned.
std::vector<LearnedRideRow> learnedRideRows(const EngineProfile& bike);
std::string learnedFooter(const EngineProfile& bike, const std::vector<LearnedGears::Gear>& gears);
/// Forgets a ride's gears; the bike keeps no learned gears once the last ride is gone.
void forget(EngineProfile& bike, std::string_view rideID);

inline constexpr std::string_view kNoneLearned =
    "None yet. In a ride's Engine tab, say which gear you were in somewhere (Fixes \u25B8 Gear Here Is), then "
    "Save Gears to Bike.";

}  // namespace quarrow::app::bikes
