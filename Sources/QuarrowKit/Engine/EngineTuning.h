#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/Uuid.h"

#include <optional>
#include <vector>

namespace quarrow {

struct GearLine;

/// What the user can change about how one ride's engine sound becomes RPM and gears: three reading
/// settings meant for 0…1 (the reading clamps them), two switches, and the fixes. Times are seconds of
/// ride time, ratios engine RPM per m/s of road speed. Stored inside the engine reading.
struct EngineTuning {
    /// The RPM at one moment.
    struct Pin {
        base::Uuid id;
        double time = 0;
        double rpm = 0;

        /// A new pin with a new random id.
        static Pin make(double time, double rpm);
        static Pin fromJson(const base::Json& object);
        base::Json toJson() const;
        bool operator==(const Pin&) const = default;
    };

    /// The gear (1 = first) at one moment, with the ratio of the line it was set on when known.
    struct GearPin {
        base::Uuid id;
        double time = 0;
        int gear = 1;
        std::optional<double> rpmPerMps;

        static GearPin make(double time, int gear, std::optional<double> rpmPerMps);
        static GearPin fromJson(const base::Json& object);
        base::Json toJson() const;
        bool operator==(const GearPin&) const = default;
    };

    /// A stretch of the ride: without a gear its frames are left out; with one they are forced onto
    /// that gear's line (found by `rpmPerMps` when set). Stored values are kept as they stand, so only
    /// `make` guarantees start ≤ end and a ratio only beside a gear.
    struct Span {
        base::Uuid id;
        double start = 0;
        double end = 0;
        std::optional<int> gear;
        std::optional<double> rpmPerMps;

        /// A new span with a new random id, its ends in order, and the ratio dropped without a gear.
        static Span make(double start, double end, std::optional<int> gear, std::optional<double> rpmPerMps);
        /// Both ends included.
        bool contains(double t) const { return start <= t && t <= end; }

        static Span fromJson(const base::Json& object);
        base::Json toJson() const;
        bool operator==(const Span&) const = default;
    };

    double smoothing = 0.5;
    double gearTrust = 0.4;
    double readings = 0.5;
    bool fillFromGears = true;
    bool leaveOutTalking = true;
    std::vector<Pin> pins;
    std::vector<GearPin> gearPins;
    std::vector<Span> spans;
    std::vector<double> hiddenLines;  // ratios of the gear lines the user turned off

    /// The three settings and both switches at their defaults; the fixes are not looked at.
    bool hasDefaultSettings() const;

    /// Whether the user turned off the line at this ratio (within 2 % of a hidden ratio).
    bool isHidden(double rpmPerMps) const;
    bool isHidden(const GearLine& line) const;

    /// Every key may be missing or null (its default); a wrong type or a fix without a required key
    /// throws `DataError`.
    static EngineTuning fromJson(const base::Json& object);
    /// All nine keys, the lists also when empty.
    base::Json toJson() const;
    bool operator==(const EngineTuning&) const = default;
};

}  // namespace quarrow
