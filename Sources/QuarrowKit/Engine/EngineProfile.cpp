/*
 * Holds the arithmetic that links a bike's engine and drive train to sound pulses and road speed,
 * along with its JSON form. Teeth and tire size give engine RPM per m/s for each gear when the
 * gearing is known. Otherwise the ratios come from the rides learned so far, reduced to a median
 * per gear and completed by guesses. Both ways end in the expected gears, where a known gearing
 * takes precedence over learned values. Gear numbers start at 1 while the lists start at 0, so
 * most loops shift by one.
 */
#include "QuarrowKit/Engine/EngineProfile.h"

#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/RecordFields.h"
#include "QuarrowKit/Engine/DecimalInteger.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace quarrow {

namespace {

using LearnedRide = LearnedGears::Ride;
using Teeth = EngineProfile::Teeth;
using Gearing = EngineProfile::Gearing;

// These tables pair each JSON key with its member and serve both reading and writing. Renaming a
// key changes both directions at once, and JSON stored under the old key no longer matches.
constexpr auto kRideFields = record::Fields<LearnedRide>()
                                 .required("id", &LearnedRide::id)
                                 .required("name", &LearnedRide::name)
                                 .required("rpmPerMps", &LearnedRide::rpmPerMps);
constexpr auto kLearnedFields = record::Fields<LearnedGears>().required("rides", &LearnedGears::rides);
// Only the plain-ratio form carries a value, hence the optional key; the teeth form leaves it
// absent.
constexpr auto kTeethFields = record::Fields<Teeth>()
                                  .required("driving", &Teeth::driving)
                                  .required("driven", &Teeth::driven)
                                  .optional("value", &Teeth::value);
constexpr auto kGearingFields = record::Fields<Gearing>()
                                    .required("gears", &Gearing::gears)
                                    .required("primary", &Gearing::primary)
                                    .required("finalDrive", &Gearing::finalDrive)
                                    .required("tireCircumference", &Gearing::tireCircumference)
                                    .optional("tireSize", &Gearing::tireSize);
constexpr auto kFields = record::Fields<EngineProfile>()
                             .required("id", &EngineProfile::id)
                             .required("name", &EngineProfile::name)
                             .required("cycle", &EngineProfile::cycle)
                             .required("cylinders", &EngineProfile::cylinders)
                             .required("idleRPM", &EngineProfile::idleRPM)
                             .required("maxRPM", &EngineProfile::maxRPM)
                             .optional("gearing", &EngineProfile::gearing)
                             .optional("catalogID", &EngineProfile::catalogID)
                             .optional("gearCount", &EngineProfile::gearCount)
                             .optional("learned", &EngineProfile::learned);

}  // namespace

// MARK: Learned gears

std::vector<int> LearnedGears::Ride::gears() const {
    std::vector<int> numbers;
    for (size_t k = 0; k < rpmPerMps.size(); ++k) {
        // The position gives the gear number, so an absent first entry followed by two present
        // ones yields gears 2 and 3.
        if (rpmPerMps[k]) numbers.push_back(static_cast<int>(k) + 1);
    }
    return numbers;
}

LearnedGears::Ride LearnedGears::Ride::fromJson(const base::Json& object) { return kRideFields.read(object); }

base::Json LearnedGears::Ride::toJson() const { return kRideFields.write(*this); }

void LearnedGears::add(Ride ride) {
    // Replacing in place keeps the order of first adding and stops a ride that is read twice from
    // counting twice in the median.
    const auto same = std::find_if(rides.begin(), rides.end(), [&](const Ride& r) { return r.id == ride.id; });
    if (same != rides.end()) {
        *same = std::move(ride);
    } else {
        rides.push_back(std::move(ride));
    }
}

void LearnedGears::remove(std::string_view id) {
    std::erase_if(rides, [&](const Ride& ride) { return ride.id == id; });
}

std::vector<LearnedGears::Gear> LearnedGears::seen() const {
    // The map is ordered by gear number, which makes the result ascending without a sort of its
    // own.
    std::map<int, std::vector<double>> buckets;
    for (const auto& ride : rides) {
        for (size_t k = 0; k < ride.rpmPerMps.size(); ++k) {
            const auto& value = ride.rpmPerMps[k];
            // Zero and negative ratios are left out as well as absent ones. A bucket comes into
            // being only with its first value, so none is empty below.
            if (value && *value > 0) buckets[static_cast<int>(k) + 1].push_back(*value);
        }
    }
    std::vector<Gear> gears;
    for (auto& [gear, values] : buckets) {
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        // Three rides with 200, 210 and 260 give 210, so one outlying ride barely matters; two
        // with 200 and 210 give the mean, 205. An even count is at least 2 here, which keeps
        // middle - 1 in range.
        const double median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
        gears.push_back({gear, median, static_cast<int>(values.size())});
    }
    return gears;
}

