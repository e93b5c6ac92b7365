#pragma once

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Json.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace quarrow::record {

// A stored record names each of its keys once, in a table of fields from which both its writing and its
// reading are made, so that the two directions cannot drift apart. The table only arranges the calls that
// a record would otherwise spell out with Json.h's typed helpers: the bytes written and the errors thrown
// (naming the path to the bad value) are theirs. Keys are read in the order of the table, which decides
// which of several bad values a message names; the order of writing does not matter, as objects are
// written with sorted keys.

/// How a member is stored: as Json.h reads and writes its type.
struct Plain {
    template <class T>
    static T read(const base::Json& value) {
        return base::json::as<T>(value);
    }
    template <class T>
    static base::Json write(const T& value) {
        return base::json::toJson(value);
    }
};

/// Bytes, or a list of byte strings, stored as standard Base64 texts.
struct Base64 {
    using Bytes = std::vector<std::uint8_t>;

    template <class T>
    static T read(const base::Json& value) {
        if constexpr (std::same_as<T, Bytes>) {
            return base::json::bytes(value);
        } else {
            static_assert(std::same_as<T, std::vector<Bytes>>, "Base64 stores bytes or lists of them");
            if (!value.is_array()) base::json::fail("a list", value);
            T list;
            list.reserve(value.size());
            for (size_t i = 0; i < value.size(); ++i) {
                try {
                    list.push_back(base::json::bytes(value[i]));
                } catch (const base::DataError& error) {
                    base::json::rethrowWithin("[" + std::to_string(i) + "]", error);
                }
            }
            return list;
        }
    }

    static base::Json write(const Bytes& bytes) { return base::base64Encoded(bytes); }
    static base::Json write(const std::vector<Bytes>& list) {
        base::Json texts = base::Json::array();
        for (const Bytes& bytes : list) texts.push_back(base::base64Encoded(bytes));
        return texts;
    }
};

/// What reading does with a present value that cannot be read: fail (the rule), or drop it as if the key
/// were missing, for values whose loss must not cost the user the whole file.
enum class Damage { fails, dropped };
inline constexpr Damage lenient = Damage::dropped;

namespace detail {

template <class T>
struct Unwrapped {
    using type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
    using type = T;
};

std::string keyText(std::string_view key);
[[noreturn]] void missing(std::string_view key);

}  // namespace detail

/// One key of record R, stored in its member of type T. A `std::optional` member is left out when absent,
/// and reads as absent when missing or null. Any other member is always written; when missing or null it
/// is either required (reading fails) or keeps its default: the value the record starts with, or
/// `fallback` of the members read before it.
template <class R, class T, class Codec>
struct Field {
    static constexpr bool isOptional = base::json::IsOptional<T>::value;
    using Stored = typename detail::Unwrapped<T>::type;

    std::string_view key;
    T R::*member;
    bool required;
    Damage damage;
    T (*fallback)(const R&);

    void read(const base::Json& object, R& record) const {
        const base::Json* found = base::json::member(object, key);
        if (found) {
            try {
                record.*member = Codec::template read<Stored>(*found);
                return;
            } catch (const base::DataError& error) {
                if (damage == Damage::fails) base::json::rethrowWithin(detail::keyText(key), error);
            }
        }
        if constexpr (isOptional) {
            record.*member = std::nullopt;
        } else {
            if (required) detail::missing(key);
            if (fallback) record.*member = fallback(record);
        }
    }

    void write(const R& record, base::Json& object) const {
        const T& value = record.*member;
        if constexpr (isOptional) {
            if (value) object.emplace(key, Codec::write(*value));
        } else {
            object.emplace(key, Codec::write(value));
        }
    }
};

/// The fields of record R, built in the record's source file as a constant:
///
///     constexpr auto kFields = record::Fields<Insets>().required("top", &Insets::top).required(...);
///     Insets Insets::fromJson(const base::Json& object) { return kFields.read(object); }
///     base::Json Insets::toJson() const { return kFields.write(*this); }
template <class R, class... Each>
class Fields {
public:
    constexpr Fields() = default;
    constexpr explicit Fields(std::tuple<Each...> fields) : fields_(fields) {}

    /// A member that must be present and not null.
    template <class Codec = Plain, class T>
    constexpr auto required(std::string_view key, T R::*member) const {
        static_assert(!base::json::IsOptional<T>::value, "an optional member is never required");
        return with(Field<R, T, Codec>{key, member, true, Damage::fails, nullptr});
    }

    /// A `std::optional` member: left out when absent, absent when missing or null.
    template <class Codec = Plain, class T>
    constexpr auto optional(std::string_view key, T R::*member, Damage damage = Damage::fails) const {
        static_assert(base::json::IsOptional<T>::value, "only a std::optional member may be absent");
        return with(Field<R, T, Codec>{key, member, false, damage, nullptr});
    }

    /// A member always written that, when missing or null, keeps the value the record starts with, or
    /// takes `fallback` of the members read before it.
    template <class Codec = Plain, class T>
    constexpr auto defaulted(std::string_view key, T R::*member,
                             std::type_identity_t<T (*)(const R&)> fallback = nullptr) const {
        static_assert(!base::json::IsOptional<T>::value, "an optional member is absent, not defaulted");
        return with(Field<R, T, Codec>{key, member, false, Damage::fails, fallback});
    }

    /// The record read from `object`, starting from `start` (for the defaults of the keys it lacks).
    /// Unknown keys are ignored.
    R read(const base::Json& object, R start = R()) const {
        std::apply([&](const auto&... field) { (field.read(object, start), ...); }, fields_);
        return start;
    }

    base::Json write(const R& record) const {
        base::Json object = base::Json::object();
        std::apply([&](const auto&... field) { (field.write(record, object), ...); }, fields_);
        return object;
    }

    /// Whether the table has a field stored under `key`: the keys a file holds that it does not list are a
    /// newer version's.
    constexpr bool lists(std::string_view key) const {
        return std::apply([&](const auto&... each) { return ((each.key == key) || ...); }, fields_);
    }

private:
    template <class F>
    constexpr Fields<R, Each..., F> with(F field) const {
        // A table is a constant, so a key listed twice stops the build here.
        if (lists(field.key)) throw std::logic_error("a record lists a key twice");
        return Fields<R, Each..., F>(std::tuple_cat(fields_, std::tuple<F>(field)));
    }

    std::tuple<Each...> fields_;
};

}  // namespace quarrow::record
