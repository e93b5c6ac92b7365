/*
 * Checks that a read returns only bytes the file holds, cut short at its end, and that a path
 * which cannot be read as a file is refused on construction.
 */
#include "Platform/Foundation/InputFile.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow::base {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(InputFile, ReadsAtPositionsAndStopsAtTheEnd) {
    const testing::ScratchDirectory dir;
    writeFileAtomically(dir / "data", "0123456789");
    const InputFile file(dir / "data");
    EXPECT_EQ(file.size(), 10u);
    EXPECT_EQ(file.read(3, 4), (Bytes{'3', '4', '5', '6'}));
    EXPECT_EQ(file.read(8, 100), (Bytes{'8', '9'}));
    EXPECT_EQ(file.read(10, 1), Bytes{});
    EXPECT_EQ(file.read(0, 0), Bytes{});
    // Counts and positions from damaged files: nothing is allocated beyond what the file holds.
    EXPECT_EQ(file.read(2, UINT64_MAX).size(), 8u);
    // Position plus count would wrap round 64 bits here, so the sum cannot tell where to stop.
    EXPECT_EQ(file.read(UINT64_MAX, UINT64_MAX), Bytes{});
}

TEST(InputFile, MissingFilesAndFoldersAreRefusedNamingThePath) {
    const testing::ScratchDirectory dir;
    try {
        InputFile file(dir / "missing.mp4");
        FAIL();
    } catch (const FileError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("missing.mp4"));
    }
    // POSIX lets a folder be opened read-only, so a successful open alone doesn't prove there is a
    // file.
    EXPECT_THROW(InputFile{dir.path()}, FileError);
}

}  // namespace
}  // namespace quarrow::base
