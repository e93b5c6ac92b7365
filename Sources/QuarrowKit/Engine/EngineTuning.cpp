#include "QuarrowKit/Engine/EngineTuning.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Engine/GearModel.h"
#include "QuarrowKit/Engine/GearNumbering.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

namespace json = base::json;

EngineTuning::Pin EngineTuning::Pin::make(double time, double rpm) { return {base::Uuid::random(), time, rpm}; }

EngineTuning::Pin EngineTuning::Pin::fromJson(const base::Json& object) {
    return {json::required<base::Uuid>(object, "id"), json::required<double>(object, "time"),
            json::required<double>(object, "rpm")};
}

base::Json EngineTuning::Pin::toJson() const { return {{"id", id.text()}, {"time", time}, {"rpm", rpm}}; }

EngineTuning::GearPin EngineTuning::GearPin::make(double time, int gear, std::optional<double> rpmPerMps) {
    return {base::Uuid::random(), time, gear, rpmPerMps};
}

EngineTuning::GearPin EngineTuning::GearPin::fromJson(const base::Json& object) {
    return {json::required<base::Uuid>(object, "id"), json::required<double>(object, "time"),
            json::required<int>(object, "gear"), json::optional<double>(object, "rpmPerMps")};
}

base::Json EngineTuning::GearPin::toJson() const {
    base::Json object = {{"id", id.text()}, {"time", time}, {"gear", gear}};
    json::put(object, "rpmPerMps", rpmPerMps);
    return object;
}

EngineTuning::Span EngineTuning::Span::make(double start, double end, std::optional<int> gear,
                                            std::optional<double> rpmPerMps) {
    return {base::Uuid::random(), std::min(start, end), std::max(start, end), gear, gear ? rpmPerMps : std::nullopt};
}

EngineTuning::Span EngineTuning::Span::fromJson(const base::Json& object) {
    return {json::required<base::Uuid>(object, "id"), json::required<double>(object, "start"),
            json::required<double>(object, "end"), json::optional<int>(object, "gear"),
            json::optional<double>(object, "rpmPerMps")};
}

base::Json EngineTuning::Span::toJson() const {
    base::Json object = {{"id", id.text()}, {"start", start}, {"end", end}};
    json::put(object, "gear", gear);
    json::put(object, "rpmPerMps", rpmPerMps);
    return object;
}

bool EngineTuning::hasDefaultSettings() const {
    return smoothing == 0.5 && gearTrust == 0.4 && readings == 0.5 && fillFromGears && leaveOutTalking;
}

bool EngineTuning::isHidden(double rpmPerMps) const {
    constexpr double kHideTolerance = 0.01980262729617973;  // ln 1.02
    return std::any_of(hiddenLines.begin(), hiddenLines.end(),
                       [&](double hidden) { return GearNumbering::logDistance(hidden, rpmPerMps) < kHideTolerance; });
}

bool EngineTuning::isHidden(const GearLine& line) const { return isHidden(line.rpmPerMps); }

EngineTuning EngineTuning::fromJson(const base::Json& object) {
    const EngineTuning defaults;
    return {json::value(object, "smoothing", defaults.smoothing),
            json::value(object, "gearTrust", defaults.gearTrust),
            json::value(object, "readings", defaults.readings),
            json::value(object, "fillFromGears", defaults.fillFromGears),
            json::value(object, "leaveOutTalking", defaults.leaveOutTalking),
            json::value(object, "pins", std::vector<Pin>{}),
            json::value(object, "gearPins", std::vector<GearPin>{}),
            json::value(object, "spans", std::vector<Span>{}),
            json::value(object, "hiddenLines", std::vector<double>{})};
}

base::Json EngineTuning::toJson() const {
    base::Json object = base::Json::object();
    json::put(object, "smoothing", smoothing);
    json::put(object, "gearTrust", gearTrust);
    json::put(object, "readings", readings);
    json::put(object, "fillFromGears", fillFromGears);
    json::put(object, "leaveOutTalking", leaveOutTalking);
    json::put(object, "pins", pins);
    json::put(object, "gearPins", gearPins);
    json::put(object, "spans", spans);
    json::put(object, "hiddenLines", hiddenLines);
    return object;
}

}  // namespace quarrow
