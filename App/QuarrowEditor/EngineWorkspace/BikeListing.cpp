/*
 * Words and groups what the bike lists show: the line under a saved bike, the question before
 * removing one, and the catalog by make with its captions. It also makes the profiles a new bike
 * starts from, either from a catalog entry or by hand. The functions share no state and work from
 * their arguments and the catalog; stock comparisons and number texts come from the bike editing
 * functions.
 */
#include "EngineWorkspace/BikeListing.h"

#include "EngineWorkspace/BikeEditing.h"
#include "QuarrowKit/Core/CountText.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace quarrow::app::bikes {

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        // Looks at the text built so far, so empty leading parts add no separator.
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

}  // namespace

std::string details(const EngineProfile& bike, const std::vector<std::string>& unread) {
    // True when none of the given keys is among the unread ones. Each part names all the keys it
    // draws on: an unread "gearCount" hides the gear count even if the gearing itself was read,
    // while the engine and RPM parts stay.
    const auto read = [&](std::initializer_list<std::string_view> keys) {
        return std::none_of(keys.begin(), keys.end(), [&](std::string_view key) {
            return std::find(unread.begin(), unread.end(), key) != unread.end();
        });
    };
    std::vector<std::string> parts;
    if (read({"cycle", "cylinders"})) parts.push_back(bike.engineDescription());
    if (read({"idleRPM", "maxRPM"}))
        parts.push_back(wholeText(bike.idleRPM) + "\u2013" + wholeText(bike.maxRPM) + " rpm");
    if (read({"gearing", "gearCount"})) {
        // The gearing's own list decides the count; the separately set number is used only when
        // there is no gearing.
        if (bike.gearing) {
            parts.push_back(countText(bike.gearing->gears.size(), "gear"));
        } else if (bike.gearCount) {
            parts.push_back(countText(*bike.gearCount, "gear"));
        }
    }
    if (read({"learned"}) && bike.learned && !bike.learned->rides.empty()) {
        parts.push_back("gears learned from " + countText(bike.learned->rides.size(), "ride"));
    }
    // A single unread key drops the stock comparison, because it looks at the bike as a whole and
    // could report a change where a value merely was not read.
    if (const auto* stock = catalogBike(bike); stock && unread.empty()) {
        const auto changes = stock->changes(bike);
        if (changes.empty()) {
            parts.push_back("stock " + stock->years());
        } else {
            std::vector<std::string> words;
            for (const auto& change : changes) words.push_back(partWord(change.part));
            parts.push_back("changed from stock: " + joined(words, ", "));
        }
    }
    if (!unread.empty())
        parts.emplace_back("changed by a newer version of Olvara: kept as it is, not offered for readings");
    return joined(parts, " \u00B7 ");
}

RemoveQuestion removeQuestion(const EngineProfile& bike) {
    RemoveQuestion question{"Remove \u201c" + bike.name + "\u201d from your bikes?", ""};
    if (bike.learned && !bike.learned->rides.empty()) {
        question.message = "The gears it learned from " + countText(bike.learned->rides.size(), "ride") +
                           " go with it. Readings made with it keep their settings.";
    } else {
        question.message = "Readings made with it keep their settings.";
    }
    return question;
}

std::vector<CatalogSection> catalogSections(std::string_view search, const std::vector<BikeCatalog::Bike>& catalog) {
    // Searched once up front; the loop below only deals the results out by make.
    const auto results = BikeCatalog::search(search, catalog);
    std::vector<CatalogSection> sections;
    // Walking the catalog instead of the results gives the makes their catalog order, whatever
    // order the search returns. Bikes of one make need not stand together, since the check for a
    // listed make looks through every section so far.
    for (const auto& bike : catalog) {
        const bool listed = std::any_of(sections.begin(), sections.end(),
                                        [&](const CatalogSection& section) { return section.make == bike.make; });
        if (listed) continue;
        CatalogSection section{bike.make, {}};
        // Copies the bikes, so the sections stay valid after the local results are gone.
        std::copy_if(results.begin(), results.end(), std::back_inserter(section.bikes),
                     [&](const BikeCatalog::Bike& result) { return result.make == bike.make; });
        if (!section.bikes.empty()) sections.push_back(std::move(section));
    }
    return sections;
}

std::string catalogCaption(const BikeCatalog::Bike& bike) {
    std::vector<std::string> parts{
        bike.type, bike.engineDescription(),
        bike.gearing ? countText(bike.gearing->gears.size(), "gear") : std::string("gearing not listed")};
    if (!bike.otherNames.empty()) parts.push_back("also " + joined(bike.otherNames, ", "));
    return joined(parts, " \u00B7 ");
}

std::string noMatchText(std::string_view search, bool catalogEmpty) {
    // Comes first because an empty catalog matches no search, and blaming the search would
    // mislead.
    if (catalogEmpty) return "The bike list is empty.";
    return "No listed bike matches \u201C" + std::string(search) + "\u201D.";
}

std::optional<EngineProfile> draftFromCatalog(std::string_view catalogID) {
    const auto* bike = BikeCatalog::bike(catalogID);
    if (!bike) return std::nullopt;
    // A fresh id for each draft lets a rider keep several bikes made from the same catalog entry.
    return bike->profile(base::Uuid::random());
}

EngineProfile handMadeBike() {
    // These values already meet canSave's RPM rules (1500 is at least 200, and 10000 is above
    // 3000), so only a name is left to enter.
    EngineProfile bike;
    bike.id = base::Uuid::random();
    bike.cycle = EngineProfile::Cycle::twoStroke;
    bike.cylinders = 1;
    bike.idleRPM = 1500;
    bike.maxRPM = 10000;
    return bike;
}

}  // namespace quarrow::app::bikes
