#include "Platform/Foundation/Trash.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"
#include "Support/Fixtures.h"
#include "Support/OtherUser.h"
#include "Support/SmallDisk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace quarrow::base {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ScratchDirectory;
using ::testing::SizeIs;

/// The home of this program's tests, with its Trash: the desktop's library reads where they lie once per
/// process, so every test here shares them.
const fs::path& home() {
    static const ScratchDirectory scratch;
    static const fs::path path = [] {
        const fs::path data = scratch / ".local/share";
        fs::create_directories(data);
        ::setenv("HOME", scratch.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        return scratch.path();
    }();
    return path;
}

fs::path trash() { return home() / ".local/share/Trash"; }

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(Trash, TakesAFileOrAFolderAndNotesWhereEachCameFrom) {
    fs::remove_all(trash());
    const ScratchDirectory scratch;
    const fs::path project = scratch / "Trip.json";
    const fs::path post = scratch / "Publish/Coast";
    write(project, "{}");
    write(post / "post.json", "{}");
    moveToTrash(project);
    moveToTrash(post);
    EXPECT_FALSE(fs::exists(project));
    EXPECT_FALSE(fs::exists(post));
    EXPECT_EQ(readFile(trash() / "files/Trip.json"), "{}");
    EXPECT_EQ(readFile(trash() / "files/Coast/post.json"), "{}");
    EXPECT_THAT(readFile(trash() / "info/Trip.json.trashinfo"), HasSubstr("Path=" + project.string() + "\n"));
    EXPECT_THAT(readFile(trash() / "info/Coast.trashinfo"), HasSubstr("Path=" + post.string() + "\n"));

    // A second file of that name goes in beside the first.
    write(project, "second");
    moveToTrash(project);
    EXPECT_FALSE(fs::exists(project));
    EXPECT_THAT(testing::namesIn(trash() / "files"), SizeIs(3));
    EXPECT_EQ(readFile(trash() / "files/Trip.json"), "{}");
}

// A Trash the person cannot write (its folders left to root by a file manager once run with sudo), or one broken
// by hand, refuses the file: the move fails at once, says why, and leaves the file where it was and nothing behind
// in the Trash. Each runs in a child process, which a move that never returns would keep waiting.
TEST(Trash, ATrashThatRefusesFailsAtOnceAndLeavesTheFileInPlace) {
    const auto nobody = testing::nobody();
    const struct {
        const char* name;
        std::function<std::unique_ptr<testing::TrashLeftToRoot>(const fs::path& trash)> make;
        bool asNobody;  // else as root
        const char* reason;
    } rows[] = {
        {"its files and info folders root's, for a person who is not root",
         [&](const fs::path& trash) { return std::make_unique<testing::TrashLeftToRoot>(trash.parent_path(), nobody); },
         true, "Permission denied"},
        {"only its files folder root's, for a person who is not root",
         [&](const fs::path& trash) {
             auto left = std::make_unique<testing::TrashLeftToRoot>(trash.parent_path(), nobody);
             testing::giveTo(trash / "info", nobody);
             return left;
         },
         true, "Permission denied"},
        // The library finds no Trash it may enter and calls the drive one without: the person is told what stands in
        // the way.
        {"the Trash folder root's, with nothing in it, for a person who is not root",
         [](const fs::path& trash) {
             fs::create_directories(trash);
             testing::openToOthers(trash.parent_path());
             return std::unique_ptr<testing::TrashLeftToRoot>();
         },
         true, "Permission denied"},
        {"its info folder a file, even for root",
         [](const fs::path& trash) {
             fs::create_directories(trash / "files");
             write(trash / "info", "");
             return std::unique_ptr<testing::TrashLeftToRoot>();
         },
         false, "Not a directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(trash());
        const auto made = row.make(trash());
        const ScratchDirectory scratch;
        const fs::path folder = scratch / "analysis";
        const fs::path reading = folder / "GX010045.engine.json";
        write(reading, "{}");
        testing::openToOthers(folder);
        testing::giveTo(folder, nobody);
        testing::giveTo(reading, nobody);

        const auto answer = testing::runAs(
            row.asNobody ? nobody : testing::Account{},
            [&] {
                try {
                    moveToTrash(reading);
                } catch (const FileError& error) {
                    if (error.path() != reading) return 3;
                    return error.reason() == row.reason ? 1 : 2;
                }
                return 0;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(answer.has_value()) << "the move to the Trash never returned";
        EXPECT_EQ(*answer, 1) << "0: moved, 2: another reason, 3: another file named";
        EXPECT_EQ(readFile(reading), "{}");
        if (fs::is_directory(trash() / "info")) {
            EXPECT_THAT(testing::namesIn(trash() / "info"), SizeIs(0));
        }
    }
}

// With the home's drive full, the desktop's library moved the file into the Trash and left its note empty: no place,
// no date, so that the Trash could never put it back, and it said it was done. A move is done only where the note
// names the file's place; where it cannot, the file is back where it was and the refusal said. Once there is room,
// the move goes through.
TEST(Trash, OnAFullDriveTheFileStaysWhereItWasAndTheRefusalIsSaid) {
    testing::SmallDisk disk(home());
    const fs::path data = disk / ".local/share";
    fs::create_directories(data / "Trash" / "files");
    fs::create_directories(data / "Trash" / "info");
    const fs::path project = disk / "Rides" / "Trip.json";
    const fs::path post = disk / "Rides" / "Trip" / "Publish" / "Coast";
    write(project, R"({"rides":[]})");
    write(post / "post.json", "{}");
    disk.fill();

    for (const fs::path& path : {project, post}) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_THAT([&] { moveToTrash(path); },
                    ::testing::ThrowsMessage<FileError>(HasSubstr("No space left on device")));
        EXPECT_TRUE(fs::exists(path)) << "put back where it was";
        EXPECT_THAT(testing::namesIn(data / "Trash" / "files"), SizeIs(0));
        EXPECT_THAT(testing::namesIn(data / "Trash" / "info"), SizeIs(0)) << "no empty note is left behind";
    }
    EXPECT_EQ(readFile(project), R"({"rides":[]})");
    EXPECT_EQ(readFile(post / "post.json"), "{}");

    disk.makeRoom();
    moveToTrash(project);
    EXPECT_FALSE(fs::exists(project));
    EXPECT_THAT(readFile(data / "Trash/info/Trip.json.trashinfo"), HasSubstr("Path=" + project.string() + "\n"));
}

// A drive the person may not write the top of has no Trash of theirs: that is said as it is, and only there.
TEST(Trash, ADriveWithoutATrashIsSaidAsOne) {
    const ScratchDirectory scratch;
    const testing::SmallDisk drive(scratch / "card");
    const auto nobody = testing::nobody();
    const fs::path folder = drive / "DCIM";
    write(folder / "GX010045.engine.json", "{}");
    testing::openToOthers(folder);
    testing::giveTo(folder, nobody);
    testing::giveTo(folder / "GX010045.engine.json", nobody);
    const auto answer = testing::runAs(
        nobody,
        [&] {
            try {
                moveToTrash(folder / "GX010045.engine.json");
            } catch (const FileError& error) {
                return error.reason() == "its drive has no Trash" ? 1 : 2;
            }
            return 0;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, 1) << "0: moved, 2: another reason";
    EXPECT_TRUE(fs::exists(folder / "GX010045.engine.json"));
}

}  // namespace
}  // namespace quarrow::base
