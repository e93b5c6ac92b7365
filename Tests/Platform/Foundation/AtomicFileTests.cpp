/*
 * Tests the writing of files by way of a part file: PartFile makes a uniquely named file beside
 * the target, the caller fills it through its descriptor, and a commit gives it its final name,
 * while dropping it removes it. writeFileAtomically() does this in one call, removeLeftovers()
 * clears what dead processes left without touching what a live one holds, and moveAside() renames
 * a file without replacing another. Each test works in a scratch folder, and some kill or pause
 * child processes to produce the states a crash or a second program leaves.
 */
#include "Platform/Foundation/AtomicFile.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/Utf8.h"
#include "Support/FileSizeLimit.h"
#include "Support/Fixtures.h"
#include "Support/KilledChild.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarrow::base {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using testing::FileSizeLimit;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::partFilesIn;
using testing::ScratchDirectory;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// stat() follows symbolic links, so this is the mode of the file reached. The mask drops the file
// type and keeps the permission, set-id and sticky bits.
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
    // Empty content still replaces the file; the megabyte written before must not remain.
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
             // The content is 65536 bytes against a limit of 4096, so the write fails with "File
             // too large" and stands in for a full disk.
             const FileSizeLimit limit(4096);
             writeFileAtomically(target, std::string(1 << 16, 'n'));
         },
         "cannot write: File too large"},
        {"a missing folder", dir / "missing" / "file.json",
         [&] { writeFileAtomically(dir / "missing" / "file.json", "x"); }, "cannot create: No such file"},
        {"a folder in the file's place", dir / "folder.json", [&] { writeFileAtomically(dir / "folder.json", "x"); },
         "cannot write over a folder"},
    };
    // The lambdas in the table run only in the loop below, so the folder and the old file can be
    // made after it. The entry inside the folder shows later that its contents were left alone.
    std::filesystem::create_directories(dir / "folder.json" / "keep");
    writeFileAtomically(target, "old");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_THAT(row.write,
                    ThrowsMessage<FileError>(AllOf(StartsWith(row.target.string()), HasSubstr(row.message))));
        EXPECT_EQ(readFile(target), "old");
        EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
    }
    // A missing parent folder is an error for the caller and is not created on the way.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.json" / "keep"));
}

// lstat() does not follow links, unlike the stat() in modeOf(), so a link reports itself. That is
// how the tests tell a link that was kept from one replaced by a file.
mode_t kindAt(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & S_IFMT;
}