std::vector<LearnedGears::Gear> LearnedGears::gears(std::optional<int> count) const {
    const auto measured = seen();
    std::map<int, double> known;
    for (const auto& gear : measured) known[gear.gear] = gear.rpmPerMps;
    std::vector<Gear> result;
    // The guess works on bare ratios and knows nothing of ride counts, so each gear is looked up
    // again among the measured ones afterwards.
    for (const auto& entry : GearNumbering::guess(known, count)) {
        const auto found =
            std::find_if(measured.begin(), measured.end(), [&](const Gear& gear) { return gear.gear == entry.first; });
        // A measured gear keeps its ride count; one that was filled in gets 0, which is what
        // guessed() tests.
        result.push_back(found != measured.end() ? *found : Gear{entry.first, entry.second, 0});
    }
    return result;
}

LearnedGears LearnedGears::fromJson(const base::Json& object) { return kLearnedFields.read(object); }

base::Json LearnedGears::toJson() const { return kLearnedFields.write(*this); }

// MARK: Teeth and gearing

std::optional<EngineProfile::Teeth> EngineProfile::Teeth::parse(std::string_view text) {
    text = base::trimmingSpaces(text);
    // A separator commits the text to the teeth form: "14:" ends as nothing and is never tried as
    // a ratio.
    if (text.find_first_of(":/") != std::string_view::npos) {
        std::vector<int> numbers;
        size_t start = 0;
        while (start <= text.size()) {
            // Without a further separator the search gives npos, which is cut to the text's
            // length; start then moves past the end and the loop stops.
            const size_t end = std::min(text.find_first_of(":/", start), text.size());
            const auto piece = base::trimmingSpaces(text.substr(start, end - start));
            if (!piece.empty()) {
                if (const auto number = detail::decimalInteger(piece)) numbers.push_back(*number);
            }
            start = end + 1;
        }
        // Demanding at least 1 on both sides keeps a zero out of the division in ratio().
        if (numbers.size() == 2 && numbers[0] >= 1 && numbers[1] >= 1) return pair(numbers[0], numbers[1]);
        return std::nullopt;
    }
    const auto number = base::parseNumber(text);
    // Both limits are exclusive, so "0.2" and "10" are refused.
    if (number && *number > 0.2 && *number < 10) return withRatio(*number);
    return std::nullopt;
}

double EngineProfile::Teeth::ratio() const {
    // A stored ratio wins over the teeth, which are 0 in that form. For the pair 14:47 the result
    // is 47 / 14, about 3.357.
    if (value) return *value;
    if (driving <= 0) return 0;
    return static_cast<double>(driven) / driving;
}

// The difference is relative: 2.807 and 2.808 are the same, 2.807 and 2.809 are not. If the other
// ratio is 0 the quotient is infinite or NaN and the answer is false.
bool EngineProfile::Teeth::isSame(const Teeth& other) const { return std::abs(ratio() / other.ratio() - 1) < 0.0005; }

std::string EngineProfile::Teeth::description() const {
    if (value) return base::formatted("%.3f", *value);
    return std::to_string(driving) + ":" + std::to_string(driven);
}

EngineProfile::Teeth EngineProfile::Teeth::fromJson(const base::Json& object) { return kTeethFields.read(object); }

base::Json EngineProfile::Teeth::toJson() const { return kTeethFields.write(*this); }

std::vector<double> EngineProfile::Gearing::rpmPerMps() const {
    // Written as a negated comparison so that a NaN circumference also gives an empty list.
    if (!(tireCircumference > 0) || gears.empty()) return {};
    // At 1 m/s the wheel turns 60 / circumference times a minute. With 2 m that is 30; a final
    // drive of 3 makes 90, a gear of 2 makes 180 and a primary of 3 makes 540 engine RPM.
    const double perWheelTurn = 60 / tireCircumference * finalDrive.ratio();
    std::vector<double> values;
    for (const auto& gear : gears) values.push_back(perWheelTurn * gear.ratio() * primary.ratio());
    return values;
}

std::optional<double> EngineProfile::Gearing::circumference(std::string_view tireSize) {
    std::vector<double> numbers;
    size_t start = 0;
    while (start < tireSize.size()) {
        size_t end = start;
        // Each run of digits and dots is one number and any other character separates, so
        // "140/80-18" gives 140, 80 and 18.
        while (end < tireSize.size() &&
               (std::isdigit(static_cast<unsigned char>(tireSize[end])) || tireSize[end] == '.')) {
            ++end;
        }
        if (end > start) {
            if (const auto number = base::parseNumber(tireSize.substr(start, end - start))) numbers.push_back(*number);
        }
        start = end + 1;
    }
    constexpr double kInch = 0.0254;
    // Two numbers are an inch size whose sidewall is taken to be as high as the tire is wide.
    // "4.60-18" gives (4.6 + 4.6 + 18) inches times pi, about 2.17 m. The range check refuses a
    // metric width such as 140, which would otherwise count as inches.
    if (numbers.size() == 2) {
        const double width = numbers[0];
        const double rim = numbers[1];
        if (width > 1 && width < 10 && rim >= 10 && rim <= 24) return (width + width + rim) * std::numbers::pi * kInch;
        return std::nullopt;
    }
    if (numbers.size() >= 3) {
        const double width = numbers[0];
        const double aspect = numbers[1];
        const double rim = numbers[2];
        if (width <= 0 || aspect <= 0 || rim <= 0) return std::nullopt;
        // Width is in millimetres, aspect in percent of it and rim in inches. "140/80-18" has two
        // sidewalls of 0.112 m and a rim of 0.4572 m, so about 2.14 m around. Numbers after the
        // third are ignored.
        return (width / 1000 * 2 * (aspect / 100) + rim * kInch) * std::numbers::pi;
    }
    return std::nullopt;
}

