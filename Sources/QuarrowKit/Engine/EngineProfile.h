#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/GearNumbering.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

struct EngineAnalysis;

/// Gear ratios a bike learned from engine readings, one entry per reading that taught them.
struct LearnedGears {
    /// The ratios of one reading.
    struct Ride {
        std::string id;  // the reading's identity: a later ride with the same id replaces this one
        std::string name;
        std::vector<std::optional<double>> rpmPerMps;  // entry k: gear k + 1; absent where not shown

        /// The gears (1 = first) that have an entry, ascending.
        std::vector<int> gears() const;

        static Ride fromJson(const base::Json& object);
        base::Json toJson() const;
        bool operator==(const Ride&) const = default;
    };

    /// One gear averaged over the rides that measured it, or guessed from its neighbours (`rides` 0).
    struct Gear {
        int gear = 1;
        double rpmPerMps = 0;
        int rides = 0;

        bool guessed() const { return rides == 0; }
        double rpmPerMph() const { return rpmPerMps * 0.44704; }
        double rpmPerKmh() const { return rpmPerMps / 3.6; }
        double mphPer1000RPM() const { return 1000 / rpmPerMph(); }
        double kmhPer1000RPM() const { return 1000 / rpmPerKmh(); }
        bool operator==(const Gear&) const = default;
    };

    std::vector<Ride> rides;  // in the order first added

    /// Replaces the ride with the same id in place, or appends it.
    void add(Ride ride);
    /// Removes every ride with this id.
    void remove(std::string_view id);

    /// The gears measured by at least one ride: the median of their values, ascending gear.
    std::vector<Gear> seen() const;
    /// The measured gears with the others guessed from them, up to `count` when given.
    std::vector<Gear> gears(std::optional<int> count) const;

    static LearnedGears fromJson(const base::Json& object);
    base::Json toJson() const;
    bool operator==(const LearnedGears&) const = default;
};

/// One bike as the engine-sound reading needs it: its engine, RPM range, drive train when known, the
/// stock catalog bike it came from, and the gears learned from rides. A plain value.
struct EngineProfile {
    enum class Cycle { twoStroke, fourStroke };

    /// One gear pair (teeth) or one plain reduction ratio.
    struct Teeth {
        int driving = 0;  // 0 in the ratio form
        int driven = 0;   // 0 in the ratio form
        std::optional<double> value;

        /// The teeth form.
        static Teeth pair(int driving, int driven) { return {driving, driven, std::nullopt}; }
        /// The plain-ratio form.
        static Teeth withRatio(double ratio) { return {0, 0, ratio}; }
        /// A pair typed as "14:47", "14/47" or "14 : 47", or a ratio above 0.2 and below 10 typed as
        /// "2.807"; nothing for any other text.
        static std::optional<Teeth> parse(std::string_view text);

        /// Driven over driving (a reduction above 1); 0 for a pair without driving teeth.
        double ratio() const;
        /// Whether the two ratios differ by less than 0.05 %.
        bool isSame(const Teeth& other) const;
        /// "14:47", or the ratio as "2.807".
        std::string description() const;

        static Teeth fromJson(const base::Json& object);
        base::Json toJson() const;
        bool operator==(const Teeth&) const = default;
    };

    /// The drive train from crankshaft to road.
    struct Gearing {
        std::vector<Teeth> gears;  // first gear first
        Teeth primary;
        Teeth finalDrive;              // front sprocket driving, rear driven
        double tireCircumference = 0;  // metres
        std::optional<std::string> tireSize;

        /// Engine RPM per m/s of road speed in each gear; empty without gears or circumference.
        std::vector<double> rpmPerMps() const;
        /// The rolling circumference in metres of a tire size ("140/80-18", "4.60-18").
        static std::optional<double> circumference(std::string_view tireSize);

        static Gearing fromJson(const base::Json& object);
        base::Json toJson() const;
        bool operator==(const Gearing&) const = default;
    };

    base::Uuid id;
    std::string name;
    Cycle cycle = Cycle::fourStroke;
    int cylinders = 1;  // below 1 counts as 1 in the pulse arithmetic
    double idleRPM = 0;
    double maxRPM = 0;
    std::optional<Gearing> gearing;
    std::optional<std::string> catalogID;
    std::optional<int> gearCount;  // for a bike whose gearing is not given
    std::optional<LearnedGears> learned;

    /// "4-stroke single", "2-stroke twin", "4-stroke 6-cylinder".
    std::string engineDescription() const { return engineDescription(cycle, cylinders); }
    static std::string engineDescription(Cycle cycle, int cylinders);

    double pulsesPerRev() const;
    double pulseHz(double rpm) const { return rpm * pulsesPerRev() / 60; }
    double rpm(double pulseHz) const { return pulseHz * 60 / pulsesPerRev(); }
    std::optional<int> numberOfGears() const;

    /// The gears the bike should show: from its gearing, else from its learned gears.
    std::optional<ExpectedGears> expectedGears() const;
    /// The learned gears, with the unlearned ones guessed when the profile has no gearing.
    std::vector<LearnedGears::Gear> learnedGears() const;
    /// Learns the reading's numbered gears; false, and nothing changed, when it has none.
    bool learnGears(const EngineAnalysis& analysis);

    /// Shared presets, each made once per run with its own random id.
    static const EngineProfile& twoStrokeSingle();
    static const EngineProfile& fourStrokeSingle();
    static const EngineProfile& fourStrokeTwin();

    /// `id`, `name`, `cycle`, `cylinders`, `idleRPM` and `maxRPM` are required; any fault throws
    /// `DataError` and nothing is repaired.
    static EngineProfile fromJson(const base::Json& object);
    base::Json toJson() const;
    bool operator==(const EngineProfile&) const = default;
};

constexpr std::array<base::EnumCase<EngineProfile::Cycle>, 2> enumCases(EngineProfile::Cycle) {
    return {{{EngineProfile::Cycle::twoStroke, "twoStroke", "2-stroke"},
             {EngineProfile::Cycle::fourStroke, "fourStroke", "4-stroke"}}};
}

}  // namespace quarrow
