/*
 * Holds the program's command line and answers questions about it: whether help was asked, which
 * option is unknown, and what value an option has. The typed readers build on one another: `list`,
 * `integer` and `decimal` parse what `value` returns, which is the repaired text of `pathValue`,
 * which looks for the joined form before the separate one. Beside them stands a table of options
 * that serves the check for unknown options and the help text. The value readers do not consult
 * that table; they search for whatever name the caller gives.
 */
#include "Support/LaunchArguments.h"

#include "Platform/Foundation/Utf8.h"

#include <QCoreApplication>
#include <QStringList>

#include <locale.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdlib>

namespace quarrow::app {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// How an option is written: alone, with a value (after it or joined by "="), joined only, or by the start
// of its name, which joined forms and longer names share.
enum class Form { flag, value, joined, prefix };

// One row of the table below. An option that is read somewhere but has no row here is reported by
// `unknownOption` and is absent from the help, so a new option needs its row as well as its
// reader.
struct Option {
    std::string_view name;
    Form form;
    std::string_view value;  // what the value is, for the help
    std::string_view text;
};

// Every option any part of the program reads, in the order the launch steps take them.
constexpr Option kOptions[] = {
    {"--new-project", Form::value, "NAME", "save the open project as a new project of that name"},
    {"--import", Form::value, "PATH,...", "import these files (more paths may follow)"},
    {"--import-later", Form::flag, "", "wait 3 s before the import"},
    {"--start-project-rename", Form::flag, "", "start editing the project's name"},
    {"--open", Form::value, "FILE", "open this project file"},
    {"--rename-project", Form::value, "NAME", "rename the open project"},
    {"--active-timeline", Form::value, "NAME|N", "make that timeline the active one"},
    {"--duplicate-timeline", Form::value, "NAME", "duplicate the active timeline under that name"},
    {"--copy-media", Form::flag, "", "copy the media outside the project into its folder"},
    {"--new-posts", Form::value, "PLATFORM,...", "make one post per platform"},
    {"--switch-back", Form::value, "NAME", "make that timeline the active one again"},
    {"--render-post", Form::prefix, "[=POST]", "start rendering one post's video"},
    {"--check-renders", Form::flag, "", "print whether each post's video is up to date"},
    {"--import-as-photos", Form::value, "FILE", "keep a copy of the file as a Photos import and import it"},
    {"--music", Form::value, "FILE", "set the timeline's music"},
    {"--logo", Form::value, "FILE", "set the overlay's logo"},
    {"--sport", Form::value, "SPORT", "set the overlay's widgets to cycling or motorcycling"},
    {"--ftp", Form::value, "WATTS", "set the rider's functional threshold power"},
    {"--max-hr", Form::value, "BPM", "set the rider's maximum heart rate"},
    {"--cut-on", Form::value, "SNAP", "set how timeline cuts snap to the music"},
    {"--lanes", Form::value, "all|LANE,...", "set the visible data lanes"},
    {"--inspector", Form::value, "TAB", "show the editor inspector's data, adjust, engine or text tab"},
    {"--look", Form::value, "NAME", "apply that look to the project"},
    {"--before-after", Form::flag, "", "turn the before/after split on"},
    {"--select-ride", Form::value, "NAME", "select that ride"},
    {"--activity-gps", Form::value, "RIDE,...", "make these rides use their activity's GPS"},
    {"--print-gps", Form::flag, "", "print each ride's GPS sources"},
    {"--select-text", Form::flag, "", "select the selected ride's first text title"},
    {"--test-auto", Form::flag, "", "adjust the selected ride's picture automatically"},
    {"--test-place", Form::value, "auto|SECONDS", "line the selected ride up with the first activity"},
    {"--dump-rides", Form::flag, "", "print every ride and the overlay's widgets"},
    {"--align-data", Form::flag, "", "open Align Data for the selected ride"},
    {"--analyze-engine", Form::prefix, "[=FILE]", "read the selected ride's engine sound"},
    {"--engine-sheet", Form::flag, "", "open Analyze Engine Sound for the selected ride"},
    {"--settings", Form::flag, "", "open the settings window"},
    {"--compare", Form::flag, "", "show the compare workspace"},
    {"--timeline", Form::flag, "", "show the timeline workspace"},
    {"--edit", Form::flag, "", "show the ride editor"},
    {"--publish", Form::flag, "", "show the publish workspace"},
    {"--save-as", Form::value, "FILE", "write the project file, as saving would, to FILE"},
    {"--try-undo", Form::flag, "", "run the undo and redo self-test"},
    {"--snapshot", Form::value, "FILE", "write a PNG picture of the window to FILE"},
    {"--snapshot-delay", Form::value, "SECONDS", "wait this long before the picture (default 6)"},
    {"--quit", Form::flag, "", "quit after the picture, asking nothing"},
    {"--try-quit", Form::joined, "ANSWERS", "run the quit test, answering its questions as given"},
    {"--close-window", Form::flag, "", "close the window while the quit test runs"},
    {"--expand-files", Form::flag, "", "expand the sidebar's file list"},
    {"--gps-popover", Form::joined, "RIDE", "open that ride's GPS popover"},
    {"--adjust-group", Form::joined, "GROUP", "open that group of the adjust panel"},
    {"--add-bike", Form::prefix, "[=ID]", "open Add Bike, choosing that bike"},
    {"--bike-search", Form::joined, "TEXT", "search Add Bike for that text"},
    {"--edit-bike", Form::joined, "NAME", "edit that saved bike"},
    {"--pin-gear", Form::joined, "TIME=GEAR,...", "pin gears on the engine reading"},
    {"--save-gears", Form::flag, "", "save the pinned gears to the bike"},
    {"--spectrum-pin", Form::joined, "NUMBER=GEAR", "pin a gear on the gear line near NUMBER"},
    {"--print-engine", Form::flag, "", "print a summary of the engine reading"},
    {"--crop", Form::flag, "", "turn crop mode on in the compare workspace"},
    {"--test-live-crop", Form::flag, "", "frame the comparison's first picture"},
    {"--move-widgets", Form::flag, "", "turn widget placement on"},
    {"--zoom", Form::joined, "SECONDS", "show that many seconds in the trim strip"},
    {"--trim", Form::flag, "", "start trimming in the trim strip"},
    {"--select-clip", Form::joined, "N", "select the timeline's Nth clip"},
    {"--select-effect", Form::joined, "N", "select the selected clip's Nth effect"},
    {"--playhead", Form::joined, "SECONDS", "move the playhead to that time"},
    {"--help", Form::flag, "", "print these options and exit"},
};

// Prefix options accept whatever follows their name, so `--render-post=Two` passes. The other
// forms must match exactly or go on with "=", so `--opens` is refused although it starts with
// `--open`.
bool known(std::string_view argument) {
    if (argument == "-h") return true;
    for (const Option& option : kOptions) {
        // The exact comparison comes first, so by the time the character after the name is read,
        // the argument is known to be longer than the name.
        if (option.form == Form::prefix ? startsWith(argument, option.name)
                                        : argument == option.name || (startsWith(argument, option.name) &&
                                                                      argument[option.name.size()] == '=')) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool LaunchArguments::helpAsked() const {
    // The first argument is the program's name, so the search starts at the second.
    for (std::size_t i = 1; i < arguments_.size(); ++i)
        if (arguments_[i] == "--help" || arguments_[i] == "-h") return true;
    return false;
}

// Each argument that starts with "-" is taken for an option, even where a value is expected:
// `--playhead=-5` passes, but in `--ftp -5` the `-5` is reported. This agrees with `pathValue`,
// which does not take such an argument as a value either.
std::optional<std::string> LaunchArguments::unknownOption() const {
    for (std::size_t i = 1; i < arguments_.size(); ++i)
        if (startsWith(arguments_[i], "-") && !known(arguments_[i])) return base::repairedUtf8(arguments_[i]);
    return std::nullopt;
}

std::string LaunchArguments::helpText(std::string_view program) {
    std::string text = "Usage: " + std::string(program) +
                       " [OPTION]...\nOpens the video editor. The options drive it from the command line, in the "
                       "order listed;\na value follows its option or is joined to it by \"=\" (\"--open=a.json\").\n\n";
    for (const Option& option : kOptions) {
        std::string left = "  " + std::string(option.name);
        if (option.form == Form::prefix) {
            // The value of a prefix option already carries its brackets and "=", as in
            // `--render-post[=POST]`, so nothing is put between.
            left += option.value;
        } else if (option.form == Form::joined) {
            left += "=" + std::string(option.value);
        } else if (option.form == Form::value) {
            left += " " + std::string(option.value);
        }
        constexpr std::size_t kColumn = 34;
        // Pads the left part to the column, but leaves at least two spaces after it: `  --open
        // FILE` grows from 13 to 34 characters, while a left part of 40 would get 42 and push its
        // description to the right.
        left.resize(std::max(left.size() + 2, kColumn), ' ');
        text += left + std::string(option.text) + "\n";
    }
    return text;
}

// Keeps each argument's bytes as they came, which `pathValue` relies on for file names that are
// not valid UTF-8. The program's name stays at index 0, as the searches that start at 1 expect.
LaunchArguments LaunchArguments::fromCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv[i]; ++i) arguments.emplace_back(argv[i]);
    return LaunchArguments(std::move(arguments));
}

// The arguments pass through `QString` here and come out as UTF-8, so bytes that are not valid
// text may not survive; `fromCommandLine` keeps them. The `QCoreApplication` must exist before
// this is called.
LaunchArguments LaunchArguments::fromApplication() {
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments()) arguments.push_back(argument.toStdString());
    return LaunchArguments(std::move(arguments));
}

