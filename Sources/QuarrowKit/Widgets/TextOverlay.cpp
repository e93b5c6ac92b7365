/*
 * Keeps a title's end from falling before its start when it is built, tells whether it has text,
 * and carries it to and from JSON. Reading goes key by key through `lenient`, so a bad value costs
 * only itself, and finishes in the constructor, which settles `end`.
 */
#include "QuarrowKit/Widgets/TextOverlay.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/UnicodeText.h"

#include <algorithm>
#include <utility>

namespace quarrow {
namespace {

namespace json = base::json;

/// The value of one key, or the fallback when it is missing or cannot be read.
template <class T>
T lenient(const base::Json& object, std::string_view key, T fallback) {
    try {
        return json::value(object, key, fallback);
    } catch (const base::DataError&) {
        // Only `DataError` falls back to the default; other exceptions reach the caller.
        return fallback;
    }
}

}  // namespace

TextOverlay::TextOverlay(base::Uuid id, std::string text, std::string subtitle, Style style, double size, Tint tint,
                         TextPlacement placement, double start, double end)
    : id(id),
      text(std::move(text)),
      subtitle(std::move(subtitle)),
      style(style),
      size(size),
      tint(tint),
      placement(placement),
      start(start),
      end(std::max(start, end)) {}

// The fields are open to change after construction, so `end` may have dropped below `start` and
// the later one is taken again.
ClosedRange TextOverlay::range() const { return {start, std::max(start, end)}; }

bool TextOverlay::isEmpty() const {
    return base::trimmingSpaces(text).empty() && base::trimmingSpaces(subtitle).empty();
}

TextOverlay TextOverlay::fromJson(const base::Json& object) {
    if (!object.is_object()) json::fail("an object", object);
    // Read first because the default end counts from it: a start of 12 without an end gives 17.
    const double start = lenient(object, "start", 0.0);
    return {lenient(object, "id", base::Uuid::random()),
            lenient(object, "text", std::string()),
            lenient(object, "subtitle", std::string()),
            lenient(object, "style", Style::panel),
            lenient(object, "size", 1.0),
            lenient(object, "tint", Tint::white),
            lenient(object, "placement", TextPlacement::topCenter),
            start,
            lenient(object, "end", start + 5)};
}

base::Json TextOverlay::toJson() const {
    return {{"id", id.text()},
            {"text", text},
            {"subtitle", subtitle},
            {"style", json::toJson(style)},
            {"size", size},
            {"tint", json::toJson(tint)},
            {"placement", placement.toJson()},
            {"start", start},
            {"end", end}};
}

}  // namespace quarrow
