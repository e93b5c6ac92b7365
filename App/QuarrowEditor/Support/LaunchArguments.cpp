#include "Support/LaunchArguments.h"

#include "Platform/Foundation/Utf8.h"

#include <QCoreApplication>
#include <QStringList>

#include <locale.h>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdlib>

namespace quarrow::app {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

LaunchArguments LaunchArguments::fromCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv[i]; ++i) arguments.emplace_back(argv[i]);
    return LaunchArguments(std::move(arguments));
}

LaunchArguments LaunchArguments::fromApplication() {
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments()) arguments.push_back(argument.toStdString());
    return LaunchArguments(std::move(arguments));
}

std::optional<std::string> LaunchArguments::joinedValue(std::string_view option) const {
    if (auto joined = joinedBytes(option)) return base::repairedUtf8(*joined);
    return std::nullopt;
}

std::optional<std::string> LaunchArguments::joinedBytes(std::string_view option) const {
    const std::string joined = std::string(option) + "=";
    for (const std::string& argument : arguments_)
        if (startsWith(argument, joined)) return argument.substr(joined.size());
    return std::nullopt;
}

std::optional<std::string> LaunchArguments::value(std::string_view option) const {
    if (auto bytes = pathValue(option)) return base::repairedUtf8(*bytes);
    return std::nullopt;
}

std::optional<std::string> LaunchArguments::pathValue(std::string_view option) const {
    if (auto joined = joinedBytes(option)) return joined;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        if (arguments_[i] != option) continue;
        // Only the first exact match counts, with or without a usable next argument.
        if (i + 1 < arguments_.size() && !startsWith(arguments_[i + 1], "-")) return arguments_[i + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

bool LaunchArguments::present(std::string_view option) const {
    for (const std::string& argument : arguments_)
        if (argument == option) return true;
    return false;
}

bool LaunchArguments::prefixPresent(std::string_view prefix) const {
    for (const std::string& argument : arguments_)
        if (startsWith(argument, prefix)) return true;
    return false;
}

std::optional<std::vector<std::string>> LaunchArguments::list(std::string_view option) const {
    if (auto text = value(option)) return splitList(*text);
    return std::nullopt;
}

std::optional<std::int64_t> LaunchArguments::integer(std::string_view option) const {
    if (auto text = value(option)) return readInteger(*text);
    return std::nullopt;
}

std::optional<double> LaunchArguments::decimal(std::string_view option) const {
    if (auto text = value(option)) return readDecimal(*text);
    return std::nullopt;
}

std::vector<std::string> LaunchArguments::following(std::string_view option) const {
    std::vector<std::string> extra;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        if (arguments_[i] != option) continue;
        for (std::size_t j = i + 2; j < arguments_.size() && !startsWith(arguments_[j], "-"); ++j)
            extra.push_back(arguments_[j]);
        break;
    }
    return extra;
}

std::vector<std::string> LaunchArguments::splitList(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) pieces.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

std::optional<std::int64_t> LaunchArguments::readInteger(std::string_view text) {
    // from_chars takes no "+", and a sign alone or a sign before a sign is no number.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::optional<double> LaunchArguments::readDecimal(std::string_view text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(text);  // strtod needs the terminator
    char* end = nullptr;
    const double number = strtod_l(copy.c_str(), &end, cLocale);
    if (end == copy.c_str() || end != copy.c_str() + copy.size()) return std::nullopt;
    return number;
}

}  // namespace quarrow::app
