/*
 * Answers what is fixed about each kind of lane: its heading, the activity channel or camera
 * streams it is made from, and its tooltip. The answers come from one constant table with a row
 * per kind, and the public functions each read one column of it through a shared lookup. Nothing
 * is computed or stored at run time, so calls need no order and the returned views stay valid for
 * the whole program.
 */
#include "QuarrowKit/Telemetry/DataLaneKind.h"

namespace quarrow {
namespace {

// The views and the span own nothing. They point at string literals and at the constant arrays
// below, which outlive any caller.
struct KindFacts {
    std::string_view group;
    std::optional<ActivityMetric> metric;
    std::span<const std::string_view> sources;
    std::string_view help;
};

// The key lists are named constants because the table holds only spans over them, and a span needs
// storage that lasts as long as the table does.
constexpr std::array<std::string_view, 1> kGravity = {"GRAV"};
constexpr std::array<std::string_view, 1> kAcceleration = {"ACCL"};
constexpr std::array<std::string_view, 2> kAudio = {"AALP", "WNDM"};
constexpr std::array<std::string_view, 1> kScene = {"SCEN"};
constexpr std::array<std::string_view, 1> kBrightness = {"YAVG"};

// In the order of the cases.
constexpr std::array<KindFacts, kDataLaneKindCount> kFacts = {{
    {"Motion", std::nullopt, kGravity,
     "Side-to-side tilt of the camera from its gravity sensor, zeroed to the ride's average. On a bike mount it's "
     "the bike's lean; on a helmet it's your head."},
    {"Motion", std::nullopt, kAcceleration,
     "Total acceleration the camera feels, smoothed so engine vibration drops out: 1 g at rest or cruising, more "
     "over bumps, braking and corners, near 0 g in the air."},
    {"Audio", std::nullopt, kAudio,
     "The camera's measured sound level (RMS and peak, dBFS), with its wind-noise meter in orange."},
    {"Content", std::nullopt, kScene,
     "What the camera's scene classifier thinks it sees: vegetation, urban, water, snow, beach or indoor."},
    {"Content", std::nullopt, kBrightness, "Average brightness of the picture. Tunnels and shade show as dips."},
    {"Activity", ActivityMetric::power, {}, "Power from the activity file (power meter or smart trainer), in watts."},
    {"Activity", ActivityMetric::heartRate, {}, "Heart rate from the activity file, in beats per minute."},
    {"Activity", ActivityMetric::cadence, {}, "Pedalling cadence from the activity file, in revolutions per minute."},
    {"Activity", ActivityMetric::altitude, {}, "Elevation from the activity file."},
    {"Activity",
     ActivityMetric::grade,
     {},
     "Slope of the road or trail from the activity file (or worked out from its elevation and distance)."},
    {"Activity", ActivityMetric::temperature, {}, "Air temperature recorded by the bike computer or watch."},
    {"Engine",
     std::nullopt,
     {},
     "Engine RPM from the exhaust's pitch. Solid where the engine was heard clearly; lighter where it was filled "
     "in from the gear and GPS speed (wind)."},
    {"Engine",
     std::nullopt,
     {},
     "The gear, from RPM against GPS speed: each gear is one fixed ratio. Blank with the clutch in, coasting, or no "
     "GPS."},
    {"Engine",
     std::nullopt,
     {},
     "What our own sound labelling hears in each second of the ride's audio: engine, people talking (left out of the "
     "RPM), or wind."},
}};

// The kind's numeric value is the row number, with no range check, so gradient (9) reads the tenth
// row. A new kind needs its row at the same position as its case. A row left out at the end would
// still compile and read as empty texts.
const KindFacts& facts(DataLaneKind kind) { return kFacts[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view group(DataLaneKind kind) { return facts(kind).group; }
// Decided by the heading text itself, so rewording "Activity" in the table without changing it
// here would stop the activity lanes from being built.
bool fromActivity(DataLaneKind kind) { return facts(kind).group == "Activity"; }
bool fromEngine(DataLaneKind kind) { return facts(kind).group == "Engine"; }
std::optional<ActivityMetric> metric(DataLaneKind kind) { return facts(kind).metric; }
std::span<const std::string_view> sources(DataLaneKind kind) { return facts(kind).sources; }
std::string_view help(DataLaneKind kind) { return facts(kind).help; }

}  // namespace quarrow