// A pipe stands in for every name that is not a regular file (a device node, a socket): a rename over it
// would put a file in its place. Nothing is opened, so no writer waits on a pipe's reader.
TEST(AtomicFile, ATargetThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    const ScratchDirectory dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory_symlink(dir.path(), dir / "folder link");
    std::filesystem::create_symlink("pipe", dir / "link to pipe");
    // Each of the two links names the other, so resolving either one goes round until the system
    // gives up with its error about too many symbolic links.
    std::filesystem::create_symlink("loop b", dir / "loop a");
    std::filesystem::create_symlink("loop a", dir / "loop b");
    const struct {
        const char* name;
        const char* message;
    } rows[] = {
        {"pipe", "cannot write over a pipe"},
        {"link to pipe", "cannot write over a pipe"},
        {"folder link", "cannot write over a folder"},
        {"loop a", "symbolic links"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto target = dir / row.name;
        // The message has to begin with the path the caller gave, even where a link leads to
        // another name.
        EXPECT_THAT([&] { writeFileAtomically(target, "json"); },
                    ThrowsMessage<NotAFileError>(AllOf(StartsWith(target.string()), HasSubstr(row.message))));
        EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
    }
    EXPECT_EQ(kindAt(dir / "pipe"), S_IFIFO);
    for (const char* link : {"link to pipe", "folder link", "loop a", "loop b"}) EXPECT_EQ(kindAt(dir / link), S_IFLNK);
}

// A pipe made while the file is written is found before the rename.
TEST(AtomicFile, APipeThatTakesTheNameDuringTheWriteIsNotReplaced) {
    const ScratchDirectory dir;
    const auto target = dir / "snapshot.png";
    // Nothing bears the target's name yet, so the part file is made without complaint. The check
    // therefore has to be made again in commit().
    PartFile file(target);
    ASSERT_EQ(::write(file.descriptor(), "png", 3), 3);
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    EXPECT_THAT([&] { file.commit(); }, ThrowsMessage<FileError>(HasSubstr("cannot write over a pipe")));
    EXPECT_EQ(kindAt(target), S_IFIFO);
}

// A file reached through a symbolic link is replaced where it lies, beside its own folder's files, and the
// link keeps naming it; a link that names nothing yet makes the file it names.
TEST(AtomicFile, ASymbolicLinkIsWrittenThroughToTheFileItNames) {
    const ScratchDirectory dir;
    std::filesystem::create_directories(dir / "projects");
    std::filesystem::create_directories(dir / "desktop");
    writeFileAtomically(dir / "projects" / "ride.json", "old");
    // The mode is set once here and checked after the loop, so it has to survive each replacement
    // made through a link.
    ASSERT_EQ(::chmod((dir / "projects" / "ride.json").c_str(), 0600), 0);
    const struct {
        const char* what;
        std::filesystem::path link;
        std::filesystem::path named;  // what the link holds
        std::filesystem::path file;   // the file it leads to
    } rows[] = {
        {"a relative link in another folder", dir / "desktop" / "ride.json", "../projects/ride.json",
         dir / "projects" / "ride.json"},
        {"an absolute link", dir / "absolute.json", dir / "projects" / "ride.json", dir / "projects" / "ride.json"},
        {"a link to a link", dir / "desktop" / "again.json", "ride.json", dir / "projects" / "ride.json"},
        {"a link that names nothing yet", dir / "desktop" / "new.json", "../projects/new.json",
         dir / "projects" / "new.json"},
    };
    // The rows build on each other in one folder: the third link names ride.json beside it, which
    // is the link the first row made. The description doubles as the content, so each row writes
    // something different.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::create_symlink(row.named, row.link);
        writeFileAtomically(row.link, row.what);
        EXPECT_EQ(kindAt(row.link), S_IFLNK);
        // The link must hold the very text it was made with, a relative path staying relative.
        EXPECT_EQ(std::filesystem::read_symlink(row.link), row.named);
        EXPECT_EQ(readFile(row.file), row.what);
        EXPECT_EQ(readFile(row.link), row.what);
        EXPECT_THAT(partFilesIn(dir / "desktop"), IsEmpty());
        EXPECT_THAT(partFilesIn(dir / "projects"), IsEmpty());
    }
    EXPECT_EQ(modeOf(dir / "projects" / "ride.json"), 0600u);
}

