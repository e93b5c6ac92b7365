#include "Platform/Foundation/AtomicFile.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/Utf8.h"
#include "Support/FileSizeLimit.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarrow::base {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using testing::FileSizeLimit;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::partFilesIn;
using testing::ScratchDirectory;
using ::testing::StartsWith;

mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(AtomicFile, WritesTheWholeFileAndLeavesNoPartBehind) {
    const ScratchDirectory dir;
    const auto target = dir / "project.json";
    writeFileAtomically(target, "first");
    writeFileAtomically(target, std::string(1 << 20, 'x'));
    EXPECT_EQ(readFile(target), std::string(1 << 20, 'x'));
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
    writeFileAtomically(target, "");
    EXPECT_EQ(readFile(target), "");
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileUntouchedAndNoPartBehind) {
    const ScratchDirectory dir;
    const auto target = dir / "project.json";
    const struct {
        const char* what;
        std::filesystem::path target;
        std::function<void()> write;
        const char* message;
    } rows[] = {
        {"a disk that fills up", target,
         [&] {
             const FileSizeLimit limit(4096);
             writeFileAtomically(target, std::string(1 << 16, 'n'));
         },
         "cannot write: File too large"},
        {"a missing folder", dir / "missing" / "file.json",
         [&] { writeFileAtomically(dir / "missing" / "file.json", "x"); }, "cannot create: No such file"},
        // Found only when the finished part file is moved into place.
        {"a folder in the file's place", dir / "folder.json", [&] { writeFileAtomically(dir / "folder.json", "x"); },
         "cannot move the finished file into place"},
    };
    std::filesystem::create_directories(dir / "folder.json" / "keep");
    writeFileAtomically(target, "old");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_THAT(row.write,
                    ThrowsMessage<FileError>(AllOf(StartsWith(row.target.string()), HasSubstr(row.message))));
        EXPECT_EQ(readFile(target), "old");
        EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.json" / "keep"));
}

TEST(AtomicFile, EachPartFileHasANameOfItsOwnAndIsRemovedWhenDropped) {
    const ScratchDirectory dir;
    const auto target = dir / "ride.mp4";
    writeFileAtomically(target, "earlier export");
    {
        const PartFile first(target);
        const PartFile second(target);
        EXPECT_NE(first.partPath(), second.partPath());
        for (const PartFile* file : {&first, &second}) {
            EXPECT_EQ(file->partPath().parent_path(), dir.path());
            EXPECT_THAT(file->partPath().filename().string(), AllOf(StartsWith("ride.mp4."), EndsWith(".part")));
        }
        ASSERT_EQ(::write(first.descriptor(), "half", 4), 4);
        EXPECT_THAT(partFilesIn(dir.path()), ::testing::SizeIs(2));
        // Dropped without commit(): the write failed or was cancelled.
    }
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
    EXPECT_EQ(readFile(target), "earlier export");

    PartFile file(target);
    file.commit();
    EXPECT_EQ(readFile(target), "");
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
}

// However long the target's name, the part file's name stays within the file system's limit and is cut
// at a whole character.
TEST(AtomicFile, NamesAtTheLengthLimitCanBeWritten) {
    const ScratchDirectory dir;
    std::string twoByteLetters;
    while (twoByteLetters.size() + 2 <= NAME_MAX) twoByteLetters += "\u00e9";
    for (const std::string& name : {std::string(NAME_MAX, 'r'), twoByteLetters, std::string(NAME_MAX - 5, 'p')}) {
        SCOPED_TRACE(name.size());
        const auto target = dir / name;
        {
            const PartFile file(target);
            const std::string partName = file.partPath().filename().string();
            EXPECT_LE(partName.size(), static_cast<std::size_t>(NAME_MAX));
            EXPECT_TRUE(isValidUtf8(partName));
        }
        writeFileAtomically(target, name);
        EXPECT_EQ(readFile(target), name);
    }
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
}

