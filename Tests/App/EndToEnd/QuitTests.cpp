// Quitting the editor end to end: the quit test answering its own questions, and SIGTERM and SIGINT while a
// question waits for a person.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kSaveQuestion =
    "try-quit: asks \u201cSave changes to \u201cQ\u201d before quitting?\u201d "
    "[\"Save\", \"Don't Save\", \"Cancel\"]";

// The project that "--new-project Q" saved before the import: still without a ride.
void expectStillEmpty(const fs::path& file) {
    ASSERT_TRUE(fs::exists(file)) << file;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const ProjectDocument document = ProjectDocument::decode(bytes);
    EXPECT_THAT(document.rides, IsEmpty());
    EXPECT_THAT(document.timeline, IsEmpty());
}

TEST(EndToEnd, QuitWithUnsavedChangesAsksToSaveAndDontSaveLeavesTheFile) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch.path());

    const EditorExit exit =
        editor.run({"--new-project", "Q", "--import", sharedFixture("camera/max-heromode.mp4"), "--try-quit=dont-save"},
                   kRunTimeout);

    expectCleanExit(exit);
    EXPECT_THAT(linesWith(exit, "try-quit: "),
                ElementsAre("try-quit: chooses Quit", kSaveQuestion, "try-quit: answers dont-save", "try-quit: quits"));
    expectStillEmpty(editor.projectsFolder() / "Q" / "Q.json");
}

// A signal asks nothing and saves nothing, whatever question is open or was just answered.
TEST(EndToEnd, SignalsEndTheEditorAtOnceWithoutSavingWhileAQuestionWaits) {
    struct Row {
        const char* name;
        const char* tryQuit;
        const char* waitFor;  // the line after which the signal is sent
        int signal;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"SIGTERM while the save question waits for a person",
         "--try-quit",
         "try-quit: asks ",
         SIGTERM,
         {"try-quit: chooses Quit", kSaveQuestion}},
        {"SIGINT after the question was cancelled",
         "--try-quit=cancel",
         "try-quit: stays open",
         SIGINT,
         {"try-quit: chooses Quit", kSaveQuestion, "try-quit: answers cancel", "try-quit: stays open"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory scratch;
        EditorRun editor(scratch.path());
        editor.start({"--new-project", "Q", "--import", sharedFixture("camera/max-heromode.mp4"), row.tryQuit});
        ASSERT_TRUE(editor.waitForLine(row.waitFor, kRunTimeout)) << ::testing::PrintToString(editor.lines());
        editor.signal(row.signal);

        const EditorExit exit = editor.finish(kRunTimeout);

        expectCleanExit(exit);
        EXPECT_EQ(linesWith(exit, "try-quit: "), row.lines);
        expectStillEmpty(editor.projectsFolder() / "Q" / "Q.json");
    }
}

}  // namespace
}  // namespace quarrow::testing