TEST(AtomicFile, EachPartFileHasANameOfItsOwnAndIsRemovedWhenDropped) {
    const ScratchDirectory dir;
    const auto target = dir / "ride.mp4";
    writeFileAtomically(target, "earlier export");
    {
        const PartFile first(target);
        // A second part file for the same target while the first is open is allowed, so two
        // writers do not write into each other's file.
        const PartFile second(target);
        EXPECT_NE(first.partPath(), second.partPath());
        for (const PartFile* file : {&first, &second}) {
            // The part file lies in the target's own folder because a rename works only within one
            // file system.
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
    // Nothing was written to this one, and its commit still replaces the earlier export, here with
    // an empty file.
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
    // The first name fills the limit, the second is made of two-byte letters that a cut at an
    // arbitrary byte could split, and the third fits by itself but not with the part file's ending
    // added.
    for (const std::string& name : {std::string(NAME_MAX, 'r'), twoByteLetters, std::string(NAME_MAX - 5, 'p')}) {
        SCOPED_TRACE(name.size());
        const auto target = dir / name;
        {
            // This part file is only looked at for its name and is dropped at the end of the
            // block, before the real write.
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
    // A file of mode 0444 can be replaced as well, since a rename needs write permission on the
    // folder and not on the file.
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
        // The mask belongs to the whole process, so it is put back straight after the write,
        // before anything is checked.
        const mode_t saved = ::umask(mask);
        writeFileAtomically(target, "new");
        ::umask(saved);
        // The mask clears bits from 0666: 022 gives 0644, 077 gives 0600 and 002 gives 0664.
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
    // The threads only collect their problems here; the main thread checks the list once all of
    // them have been joined.
    const auto report = [&](std::string problem) {
        const std::lock_guard guard(lock);
        problems.push_back(std::move(problem));
    };
    // Whole: the size written and one letter throughout.
    const auto whole = [&](const std::string& content) {
        // The size is compared first, so an empty content fails there and front() is never called
        // on an empty string.
        return content.size() == kSize && content.find_first_not_of(content.front()) == std::string::npos;
    };

    std::atomic<bool> writing = true;
    std::thread reader([&] {
        // The reader spins without a pause for as long as the writers run, to meet as many
        // replacements as it can.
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
                    // The letter moves on with each round, from A or a at 0 to Z or z at 25 and
                    // back to the start at 26. Content mixed from two neighbouring rounds or from
                    // both writers therefore shows a second letter.
                    writeFileAtomically(target, std::string(kSize, static_cast<char>(first + i % 26)));
                } catch (const std::exception& error) {
                    report(error.what());
                }
            }
        });
    }
    // The writers are joined before the flag is cleared, so the reader watches until the last
    // write is done.
    for (std::thread& writer : writers) writer.join();
    writing = false;
    reader.join();

    EXPECT_THAT(problems, IsEmpty());
    const std::string last = readFile(target);
    EXPECT_TRUE(whole(last));
    // (40 − 1) % 26 = 13, so the file ends as all N or all n. Each writer's last write follows its
    // own earlier ones, so no content from an earlier round can be the one that remains.
    EXPECT_THAT(last.front(), ::testing::AnyOf(static_cast<char>('A' + (kIterations - 1) % 26),
                                               static_cast<char>('a' + (kIterations - 1) % 26)));
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
}

// The part file a writer of `target` leaves when it dies half way: made and written by a child process that
// is then killed.
std::filesystem::path leftByAWriterThatDied(const std::filesystem::path& target) {
    // Part files already present are noted first, so that what is left after the subtraction below
    // is the child's alone.
    const auto before = partFilesIn(target.parent_path());
    EXPECT_TRUE(testing::killedWhile([&] {
        const PartFile part(target);
        // The child dies while `part` is still in scope, so its destructor never runs and the file
        // stays behind.
        if (::write(part.descriptor(), "half", 4) == 4) testing::dieNow();
    }));
    auto after = partFilesIn(target.parent_path());
    std::erase_if(after,
                  [&](const auto& part) { return std::find(before.begin(), before.end(), part) != before.end(); });
    EXPECT_EQ(after.size(), 1u) << target;
    // An empty path follows a failure the check above has already reported; front() on an empty
    // vector would be undefined.
    return after.empty() ? std::filesystem::path() : after.front();
}

// Writes straight to the named file, so the inputs of the tests below do not depend on the
// functions they test.
void write(const std::filesystem::path& file, const std::string& content) { std::ofstream(file) << content; }

TEST(AtomicFile, RemovingLeftoversTakesWhatWritersThatDiedLeftAndNothingAWriterHolds) {
    const ScratchDirectory dir;
    const auto dead = leftByAWriterThatDied(dir / "project.json");
    // For a name at the limit the part file carries only a shortened form of it, and must still be
    // recognised as a leftover.
    const auto deadWithALongName = leftByAWriterThatDied(dir / std::string(NAME_MAX, 'r'));
    // A writer killed after its commit leaves its file whole and no part file.
    ASSERT_TRUE(testing::killedWhile([&] {
        writeFileAtomically(dir / "saved.json", "saved");
        testing::dieNow();
    }));
    PartFile writing(dir / "export.mp4");  // a writer at work in this process
    ASSERT_EQ(::write(writing.descriptor(), "frames", 6), 6);
    // The child holds a part file for project.json, the same target one of the dead writers had,
    // so only the hold tells the two files apart.
    testing::ChildAtWork other([&](const std::function<void()>& holdUntilEnded) {  // and in another
        const PartFile saving(dir / "project.json");
        holdUntilEnded();
    });
    ASSERT_TRUE(other.working());
    // Names that only look like a part file's, and part file names that are no files.
    const std::vector<std::string> alike = {
        "notes.part",          "clip.MP4.ABCDEFGHIJ.part", "clip.MP4.0123456789.part.bak",
        "clip.MP4.01234.part", ".0123456789.part",         "video.part.mp4"};
    for (const auto& name : alike) write(dir / name, "mine");
    // These two match the pattern exactly, so it is their kind, a folder and a symbolic link, that
    // has to spare them.
    std::filesystem::create_directory(dir / "folder.0123456789.part");
    std::filesystem::create_symlink(dir / "saved.json", dir / "link.0123456789.part");

    EXPECT_THAT(removeLeftovers(dir.path()), UnorderedElementsAre(dead, deadWithALongName));
    // A second pass finds nothing, which shows that the files reported by the first were really
    // removed.
    EXPECT_THAT(removeLeftovers(dir.path()), IsEmpty());
    // The other process's part file has a name this process was never told, so it is looked up by
    // the target it belongs to.
    const auto partsOf = [&](const std::string& target) {
        std::vector<std::filesystem::path> parts = partFilesIn(dir.path());
        std::erase_if(parts, [&](const auto& part) { return !isPartFileOf(part.filename().string(), target); });
        return parts;
    };
    EXPECT_TRUE(std::filesystem::exists(writing.partPath()));
    // The dead writer's file for the same target has gone by now, which leaves exactly the one
    // that is held.
    const auto othersPart = partsOf("project.json");
    EXPECT_EQ(othersPart.size(), 1u) << "the other process's";
    for (const auto& name : alike) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.0123456789.part"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.0123456789.part"));
    EXPECT_EQ(readFile(dir / "saved.json"), "saved");
    writing.commit();
    EXPECT_EQ(readFile(dir / "export.mp4"), "frames");
    other.end();  // without finishing, as a process that dies
    // The file spared a moment ago is now taken: the hold ended with its process, with no step of
    // its own to release it.
    EXPECT_EQ(removeLeftovers(dir.path()), othersPart);
    EXPECT_THAT(partsOf("project.json"), IsEmpty());
    // A folder that does not exist has no leftovers, and asking about it is not an error.
    EXPECT_THAT(removeLeftovers(dir / "missing"), IsEmpty());
}

