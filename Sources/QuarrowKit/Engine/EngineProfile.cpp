#include "QuarrowKit/Engine/EngineProfile.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Engine/DecimalInteger.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace quarrow {

namespace json = base::json;

// MARK: Learned gears

std::vector<int> LearnedGears::Ride::gears() const {
    std::vector<int> numbers;
    for (size_t k = 0; k < rpmPerMps.size(); ++k) {
        if (rpmPerMps[k]) numbers.push_back(static_cast<int>(k) + 1);
    }
    return numbers;
}

LearnedGears::Ride LearnedGears::Ride::fromJson(const base::Json& object) {
    return {json::required<std::string>(object, "id"), json::required<std::string>(object, "name"),
            json::required<std::vector<std::optional<double>>>(object, "rpmPerMps")};
}

base::Json LearnedGears::Ride::toJson() const {
    return {{"id", id}, {"name", name}, {"rpmPerMps", json::toJson(rpmPerMps)}};
}

void LearnedGears::add(Ride ride) {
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
    std::map<int, std::vector<double>> buckets;
    for (const auto& ride : rides) {
        for (size_t k = 0; k < ride.rpmPerMps.size(); ++k) {
            const auto& value = ride.rpmPerMps[k];
            if (value && *value > 0) buckets[static_cast<int>(k) + 1].push_back(*value);
        }
    }
    std::vector<Gear> gears;
    for (auto& [gear, values] : buckets) {
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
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
    for (const auto& entry : GearNumbering::guess(known, count)) {
        const auto found =
            std::find_if(measured.begin(), measured.end(), [&](const Gear& gear) { return gear.gear == entry.first; });
        result.push_back(found != measured.end() ? *found : Gear{entry.first, entry.second, 0});
    }
    return result;
}

LearnedGears LearnedGears::fromJson(const base::Json& object) {
    return {json::required<std::vector<Ride>>(object, "rides")};
}

base::Json LearnedGears::toJson() const { return {{"rides", json::toJson(rides)}}; }

// MARK: Teeth and gearing

std::optional<EngineProfile::Teeth> EngineProfile::Teeth::parse(std::string_view text) {
    text = base::trimmingSpaces(text);
    if (text.find_first_of(":/") != std::string_view::npos) {
        std::vector<int> numbers;
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = std::min(text.find_first_of(":/", start), text.size());
            const auto piece = base::trimmingSpaces(text.substr(start, end - start));
            if (!piece.empty()) {
                if (const auto number = detail::decimalInteger(piece)) numbers.push_back(*number);
            }
            start = end + 1;
        }
        if (numbers.size() == 2 && numbers[0] >= 1 && numbers[1] >= 1) return pair(numbers[0], numbers[1]);
        return std::nullopt;
    }
    const auto number = base::parseNumber(text);
    if (number && *number > 0.2 && *number < 10) return withRatio(*number);
    return std::nullopt;
}

double EngineProfile::Teeth::ratio() const {
    if (value) return *value;
    if (driving <= 0) return 0;
    return static_cast<double>(driven) / driving;
}

bool EngineProfile::Teeth::isSame(const Teeth& other) const { return std::abs(ratio() / other.ratio() - 1) < 0.0005; }

std::string EngineProfile::Teeth::description() const {
    if (value) return base::formatted("%.3f", *value);
    return std::to_string(driving) + ":" + std::to_string(driven);
}

EngineProfile::Teeth EngineProfile::Teeth::fromJson(const base::Json& object) {
    return {json::required<int>(object, "driving"), json::required<int>(object, "driven"),
            json::optional<double>(object, "value")};
}

base::Json EngineProfile::Teeth::toJson() const {
    base::Json object = {{"driving", driving}, {"driven", driven}};
    json::put(object, "value", value);
    return object;
}

std::vector<double> EngineProfile::Gearing::rpmPerMps() const {
    if (!(tireCircumference > 0) || gears.empty()) return {};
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
        return (width / 1000 * 2 * (aspect / 100) + rim * kInch) * std::numbers::pi;
    }
    return std::nullopt;
}

EngineProfile::Gearing EngineProfile::Gearing::fromJson(const base::Json& object) {
    return {json::required<std::vector<Teeth>>(object, "gears"), json::required<Teeth>(object, "primary"),
            json::required<Teeth>(object, "finalDrive"), json::required<double>(object, "tireCircumference"),
            json::optional<std::string>(object, "tireSize")};
}

base::Json EngineProfile::Gearing::toJson() const {
    base::Json object = {{"gears", json::toJson(gears)},
                         {"primary", primary.toJson()},
                         {"finalDrive", finalDrive.toJson()},
                         {"tireCircumference", tireCircumference}};
    json::put(object, "tireSize", tireSize);
    return object;
}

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
    const double perCylinder = cycle == Cycle::twoStroke ? 1.0 : 0.5;
    return perCylinder * (cylinders >= 2 ? cylinders : 1);
}

std::optional<int> EngineProfile::numberOfGears() const {
    if (gearing) return static_cast<int>(std::min<size_t>(gearing->gears.size(), std::numeric_limits<int>::max()));
    return gearCount;
}

std::vector<LearnedGears::Gear> EngineProfile::learnedGears() const {
    if (!learned) return {};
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
    LearnedGears gears = learned.value_or(LearnedGears{});
    gears.add(std::move(*ride));
    learned = std::move(gears);
    return true;
}

namespace {

EngineProfile preset(std::string name, EngineProfile::Cycle cycle, int cylinders, double idle, double top) {
    return {base::Uuid::random(), std::move(name), cycle,        cylinders,   idle, top,
            std::nullopt,         std::nullopt,    std::nullopt, std::nullopt};
}

}  // namespace

const EngineProfile& EngineProfile::twoStrokeSingle() {
    static const EngineProfile profile = preset("2-stroke single", Cycle::twoStroke, 1, 1500, 12000);
    return profile;
}

const EngineProfile& EngineProfile::fourStrokeSingle() {
    static const EngineProfile profile = preset("4-stroke single", Cycle::fourStroke, 1, 1500, 13000);
    return profile;
}

const EngineProfile& EngineProfile::fourStrokeTwin() {
    static const EngineProfile profile = preset("4-stroke twin", Cycle::fourStroke, 2, 1200, 11000);
    return profile;
}

EngineProfile EngineProfile::fromJson(const base::Json& object) {
    return {json::required<base::Uuid>(object, "id"),   json::required<std::string>(object, "name"),
            json::required<Cycle>(object, "cycle"),     json::required<int>(object, "cylinders"),
            json::required<double>(object, "idleRPM"),  json::required<double>(object, "maxRPM"),
            json::optional<Gearing>(object, "gearing"), json::optional<std::string>(object, "catalogID"),
            json::optional<int>(object, "gearCount"),   json::optional<LearnedGears>(object, "learned")};
}

base::Json EngineProfile::toJson() const {
    base::Json object = {{"id", id.text()},        {"name", name},       {"cycle", json::toJson(cycle)},
                         {"cylinders", cylinders}, {"idleRPM", idleRPM}, {"maxRPM", maxRPM}};
    json::put(object, "gearing", gearing);
    json::put(object, "catalogID", catalogID);
    json::put(object, "gearCount", gearCount);
    json::put(object, "learned", learned);
    return object;
}

}  // namespace quarrow
