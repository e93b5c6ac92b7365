#pragma once

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/EngineProfile.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

/// The built-in catalog of stock bikes, and the search the add-bike sheet runs over it. The catalog is
/// read once per run from the JSON text compiled into the library; everything here is safe from any
/// thread.
namespace BikeCatalog {

/// What of a profile differs from stock.
enum class Part { engine, rpm, gearing, gears, primary, sprockets, tire };

constexpr std::array<base::EnumCase<Part>, 7> enumCases(Part) {
    return {{{Part::engine, "engine", "engine"},
             {Part::rpm, "rpm", "RPM range"},
             {Part::gearing, "gearing", "gearing"},
             {Part::gears, "gears", "gears"},
             {Part::primary, "primary", "primary drive"},
             {Part::sprockets, "sprockets", "sprockets"},
             {Part::tire, "tire", "tire"}}};
}

/// One difference from stock, with the stock value as text.
struct Change {
    Part part;
    std::string stock;
    bool operator==(const Change&) const = default;
};

/// A catalog entry that fails its checks: "<id>: <what is wrong>".
class ListError : public base::DataError {
public:
    explicit ListError(const std::string& description) : base::DataError(description) {}
    std::string description() const { return what(); }
};

/// One stock bike.
struct Bike {
    std::string id;
    std::string make;
    std::string model;
    std::vector<std::string> otherNames;
    int firstYear = 0;
    std::optional<int> lastYear;  // absent while the model is current
    std::string type;
    EngineProfile::Cycle cycle = EngineProfile::Cycle::fourStroke;
    int cylinders = 1;
    double idleRPM = 0;
    double maxRPM = 0;
    std::optional<EngineProfile::Gearing> gearing;
    std::string source;  // where the figures were taken from
    std::optional<std::string> notes;
    std::vector<std::string> typical;  // "idle", "top": values typical for the engine, not published

    std::string name() const { return make + " " + model; }
    /// "2024", "2016–2019" or "2025 on".
    std::string years() const;
    /// "Beta 300 RR (2024–2025)".
    std::string title() const { return name() + " (" + years() + ")"; }
    std::optional<std::string> typicalNote() const;
    std::string engineDescription() const { return EngineProfile::engineDescription(cycle, cylinders); }

    /// A profile of this bike with the given id, named `name` or else the bike's name.
    EngineProfile profile(const base::Uuid& id, std::optional<std::string> name = std::nullopt) const;
    bool covers(int year) const;
    /// How a profile differs from this stock bike.
    std::vector<Change> changes(const EngineProfile& profile) const;

    bool operator==(const Bike&) const = default;
};

/// A query's words and its year.
struct Query {
    std::vector<std::string> terms;
    std::optional<int> year;
    bool operator==(const Query&) const = default;
};

/// The built-in catalog; empty when its text cannot be read.
const std::vector<Bike>& bikes();

/// The bikes of a catalog text, in order. Throws `DataError` for text that is not such a list and
/// `ListError` for the first entry that fails its checks.
std::vector<Bike> decode(std::string_view text);

const Bike* bike(std::string_view id);
/// The distinct makes of the built-in catalog in order of first appearance.
std::vector<std::string> makes();

/// The bikes whose names, type and stroke hold every word of the query; with a year, those that cover
/// it, or else all matches nearest year first.
std::vector<Bike> search(std::string_view query, const std::vector<Bike>& bikes);
/// The bikes a query points to, ideally one.
std::vector<Bike> find(std::string_view query, const std::vector<Bike>& bikes);

/// Lower-cased with everything but letters and numbers removed: "XC-W" gives "xcw".
std::string squeezed(std::string_view text);
Query split(std::string_view query);

/// The compiled-in catalog text.
std::string_view builtInText();

}  // namespace BikeCatalog
}  // namespace quarrow