TEST(AtomicFile, AStagedFileGoesOnlyWhileNoWriterHoldsItsFolder) {
    const ScratchDirectory dir;
    write(dir / "video.part.mp4", "whole");
    std::filesystem::create_directory(dir / "staged folder");
    // Staged names need not look like part files; the caller vouches for them by listing them.
    const std::vector<std::string> staged = {"video.part.mp4", "staged folder"};
    {
        // The holds last until the end of the block. They count against this same process too, so
        // its own call to removeLeftovers() takes nothing.
        const FolderHold hold(dir.path());
        const FolderHold another(dir.path());  // holds share the folder
        EXPECT_THAT(removeLeftovers(dir.path(), staged), IsEmpty());
    }
    {
        testing::ChildAtWork other([&](const std::function<void()>& holdUntilEnded) {
            const FolderHold hold(dir.path());
            holdUntilEnded();
        });
        ASSERT_TRUE(other.working());
        EXPECT_THAT(removeLeftovers(dir.path(), staged), IsEmpty()) << "held by another process";
    }
    // A hold of a process that died holds nothing.
    ASSERT_TRUE(testing::killedWhile([&] {
        // The child is killed with the hold still open, so only the end of the process can release
        // it.
        const FolderHold hold(dir.path());
        testing::dieNow();
    }));
    EXPECT_THAT(removeLeftovers(dir.path()), IsEmpty()) << "only names said to be staged";
    EXPECT_THAT(removeLeftovers(dir.path(), staged), ElementsAre(dir / "video.part.mp4"));
    // Being listed as staged is not enough for a folder: only the file was taken.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "staged folder"));
}

TEST(AtomicFile, APartFileIsHeldUntilItHasItsNameAndCommitAsNewNeverReplaces) {
    const ScratchDirectory dir;
    const auto target = dir / "GX010001.MP4";
    writeFileAtomically(target, "theirs");
    std::filesystem::create_directory(dir / "a folder");
    PartFile part(target);
    ASSERT_EQ(::write(part.descriptor(), "mine", 4), 4);
    EXPECT_TRUE(partFileHeld(part.partPath()));
    // A file and a folder both count as a taken name. The answer is false and not an exception, so
    // a caller can go on to the next name with the same part file.
    for (const auto& taken : {target, dir / "a folder"}) {
        SCOPED_TRACE(taken);
        EXPECT_FALSE(part.commitAsNew(taken));
        EXPECT_TRUE(partFileHeld(part.partPath())) << "kept, open and held, for another name";
    }
    EXPECT_EQ(readFile(target), "theirs");
    EXPECT_THAT(removeLeftovers(dir.path()), IsEmpty());
    // A missing folder is a real failure and throws. The part file survives this too, as the next
    // commit succeeds with it.
    EXPECT_THAT([&] { part.commitAsNew(dir / "missing" / "GX010001.MP4"); },
                ThrowsMessage<FileError>(HasSubstr("cannot move the finished file into place")));
    EXPECT_TRUE(part.commitAsNew(dir / "GX010001 2.MP4"));
    EXPECT_EQ(readFile(dir / "GX010001 2.MP4"), "mine");
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());

    // A file left by a dead writer exists but is not held, and a name with no file behind it is
    // not held either.
    EXPECT_FALSE(partFileHeld(leftByAWriterThatDied(target)));
    EXPECT_FALSE(partFileHeld(dir / "gone.0123456789.part"));
}

