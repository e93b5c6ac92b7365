#pragma once

#include "QuarrowKit/Engine/BikeCatalog.h"
#include "QuarrowKit/Engine/EngineProfile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app::bikes {

/// The one line under a saved bike in the settings: engine, RPM range, gears, learned rides and how it
/// stands against stock, the parts that apply joined with " · ". A bike with keys this version could not
/// read (`unread`, from a newer version) shows only the parts those keys play no part in, and says so.
std::string details(const EngineProfile& bike, const std::vector<std::string>& unread = {});

/// What the rider is asked before a saved bike is removed: its name, and the learned gears that go with it.
struct RemoveQuestion {
    std::string title;
    std::string message;
};
RemoveQuestion removeQuestion(const EngineProfile& bike);

/// One make of the catalog list with the bikes of the search shown under it.
struct CatalogSection {
    std::string make;
    std::vector<BikeCatalog::Bike> bikes;  // in the search's order
};
/// The search's results grouped by make; the makes come in catalog order, those without a result left out.
std::vector<CatalogSection> catalogSections(std::string_view search, const std::vector<BikeCatalog::Bike>& catalog);
/// The second line of a catalog row: type, engine, gears (or "gearing not listed") and other names.
std::string catalogCaption(const BikeCatalog::Bike& bike);
/// What the empty list says: no match for the search as typed, or an empty catalog.
std::string noMatchText(std::string_view search, bool catalogEmpty);

/// A new bike named after the catalog bike, with its stock engine and gearing; none for an unknown id.
std::optional<EngineProfile> draftFromCatalog(std::string_view catalogID);
/// A bike set up by hand: nameless, a two-stroke single idling at 1500 with a top of 10000 rpm.
EngineProfile handMadeBike();

}  // namespace quarrow::app::bikes
