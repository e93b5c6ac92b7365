/*
 * Picks the place text for a post from up to four names. `fullText` builds on `shortText`, which
 * walks a fallback order set by the detail, and both see the names only through `usable`, so blank
 * counts as missing. Reading and writing JSON share one field table.
 */
#include "QuarrowKit/Publish/PlaceName.h"

#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/RecordFields.h"

#include <initializer_list>

namespace quarrow {
namespace {

std::string usable(const std::optional<std::string>& part) {
    return part ? std::string(base::trimmed(*part, base::Blanks::unicodeWhiteSpace)) : std::string();
}

// The order of `parts` is the preference; the pointers must not be null.
std::string firstUsable(std::initializer_list<const std::optional<std::string>*> parts) {
    for (const auto* part : parts) {
        if (auto text = usable(*part); !text.empty()) return text;
    }
    return {};
}

constexpr auto kFields = record::Fields<PlaceName>()
                             .optional("name", &PlaceName::name)
                             .optional("town", &PlaceName::town)
                             .optional("region", &PlaceName::region)
                             .optional("country", &PlaceName::country);

}  // namespace

std::string PlaceName::shortText(PlaceDetail detail) const {
    switch (detail) {
    case PlaceDetail::area:
        return firstUsable({&name, &town, &region});
    case PlaceDetail::town:
        return firstUsable({&town, &region});
    case PlaceDetail::region:
        // Falls back only to a broader name; the town would tell more than this detail allows.
        return firstUsable({&region, &country});
    case PlaceDetail::none:
        return {};
    }
    return {};
}

std::string PlaceName::fullText(PlaceDetail detail) const {
    std::string text = shortText(detail);
    if (detail != PlaceDetail::area && detail != PlaceDetail::town) return text;
    const std::string state = usable(region);
    // Without the comparison a place known only by its region would read "Utah, Utah", since
    // `shortText` has already fallen back to it.
    if (!state.empty() && !text.empty() && text != state) text += ", " + state;
    return text;
}

PlaceName PlaceName::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json PlaceName::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