TEST(AtomicFile, ReadingAMissingFileNamesIt) {
    const ScratchDirectory dir;
    // Caught by hand because the path the error carries is checked as well as its message. FAIL()
    // is reached only if nothing was thrown.
    try {
        readFile(dir / "absent.gpx");
        FAIL();
    } catch (const FileError& error) {
        EXPECT_THAT(error.what(), HasSubstr("absent.gpx: cannot open"));
        EXPECT_EQ(error.path(), dir / "absent.gpx");
    }
    // On POSIX systems a folder can be opened for reading and fails only when read, so it must not
    // pass for an empty file.
    EXPECT_THROW(readFile(dir.path()), FileError);
}

TEST(AtomicFile, MovesAFileAsideWithoutReplacingAnother) {
    const ScratchDirectory dir;
    const auto file = dir / "Publish Library.json";
    writeFileAtomically(file, "first");
    // The reason goes before the extension, so the file keeps its type. When that name is taken, a
    // number starting at 2 is added inside the brackets.
    EXPECT_EQ(moveAside(file, "unreadable"), dir / "Publish Library (unreadable).json");
    writeFileAtomically(file, "second");
    EXPECT_EQ(moveAside(file, "unreadable"), dir / "Publish Library (unreadable 2).json");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(readFile(dir / "Publish Library (unreadable).json"), "first");
    EXPECT_EQ(readFile(dir / "Publish Library (unreadable 2).json"), "second");
    // The previous call moved the file away, so nothing bears the name now, and the error says
    // which file was meant.
    EXPECT_THAT([&] { moveAside(file, "unreadable"); }, ThrowsMessage<FileError>(HasSubstr("Publish Library.json")));
}

// The file kept aside before a save was the link itself: the link took the new name and the file it named was
// then written over, so the bytes kept were nowhere and the name was gone. The file moves, the link stays.
TEST(AtomicFile, MovingAsideThroughASymbolicLinkMovesTheFileItNamesAndKeepsTheLink) {
    const struct {
        const char* what;
        const char* link;   // in the scratch folder
        const char* named;  // what the link holds
    } rows[] = {
        {"a relative link in another folder", "desktop/Trip.json", "../projects/Ride1.json"},
        {"a link to a link", "desktop/again.json", "Trip.json"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a folder of its own, so a move made by one row cannot affect the next.
        const ScratchDirectory dir;
        std::filesystem::create_directories(dir / "projects");
        std::filesystem::create_directories(dir / "desktop");
        writeFileAtomically(dir / "projects" / "Ride1.json", "as opened");
        // Both rows need this link: the first tests it directly, and the second reaches the file
        // through it.
        if (!std::filesystem::is_symlink(dir / "desktop/Trip.json"))
            std::filesystem::create_symlink("../projects/Ride1.json", dir / "desktop/Trip.json");
        // In the first row this is the link just made, so there is nothing left to create.
        if (!std::filesystem::is_symlink(dir / row.link)) std::filesystem::create_symlink(row.named, dir / row.link);

        const auto aside = moveAside(dir / row.link, "before save");
        // The new name comes from the file the links lead to, Ride1, and not from the link's own
        // name.
        EXPECT_EQ(aside.filename(), "Ride1 (before save).json");
        // The returned path may be spelled by way of the link's folder, so the two are compared as
        // files and not as text.
        EXPECT_TRUE(std::filesystem::equivalent(aside, dir / "projects" / "Ride1 (before save).json"));
        EXPECT_EQ(readFile(dir / "projects" / "Ride1 (before save).json"), "as opened");
        EXPECT_EQ(kindAt(dir / row.link), S_IFLNK);
        EXPECT_EQ(std::filesystem::read_symlink(dir / row.link), std::filesystem::path(row.named));
        // After the move the link names a file that no longer exists; saving through it makes that
        // file anew beside the copy kept aside.
        writeFileAtomically(dir / row.link, "saved");
        EXPECT_EQ(readFile(dir / "projects" / "Ride1.json"), "saved");
        EXPECT_EQ(readFile(dir / "projects" / "Ride1 (before save).json"), "as opened");
    }
}

}  // namespace
}  // namespace quarrow::base
