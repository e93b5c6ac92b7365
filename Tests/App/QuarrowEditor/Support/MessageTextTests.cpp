/*
 * Checks the functions that put file names and paths into message text: isolating a name's writing
 * direction, shortening a path to a number of characters, joining names into a list, and telling
 * files of one name apart. The tests are mostly tables whose rows go through one function and are
 * compared with the exact expected text; a trace names the failing row. Nothing touches the disk,
 * so the paths need not exist.
 */
#include "Support/MessageText.h"

#include "Platform/Foundation/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

// Unicode direction marks: the first opens an isolate that takes its direction from its content,
// the second closes the latest open isolate. The other two, an override and an isolate, force
// right to left.
const std::string kFSI = "\u2068";
const std::string kPDI = "\u2069";
const std::string kRLO = "\u202E";
const std::string kRLI = "\u2067";

// The wrapper's closing mark must be the one that ends its isolate, so marks inside the name have
// to balance. In the "balanced" row the name's first closing mark matches its opening and stays,
// the second matches nothing and is dropped, and the last one expected is the wrapper's.
TEST(MessageText, ANameIsIsolatedAndNothingInItEndsTheIsolate) {
    struct Row {
        const char* what;
        std::string name;
        std::string isolated;
    };
    const Row rows[] = {
        {"a plain name", "GX010123.MP4", kFSI + "GX010123.MP4" + kPDI},
        {"an empty name", "", kFSI + kPDI},
        {"a right-to-left override", kRLO + "4pm.exe", kFSI + kRLO + "4pm.exe" + kPDI},
        {"a Hebrew name", "\u05e0\u05e1\u05d9\u05e2\u05d4.mp4", kFSI + "\u05e0\u05e1\u05d9\u05e2\u05d4.mp4" + kPDI},
        // A closing mark of its own would let the override after it reverse the sentence.
        {"a closing mark with no opening", "a" + kPDI + kRLO + "b", kFSI + "a" + kRLO + "b" + kPDI},
        {"an isolate left open", kRLI + "abc", kFSI + kRLI + "abc" + kPDI + kPDI},
        {"balanced isolates stay", kRLI + "a" + kPDI + kPDI, kFSI + kRLI + "a" + kPDI + kPDI},
        {"bytes that are no UTF-8", "caf\xE9\xE2\x81.mp4", kFSI + "caf\xE9\xE2\x81.mp4" + kPDI},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(isolatedName(row.name), row.isolated);
    }
}

