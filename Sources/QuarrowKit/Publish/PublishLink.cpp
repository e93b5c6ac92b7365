/*
 * Converts a link to and from its JSON object through one table of fields that reading and writing
 * share, and gives an entry of a stored list a text to be matched by.
 */
#include "QuarrowKit/Publish/PublishLink.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Core/RecordFields.h"

#include <string_view>
#include <utility>

namespace quarrow {
namespace {

constexpr auto kFields =
    record::Fields<PublishLink>().defaulted("label", &PublishLink::label).defaulted("url", &PublishLink::url);

}  // namespace

PublishLink::PublishLink(std::string label, std::string url)
    : id(base::Uuid::random()), label(std::move(label)), url(std::move(url)) {}

// Every read starts from a new link, so that each gets an id of its own.
PublishLink PublishLink::fromJson(const base::Json& object) { return kFields.read(object, PublishLink("", "")); }

base::Json PublishLink::toJson() const { return kFields.write(*this); }

// An absent key gives an empty part and an empty string gives two quotes, so the two differ. The
// dump escapes line breaks inside a string, which leaves the "\n" between label and url
// unmistakable.
std::optional<std::string> PublishLink::storedIdentity(const base::Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto part = [&](std::string_view key) {
        const base::Json* value = base::json::member(entry, key);
        return value ? value->dump() : std::string();
    };
    return part("label") + "\n" + part("url");
}

}  // namespace quarrow
