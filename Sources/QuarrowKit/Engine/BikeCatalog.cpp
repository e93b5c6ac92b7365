/*
 * Decodes a JSON list of motorcycles into checked Bike values, compares engine profiles with them
 * and searches them by free text. decode reads the entries first and then passes each through
 * checked, and one bad entry fails the whole list. bikes() decodes the built-in text once and
 * serves bike() and makes() from it, whereas search and find work on the list they are given. A
 * query goes through split, which separates a year from the words, then through search, whose
 * matches find narrows further.
 */
#include "QuarrowKit/Engine/BikeCatalog.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Engine/DecimalInteger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarrow::BikeCatalog {

namespace json = base::json;

// MARK: Bike

std::string Bike::years() const {
    if (lastYear == firstYear) return std::to_string(firstYear);
    if (!lastYear) return std::to_string(firstYear) + " on";
    return std::to_string(firstYear) + "\u2013" + std::to_string(*lastYear);
}

std::optional<std::string> Bike::typicalNote() const {
    const auto holds = [&](std::string_view value) {
        return std::find(typical.begin(), typical.end(), value) != typical.end();
    };
    const std::string tail = " typical for the engine; the maker doesn't publish ";
    const bool idle = holds("idle");
    const bool top = holds("top");
    if (idle && top) return "Idle and top RPM are" + tail + "them.";
    if (idle) return "Idle RPM is" + tail + "it.";
    if (top) return "Top RPM is" + tail + "it.";
    return std::nullopt;
}

EngineProfile Bike::profile(const base::Uuid& id, std::optional<std::string> name) const {
    return {id,           name ? std::move(*name) : this->name(),
            cycle,        cylinders,
            idleRPM,      maxRPM,
            gearing,      this->id,
            std::nullopt, std::nullopt};
}

bool Bike::covers(int year) const { return year >= firstYear && (!lastYear || year <= *lastYear); }

// Lists where a profile departs from this bike, each change carrying the bike's value and not the
// profile's. A bike without gearing skips those comparisons, and a profile without it gets one
// gearing entry instead of one per part.
std::vector<Change> Bike::changes(const EngineProfile& profile) const {
    std::vector<Change> changes;
    if (profile.cycle != cycle || profile.cylinders != cylinders)
        changes.push_back({Part::engine, engineDescription()});
    if (profile.idleRPM != idleRPM || profile.maxRPM != maxRPM) {
        changes.push_back({Part::rpm, std::to_string(base::clampedCast<std::int64_t>(idleRPM)) + "\u2013" +
                                          std::to_string(base::clampedCast<std::int64_t>(maxRPM))});
    }
    if (!gearing) return changes;
    if (!profile.gearing) {
        changes.push_back({Part::gearing, "listed"});
        return changes;
    }
    const auto& mine = *profile.gearing;
    // The sizes are compared first because this form of std::equal would read past the end of a
    // shorter stock list.
    const bool sameGears = mine.gears.size() == gearing->gears.size() &&
                           std::equal(mine.gears.begin(), mine.gears.end(), gearing->gears.begin(),
                                      [](const auto& a, const auto& b) { return a.isSame(b); });
    if (!sameGears) {
        std::string stock;
        for (const auto& gear : gearing->gears) stock += (stock.empty() ? "" : ", ") + gear.description();
        changes.push_back({Part::gears, stock});
    }
    if (!mine.primary.isSame(gearing->primary)) changes.push_back({Part::primary, gearing->primary.description()});
    if (!mine.finalDrive.isSame(gearing->finalDrive)) {
        changes.push_back({Part::sprockets, gearing->finalDrive.description()});
    }
    // The tolerance is relative, 0.2 %: against a stock 2.000 m, 2.003 m counts as the same tire
    // and 2.005 m as a change.
    if (std::abs(mine.tireCircumference / gearing->tireCircumference - 1) > 0.002) {
        changes.push_back(
            {Part::tire, gearing->tireSize.value_or(base::formatted("%.3f m", gearing->tireCircumference))});
    }
    return changes;
}

