#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/Uuid.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::base {

// Objects keep their keys in a std::map (nlohmann's default), so every object is written with sorted keys.

/// Whether "/" inside texts is written as "\/" (the project file, engine readings) or as it stands
/// (posts, the publish library).
enum class Slashes { escaped, plain };

/// Pretty-printed (one member or element per line, nested values indented) or without extra white space.
enum class Layout { pretty, compact };

/// The text of a value. The same value always gives the same bytes. Throws `DataError` for a number
/// that is not finite or a text that is not valid UTF-8, which JSON cannot hold.
std::string writeJson(const Json& value, Layout layout, Slashes slashes);

/// How deep values may nest in a JSON text that `parseJson` reads. The files of this program nest about ten
/// deep; copying, comparing and writing a value recurse once per level, so a bound far above any real file
/// keeps them within the stack of any thread, whatever a damaged or hostile file holds.
inline constexpr int kMaxJsonDepth = 512;

/// Reads a JSON text. Throws `DataError` naming where the text stops being JSON ("not valid JSON at line 3,
/// column 14: …", with a short excerpt of the fault), and for values nested deeper than `kMaxJsonDepth`,
/// which are refused before any is built.
Json parseJson(std::string_view text);

/// Reading and writing of typed values, for the records of every file format, so that each record says
/// only which keys it has. Reading is strict: a present value of the wrong form throws `DataError`
/// naming the key and the value found; a missing key or a null is "absent".
///
/// Supported: bool, integers (a JSON number that is whole and in range), floating point, std::string,
/// `Date` (RFC 3339 text, whole seconds), `Uuid`, stored enumerations (their stored text),
/// std::vector and std::map<std::string, …> of those (with std::optional elements written as null), `Json` itself, and
/// records that declare `static T fromJson(const Json&)` and `Json toJson() const`.
namespace json {

template <class T>
concept Record = requires(const Json& value, const T& record) {
    { T::fromJson(value) } -> std::same_as<T>;
    { record.toJson() } -> std::convertible_to<Json>;
};

/// A short form of a value for messages, at most about 60 bytes whatever the value holds: a long text or a
/// large or deep value is cut off ("…") without being written whole.
std::string describe(const Json& value);
/// A key of a stored map for messages, `key "…"`, cut off like `describe` when it is long.
std::string keyText(std::string_view key);
[[noreturn]] void fail(std::string_view expected, const Json& found);
[[noreturn]] void rethrowWithin(std::string_view where, const DataError& error);

template <class T>
struct IsVector : std::false_type {};
template <class U>
struct IsVector<std::vector<U>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class U>
struct IsStringMap<std::map<std::string, U>> : std::true_type {};

template <class T>
T as(const Json& value);

template <class I>
I integerFrom(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return static_cast<I>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (std::in_range<I>(number)) return static_cast<I>(number);
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        // Whole doubles pass, as "3.0" does for an integer field; the bounds are exact powers of two.
        if (std::trunc(number) == number && number >= static_cast<double>(std::numeric_limits<I>::min()) &&
            number < std::ldexp(1.0, std::numeric_limits<I>::digits)) {
            return static_cast<I>(number);
        }
    } else {
        fail("an integer", value);
    }
    fail("an integer in range", value);
}

