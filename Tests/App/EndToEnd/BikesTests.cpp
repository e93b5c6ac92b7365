// The Analyze Engine Sound sheet and the bike sheets opened by launch options over an imported ride.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// A saved bike, and one whose RPM is text: the sheets offer the one and leave the other in the file.
constexpr const char* kSettings =
    R"({"bikes": [{"id": "6F1B3E2A-9C4D-4E8F-A1B2-C3D4E5F60718", "name": "Husky", "cycle": "twoStroke", )"
    R"("cylinders": 1, "idleRPM": 1600, "maxRPM": 9500}, {"id": "broken", "name": "Old", "idleRPM": "fast"}]})";

TEST(EndToEnd, EngineSheetOpensTheBikeSheetsItsOptionsName) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string size;
    } rows[] = {
        {"the sheet alone", {}, "520x"},
        {"the named bike's editor", {"--edit-bike=Husky"}, "500x600"},
        {"the catalog picker on a catalog bike", {"--add-bike=beta-300-rr-2024", "--bike-search=beta"}, "520x600"},
        {"a name no bike has", {"--edit-bike=husky"}, "520x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory scratch;
        EditorRun editor(scratch / "home");
        fs::create_directories(editor.settingsFolder());
        std::ofstream(editor.settingsFolder() / "settings.json") << kSettings << '\n';
        const fs::path png = scratch / "s.png";
        std::vector<std::string> arguments{"--new-project", "E", "--import",
                                           sharedFixture("camera/max-heromode.mp4").string(), "--engine-sheet"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        arguments.insert(arguments.end(), {"--snapshot", png.string(), "--snapshot-delay=1", "--quit"});

        const EditorExit exit = editor.run(arguments, kRunTimeout);

        expectCleanExit(exit);
        const auto lines = linesWith(exit, "snapshot: ");
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(exit.lines);
        EXPECT_THAT(lines[0], ::testing::StartsWith("snapshot: wrote " + png.string() + " " + row.size));
        // Opening sheets writes no bike: the unreadable entry is still there as it was.
        EXPECT_THAT(bytesOf(editor.settingsFolder() / "settings.json"), ::testing::HasSubstr(R"("idleRPM": "fast")"));
    }
}

}  // namespace
}  // namespace quarrow::testing
