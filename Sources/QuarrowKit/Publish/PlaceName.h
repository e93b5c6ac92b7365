#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "QuarrowKit/Publish/PostOptions.h"

#include <optional>
#include <string>

namespace quarrow {

/// The names of a place as reverse geocoding gives them; any of them may be missing. Stored in
/// "post.json" as an object whose keys are present only when set.
struct PlaceName {
    std::optional<std::string> name;  // the place itself
    std::optional<std::string> town;
    std::optional<std::string> region;  // state or province
    std::optional<std::string> country;

    /// The most specific usable name the detail allows ("Moab" for `area`, "Utah" for `region`); empty when
    /// there is none. A name is usable when it is not blank, and is used trimmed.
    std::string shortText(PlaceDetail detail) const;
    /// The short text followed by ", " and the region, for `area` and `town`, when both are usable and
    /// differ ("Moab, Utah"); otherwise the short text.
    std::string fullText(PlaceDetail detail) const;

    static PlaceName fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const PlaceName&, const PlaceName&) = default;
};

}  // namespace quarrow