// MARK: Reading the catalog

namespace {

/// One entry as the text gives it, before its checks.
struct Entry {
    std::string id;
    std::string make;
    std::string model;
    std::vector<std::string> aka;
    // The elements are optional so that a null last year can be read; checked() refuses a null
    // first year.
    std::vector<std::optional<int>> years;
    std::string type;
    int stroke = 0;
    std::optional<int> cylinders;
    std::vector<double> rpm;
    std::optional<std::vector<std::string>> gears;
    std::optional<std::string> primary;
    std::optional<std::string> finalDrive;
    std::optional<std::string> tire;
    std::string source;
    std::optional<std::string> notes;
    std::vector<std::string> typical;

    static Entry fromJson(const base::Json& object) {
        Entry entry{json::required<std::string>(object, "id"),
                    json::required<std::string>(object, "make"),
                    json::required<std::string>(object, "model"),
                    json::value(object, "aka", std::vector<std::string>{}),
                    {},
                    json::required<std::string>(object, "type"),
                    json::required<int>(object, "stroke"),
                    json::optional<int>(object, "cylinders"),
                    json::required<std::vector<double>>(object, "rpm"),
                    json::optional<std::vector<std::string>>(object, "gears"),
                    json::optional<std::string>(object, "primary"),
                    json::optional<std::string>(object, "final"),
                    json::optional<std::string>(object, "tire"),
                    json::required<std::string>(object, "source"),
                    json::optional<std::string>(object, "notes"),
                    json::value(object, "typical", std::vector<std::string>{})};
        entry.years = json::required<std::vector<std::optional<int>>>(object, "years");
        return entry;
    }
};

[[noreturn]] void failEntry(const Entry& entry, std::string_view check) {
    throw ListError(entry.id + ": " + std::string(check));
}

Bike checked(const Entry& entry) {
    // A failed check throws, so the lines below may rely on the checks above them, as
    // *entry.years[0] does on the years check.
    const auto fail = [&](std::string_view check) { failEntry(entry, check); };
    if (entry.stroke != 2 && entry.stroke != 4) fail("stroke is 2 or 4");
    // The size is tested before the elements are touched, and the negated comparisons refuse a NaN
    // as well.
    if (entry.rpm.size() != 2 || !(entry.rpm[0] > 0) || !(entry.rpm[0] < entry.rpm[1])) fail("rpm is [idle, max]");
    if (entry.years.empty() || entry.years.size() > 2 || !entry.years[0]) fail("years is [first, last or null]");
    const int given =
        (entry.gears ? 1 : 0) + (entry.primary ? 1 : 0) + (entry.finalDrive ? 1 : 0) + (entry.tire ? 1 : 0);
    if (given != 0 && given != 4) fail("gearing needs all of gears, primary, final and tire");

    std::optional<EngineProfile::Gearing> gearing;
    if (given == 4) {
        EngineProfile::Gearing parts;
        if (entry.gears->empty()) fail("gears");
        for (const auto& text : *entry.gears) {
            const auto gear = EngineProfile::Teeth::parse(text);
            if (!gear) fail("gears");
            parts.gears.push_back(*gear);
        }
        const auto primary = EngineProfile::Teeth::parse(*entry.primary);
        if (!primary) fail("primary");
        const auto finalDrive = EngineProfile::Teeth::parse(*entry.finalDrive);
        if (!finalDrive) fail("final");
        const auto circumference = EngineProfile::Gearing::circumference(*entry.tire);
        if (!circumference) fail("tire");
        parts.primary = *primary;
        parts.finalDrive = *finalDrive;
        parts.tireCircumference = *circumference;
        parts.tireSize = entry.tire;
        gearing = std::move(parts);
    }
    // A single year stands for both ends: [1998] gives 1998 to 1998, while [1998, null] stays
    // open. An absent cylinder count becomes 1.
    return {entry.id,
            entry.make,
            entry.model,
            entry.aka,
            *entry.years[0],
            entry.years.size() == 2 ? entry.years[1] : entry.years[0],
            entry.type,
            entry.stroke == 2 ? EngineProfile::Cycle::twoStroke : EngineProfile::Cycle::fourStroke,
            entry.cylinders.value_or(1),
            entry.rpm[0],
            entry.rpm[1],
            std::move(gearing),
            entry.source,
            entry.notes,
            entry.typical};
}

/// How far a bike's years lie from a year; 0 when it covers it.
int distance(const Bike& bike, int year) {
    // Computed in long long so that the difference of two ints cannot overflow. For a bike of 2005
    // to 2010, the years 2003 and 2012 both give 2, and 2007 gives −3, which the clamp turns into
    // 0.
    const long long apart = year < bike.firstYear ? static_cast<long long>(bike.firstYear) - year
                            : bike.lastYear       ? static_cast<long long>(year) - *bike.lastYear
                                                  : 0;
    return static_cast<int>(std::clamp<long long>(apart, 0, std::numeric_limits<int>::max()));
}

}  // namespace