EngineProfile::Gearing EngineProfile::Gearing::fromJson(const base::Json& object) {
    return kGearingFields.read(object);
}

base::Json EngineProfile::Gearing::toJson() const { return kGearingFields.write(*this); }

// MARK: Profile

std::string EngineProfile::engineDescription(Cycle cycle, int cylinders) {
    std::string words;
    switch (cylinders) {
    case 1:
        words = "single";
        break;
    case 2:
        words = "twin";
        break;
    case 3:
        words = "triple";
        break;
    case 4:
        words = "four";
        break;
    default:
        words = std::to_string(cylinders) + "-cylinder";
        break;
    }
    return std::string(base::title(cycle)) + " " + words;
}

double EngineProfile::pulsesPerRev() const {
    // A 2-stroke cylinder fires on every crankshaft turn, a 4-stroke one on every second turn.
    const double perCylinder = cycle == Cycle::twoStroke ? 1.0 : 0.5;
    // A 4-stroke twin gives 1 pulse per turn, a four gives 2. Counting anything below 2 as one
    // cylinder keeps the result above 0, and rpm() divides by it.
    return perCylinder * (cylinders >= 2 ? cylinders : 1);
}

std::optional<int> EngineProfile::numberOfGears() const {
    // A given gearing decides even if gearCount says otherwise. The size is capped before the cast
    // so that it fits an int.
    if (gearing) return static_cast<int>(std::min<size_t>(gearing->gears.size(), std::numeric_limits<int>::max()));
    return gearCount;
}

std::vector<LearnedGears::Gear> EngineProfile::learnedGears() const {
    if (!learned) return {};
    // With a known gearing the unmeasured gears need no guess, so only measured ones are returned.
    if (gearing) return learned->seen();
    return learned->gears(gearCount);
}

std::optional<ExpectedGears> EngineProfile::expectedGears() const {
    if (gearing) {
        ExpectedGears expected;
        for (const double value : gearing->rpmPerMps()) expected.rpmPerMps.push_back(value);
        return expected;
    }
    const auto gears = learnedGears();
    if (gears.empty()) return std::nullopt;
    ExpectedGears expected;
    expected.basis = ExpectedGears::Basis::learned;
    int highest = 0;
    for (const auto& gear : gears) highest = std::max(highest, gear.gear);
    // Sized by the highest gear number and not by how many gears there are, because gear n goes
    // into slot n - 1: gears 2 and 4 alone need four slots.
    expected.rpmPerMps.resize(static_cast<size_t>(highest));
    for (const auto& gear : gears) {
        expected.rpmPerMps[static_cast<size_t>(gear.gear) - 1] = gear.rpmPerMps;
        if (gear.guessed()) expected.guessed.insert(gear.gear);
    }
    return expected;
}

bool EngineProfile::learnGears(const EngineAnalysis& analysis) {
    auto ride = analysis.learnedRide();
    if (!ride) return false;
    // Works on a copy and assigns it at the end, so the profile keeps its old gears if anything
    // throws before that.
    LearnedGears gears = learned.value_or(LearnedGears{});
    gears.add(std::move(*ride));
    learned = std::move(gears);
    return true;
}

namespace {

EngineProfile preset(std::string name, EngineProfile::Cycle cycle, int cylinders, double idle, double top) {
    // The values follow the order in which EngineProfile declares its members; a member added or
    // moved there must be matched here. The four empty ones are gearing, catalogID, gearCount and
    // learned.
    return {base::Uuid::random(), std::move(name), cycle,        cylinders,   idle, top,
            std::nullopt,         std::nullopt,    std::nullopt, std::nullopt};
}

}  // namespace

const EngineProfile& EngineProfile::twoStrokeSingle() {
    // The static is built on the first call, so the random id stays the same for the whole run but
    // differs in the next. Don't store it as a lasting key for the preset.
    static const EngineProfile profile = preset("2-stroke single", Cycle::twoStroke, 1, 1500, 12000);
    return profile;
}

const EngineProfile& EngineProfile::fourStrokeSingle() {
    static const EngineProfile profile = preset("4-stroke single", Cycle::fourStroke, 1, 1500, 13000);
    return profile;
}

const EngineProfile& EngineProfile::fourStrokeTwin() {
    // For this preset searchBand gives 720 to 13750 RPM, which at one pulse per turn is 12 to
    // about 229 Hz.
    static const EngineProfile profile = preset("4-stroke twin", Cycle::fourStroke, 2, 1200, 11000);
    return profile;
}

EngineProfile EngineProfile::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json EngineProfile::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