std::optional<std::string> LaunchArguments::joinedValue(std::string_view option) const {
    if (auto joined = joinedBytes(option)) return base::repairedUtf8(*joined);
    return std::nullopt;
}

// The first argument that starts with the name and "=" wins, and everything after that first "="
// is the value: `--pin-gear=12=3` gives `12=3`. With nothing after the "=" the result is an empty
// string, which is different from no value.
std::optional<std::string> LaunchArguments::joinedBytes(std::string_view option) const {
    const std::string joined = std::string(option) + "=";
    for (const std::string& argument : arguments_)
        if (startsWith(argument, joined)) return argument.substr(joined.size());
    return std::nullopt;
}

// For text that is shown or parsed. A path should be read with `pathValue` instead, because
// repairing its bytes could make it name another file.
std::optional<std::string> LaunchArguments::value(std::string_view option) const {
    if (auto bytes = pathValue(option)) return base::repairedUtf8(*bytes);
    return std::nullopt;
}

// A joined form wins wherever it stands: `--open a.json --open=b.json` gives `b.json`. The bytes
// are returned unrepaired.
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

// Matches the whole argument, so `--zoom=5` does not make `--zoom` present; `prefixPresent` or
// `joinedValue` finds that form.
bool LaunchArguments::present(std::string_view option) const {
    for (const std::string& argument : arguments_)
        if (argument == option) return true;
    return false;
}

