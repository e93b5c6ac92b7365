// The editor driven end to end by its launch arguments: each test starts the built program offscreen in a
// scratch home and checks what it prints and the files it writes.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"

#include <QImage>
#include <QString>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` as a regular expression that matches it alone.
std::string literal(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

bool oneColour(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return false;
    return true;
}

// The window opens at 1280 × 760 on the screens file's 1920 × 1080 screen (the platform's own screen is
// smaller), so the printed size proves the file was read; the PNG has the screen's device pixels.
TEST(EndToEnd, SnapshotHasTheWindowSizeOfTheScreensFile) {
    struct Row {
        const char* name;
        double devicePixelRatio;
        bool relativePath;  // resolved against the working directory
    };
    for (const Row row : {Row{"relative path", 1.0, true}, Row{"absolute path, dpr 2", 2.0, false}}) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory scratch;
        EditorRun editor(scratch.path(), row.devicePixelRatio);
        fs::create_directories(scratch / "shots");
        const fs::path png = scratch / "shots" / "s.png";
        const std::string given = row.relativePath ? "shots/s.png" : png.string();

        const EditorExit exit = editor.run({"--snapshot", given, "--snapshot-delay=0", "--quit"}, kRunTimeout);

        expectCleanExit(exit);
        EXPECT_THAT(linesWith(exit, "snapshot: "), ElementsAre("snapshot: wrote " + png.string() + " 1280x760"));
        const QImage image(QString::fromStdString(png.string()));
        ASSERT_FALSE(image.isNull()) << png;
        EXPECT_EQ(image.width(), static_cast<int>(1280 * row.devicePixelRatio));
        EXPECT_EQ(image.height(), static_cast<int>(760 * row.devicePixelRatio));
        EXPECT_FALSE(oneColour(image));
    }
}

// An import to be copied into a project that has no folder yet asks for one with the Save sheet: the
// snapshot is of that sheet, over the window, at its own size.
TEST(EndToEnd, SnapshotOfTheWindowUnderASheetIsTheSheet) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    fs::create_directories(editor.settingsFolder());
    std::ofstream(editor.settingsFolder() / "settings.json") << R"({"importCopy": "always"})" << '\n';
    const fs::path png = scratch / "s.png";

    const EditorExit exit = editor.run({"--import", sharedFixture("camera/max-heromode.mp4").string(), "--snapshot",
                                        png.string(), "--snapshot-delay=0", "--quit"},
                                       kRunTimeout);

    expectCleanExit(exit);
    const auto lines = linesWith(exit, "snapshot: ");
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(exit.lines);
    std::smatch size;
    ASSERT_TRUE(
        std::regex_match(lines[0], size, std::regex(literal("snapshot: wrote " + png.string()) + " (\\d+)x(\\d+)")))
        << lines[0];
    const int width = std::stoi(size[1]);
    const int height = std::stoi(size[2]);
    EXPECT_LT(width, 1280);
    EXPECT_LT(height, 760);
    const QImage image(QString::fromStdString(png.string()));
    EXPECT_EQ(image.size(), QSize(width, height));
    EXPECT_FALSE(image.isNull() || oneColour(image));
    EXPECT_TRUE(!fs::exists(editor.projectsFolder()) || fs::is_empty(editor.projectsFolder()))
        << "nothing is copied before the project has a folder";
}

// The self-test on a project with two rides and two clips, the first a ride clip, so that every edit step
// is made: each step one more undo step, typing held back until the field is left, and undo all, redo all,
// undo all back where they should be. It saves nothing: the project file keeps its bytes.
TEST(EndToEnd, UndoSelfTestMakesEveryStepAndLeavesTheFileAlone) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path project = scratch / "project";
    fs::create_directories(project);
    ProjectDocument document;
    for (const char* name : {"a.mp4", "b.mp4"}) {
        fs::copy_file(sharedFixture("camera/max-heromode.mp4"), project / name);
        RideEntry ride;
        ride.paths = {(project / name).string()};
        document.rides.push_back(ride);
    }
    document.timeline = {ClipEntry::forRide(0, 1, 7), ClipEntry::forRide(1, 2, 8)};
    const fs::path file = project / "p.json";
    document.write(file);
    const std::string before = bytesOf(file);

    const EditorExit exit = editor.run(
        {"--open", file.string(), "--try-undo", "--snapshot", "s.png", "--snapshot-delay=0", "--quit"}, kRunTimeout);

    expectCleanExit(exit);
    const std::vector<std::string> lines = linesWith(exit, "undo: ");
    const std::vector<std::string> steps = {"move a widget",         "drag widgets bigger", "trim clip 1",
                                            "add slow motion",       "slow it more",        "add a freeze frame",
                                            "add a punch-in",        "add a speed rush",    "aim the rush",
                                            "delete the last clip",  "add a text",          "move In",
                                            "brighten the clip",     "lock the horizon",    "speed blur always on",
                                            "keep the bottom sharp", "new timeline",        "rename it",
                                            "remove a ride"};
    ASSERT_EQ(lines.size(), 2 + steps.size() + 6) << ::testing::PrintToString(exit.lines);
    EXPECT_EQ(lines[0], "undo: the window's undo manager: true");
    EXPECT_EQ(lines[1], "undo: Edit menu: \u201cUndo\u201d Ctrl+Z");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string& line = lines[2 + i];
        SCOPED_TRACE(line);
        // Each step is one more named undo step; "drag widgets bigger" alone leaves out the edited flag.
        const std::string tail = std::to_string(i + 1) + (i == 1 ? " steps)" : " steps, edited true)");
        EXPECT_TRUE(std::regex_match(line, std::regex(literal("undo: " + steps[i] + " \u2192 \u201cUndo ") + ".+" +
                                                      literal("\u201d (" + tail))));
    }
    const std::size_t t = 2 + steps.size();
    EXPECT_EQ(lines[t], "undo: a text field being edited is QLineEdit: true");
    EXPECT_EQ(lines[t + 1], "undo: while typing: 0 new steps");
    EXPECT_TRUE(std::regex_match(lines[t + 2], std::regex(literal("undo: left the field \u2192 \u201cUndo ") + ".+" +
                                                          literal("\u201d (1 new step)"))))
        << lines[t + 2];
    EXPECT_EQ(lines[t + 3], "undo: undid 20 of 20: back as opened true, edited false (opened edited false)");
    EXPECT_EQ(lines[t + 4], "undo: redid: as edited true, edited true, open timeline \u201cUndo Test\u201d");
    EXPECT_EQ(lines[t + 5], "undo: done: back as opened true");
    EXPECT_EQ(bytesOf(file), before) << "the self-test saved the project";
}

}  // namespace
}  // namespace quarrow::testing
