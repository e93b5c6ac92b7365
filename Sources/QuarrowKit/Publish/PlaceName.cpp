#include "QuarrowKit/Publish/PlaceName.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/UnicodeText.h"

#include <initializer_list>

namespace quarrow {
namespace {

std::string usable(const std::optional<std::string>& part) {
    return part ? std::string(base::trimmed(*part, base::Blanks::unicodeWhiteSpace)) : std::string();
}

std::string firstUsable(std::initializer_list<const std::optional<std::string>*> parts) {
    for (const auto* part : parts) {
        if (auto text = usable(*part); !text.empty()) return text;
    }
    return {};
}

}  // namespace

std::string PlaceName::shortText(PlaceDetail detail) const {
    switch (detail) {
    case PlaceDetail::area:
        return firstUsable({&name, &town, &region});
    case PlaceDetail::town:
        return firstUsable({&town, &region});
    case PlaceDetail::region:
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
    if (!state.empty() && !text.empty() && text != state) text += ", " + state;
    return text;
}

PlaceName PlaceName::fromJson(const base::Json& object) {
    using base::json::optional;
    return {optional<std::string>(object, "name"), optional<std::string>(object, "town"),
            optional<std::string>(object, "region"), optional<std::string>(object, "country")};
}

base::Json PlaceName::toJson() const {
    auto object = base::Json::object();
    base::json::put(object, "name", name);
    base::json::put(object, "town", town);
    base::json::put(object, "region", region);
    base::json::put(object, "country", country);
    return object;
}

}  // namespace quarrow