std::vector<Bike> decode(std::string_view text) {
    const auto list = base::parseJson(text);
    if (!list.is_array()) json::fail("a list of bikes", list);
    // All entries are read before one is checked, so a misshapen entry late in the list is
    // reported ahead of a failed check in an earlier one.
    std::vector<Entry> entries;
    for (size_t i = 0; i < list.size(); ++i) {
        try {
            if (!list[i].is_object()) json::fail("an object", list[i]);
            entries.push_back(Entry::fromJson(list[i]));
        } catch (const base::DataError& error) {
            // Reading errors name the zero-based position, since the id itself may be what is
            // missing.
            json::rethrowWithin("bike " + std::to_string(i), error);
        }
    }
    std::vector<Bike> bikes;
    bikes.reserve(entries.size());
    for (const auto& entry : entries) bikes.push_back(checked(entry));
    return bikes;
}

// Decoded on the first call and then kept unchanged, so the pointers bike() returns into it stay
// valid. A DataError while decoding leaves an empty catalog instead of reaching the caller.
const std::vector<Bike>& bikes() {
    static const std::vector<Bike> catalog = [] {
        try {
            return decode(builtInText());
        } catch (const base::DataError&) {
            return std::vector<Bike>{};
        }
    }();
    return catalog;
}

const Bike* bike(std::string_view id) {
    const auto& all = bikes();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Bike& bike) { return bike.id == id; });
    return found != all.end() ? &*found : nullptr;
}

std::vector<std::string> makes() {
    std::vector<std::string> names;
    for (const auto& bike : bikes()) {
        if (std::find(names.begin(), names.end(), bike.make) == names.end()) names.push_back(bike.make);
    }
    return names;
}

// MARK: Search

std::string squeezed(std::string_view text) { return base::lettersAndNumbers(base::lowercased(text)); }

Query split(std::string_view query) {
    const std::string lower = base::lowercased(query);
    Query result;
    size_t start = 0;
    while (start <= lower.size()) {
        const size_t end = std::min(lower.find_first_of(" ,", start), lower.size());
        const std::string_view piece = std::string_view(lower).substr(start, end - start);
        if (!piece.empty()) {
            const auto number = detail::decimalInteger(piece);
            // Only the first number from 1950 to 2100 becomes the year; later ones in that range
            // are dropped, and other numbers stay words. "enduro 300 2019 2021" gives the terms
            // enduro and 300 and the year 2019.
            if (number && *number >= 1950 && *number <= 2100) {
                if (!result.year) result.year = number;
            } else {
                result.terms.emplace_back(piece);
            }
        }
        start = end + 1;
    }
    return result;
}

