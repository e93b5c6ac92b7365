#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// The process's arguments (program path first) and the readers that the automation and the views use on
/// them. Names compare exactly: letter case counts and nothing is trimmed. Arguments are kept as bytes: the
/// readers of paths hand them on so (Linux takes any bytes but "/" in a file name), those of names, words
/// and numbers as UTF-8 text, bytes that are not turned into U+FFFD. Immutable; any thread.
class LaunchArguments {
public:
    explicit LaunchArguments(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
    /// `main`'s arguments once `QApplication` has taken out its own options, byte for byte: a path names
    /// its file even when the name is not UTF-8 text, as a drop or a chooser keeps it. What the chain reads.
    static LaunchArguments fromCommandLine(int argc, const char* const* argv);
    /// `QCoreApplication::arguments()` (Qt has already taken out its own options), which Qt has decoded as
    /// UTF-8, bytes that are not turned into U+FFFD: for the views' own options, never for paths.
    static LaunchArguments fromApplication();

    /// Every argument, as bytes.
    const std::vector<std::string>& all() const { return arguments_; }

    /// The chain's reader, as text: the first joined form ("--open=a.json") anywhere in the list wins; else
    /// the argument after the first exact "--open", unless it begins with "-". An empty joined value is a
    /// value.
    std::optional<std::string> value(std::string_view option) const;
    /// `value` byte for byte, for a path.
    std::optional<std::string> pathValue(std::string_view option) const;
    /// The views' reader, as text: the joined form only.
    std::optional<std::string> joinedValue(std::string_view option) const;
    /// Some argument equals the option.
    bool present(std::string_view option) const;
    /// Some argument begins with the text ("--render-post", "--analyze-engine", "--add-bike"), so that the
    /// joined forms count too.
    bool prefixPresent(std::string_view prefix) const;

    /// `value` split at "," with empty pieces dropped; pieces are not trimmed.
    std::optional<std::vector<std::string>> list(std::string_view option) const;
    std::optional<std::int64_t> integer(std::string_view option) const;
    std::optional<double> decimal(std::string_view option) const;
    /// The arguments after the first exact option and its value, up to the next that begins with "-", byte
    /// for byte: the extra paths of "--import a.mp4 b.mp4 c.gpx".
    std::vector<std::string> following(std::string_view option) const;

    /// "--help" or "-h" is among the arguments.
    bool helpAsked() const;
    /// The first argument after the program's path that begins with "-" and is none of the options the
    /// program reads (a value that begins with "-" is given joined, so it is no separate argument).
    std::optional<std::string> unknownOption() const;
    /// Every option with one line each, for "--help".
    static std::string helpText(std::string_view program);

    static std::vector<std::string> splitList(std::string_view text);
    /// An optional sign and ASCII digits, nothing else, within 64 bits.
    static std::optional<std::int64_t> readInteger(std::string_view text);
    /// A number as the C library reads it in the "C" locale (so "inf" and "nan" too), with no leading white
    /// space and nothing after it; the process's locale never decides the decimal point.
    static std::optional<double> readDecimal(std::string_view text);

private:
    std::optional<std::string> joinedBytes(std::string_view option) const;

    std::vector<std::string> arguments_;
};

}  // namespace quarrow::app
