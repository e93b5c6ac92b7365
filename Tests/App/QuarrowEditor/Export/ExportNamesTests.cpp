#include "Export/ExportNames.h"

#include "Platform/Foundation/Utf8.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using quarrow::testing::ScratchDirectory;

ExportPreset preset(const char* id) { return *ExportPreset::named(id); }

void touch(const fs::path& path) { std::ofstream(path) << "taken"; }

TEST(ExportNames, NamesTheFileAfterTheBaseThePlatformAndThePreset) {
    const struct {
        const char* base;
        const char* preset;
        int number;
        std::string want;
    } rows[] = {
        {"Trip 3/4: Alps", "instagram-reel", 1, "Trip 3-4- Alps \u2013 Instagram Reel 9x16.mp4"},
        {"Ride", "youtube-1080p", 1, "Ride \u2013 YouTube 1080p 16x9.mp4"},
        {"Ride", "youtube-1080p", 2, "Ride \u2013 YouTube 1080p 16x9 2.mp4"},
        {"Ride", "youtube-4k", 13, "Ride \u2013 YouTube 4K 16x9 13.mp4"},
        {"", "instagram-square", 1, " \u2013 Instagram Square 1x1.mp4"},
        {"../..", "facebook-1080p", 1, "..-.. \u2013 Facebook 1080p 16x9.mp4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.base);
        EXPECT_EQ(exportFileName(row.base, preset(row.preset), row.number), row.want);
    }
    // A NUL inside the name cannot reach the file system either.
    EXPECT_EQ(exportFileName(std::string("a\0b", 3), preset("facebook-reel")), "a-b \u2013 Facebook Reel 9x16.mp4");
    EXPECT_EQ(exportStem("Trip 3/4: Alps", preset("youtube-shorts")), "Trip 3-4- Alps \u2013 YouTube Shorts 9x16");
}

TEST(ExportNames, TakesTheNextNumberWhileTheNameIsTaken) {
    const ScratchDirectory dir;
    const ExportPreset reel = preset("instagram-reel");
    const fs::path first = dir / "Ride \u2013 Instagram Reel 9x16.mp4";
    EXPECT_EQ(uniqueExportPath(dir.path(), "Ride", reel), first);
    touch(first);
    EXPECT_EQ(uniqueExportPath(dir.path(), "Ride", reel), dir / "Ride \u2013 Instagram Reel 9x16 2.mp4");
    // A folder and a link to nothing hold their names as a file does.
    fs::create_directory(dir / "Ride \u2013 Instagram Reel 9x16 2.mp4");
    fs::create_symlink(dir / "gone", dir / "Ride \u2013 Instagram Reel 9x16 3.mp4");
    EXPECT_EQ(uniqueExportPath(dir.path(), "Ride", reel), dir / "Ride \u2013 Instagram Reel 9x16 4.mp4");
    // Another preset, or another base, starts again from the plain name.
    EXPECT_EQ(uniqueExportPath(dir.path(), "Ride", preset("instagram-feed")),
              dir / "Ride \u2013 Instagram Feed 4x5.mp4");
    EXPECT_EQ(uniqueExportPath(dir.path(), "Ride 2", reel), dir / "Ride 2 \u2013 Instagram Reel 9x16.mp4");
    // A folder that is not there holds nothing; the write reports it.
    EXPECT_EQ(uniqueExportPath(dir / "missing", "Ride", reel), dir / "missing" / first.filename());
    // A name an export is still writing is held although its file is not there yet.
    EXPECT_EQ(uniqueExportPath(dir.path(), "Ride", reel, {dir / "Ride \u2013 Instagram Reel 9x16 4.mp4"}),
              dir / "Ride \u2013 Instagram Reel 9x16 5.mp4");
}

// Long names in letters of one to four bytes: the base is cut at a whole letter so that the name with its
// preset and number fits, and such a file can really be made.
TEST(ExportNames, ALongNameIsCutAtAWholeCharacterToFitTheFileSystem) {
    const ScratchDirectory dir;
    const ExportPreset shorts = preset("youtube-shorts");
    const std::string tail = " \u2013 YouTube Shorts 9x16";
    const struct {
        const char* letter;
        int number;
    } rows[] = {{"a", 1},       {"\u00e9", 1},     {"\u00e9", 2},    {"\u65e5", 1},
                {"\u65e5", 12}, {"\U0001F3CD", 1}, {"\U0001F3CD", 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.letter) + " " + std::to_string(row.number));
        std::string base;
        while (base.size() < 400) base += row.letter;
        const std::string name = exportFileName(base, shorts, row.number);
        const std::string suffix = tail + (row.number > 1 ? " " + std::to_string(row.number) : "") + ".mp4";
        EXPECT_LE(name.size(), kFileNameLimit);
        EXPECT_TRUE(base::isValidUtf8(name));
        ASSERT_GT(name.size(), suffix.size());
        EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
        // Whole letters of the base, as many as fit.
        const std::string kept = name.substr(0, name.size() - suffix.size());
        EXPECT_EQ(kept.size() % std::string(row.letter).size(), 0u);
        EXPECT_EQ(base.compare(0, kept.size(), kept), 0);
        EXPECT_GT(name.size() + std::string(row.letter).size(), kFileNameLimit);
        touch(dir / name);
        EXPECT_TRUE(fs::exists(dir / name));
    }
    // The names of a taken long name stay within the limit too, and stay apart.
    std::string base(300, 'x');
    touch(dir / exportFileName(base, shorts));
    const fs::path next = uniqueExportPath(dir.path(), base, shorts);
    EXPECT_EQ(next, dir / exportFileName(base, shorts, 2));
    EXPECT_LE(next.filename().string().size(), kFileNameLimit);
}

}  // namespace
}  // namespace quarrow::app
