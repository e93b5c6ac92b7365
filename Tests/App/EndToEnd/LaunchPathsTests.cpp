// Paths and names given on the command line: a file name that is not UTF-8 text reaches the program byte for
// byte, an empty path names no file, and "--new-project" of someone else's project says on the output that it
// made nothing.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Linux takes any bytes but "/" in a name; Qt's own reading of the arguments once turned these into U+FFFD,
// so that the import said "file not found" and the picture and the copy went under other names.
TEST(LaunchPaths, ANameThatIsNotUTF8TextNamesItsFile) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const std::string name = "\xff\xfe";
    const fs::path folder = scratch / "media";
    fs::create_directories(folder);
    const fs::path photo = folder / (name + ".jpg");
    fs::copy_file(sharedFixture("photos/Canon_40D.jpg"), photo);
    const fs::path copy = folder / (name + ".json");
    const fs::path picture = folder / (name + ".png");

    const EditorExit exit = editor.run({"--import", photo.string(), "--save-as", copy.string(), "--snapshot",
                                        picture.string(), "--snapshot-delay=0", "--quit"},
                                       kRunTimeout);

    expectCleanExit(exit);
    EXPECT_THAT(linesWith(exit, "snapshot: "), ElementsAre(StartsWith("snapshot: wrote " + picture.string() + " ")));
    EXPECT_TRUE(fs::is_regular_file(picture));
    ASSERT_TRUE(fs::is_regular_file(copy)) << "the copy went elsewhere";
    // The photo was found, and refused by name as a drop of it is: a project file holds UTF-8 paths only.
    EXPECT_TRUE(ProjectDocument::fromJson(base::parseJson(base::readFile(copy))).photos.empty());
}

// A script that passes a variable it never set gives an empty path; the library refuses to make one absolute,
// which once ended the editor with an abort. Each such option is passed over and the run goes on to its end.
TEST(LaunchPaths, AnEmptyPathNamesNoFileAndTheRunGoesOnToItsEnd) {
    const ScratchDirectory scratch;
    const fs::path photo = scratch / "photo.jpg";
    fs::copy_file(sharedFixture("photos/Canon_40D.jpg"), photo);
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::size_t> photos;  // in the copy "--save-as" writes; none: no copy
        bool pictured;                      // the window's picture written
    };
    const Row rows[] = {
        {"--open=", {"--open="}, 0, true},
        {"--music=", {"--music="}, 0, true},
        {"--import-as-photos=", {"--import-as-photos="}, 0, true},
        {"an empty path after an import's first", {"--new-project", "Paths", "--import", photo.string(), ""}, 1, true},
        {"--save-as=", {"--save-as="}, std::nullopt, true},
        {"--snapshot=", {"--snapshot="}, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory run;
        EditorRun editor(run / "home");
        const fs::path copy = run / "copy.json";
        const fs::path picture = run / "window.png";
        // A row's joined form wins over the same option given here.
        std::vector<std::string> arguments = row.arguments;
        for (const std::string& more : {std::string("--save-as"), copy.string(), std::string("--snapshot"),
                                        picture.string(), std::string("--snapshot-delay=0"), std::string("--quit")})
            arguments.push_back(more);

        const EditorExit exit = editor.run(arguments, kRunTimeout);

        expectCleanExit(exit);
        if (row.pictured) {
            EXPECT_THAT(linesWith(exit, "snapshot: "), ElementsAre(StartsWith("snapshot: wrote " + picture.string())));
        } else {
            EXPECT_THAT(linesWith(exit, "snapshot: "), ElementsAre("snapshot: not written: no file is named"));
        }
        EXPECT_EQ(fs::is_regular_file(copy), row.photos.has_value());
        if (row.photos && fs::is_regular_file(copy)) {
            EXPECT_EQ(ProjectDocument::fromJson(base::parseJson(base::readFile(copy))).photos.size(), *row.photos);
        }
    }
}

TEST(LaunchPaths, ANewProjectThatWouldReplaceSomeonesProjectSaysItMadeNothing) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path theirs = editor.projectsFolder() / "Trip" / "Trip.json";
    fs::create_directories(theirs.parent_path());
    base::writeFileAtomically(theirs, "someone's rides");

    const EditorExit exit =
        editor.run({"--new-project", "Trip", "--snapshot", "s.png", "--snapshot-delay=0", "--quit"}, kRunTimeout);

    expectCleanExit(exit);
    EXPECT_THAT(linesWith(exit, "new-project: "),
                ElementsAre("new-project: not made: there's already a project at " + theirs.string()));
    EXPECT_EQ(base::readFile(theirs), "someone's rides");
}

}  // namespace
}  // namespace quarrow::testing