template <class T>
T as(const Json& value) {
    if constexpr (std::same_as<T, Json>) {
        return value;
    } else if constexpr (IsOptional<T>::value) {
        // Inside lists, where null marks an element without a value.
        if (value.is_null()) return std::nullopt;
        return as<typename T::value_type>(value);
    } else if constexpr (std::same_as<T, bool>) {
        if (!value.is_boolean()) fail("true or false", value);
        return value.get<bool>();
    } else if constexpr (std::integral<T>) {
        return integerFrom<T>(value);
    } else if constexpr (std::floating_point<T>) {
        if (!value.is_number()) fail("a number", value);
        return value.get<T>();
    } else if constexpr (std::same_as<T, std::string>) {
        if (!value.is_string()) fail("a text", value);
        return value.get<std::string>();
    } else if constexpr (std::same_as<T, Date>) {
        if (!value.is_string()) fail("a date text", value);
        const auto date = parseISO8601(value.get_ref<const std::string&>(), Fraction::refused);
        if (!date) fail("an ISO 8601 date with whole seconds", value);
        return *date;
    } else if constexpr (std::same_as<T, Uuid>) {
        if (!value.is_string()) fail("a UUID text", value);
        const auto id = Uuid::parse(value.get_ref<const std::string&>());
        if (!id) fail("a UUID", value);
        return *id;
    } else if constexpr (StoredEnum<T>) {
        if (!value.is_string()) fail("a text", value);
        const auto found = fromStoredText<T>(value.get_ref<const std::string&>());
        if (!found) fail("one of the known values", value);
        return *found;
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array()) fail("a list", value);
        T list;
        list.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            try {
                list.push_back(as<typename T::value_type>(value[i]));
            } catch (const DataError& error) {
                rethrowWithin("[" + std::to_string(i) + "]", error);
            }
        }
        return list;
    } else if constexpr (IsStringMap<T>::value) {
        if (!value.is_object()) fail("an object", value);
        T map;
        for (const auto& [key, element] : value.items()) {
            try {
                map.emplace(key, as<typename T::mapped_type>(element));
            } catch (const DataError& error) {
                rethrowWithin(keyText(key), error);
            }
        }
        return map;
    } else if constexpr (Record<T>) {
        if (!value.is_object()) fail("an object", value);
        return T::fromJson(value);
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this type");
    }
}

/// The member `key` of an object, or nullptr when it is missing or null.
const Json* member(const Json& object, std::string_view key);

/// The value of a key that must be present.
template <class T>
T required(const Json& object, std::string_view key) {
    const Json* found = member(object, key);
    if (!found) throw DataError("missing key \"" + std::string(key) + "\"");
    try {
        return as<T>(*found);
    } catch (const DataError& error) {
        rethrowWithin("key \"" + std::string(key) + "\"", error);
    }
}

/// The value of a key, or nothing when it is missing or null.
template <class T>
std::optional<T> optional(const Json& object, std::string_view key) {
    const Json* found = member(object, key);
    if (!found) return std::nullopt;
    try {
        return as<T>(*found);
    } catch (const DataError& error) {
        rethrowWithin("key \"" + std::string(key) + "\"", error);
    }
}

/// Bytes stored as standard Base64 text, the form in which JSON files carry binary data. Throws `DataError`
/// for a value that is not such a text.
std::vector<std::uint8_t> bytes(const Json& value);

/// The Base64 bytes under a key, or nothing when it is missing or null.
std::optional<std::vector<std::uint8_t>> optionalBytes(const Json& object, std::string_view key);

/// The value of a key, or `fallback` when it is missing or null.
template <class T>
T value(const Json& object, std::string_view key, T fallback) {
    auto found = optional<T>(object, key);
    return found ? std::move(*found) : std::move(fallback);
}

template <class T>
Json toJson(const T& value) {
    if constexpr (IsOptional<T>::value) {
        return value ? toJson(*value) : Json(nullptr);
    } else if constexpr (std::same_as<T, Date>) {
        return formatISO8601(value);
    } else if constexpr (std::same_as<T, Uuid>) {
        return value.text();
    } else if constexpr (StoredEnum<T>) {
        return std::string(storedText(value));
    } else if constexpr (IsVector<T>::value) {
        Json list = Json::array();
        for (const auto& element : value) list.push_back(toJson(element));
        return list;
    } else if constexpr (IsStringMap<T>::value) {
        Json map = Json::object();
        for (const auto& [key, element] : value) map[key] = toJson(element);
        return map;
    } else if constexpr (Record<T>) {
        return value.toJson();
    } else {
        return Json(value);
    }
}

/// Sets `key` of an object, or leaves it out when the value is absent.
template <class T>
void put(Json& object, const std::string& key, const T& value) {
    object[key] = toJson(value);
}

template <class T>
void put(Json& object, const std::string& key, const std::optional<T>& value) {
    if (value) object[key] = toJson(*value);
}

}  // namespace json
}  // namespace quarrow::base
