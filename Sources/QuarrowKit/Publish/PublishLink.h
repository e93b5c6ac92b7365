#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/Uuid.h"

#include <optional>
#include <string>

namespace quarrow {

/// A link a post writes into its text, or one saved in the publish library. The `id` tells the editor's
/// rows apart and is never written: every read gives a fresh one.
struct PublishLink {
    base::Uuid id;
    std::string label;
    std::string url;

    /// A link with a fresh id.
    PublishLink(std::string label, std::string url);

    /// Reads {"label": …, "url": …}; both are optional and default to "".
    static PublishLink fromJson(const base::Json& object);
    base::Json toJson() const;
    /// A stored link has no id: an entry of a stored list of links is told apart by what it holds, its label
    /// and url. None for an entry that is no object.
    static std::optional<std::string> storedIdentity(const base::Json& entry);

    friend bool operator==(const PublishLink&, const PublishLink&) = default;
};

}  // namespace quarrow
