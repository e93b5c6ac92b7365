// The command line as command-line programs read it, and files named on it that are no regular files: a
// pipe stands for every such name (a device node, a socket), so that no test writes to or reads from a
// device of the machine's.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLockFile>
#include <QString>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The picture and the quit go last in each run, so that an editor that opens its window in place of the
// help or the refusal ends by itself rather than at the harness's bound.
std::vector<std::string> thenQuit(std::vector<std::string> arguments, const fs::path& picture) {
    for (const std::string& more :
         {std::string("--snapshot"), picture.string(), std::string("--snapshot-delay=0"), std::string("--quit")})
        arguments.push_back(more);
    return arguments;
}

TEST(CommandLine, HelpPrintsTheOptionsAndAnUnknownOptionIsRefusedWithStatusTwo) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int code;
        const char* line;   // on the output
        const char* error;  // in the errors
    } rows[] = {
        {"--help", {"--help"}, 0, "  --snapshot FILE", ""},
        {"-h among others", {"--open", "a.json", "-h"}, 0, "  --import-as-photos FILE", ""},
        {"a misspelt option", {"--snapshot-dealy=0"}, 2, nullptr, "unknown option \"--snapshot-dealy=0\""},
        {"a negative value on its own", {"--test-place", "-2.5"}, 2, nullptr, "unknown option \"-2.5\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory scratch;
        EditorRun editor(scratch / "home");
        const EditorExit exit = editor.run(thenQuit(row.arguments, scratch / "window.png"), kRunTimeout);
        EXPECT_FALSE(exit.crashed || exit.timedOut);
        EXPECT_EQ(exit.code, row.code);
        EXPECT_FALSE(fs::exists(scratch / "window.png")) << "the window was opened";
        if (row.line) {
            EXPECT_THAT(exit.lines, Contains(StartsWith(row.line)));
            EXPECT_THAT(exit.lines, Contains(StartsWith("  --quit ")));
        } else {
            EXPECT_THAT(exit.lines, IsEmpty());
        }
        EXPECT_THAT(exit.errors, HasSubstr(row.error));
    }
}

// "--save-as" and "--snapshot" onto a pipe leave it a pipe and the run goes on to its end (the window once
// waited for a reader of the pipe for ever); "--import-as-photos" from a pipe keeps and imports nothing, and
// the quit does not wait for it.
TEST(CommandLine, APipeNamedForAFileIsNeitherReplacedNorWaitedOn) {
    const ScratchDirectory scratch;
    const fs::path pipe = scratch / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* snapshot;
    } rows[] = {
        {"--save-as", {"--save-as", pipe.string(), "--snapshot", (scratch / "s.png").string()}, "snapshot: wrote "},
        {"--snapshot", {"--snapshot", pipe.string()}, "snapshot: not written: cannot write over a pipe"},
        {"--import-as-photos",
         {"--import-as-photos", pipe.string(), "--snapshot", (scratch / "s.png").string()},
         "snapshot: wrote "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EditorRun editor(scratch / "home");
        std::vector<std::string> arguments = row.arguments;
        arguments.push_back("--snapshot-delay=0");
        arguments.push_back("--quit");
        const EditorExit exit = editor.run(arguments, kRunTimeout);
        expectCleanExit(exit);
        EXPECT_THAT(linesWith(exit, "snapshot: "), ElementsAre(StartsWith(row.snapshot)));
        EXPECT_TRUE(fs::is_fifo(pipe));
    }
    const fs::path kept = scratch / "home" / "Videos" / "Olvara" / "From Photos";
    EXPECT_TRUE(!fs::exists(kept) || fs::is_empty(kept));
}

// "--save-as" onto a name that leads to no file it may replace wrote nothing, rightly, but said nothing. It says
// why, as for its other refusals; a folder that is not there is a write that failed, which prints nothing.
TEST(CommandLine, SaveAsOntoANameThatIsNoFileToReplaceSaysWhy) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path pipe = scratch / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(scratch / "folder.json");
    fs::create_symlink("loop b.json", scratch / "loop a.json");
    fs::create_symlink("loop a.json", scratch / "loop b.json");
    // A project another editor holds (an earlier version's, its lock taken by QLockFile), named by a link.
    const fs::path held = editor.projectsFolder() / "Trip" / "Trip.json";
    fs::create_directories(held.parent_path());
    base::writeFileAtomically(held, "someone's rides");
    QLockFile othersLock(QString::fromStdString((held.parent_path() / ".Trip.json.lock").string()));
    ASSERT_TRUE(othersLock.tryLock());
    fs::create_symlink(held, scratch / "link to Trip.json");
    const struct {
        const char* name;
        fs::path target;
        std::vector<std::string> said;  // the beginnings of the lines "save-as: " prints
    } rows[] = {
        {"a pipe", pipe, {"save-as: not written: cannot write over a pipe"}},
        {"a folder", scratch / "folder.json", {"save-as: not written: cannot write over a folder"}},
        {"links in a loop",
         scratch / "loop a.json",
         {"save-as: not written: cannot follow its symbolic links: they lead round in a loop"}},
        {"a link to a project open elsewhere",
         scratch / "link to Trip.json",
         {"save-as: not written: \u2068Trip\u2069 is open"}},
        {"a folder that is not there", scratch / "missing" / "copy.json", {}},
        // Another project, which this run did not come from: it wrote over it.
        {"another project",
         scratch / "Other.json",
         {"save-as: not written: there's already a file called \u201c\u2068Other.json\u2069\u201d in "}},
    };
    base::writeFileAtomically(scratch / "Other.json", "{\"rides\":[]}");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const EditorExit exit =
            editor.run(thenQuit({"--save-as", row.target.string()}, scratch / "s.png"), kRunTimeout);
        expectCleanExit(exit);
        std::vector<::testing::Matcher<std::string>> said;
        for (const auto& line : row.said) said.push_back(StartsWith(line));
        EXPECT_THAT(linesWith(exit, "save-as: "), ElementsAreArray(said));
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_empty(scratch / "folder.json"));
    EXPECT_TRUE(fs::is_symlink(scratch / "loop a.json"));
    EXPECT_EQ(base::readFile(held), "someone's rides");
    EXPECT_FALSE(fs::exists(scratch / "missing"));
    EXPECT_EQ(base::readFile(scratch / "Other.json"), "{\"rides\":[]}");
}

// A snapshot into a folder that does not exist says it wrote nothing.
TEST(CommandLine, ASnapshotIntoAMissingFolderSaysItWasNotWritten) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const EditorExit exit = editor.run(
        {"--snapshot", (scratch / "missing" / "s.png").string(), "--snapshot-delay=0", "--quit"}, kRunTimeout);
    expectCleanExit(exit);
    EXPECT_THAT(linesWith(exit, "snapshot: "),
                ElementsAre(AllOf(StartsWith("snapshot: not written: "), HasSubstr("No such file or directory"))));
}

}  // namespace
}  // namespace quarrow::testing
