#include "Platform/Foundation/Json.h"

#include "Platform/Foundation/Base64.h"

#include <fmt/format.h>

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
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        // A number beyond the range of a double is an out_of_range error, not a parse_error.
        throw DataError(std::string("not valid JSON: ") + error.what());
    }
}

namespace json {

std::string describe(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    constexpr size_t kLimit = 60;
    if (text.size() > kLimit) text = text.substr(0, kLimit) + "…";
    return text;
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
