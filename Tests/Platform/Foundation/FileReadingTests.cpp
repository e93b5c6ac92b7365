#include "Platform/Foundation/FileReading.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/InputFile.h"
#include "Support/Fixtures.h"
#include "Support/HostileFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace quarrow::base {
namespace {

using ::testing::HasSubstr;
using testing::ScratchDirectory;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr SizeLimit kLimit{std::uint64_t{64} << 20, "a test file"};

// Each of these would block the reader for ever (a FIFO that no one writes), feed it bytes without end
// (/dev/zero) or give it nothing to read: all are refused before they are opened for reading, by every
// reader of whole files and by the reader at positions.
TEST(FileReading, RefusesWhatIsNoRegularFileBeforeReadingIt) {
    const ScratchDirectory dir;
    const auto fifo = testing::makeFifo(dir / "clip.mp4");
    std::filesystem::create_symlink(fifo, dir / "link.json");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.gpx");
    const std::filesystem::path paths[] = {fifo, dir / "link.json", "/dev/zero", dir / "zero.gpx", dir.path()};
    const std::function<void(const std::filesystem::path&)> readers[] = {
        [](const auto& path) { readFile(path); },
        [](const auto& path) { readFile(path, kLimit); },
        [](const auto& path) { InputFile{path}; },
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.string());
        for (const auto& read : readers) {
            EXPECT_THAT([&] { read(path); }, ThrowsMessage<FileError>(StrEq(path.string() + ": isn't a regular file")));
        }
    }
}

TEST(FileReading, RefusesAFileLargerThanTheLimitBeforeReadingIt) {
    const ScratchDirectory dir;
    // The size in the message is the one the file states: the refusal came before reading, which would take
    // 2 GB, and the file itself takes no disk.
    const auto sparse = testing::makeSparseFile(dir / "Trip.json", testing::kSparseBytes);
    EXPECT_THAT(
        [&] { readFile(sparse, kLimit); },
        ThrowsMessage<FileError>(StrEq(sparse.string() + ": is too large for a test file (2 GB; at most 64 MB)")));

    writeFileAtomically(dir / "ten", "0123456789");
    EXPECT_EQ(readFile(dir / "ten", {10, "a test file"}), "0123456789");
    EXPECT_THAT(
        [&] {
            readFile(dir / "ten", {9, "a test file"});
        },
        ThrowsMessage<FileError>(HasSubstr("ten: is too large for a test file (10 bytes; at most 9 bytes)")));
    // A file whose stated size says nothing of its content is cut off at the limit as it is read.
    EXPECT_THAT(
        [&] {
            readFile("/proc/self/status", {16, "a test file"});
        },
        ThrowsMessage<FileError>(HasSubstr("status: is too large for a test file (more than 16 bytes)")));
}

TEST(FileReading, MissingFilesAreNamedAndStoppedReadsEnd) {
    const ScratchDirectory dir;
    EXPECT_THAT([&] { readFile(dir / "absent.json", kLimit); },
                ThrowsMessage<FileError>(HasSubstr("absent.json: cannot open: No such file or directory")));
    writeFileAtomically(dir / "data", std::string(1 << 17, 'x'));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(readFile(dir / "data", kLimit, stop.get_token()), CancellationError);
    EXPECT_EQ(readFile(dir / "data", kLimit).size(), std::size_t{1} << 17);
}

TEST(FileReading, SizesReadAsPeopleWriteThem) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {std::uint64_t{64} << 20, "64 MB"},
        {testing::kSparseBytes, "2 GB"},
        {testing::kSparseBytes + (std::uint64_t{100} << 20), "2.1 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(sizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace quarrow::base
