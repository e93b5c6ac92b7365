// Paths and names given on the command line: a file name that is not UTF-8 text reaches the program byte for
// byte, and "--new-project" of someone else's project says on the output that it made nothing.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