std::vector<Bike> search(std::string_view query, const std::vector<Bike>& bikes) {
    const auto words = split(query);
    const auto year = words.year;
    std::vector<std::string> squeezedTerms;
    // Terms and haystack go through the same squeezed(), so they meet in one form. A term it
    // leaves empty matches every bike, as an empty string is found anywhere.
    for (const auto& term : words.terms) squeezedTerms.push_back(squeezed(term));

    std::vector<Bike> matches;
    for (const auto& bike : bikes) {
        std::string haystack = bike.make + " " + bike.model + " ";
        for (size_t i = 0; i < bike.otherNames.size(); ++i) haystack += (i > 0 ? " " : "") + bike.otherNames[i];
        haystack +=
            " " + bike.type + " " +
            (bike.cycle == EngineProfile::Cycle::twoStroke ? "2-stroke two-stroke 2t" : "4-stroke four-stroke 4t");
        const std::string squeezedHaystack = squeezed(haystack);
        const bool all = std::all_of(squeezedTerms.begin(), squeezedTerms.end(), [&](const std::string& term) {
            return squeezedHaystack.find(term) != std::string::npos;
        });
        if (all) matches.push_back(bike);
    }
    if (!year) return matches;

    // The year narrows the matches to bikes that cover it. When none does, all matches stay,
    // nearest first, and the stable sort keeps equally distant ones in list order.
    std::vector<Bike> covering;
    std::copy_if(matches.begin(), matches.end(), std::back_inserter(covering),
                 [&](const Bike& bike) { return bike.covers(*year); });
    if (!covering.empty()) return covering;
    std::stable_sort(matches.begin(), matches.end(),
                     [&](const Bike& a, const Bike& b) { return distance(a, *year) < distance(b, *year); });
    return matches;
}

// Narrows in steps: an exact id, then the search, then bikes whose full name equals the words, and
// last the year or an open end. More than one bike returned means the query stays ambiguous.
std::vector<Bike> find(std::string_view query, const std::vector<Bike>& bikes) {
    const auto exact = std::find_if(bikes.begin(), bikes.end(), [&](const Bike& bike) { return bike.id == query; });
    if (exact != bikes.end()) return {*exact};

    auto found = search(query, bikes);
    if (found.size() < 2) return found;

    const auto words = split(query);
    const auto year = words.year;
    std::string joined;
    for (const auto& term : words.terms) joined += term;
    // The joined words must equal the make with the whole model or with another name; part of a
    // model name is not enough.
    const std::string wanted = squeezed(joined);
    std::vector<Bike> named;
    for (const auto& bike : found) {
        bool same = squeezed(bike.make + " " + bike.model) == wanted;
        for (const auto& other : bike.otherNames) same = same || squeezed(bike.make + " " + other) == wanted;
        if (same) named.push_back(bike);
    }
    // Without a full-name match the whole search result goes on. Either way the order from search
    // is kept, which the distance test at the end relies on.
    auto candidates = named.empty() ? std::move(found) : std::move(named);
    if (candidates.size() <= 1) return candidates;

    if (!year) {
        // Without a year, a single bike with no last year wins over those that have one; none or
        // several leave all candidates.
        const auto current = std::count_if(candidates.begin(), candidates.end(),
                                           [](const Bike& bike) { return !bike.lastYear.has_value(); });
        if (current != 1) return candidates;
        return {*std::find_if(candidates.begin(), candidates.end(),
                              [](const Bike& bike) { return !bike.lastYear.has_value(); })};
    }
    // The candidates either all cover the year, at distance 0, or are sorted by distance, so the
    // first two decide. Distances 2, 5, 5 return the first alone; 2, 2, 5 return all three.
    const int first = distance(candidates[0], *year);
    const int second = distance(candidates[1], *year);
    if (first == 0) return candidates;
    if (first < second) return {candidates[0]};
    return candidates;
}

}  // namespace quarrow::BikeCatalog
