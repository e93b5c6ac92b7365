/*
 * Builds, stores and queries the user's changes to an engine reading. One constant field table per
 * record type drives both reading and writing of its JSON, so keys and members stay paired in the
 * two directions. The make functions give new fixes a random id, and the one for spans also tidies
 * its values, while the JSON path takes values as stored. Hidden gear lines are recognised by
 * ratio, not by position in a list.
 */
#include "QuarrowKit/Engine/EngineTuning.h"

#include "QuarrowKit/Core/RecordFields.h"
#include "QuarrowKit/Engine/GearModel.h"
#include "QuarrowKit/Engine/GearNumbering.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

namespace {

using Pin = EngineTuning::Pin;
using GearPin = EngineTuning::GearPin;
using Span = EngineTuning::Span;

// The key strings are the stored format: renaming a required one makes saved records fail to load.
constexpr auto kPinFields =
    record::Fields<Pin>().required("id", &Pin::id).required("time", &Pin::time).required("rpm", &Pin::rpm);
constexpr auto kGearPinFields = record::Fields<GearPin>()
                                    .required("id", &GearPin::id)
                                    .required("time", &GearPin::time)
                                    .required("gear", &GearPin::gear)
                                    .optional("rpmPerMps", &GearPin::rpmPerMps);
constexpr auto kSpanFields = record::Fields<Span>()
                                 .required("id", &Span::id)
                                 .required("start", &Span::start)
                                 .required("end", &Span::end)
                                 .optional("gear", &Span::gear)
                                 .optional("rpmPerMps", &Span::rpmPerMps);
// All keys here are defaulted, so a tuning saved without one takes the member's initialiser from
// the header. A new key added as required would reject those tunings.
constexpr auto kFields = record::Fields<EngineTuning>()
                             .defaulted("smoothing", &EngineTuning::smoothing)
                             .defaulted("gearTrust", &EngineTuning::gearTrust)
                             .defaulted("readings", &EngineTuning::readings)
                             .defaulted("fillFromGears", &EngineTuning::fillFromGears)
                             .defaulted("leaveOutTalking", &EngineTuning::leaveOutTalking)
                             .defaulted("pins", &EngineTuning::pins)
                             .defaulted("gearPins", &EngineTuning::gearPins)
                             .defaulted("spans", &EngineTuning::spans)
                             .defaulted("hiddenLines", &EngineTuning::hiddenLines);

}  // namespace

EngineTuning::Pin EngineTuning::Pin::make(double time, double rpm) { return {base::Uuid::random(), time, rpm}; }

EngineTuning::Pin EngineTuning::Pin::fromJson(const base::Json& object) { return kPinFields.read(object); }

base::Json EngineTuning::Pin::toJson() const { return kPinFields.write(*this); }

EngineTuning::GearPin EngineTuning::GearPin::make(double time, int gear, std::optional<double> rpmPerMps) {
    return {base::Uuid::random(), time, gear, rpmPerMps};
}

EngineTuning::GearPin EngineTuning::GearPin::fromJson(const base::Json& object) { return kGearPinFields.read(object); }

base::Json EngineTuning::GearPin::toJson() const { return kGearPinFields.write(*this); }

// Span::contains tests start ≤ t ≤ end, so reversed ends would hold no moment at all; 12 and 8
// therefore become 8 … 12. A ratio serves only to find the gear's line, so it goes when there is
// no gear.
EngineTuning::Span EngineTuning::Span::make(double start, double end, std::optional<int> gear,
                                            std::optional<double> rpmPerMps) {
    return {base::Uuid::random(), std::min(start, end), std::max(start, end), gear, gear ? rpmPerMps : std::nullopt};
}

EngineTuning::Span EngineTuning::Span::fromJson(const base::Json& object) { return kSpanFields.read(object); }

base::Json EngineTuning::Span::toJson() const { return kSpanFields.write(*this); }

// Repeats the initialisers in the header, so a new default must be set in both places. The
// comparison is exact: a smoothing of 0.51 already counts as changed.
bool EngineTuning::hasDefaultSettings() const {
    return smoothing == 0.5 && gearTrust == 0.4 && readings == 0.5 && fillFromGears && leaveOutTalking;
}

// A hidden ratio of 100 covers about 98.04 to 102, both ends left out. With nothing hidden the
// answer is false.
bool EngineTuning::isHidden(double rpmPerMps) const {
    constexpr double kHideTolerance = 0.01980262729617973;  // ln 1.02
    return std::any_of(hiddenLines.begin(), hiddenLines.end(),
                       [&](double hidden) { return GearNumbering::logDistance(hidden, rpmPerMps) < kHideTolerance; });
}

bool EngineTuning::isHidden(const GearLine& line) const { return isHidden(line.rpmPerMps); }

EngineTuning EngineTuning::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json EngineTuning::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
