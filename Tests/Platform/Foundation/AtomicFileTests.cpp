#include "Platform/Foundation/AtomicFile.h"

#include "Platform/Foundation/Errors.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow::base {
namespace {

using ::testing::HasSubstr;
using testing::ScratchDirectory;

TEST(AtomicFile, WritesTheWholeFileAndLeavesNoPartBehind) {
    const ScratchDirectory dir;
    const auto target = dir / "project.json";
    writeFileAtomically(target, "first");
    writeFileAtomically(target, std::string(1 << 20, 'x'));
    EXPECT_EQ(readFile(target), std::string(1 << 20, 'x'));
    EXPECT_FALSE(std::filesystem::exists(dir / "project.json.part"));
    writeFileAtomically(target, "");
    EXPECT_EQ(readFile(target), "");
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileUntouched) {
    const ScratchDirectory dir;
    const auto target = dir / "project.json";
    writeFileAtomically(target, "old");
    // A folder where the part file would go makes the write fail before the target is touched.
    std::filesystem::create_directory(dir / "project.json.part");
    std::filesystem::create_directory(dir / "project.json.part" / "keep");
    EXPECT_THROW(writeFileAtomically(target, "new"), FileError);
    EXPECT_EQ(readFile(target), "old");

    try {
        writeFileAtomically(dir / "missing" / "file.json", "x");
        FAIL();
    } catch (const FileError& error) {
        EXPECT_THAT(error.what(), HasSubstr("missing/file.json.part"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(AtomicFile, APartFileDroppedBeforeCommitIsRemoved) {
    const ScratchDirectory dir;
    const auto target = dir / "ride.mp4";
    writeFileAtomically(target, "earlier export");
    {
        PartFile file(target);
        writeFileAtomically(dir / "unrelated", "");
        std::filesystem::copy_file(dir / "unrelated", file.partPath());
        EXPECT_EQ(file.partPath(), dir / "ride.mp4.part");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "ride.mp4.part"));
    EXPECT_EQ(readFile(target), "earlier export");

    PartFile file(target);
    std::filesystem::copy_file(dir / "unrelated", file.partPath());
    file.commit();
    EXPECT_EQ(readFile(target), "");
    EXPECT_FALSE(std::filesystem::exists(file.partPath()));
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
