#include "Platform/Foundation/Json.h"

#include "Platform/Foundation/Base64.h"

#include <fmt/format.h>

#include <algorithm>

namespace quarrow::base {
namespace {

void requireFinite(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_float:
        if (!std::isfinite(value.get<double>())) {
            throw DataError(fmt::format("the number {} cannot be written as JSON", value.get<double>()));
        }
        break;
    case Json::value_t::array:
    case Json::value_t::object:
        for (const auto& element : value) requireFinite(element);
        break;
    default:
        break;
    }
}

// Messages quote values and texts from files, which may be of any length; this is as much of one as they
// show.
constexpr std::size_t kExcerptBytes = 60;

// The first `limit` bytes of a text, not splitting a character, and "…" when that is not all of it.
std::string cutOff(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text + "…";
}

// Writes a short form of `value` into `text`, as the compact JSON text would begin, and stops once `text`
// holds more than `limit` bytes: a long text is copied only as far as it is shown, and a large or deep value
// is walked only that far, so the recursion is bounded by the limit, not by the value.
void describeInto(const Json& value, std::string& text, std::size_t limit) {
    if (text.size() > limit) return;
    switch (value.type()) {
    case Json::value_t::string: {
        const auto& whole = value.get_ref<const std::string&>();
        const Json shown(whole.substr(0, limit - text.size() + 1));
        text += shown.dump(-1, ' ', false, Json::error_handler_t::replace);
        break;
    }
    case Json::value_t::array: {
        text += '[';
        bool first = true;
        for (const Json& element : value) {
            if (text.size() > limit) return;
            if (!first) text += ',';
            first = false;
            describeInto(element, text, limit);
        }
        text += ']';
        break;
    }
    case Json::value_t::object: {
        text += '{';
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (text.size() > limit) return;
            if (!first) text += ',';
            first = false;
            describeInto(Json(key), text, limit);
            text += ':';
            describeInto(element, text, limit);
        }
        text += '}';
        break;
    }
    default:
        text += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        break;
    }
}

struct Place {
    std::size_t line = 1;
    std::size_t column = 1;  // in bytes, from 1
};

Place placeOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t lineStart = before.rfind('\n');
    return {static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1,
            offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1};
}

// The JSON library's message without its own prefix ("[json.exception.parse_error.101] parse error at line 1,
// column 9: ") and cut short: it quotes the token it stopped in, which may be a text of any length.
std::string reasonOf(std::string_view message) {
    if (const auto bracket = message.find("] "); message.starts_with("[json.exception.") && bracket != message.npos) {
        message.remove_prefix(bracket + 2);
    }
    if (message.starts_with("parse error")) {
        if (const auto colon = message.find(": "); colon != message.npos) message.remove_prefix(colon + 2);
    }
    return cutOff(std::string(message.substr(0, 2 * kExcerptBytes + 4)), 2 * kExcerptBytes);
}

// The parser itself keeps its nesting on the heap, but a value nested without bound could not be copied,
// compared, written or even described for a message without overflowing the stack; a bracket count over
// the text finds such nesting before anything is built.
void requireShallow(std::string_view text) {
    int depth = 0;
    bool inText = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inText) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inText = false;
            }
            continue;
        }
        if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                const Place place = placeOf(text, i);
                throw DataError(fmt::format("values nested more than {} deep at line {}, column {}", kMaxJsonDepth,
                                            place.line, place.column));
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

}  // namespace

std::string writeJson(const Json& value, Layout layout, Slashes slashes) {
    requireFinite(value);
    std::string text;
    try {
        text = value.dump(layout == Layout::pretty ? 2 : -1);
    } catch (const Json::type_error& error) {
        throw DataError(std::string("cannot write JSON: ") + error.what());
    }
    if (slashes == Slashes::escaped) {
        // Outside texts JSON never holds a "/", so every slash in the output stands inside a text.
        std::string escaped;
        escaped.reserve(text.size() + text.size() / 16);
        for (const char c : text) {
            if (c == '/') escaped += '\\';
            escaped += c;
        }
        text = std::move(escaped);
    }
    return text;
}

Json parseJson(std::string_view text) {
    requireShallow(text);
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        const Place place = placeOf(text, error.byte == 0 ? 0 : error.byte - 1);
        throw DataError(
            fmt::format("not valid JSON at line {}, column {}: {}", place.line, place.column, reasonOf(error.what())));
    } catch (const Json::exception& error) {
        // A number beyond the range of a double is an out_of_range error, which says no place.
        throw DataError("not valid JSON: " + reasonOf(error.what()));
    }
}

namespace json {

std::string describe(const Json& value) {
    std::string text;
    describeInto(value, text, kExcerptBytes);
    return cutOff(std::move(text), kExcerptBytes);
}

std::string keyText(std::string_view key) {
    return "key \"" + cutOff(std::string(key.substr(0, kExcerptBytes + 4)), kExcerptBytes) + "\"";
}

void fail(std::string_view expected, const Json& found) {
    throw DataError(fmt::format("expected {}, found {}", expected, describe(found)));
}

void rethrowWithin(std::string_view where, const DataError& error) {
    throw DataError(fmt::format("{}: {}", where, error.what()));
}

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::vector<std::uint8_t> bytes(const Json& value) {
    if (!value.is_string()) fail("Base64 data", value);
    auto decoded = base64Decoded(value.get_ref<const std::string&>());
    if (!decoded) fail("Base64 data", value);
    return std::move(*decoded);
}

std::optional<std::vector<std::uint8_t>> optionalBytes(const Json& object, std::string_view key) {
    const Json* found = member(object, key);
    if (!found) return std::nullopt;
    try {
        return bytes(*found);
    } catch (const DataError& error) {
        rethrowWithin("key \"" + std::string(key) + "\"", error);
    }
}

}  // namespace json
}  // namespace quarrow::base
