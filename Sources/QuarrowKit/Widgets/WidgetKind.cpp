/*
 * Answers fixed questions about a widget kind from one constant table, and holds the two orderings
 * and the ready-made sets. The table is indexed by the enumerator's numeric value, so the group,
 * slot, GPS and command-line names all come through one accessor and depend on the rows standing
 * in enum order. Parsing a name goes the other way: the kinds and their names are gathered once
 * from the same table, and that list is searched.
 */
#include "QuarrowKit/Widgets/WidgetKind.h"

#include "QuarrowKit/Core/CliName.h"

namespace quarrow {
namespace {

using enum WidgetKind;

struct KindFacts {
    WidgetGroup group;
    WidgetSlot slot;
    bool needsGPS;
    // Room for four names: a row with fewer leaves the rest as empty views, and a fifth does not
    // compile until the size grows.
    std::array<std::string_view, 4> cliNames;
};

// In the order of the cases.
constexpr std::array<KindFacts, kWidgetKindCount> kFacts = {{
    {WidgetGroup::ride, WidgetSlot::bottomLeft, true, {"speed", "speedometer"}},
    {WidgetGroup::ride, WidgetSlot::bottomRight, true, {"odo", "odometer", "distance"}},
    {WidgetGroup::ride, WidgetSlot::bottomRight, true, {"avg", "average", "averagespeed"}},
    {WidgetGroup::ride, WidgetSlot::bottomRight, false, {"time", "timer"}},
    {WidgetGroup::ride, WidgetSlot::topRight, true, {"map", "route"}},
    {WidgetGroup::compare, WidgetSlot::bottomCenter, false, {"gap", "delta"}},
    {WidgetGroup::compare, WidgetSlot::topLeft, false, {"label", "name"}},
    {WidgetGroup::rider, WidgetSlot::topLeft, false, {"power", "watts"}},
    {WidgetGroup::rider, WidgetSlot::topLeft, false, {"hr", "heart", "heartrate"}},
    {WidgetGroup::rider, WidgetSlot::topLeft, false, {"cad", "cadence"}},
    {WidgetGroup::rider, WidgetSlot::topLeft, false, {"temp", "temperature"}},
    {WidgetGroup::ride, WidgetSlot::bottomCenter, false, {"elev", "elevation", "profile"}},
    {WidgetGroup::ride, WidgetSlot::topLeft, false, {"grade", "gradient"}},
    {WidgetGroup::motion, WidgetSlot::topLeft, false, {"lean"}},
    {WidgetGroup::motion, WidgetSlot::topLeft, false, {"g", "gforce", "g-force"}},
    {WidgetGroup::ride, WidgetSlot::bottomCenter, false, {"trace", "plot", "graph"}},
    {WidgetGroup::engine, WidgetSlot::bottomRight, false, {"tach", "tacho", "tachometer", "rev-counter"}},
    {WidgetGroup::engine, WidgetSlot::topLeft, false, {"rpm", "revs"}},
    {WidgetGroup::engine, WidgetSlot::bottomLeft, false, {"gear", "gears"}},
    {WidgetGroup::engine, WidgetSlot::bottomLeft, false, {"revdial", "rev-dial", "dial"}},
    {WidgetGroup::engine, WidgetSlot::bottomCenter, false, {"bardash", "bar-dash", "dash", "bar"}},
}};

// The cast is the row index, so `kind` must be a declared enumerator: `heartRate` has the value 8
// and reads the ninth row, the one with "hr". A case inserted into the enum needs its row at the
// same place, or the later kinds read a neighbour's facts.
const KindFacts& facts(WidgetKind kind) { return kFacts[static_cast<std::size_t>(kind)]; }

}  // namespace

const std::array<WidgetKind, 19> kSingleWidgetKinds = {
    speedometer, timer,       odometer, averageSpeed, map,        trace, elevation, gradient, power,   heartRate,
    cadence,     temperature, lean,     gForce,       tachometer, rpm,   gear,      revDial,  barDash,
};

const std::array<WidgetKind, 19> kWidgetDefaultOrder = {
    speedometer, revDial, gear,      tachometer, averageSpeed, odometer, timer, map,      barDash,     elevation,
    trace,       power,   heartRate, cadence,    lean,         gForce,   rpm,   gradient, temperature,
};

WidgetGroup group(WidgetKind kind) { return facts(kind).group; }
bool needsGPS(WidgetKind kind) { return facts(kind).needsGPS; }
WidgetSlot defaultSlot(WidgetKind kind) { return facts(kind).slot; }

std::optional<WidgetKind> widgetKindFromCliName(std::string_view text) {
    // Built on the first call and then kept; C++ runs the initialiser once even when several
    // threads arrive together.
    static const auto kNames = [] {
        std::array<CliNames<WidgetKind>, kWidgetKindCount> names{};
        for (const auto kind : base::allCases<WidgetKind>()) {
            names[static_cast<std::size_t>(kind)] = {kind, facts(kind).cliNames};
        }
        return names;
    }();
    return fromCliName(text, kNames, Underscores::kept);
}

// The sets iterate in enum order, whatever order the lists are written in. A value that is neither
// preset gives an empty set.
std::set<WidgetKind> widgets(WidgetPreset preset) {
    switch (preset) {
    case WidgetPreset::cycling:
        return {speedometer, odometer, timer, map, power, heartRate, cadence, elevation, gradient, gap, label};
    case WidgetPreset::motorcycling:
        return {speedometer, odometer, averageSpeed, timer, map, lean, gForce, elevation, gap, label, tachometer, gear};
    }
    return {};
}

}  // namespace quarrow