// The ellipsis and file name are kept first, and leading folders fill what remains. With 30
// characters, "…/GX010123.MP4" takes 14 and leaves 16: "/media/rider/" (13) fits, the next folder
// would not. When even 14 do not fit, as with 11, the path is cut as plain text: 5 characters, the
// ellipsis, 5 characters.
TEST(MessageText, ALongPathGivesWayInTheMiddleAndKeepsTheFileName) {
    struct Row {
        const char* what;
        std::string path;
        std::size_t maxChars;
        std::string shown;
    };
    const std::string card = "/media/rider/3133-3031/DCIM/100GOPRO/GX010123.MP4";  // 49 characters
    const Row rows[] = {
        {"fits", card, 49, card},
        {"whole folders before the file name", card, 30, "/media/rider/\u2026/GX010123.MP4"},
        {"a cut folder where whole ones leave too little", "/a/verylongfoldername/x.mp4", 16, "/a/verylo\u2026/x.mp4"},
        {"the file name alone after the ellipsis", card, 14, "\u2026/GX010123.MP4"},
        {"a file name too long keeps both ends", card, 11, "/medi\u20263.MP4"},
        {"no folder", "GX010123-and-a-long-name.MP4", 10, "GX01\u2026e.MP4"},
        {"a folder path ending in a slash", "/media/rider/card/", 9, "/med\u2026ard/"},
        {"room for the ellipsis only", card, 1, "\u2026"},
        {"no room", card, 0, ""},
        // Characters, not bytes: five accented letters take ten bytes and fit in five.
        {"accented letters fit by characters", "\u00e9\u00e9\u00e9\u00e9\u00e9", 5, "\u00e9\u00e9\u00e9\u00e9\u00e9"},
        {"a character of several code points stays whole", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", 5,
         "e\u0301e\u0301\u2026e\u0301e\u0301"},
        {"a file name of several code points a character", "/r/e\u0301e\u0301e\u0301e\u0301/\U0001F3CD.mp4", 10,
         "/r/\u2026/\U0001F3CD.mp4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string shown = shownPath(row.path, row.maxChars);
        EXPECT_EQ(shown, row.shown);
        // Counted in characters, since the ellipsis alone is three bytes in UTF-8.
        EXPECT_LE(base::characterCount(shown), row.maxChars);
    }
}

TEST(MessageText, AFiveThousandCharacterPathComesDownToItsBound) {
    std::string path = "/media/rider";
    for (int i = 0; i < 830; ++i) path += "/\u0436\u0438\u0437\u043d\u044c";  // Cyrillic: two bytes a letter
    path += "/GX010123.MP4";
    // 12 for the start, 830 folders of 6 and 13 for the file name make 5005.
    ASSERT_EQ(base::characterCount(path), 5005u);
    const std::string shown = shownPath(path, 60);
    EXPECT_LE(base::characterCount(shown), 60u);
    // The lower bound catches a path cut far more than needed: five whole folders give 13 + 30 +
    // 14 = 57.
    EXPECT_GE(base::characterCount(shown), 50u);
    EXPECT_EQ(shown.substr(0, 13), "/media/rider/");
    // Counted in bytes: 3 for the ellipsis and 13 for the rest.
    EXPECT_EQ(shown.substr(shown.size() - 16), "\u2026/GX010123.MP4");
}

// Empty names must go before separators are chosen: the last row has five entries but two names,
// hence "and" without a comma.
TEST(MessageText, NamesJoinAsASentenceListWithoutEmptyOnes) {
    struct Row {
        std::vector<std::string> names;
        std::string joined;
    };
    const Row rows[] = {
        {{}, ""},
        {{"", ""}, ""},
        {{"A"}, "A"},
        {{"A", "B"}, "A and B"},
        {{"A", "B", "C"}, "A, B and C"},
        {{"A", "B", "C", "D"}, "A, B, C and D"},
        {{"Mojstrovka.gpx", "", ""}, "Mojstrovka.gpx"},
        {{"", "A", "", "B", ""}, "A and B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.names));
        EXPECT_EQ(joinedNames(row.names), row.joined);
    }
}

// Folders are added from the nearest outward, only as far as each file needs. Of the three,
// "Phone/a.mp4" is unique after one folder, while the two "GoPro/a.mp4" need a second. Paths are
// compared in normalized form, so "/m/./a.mp4" does not clash with "/m/a.mp4".
TEST(MessageText, FilesAreNamedByTheirNameAndByTheFoldersThatTellThemApart) {
    struct Row {
        const char* what;
        std::vector<std::filesystem::path> paths;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {"none", {}, {}},
        {"names of their own",
         {"/media/a/GX010045.MP4", "/media/a/GX020045.MP4", "/home/rider/ride.gpx"},
         {"GX010045.MP4", "GX020045.MP4", "ride.gpx"}},
        {"one name on two cards",
         {"/media/rider/A/DCIM/100GOPRO/GX010045.MP4", "/media/rider/B/DCIM/100GOPRO/GX010045.MP4",
          "/media/rider/B/DCIM/100GOPRO/GX010046.MP4"},
         {"A/DCIM/100GOPRO/GX010045.MP4", "B/DCIM/100GOPRO/GX010045.MP4", "GX010046.MP4"}},
        {"the nearest folder tells them apart", {"/x/one/a.mp4", "/x/two/a.mp4"}, {"one/a.mp4", "two/a.mp4"}},
        {"three of one name, two sharing a folder's name further up",
         {"/p/day1/GoPro/a.mp4", "/p/day2/GoPro/a.mp4", "/p/day2/Phone/a.mp4"},
         {"day1/GoPro/a.mp4", "day2/GoPro/a.mp4", "Phone/a.mp4"}},
        {"the same file twice is one file", {"/m/a.mp4", "/m/./a.mp4", "/m/b/../a.mp4"}, {"a.mp4", "a.mp4", "a.mp4"}},
        {"a path that is all of another's end keeps its whole path", {"/a.mp4", "/x/a.mp4"}, {"/a.mp4", "x/a.mp4"}},
        {"a relative path", {"a.mp4", "/x/a.mp4"}, {"a.mp4", "x/a.mp4"}},
        {"a path without a name", {"", "/m/a.mp4"}, {"", "a.mp4"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The result has one name per path, in the order given, repeated files included.
        EXPECT_EQ(distinctNames(row.paths), row.names);
    }
}

}  // namespace
}  // namespace quarrow::app