TEST(AtomicFile, ReplacingAFileKeepsItsPermissions) {
    const ScratchDirectory dir;
    for (const mode_t mode : {0600, 0640, 0755, 0444, 0660}) {
        SCOPED_TRACE(mode);
        const auto target = dir / ("project-" + std::to_string(mode) + ".json");
        writeFileAtomically(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        writeFileAtomically(target, "new");
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(modeOf(target), mode);
    }

    // A new file gets the mode any new file gets.
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(mask);
        const auto target = dir / ("new-" + std::to_string(mask) + ".json");
        const mode_t saved = ::umask(mask);
        writeFileAtomically(target, "new");
        ::umask(saved);
        EXPECT_EQ(modeOf(target), 0666 & ~mask);
    }

    // Only the superuser can give a file away: a project of another user that it saves stays theirs.
    if (::geteuid() == 0) {
        const auto target = dir / "theirs.json";
        writeFileAtomically(target, "old");
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        writeFileAtomically(target, "new");
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
}

// Two saves of one project at the same time: whichever rename comes last, the file is one writer's whole
// content, and a reader looking at it meanwhile only ever sees whole contents.
TEST(AtomicFile, ConcurrentWritersOfOneFileNeverMixTheirContents) {
    const ScratchDirectory dir;
    const auto target = dir / "project.json";
    constexpr std::size_t kSize = std::size_t{1} << 20;
    constexpr int kIterations = 40;
    const char firstLetters[] = {'A', 'a'};  // writer 0 writes capitals, writer 1 small letters

    std::mutex lock;
    std::vector<std::string> problems;  // guarded by lock
    const auto report = [&](std::string problem) {
        const std::lock_guard guard(lock);
        problems.push_back(std::move(problem));
    };
    // Whole: the size written and one letter throughout.
    const auto whole = [&](const std::string& content) {
        return content.size() == kSize && content.find_first_not_of(content.front()) == std::string::npos;
    };

    std::atomic<bool> writing = true;
    std::thread reader([&] {
        while (writing) {
            std::string content;
            try {
                content = readFile(target);
            } catch (const FileError&) {
                continue;  // not written yet
            }
            if (!whole(content)) report("a reader saw a mixture of " + std::to_string(content.size()) + " bytes");
        }
    });
    std::vector<std::thread> writers;
    for (const char first : firstLetters) {
        writers.emplace_back([&, first] {
            for (int i = 0; i < kIterations; ++i) {
                try {
                    writeFileAtomically(target, std::string(kSize, static_cast<char>(first + i % 26)));
                } catch (const std::exception& error) {
                    report(error.what());
                }
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    writing = false;
    reader.join();

    EXPECT_THAT(problems, IsEmpty());
    const std::string last = readFile(target);
    EXPECT_TRUE(whole(last));
    EXPECT_THAT(last.front(), ::testing::AnyOf(static_cast<char>('A' + (kIterations - 1) % 26),
                                               static_cast<char>('a' + (kIterations - 1) % 26)));
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
}

TEST(AtomicFile, ReadingAMissingFileNamesIt) {
    const ScratchDirectory dir;
    try {
        readFile(dir / "absent.gpx");
        FAIL();
    } catch (const FileError& error) {
        EXPECT_THAT(error.what(), HasSubstr("absent.gpx: cannot open"));
        EXPECT_EQ(error.path(), dir / "absent.gpx");
    }
    EXPECT_THROW(readFile(dir.path()), FileError);
}

TEST(AtomicFile, MovesAFileAsideWithoutReplacingAnother) {
    const ScratchDirectory dir;
    const auto file = dir / "Publish Library.json";
    writeFileAtomically(file, "first");
    EXPECT_EQ(moveAside(file, "unreadable"), dir / "Publish Library (unreadable).json");
    writeFileAtomically(file, "second");
    EXPECT_EQ(moveAside(file, "unreadable"), dir / "Publish Library (unreadable 2).json");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(readFile(dir / "Publish Library (unreadable).json"), "first");
    EXPECT_EQ(readFile(dir / "Publish Library (unreadable 2).json"), "second");
    EXPECT_THAT([&] { moveAside(file, "unreadable"); }, ThrowsMessage<FileError>(HasSubstr("Publish Library.json")));
}

}  // namespace
}  // namespace quarrow::base