// Also matches longer names that share the start: `--edit` is found in `--edit-bike=Name`. Use it
// for names where that cannot mislead.
bool LaunchArguments::prefixPresent(std::string_view prefix) const {
    for (const std::string& argument : arguments_)
        if (startsWith(argument, prefix)) return true;
    return false;
}

// None means that the option has no value, while a value made of commas alone gives an empty list.
std::optional<std::vector<std::string>> LaunchArguments::list(std::string_view option) const {
    if (auto text = value(option)) return splitList(*text);
    return std::nullopt;
}

// None covers both a missing value and one that is not a whole number, so a caller that must tell
// them apart has to look at `value` as well.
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
        // Starts two places on, past the option and the value that `pathValue` returns, and ends
        // at the next option: `--import a.mp4 b.mp4 c.mp4 --quit` gives `b.mp4` and `c.mp4`.
        for (std::size_t j = i + 2; j < arguments_.size() && !startsWith(arguments_[j], "-"); ++j)
            extra.push_back(arguments_[j]);
        break;
    }
    return extra;
}

// Empty pieces are dropped and spaces are kept: `a,,b,` gives `a` and `b`.
std::vector<std::string> LaunchArguments::splitList(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without another comma the piece runs to the end of the text; `start` then becomes one
        // more than the size, which ends the loop.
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
        // Without this test `+-5` would be read as -5 once the plus is gone.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be used up, so `5x` is refused, and so is a number too large for 64
    // bits.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// Reads the whole text or gives none. `strtod` also takes exponents, hexadecimal, `inf` and `nan`,
// so a caller that needs a finite number or a range must check it.
std::optional<double> LaunchArguments::readDecimal(std::string_view text) {
    // `strtod` would skip leading white space, so it is refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // A fixed "C" locale keeps "." as the decimal point whatever locale the program runs in. It is
    // made once, at the first call, and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(text);  // strtod needs the terminator
    char* end = nullptr;
    const double number = strtod_l(copy.c_str(), &end, cLocale);
    // The first test catches text with no number at its start, the second anything left over, as
    // in `2.5s`.
    if (end == copy.c_str() || end != copy.c_str() + copy.size()) return std::nullopt;
    return number;
}

}  // namespace quarrow::app
