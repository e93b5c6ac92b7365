#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

/// The names by which the command line may name one case of an enumeration (unused places stay empty).
template <class E>
struct CliNames {
    E value;
    std::array<std::string_view, 4> names;
};

/// How a typed name is compared: lower-cased, and for some enumerations with every "_" read as "-".
enum class Underscores { kept, asDashes };

/// The typed text in the form the name tables hold.
std::string cliKey(std::string_view text, Underscores underscores);

/// The case whose names hold the typed text (see `cliKey`); nothing for any other text.
template <class E, std::size_t N>
std::optional<E> fromCliName(std::string_view text, const std::array<CliNames<E>, N>& table, Underscores underscores) {
    const std::string key = cliKey(text, underscores);
    for (const auto& entry : table) {
        for (const auto name : entry.names) {
            if (!name.empty() && name == key) return entry.value;
        }
    }
    return std::nullopt;
}

}  // namespace quarrow
