/*
 * Checks how command line arguments are looked up, listed and turned into numbers, mostly through
 * tables of rows run in a loop. The first argument is the program's path and does not count as an
 * option. An option's value may be joined with "=" or follow as an argument of its own, and the
 * tests pin down which form wins and what counts as no value. Paths keep their raw bytes while
 * other values are made valid text.
 */
#include "Support/LaunchArguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow::app {
namespace {

using Args = std::vector<std::string>;

// Puts a program path in front, as on a real command line, so that tests list only what follows
// it.
LaunchArguments launched(Args rest) {
    rest.insert(rest.begin(), "/usr/bin/olvara");
    return LaunchArguments(std::move(rest));
}

TEST(LaunchArguments, ValueTakesTheJoinedFormAnywhereThenTheFirstExactMatch) {
    const struct {
        const char* name;
        Args arguments;
        const char* option;
        // An empty string and no value are different answers: "--rename-project=" gives the first,
        // a missing option the second.
        std::optional<std::string> expected;
    } rows[] = {
        {"first exact match decides", {"--open", "a.json", "--open", "b.json"}, "--open", "a.json"},
        {"joined anywhere wins", {"--open", "b.json", "--quit", "--open=a.json"}, "--open", "a.json"},
        {"the first joined form wins", {"--open=a.json", "--open=b.json"}, "--open", "a.json"},
        {"next begins with -", {"--open", "--quit"}, "--open", std::nullopt},
        {"a later exact match is not searched", {"--open", "--quit", "--open", "b.json"}, "--open", std::nullopt},
        {"last argument", {"--quit", "--open"}, "--open", std::nullopt},
        {"negative only joined", {"--test-place=-2.5"}, "--test-place", "-2.5"},
        {"negative separate", {"--test-place", "-2.5"}, "--test-place", std::nullopt},
        {"empty joined value is a value", {"--rename-project="}, "--rename-project", ""},
        {"value with = inside", {"--rename-project=a=b"}, "--rename-project", "a=b"},
        {"untrimmed", {"--rename-project", " Ride "}, "--rename-project", " Ride "},
        {"delay is no snapshot", {"--snapshot-delay=2"}, "--snapshot", std::nullopt},
        {"delay beside snapshot", {"--snapshot-delay=2", "--snapshot", "s.png"}, "--snapshot", "s.png"},
        {"import-later is no import", {"--import-later", "x.mp4"}, "--import", std::nullopt},
        {"import-as-photos is no import", {"--import-as-photos=x.jpg"}, "--import", std::nullopt},
        {"case counts", {"--Open", "a.json", "--OPEN=b.json"}, "--open", std::nullopt},
        {"the program path is no option", {}, "--open", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The joined form is looked for in all arguments first, so "--open=a.json" wins even after
        // "--open b.json". Otherwise the first exact match alone decides, and an argument after it
        // that begins with "-" is not its value.
        EXPECT_EQ(launched(row.arguments).value(row.option), row.expected);
        EXPECT_EQ(launched(row.arguments).pathValue(row.option), row.expected) << "paths take the same rule";
    }
}

TEST(LaunchArguments, JoinedValueReadsOnlyTheJoinedForm) {
    EXPECT_EQ(launched({"--zoom", "12"}).joinedValue("--zoom"), std::nullopt);
    EXPECT_EQ(launched({"--zoom", "12", "--zoom=30"}).joinedValue("--zoom"), "30");
    // The name must be followed directly by "=", so a longer name with the same beginning does not
    // match.
    EXPECT_EQ(launched({"--zoomed=30"}).joinedValue("--zoom"), std::nullopt);
}

TEST(LaunchArguments, PresenceIsExactExceptForThePrefixOptions) {
    // `present` compares the whole argument, case included, so "--quit=1" is not "--quit".
    // `prefixPresent` asks only that an argument begins with the name, whatever comes after it.
    const auto arguments = launched({"--render-post=youtube", "--analyze-engineX", "--quit=1", "--Edit"});
    EXPECT_TRUE(arguments.prefixPresent("--render-post"));
    EXPECT_TRUE(arguments.prefixPresent("--analyze-engine"));
    EXPECT_FALSE(arguments.present("--render-post"));
    EXPECT_FALSE(arguments.present("--quit"));
    EXPECT_FALSE(arguments.present("--edit"));
    EXPECT_TRUE(arguments.present("--Edit"));
    // The argument must begin with the option and not the other way round, so a shorter one does
    // not match.
    EXPECT_FALSE(launched({"--render"}).prefixPresent("--render-post"));
}

// Each option in every form some part of the program reads it in; a misspelling, a letter in the wrong case
// or a value that begins with "-" given as an argument of its own is none, and the program's path never
// counts.
TEST(LaunchArguments, AnUnknownOptionIsFoundAndEveryFormThatIsReadIsKnown) {
    // `unknown` is the first argument that is not recognised, given back whole with any joined
    // value. Words without a leading dash, such as "stray", are not reported.
    const struct {
        const char* name;
        Args arguments;
        std::optional<std::string> unknown;
    } rows[] = {
        {"nothing", {}, std::nullopt},
        {"flags and values", {"--open", "a.json", "--snapshot-delay=0", "--quit"}, std::nullopt},
        {"paths that follow", {"--import", "a.mp4", "b.mp4", "stray"}, std::nullopt},
        {"prefix forms", {"--render-post=youtube", "--analyze-engineX", "--add-bike=7", "--add-bike"}, std::nullopt},
        {"the views' joined options",
         {"--zoom=30", "--select-clip=2", "--try-quit=cancel", "--try-quit"},
         std::nullopt},
        {"help", {"--help", "-h"}, std::nullopt},
        {"a misspelling", {"--quit", "--snapshot-dealy=0"}, "--snapshot-dealy=0"},
        {"case counts", {"--Quit"}, "--Quit"},
        {"a longer name", {"--quitnow"}, "--quitnow"},
        {"a negative value on its own", {"--test-place", "-2.5"}, "-2.5"},
        {"a lone dash", {"-"}, "-"},
        {"the first of two", {"--nope", "--neither"}, "--nope"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(launched(row.arguments).unknownOption(), row.unknown);
    }
    // The only argument stands where the program's path does, so it is not examined.
    EXPECT_EQ(LaunchArguments({"--not-an-option-either"}).unknownOption(), std::nullopt);
}

TEST(LaunchArguments, HelpIsAskedByEitherNameAndListsEachOptionOnALineOfItsOwn) {
    EXPECT_TRUE(launched({"--open", "a.json", "--help"}).helpAsked());
    EXPECT_TRUE(launched({"-h"}).helpAsked());
    // Help must be an argument of its own: neither a value that reads "--help" nor a longer name
    // asks for it.
    EXPECT_FALSE(launched({"--open=--help", "--helpful"}).helpAsked());
    EXPECT_FALSE(LaunchArguments({"--help"}).helpAsked());  // the program's path

    const std::string help = LaunchArguments::helpText("olvara");
    EXPECT_TRUE(help.starts_with("Usage: olvara [OPTION]...\n"));
    for (const char* option : {"--open FILE", "--snapshot FILE", "--snapshot-delay SECONDS", "--quit", "--zoom=SECONDS",
                               "--render-post[=POST]", "--import-as-photos FILE", "--help"}) {
        std::size_t lines = 0;
        // The newline and two spaces before the name and the space after it tie the match to the
        // start of a line, so a mention within a description is not counted. Each search goes on
        // one character past the last match.
        for (std::size_t at = help.find(std::string("\n  ") + option + " "); at != std::string::npos;
             at = help.find(std::string("\n  ") + option + " ", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << option;
    }
    // Walks the text line by line, `end` being the newline that closes the line from `start`.
    std::size_t start = 0;
    for (std::size_t end = help.find('\n'); end != std::string::npos; start = end + 1, end = help.find('\n', start)) {
        const std::string_view line(help.data() + start, end - start);
        // Only lines that introduce an option are checked; the usage line and other text are
        // skipped.
        if (!line.starts_with("  -")) continue;
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), 100u);
        // Cuts out the word between the two leading spaces and the next space: a line starting "
        // --quit " has that space at 8, so 6 characters, "--quit", are taken. An option that is
        // listed in the help but not recognised fails here.
        EXPECT_EQ(LaunchArguments({"olvara", std::string(line.substr(2, line.find(' ', 2) - 2))}).unknownOption(),
                  std::nullopt);
    }
}

TEST(LaunchArguments, ListsDropEmptyPiecesAndKeepBlanks) {
    // Splitting at the commas gives "a", "", "b" and "", and the empty pieces are dropped.
    EXPECT_EQ(launched({"--import=a,,b,"}).list("--import"), (Args{"a", "b"}));
    EXPECT_EQ(launched({"--import=a, b"}).list("--import"), (Args{"a", " b"}));
    EXPECT_EQ(launched({"--import=,"}).list("--import"), Args{});
    // A value that is there but empty gives an empty list, while an option without a value, as in
    // the last line, gives none.
    EXPECT_EQ(launched({"--import="}).list("--import"), Args{});
    EXPECT_EQ(launched({"--import"}).list("--import"), std::nullopt);
}

TEST(LaunchArguments, FollowingPathsEndAtTheNextOption) {
    // The first path is the option's own value and is left out, so callers combine this with the
    // value to get them all. The run ends at "--open", and "p.json" is not taken.
    EXPECT_EQ(launched({"--import", "a.mp4", "b.mp4", "c.gpx", "--open", "p.json"}).following("--import"),
              (Args{"b.mp4", "c.gpx"}));
    // A comma in a following path is part of its name; unlike `list`, this does not split.
    EXPECT_EQ(launched({"--import", "a.mp4", "b,c.mp4"}).following("--import"), (Args{"b,c.mp4"}));
    // After the joined form nothing is collected, even when a plain word comes next.
    EXPECT_EQ(launched({"--import=a.mp4", "b.mp4"}).following("--import"), Args{});
    EXPECT_EQ(launched({"--import", "a.mp4"}).following("--import"), Args{});
    EXPECT_EQ(launched({"--import"}).following("--import"), Args{});
}

TEST(LaunchArguments, IntegersAreWholeBaseTenTextsWithinSixtyFourBits) {
    // The whole text must be one optional sign and ASCII digits, so blanks, a fraction, a hex
    // prefix or another script's digit give no value. A number one past the largest is refused as
    // well, not cut down to the limit.
    const struct {
        const char* text;
        std::optional<std::int64_t> expected;
    } rows[] = {
        {"2", 2},
        {"+2", 2},
        {"-2", -2},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-2", std::nullopt},
        {"--2", std::nullopt},
        {" 2", std::nullopt},
        {"2 ", std::nullopt},
        {"2.0", std::nullopt},
        {"0x10", std::nullopt},
        {"٣", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LaunchArguments::readInteger(row.text), row.expected);
    }
}

// Linux takes any bytes but "/" in a file name; Qt's reading of the arguments turns those that are not UTF-8
// into U+FFFD, so that the file was not found. Names and words are text all the same: a project file holds
// nothing else.
TEST(LaunchArguments, PathsKeepTheirBytesAndNamesAreText) {
    // The array ends in a null pointer as the one given to main does; the count of 8 below leaves
    // it out. Each hex escape is followed by a character that is no hex digit, or it would run on
    // into the name.
    const char* const argv[] = {"/usr/bin/olvara",    "--import",         "/media/\xff\xfe.mp4",
                                "/media/caf\xe9.gpx", "--open=\xff.json", "--new-project",
                                "Trip \xff",          "--zoom=\xfe",      nullptr};
    const LaunchArguments arguments = LaunchArguments::fromCommandLine(8, argv);
    // The arguments are stored byte for byte; replacement happens only when a value is read as
    // text.
    EXPECT_EQ(arguments.all(), (Args{"/usr/bin/olvara", "--import", "/media/\xff\xfe.mp4", "/media/caf\xe9.gpx",
                                     "--open=\xff.json", "--new-project", "Trip \xff", "--zoom=\xfe"}));
    EXPECT_EQ(arguments.pathValue("--import"), "/media/\xff\xfe.mp4");
    EXPECT_EQ(arguments.following("--import"), Args{"/media/caf\xe9.gpx"});
    EXPECT_EQ(arguments.pathValue("--open"), "\xff.json");

    // Each byte that is not UTF-8 becomes one U+FFFD, so the two bad bytes give two. A path read
    // this way would no longer name the file, which is why pathValue exists beside it.
    EXPECT_EQ(arguments.value("--import"), "/media/\ufffd\ufffd.mp4");
    EXPECT_EQ(arguments.value("--new-project"), "Trip \ufffd");
    EXPECT_EQ(arguments.list("--new-project"), Args{"Trip \ufffd"});
    EXPECT_EQ(arguments.joinedValue("--zoom"), "\ufffd");
    EXPECT_EQ(arguments.pathValue("--quit"), std::nullopt);
    // A count of 0 gives no arguments at all, not even a program path, although the array has
    // entries.
    EXPECT_EQ(LaunchArguments::fromCommandLine(0, argv).all(), Args{});
}

TEST(LaunchArguments, DecimalsAreReadInTheCLocaleWhateverTheProcessLocale) {
    // A locale with a decimal comma must not change what is read.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The returned pointer may be overwritten by the next setlocale call, so the name is copied
    // before the locale is changed.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // "0,5" must be refused although the locale set above writes it so, and "0.5" must be read. A
    // point with digits on only one side is accepted; blanks or a unit after the number are not.
    const struct {
        const char* text;
        std::optional<double> expected;
    } rows[] = {
        {"0", 0.0},
        {"0.5", 0.5},
        {"+2.5", 2.5},
        {"-2.5", -2.5},
        {"1e3", 1000.0},
        {"2.", 2.0},
        {".5", 0.5},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0,5", std::nullopt},
        {"abc", std::nullopt},
        {"1.5s", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LaunchArguments::readDecimal(row.text), row.expected);
    }
    // Infinity and NaN are read as values, so a caller that needs a finite number has to check for
    // itself. NaN equals nothing, itself included, hence these two checks outside the table.
    EXPECT_TRUE(std::isinf(*LaunchArguments::readDecimal("inf")));
    EXPECT_TRUE(std::isnan(*LaunchArguments::readDecimal("nan")));
    // The locale belongs to the whole process and would otherwise reach the tests that run later.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(launched({"--snapshot-delay=0.5"}).decimal("--snapshot-delay"), 0.5);
    // A value that is present but no number gives the same answer as a missing one.
    EXPECT_EQ(launched({"--snapshot-delay", "soon"}).decimal("--snapshot-delay"), std::nullopt);
}

}  // namespace
}  // namespace quarrow::app
