#include "Support/MediaCopier.h"

#include "Support/FileSizeLimit.h"
#include "Support/Fixtures.h"
#include "Support/KilledChild.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// Bytes that differ from position to position and from seed to seed, so that a copy of the wrong file, a
// block out of place or a short copy shows.
std::string bytes(std::int64_t size, unsigned seed = 1) {
    std::string data(static_cast<size_t>(size), '\0');
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (char& c : data) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return data;
}

// Without the flush to disk of a saved file: the tests write many megabytes.
void write(const fs::path& file, const std::string& content) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << content;
    ASSERT_TRUE(stream.flush()) << file;
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// A folder on another file system than the scratch folder: /dev/shm is a memory file system on Linux.
class OtherVolumeFolder {
public:
    OtherVolumeFolder() {
        struct stat shm {};
        struct stat scratch {};
        if (::stat("/dev/shm", &shm) != 0 || ::stat(fs::temp_directory_path().c_str(), &scratch) != 0 ||
            shm.st_dev == scratch.st_dev || ::access("/dev/shm", W_OK) != 0) {
            return;
        }
        std::string pattern = "/dev/shm/olvara-test-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~OtherVolumeFolder() {
        std::error_code ignored;
        if (path_) fs::remove_all(*path_, ignored);
    }
    OtherVolumeFolder(const OtherVolumeFolder&) = delete;
    OtherVolumeFolder& operator=(const OtherVolumeFolder&) = delete;

    const std::optional<fs::path>& path() const { return path_; }

private:
    std::optional<fs::path> path_;
};

class MediaCopierTest : public ::testing::Test {
protected:
    MediaCopierTest() {
        fs::create_directories(sources);
        fs::create_directories(media);
    }

    // Copies and records every progress call.
    fs::path copy(const fs::path& source, const MediaCopier::Options& options = {}) {
        progress.clear();
        return MediaCopier::copy(
            source, media, [this](std::int64_t done) { progress.push_back(done); }, {}, options, &made);
    }

    quarrow::testing::ScratchDirectory scratch;
    const fs::path sources = scratch / "card";
    const fs::path media = scratch / "project/media";
    std::vector<std::int64_t> progress;
    bool made = false;  // the last copy made a file rather than finding one
};

TEST_F(MediaCopierTest, NamesKeepTheSourcesAndATakenNameGetsTheNextNumber) {
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, std::string>> inMedia;  // name, content
        std::string source;
        std::string expected;
        bool copied;
    };
    const std::string clip = bytes(5000, 1);
    const Row rows[] = {
        {"a free name", {}, "GX010001.MP4", "GX010001.MP4", true},
        {"the same file already there", {{"GX010001.MP4", clip}}, "GX010001.MP4", "GX010001.MP4", false},
        {"another file of that name", {{"GX010001.MP4", bytes(4000, 2)}}, "GX010001.MP4", "GX010001 2.MP4", true},
        {"and of the next name too",
         {{"GX010001.MP4", bytes(4000, 2)}, {"GX010001 2.MP4", bytes(3000, 3)}},
         "GX010001.MP4",
         "GX010001 3.MP4",
         true},
        {"the same file under the next name",
         {{"GX010001.MP4", bytes(4000, 2)}, {"GX010001 2.MP4", clip}},
         "GX010001.MP4",
         "GX010001 2.MP4",
         false},
        {"no extension", {{"ride", bytes(10, 2)}}, "ride", "ride 2", true},
        {"two extensions", {{"track.gpx.gz", bytes(10, 2)}}, "track.gpx.gz", "track.gpx 2.gz", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(media);
        fs::create_directories(media);
        for (const auto& [name, content] : row.inMedia) write(media / name, content);
        const fs::path source = sources / row.source;
        write(source, clip);
        std::error_code absent;
        const auto before = fs::last_write_time(media / row.expected, absent);

        const fs::path copy = this->copy(source);
        EXPECT_EQ(copy, media / row.expected);
        EXPECT_EQ(base::readFile(copy), clip);
        EXPECT_EQ(progress.back(), static_cast<std::int64_t>(clip.size()));
        EXPECT_EQ(names(media).size(), row.inMedia.size() + (row.copied ? 1 : 0));
        EXPECT_EQ(made, row.copied) << "what a stopped import would remove";
        if (!row.copied) {
            EXPECT_EQ(fs::last_write_time(copy), before);
        }
        EXPECT_THAT(quarrow::testing::partFilesIn(media), ::testing::IsEmpty());
    }
}

// Two cards' GX010045 with the same numbers: the second card's chapters went under " 2" where their names were
// taken and under their own names where not, so that its second chapter joined the first card's recording.
TEST_F(MediaCopierTest, TheChaptersOfOneRecordingAreCopiedUnderOneNumber) {
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, unsigned>> inMedia;  // name, seed of its bytes
        std::vector<std::string> chapters;                      // on the card, seeds 1, 2, …
        std::vector<std::string> besides;                       // as the card names them
        std::vector<std::string> expected;
        std::vector<bool> made;
    };
    const Row rows[] = {
        {"free names",
         {},
         {"GX010045.MP4", "GX020045.MP4"},
         {"GX030045.MP4"},
         {"GX010045.MP4", "GX020045.MP4"},
         {true, true}},
        {"the first chapter's name taken",
         {{"GX010045.MP4", 9}},
         {"GX010045.MP4", "GX020045.MP4"},
         {"GX030045.MP4"},
         {"GX010045 2.MP4", "GX020045 2.MP4"},
         {true, true}},
        {"the second chapter's name taken",
         {{"GX020045.MP4", 9}},
         {"GX010045.MP4", "GX020045.MP4"},
         {"GX030045.MP4"},
         {"GX010045 2.MP4", "GX020045 2.MP4"},
         {true, true}},
        {"another recording's next chapter there",
         {{"GX010045.MP4", 9}},
         {"GX020045.MP4"},
         {"GX010045.MP4", "GX030045.MP4"},
         {"GX020045 2.MP4"},
         {true}},
        {"and under the next number too",
         {{"GX030045.MP4", 9}, {"GX010045 2.MP4", 8}},
         {"GX010045.MP4", "GX020045.MP4"},
         {"GX030045.MP4"},
         {"GX010045 3.MP4", "GX020045 3.MP4"},
         {true, true}},
        {"copied before",
         {{"GX010045.MP4", 1}, {"GX020045.MP4", 2}},
         {"GX010045.MP4", "GX020045.MP4"},
         {"GX030045.MP4"},
         {"GX010045.MP4", "GX020045.MP4"},
         {false, false}},
        // As earlier versions named each chapter on its own: the copies projects name are found again.
        {"copied before, each chapter under its own number",
         {{"GX010045.MP4", 9}, {"GX010045 2.MP4", 1}, {"GX020045.MP4", 2}},
         {"GX010045.MP4", "GX020045.MP4"},
         {"GX030045.MP4"},
         {"GX010045 2.MP4", "GX020045.MP4"},
         {false, false}},
        {"partly copied before",
         {{"GX010045.MP4", 9}, {"GX010045 2.MP4", 1}},
         {"GX010045.MP4", "GX020045.MP4"},
         {"GX030045.MP4"},
         {"GX010045 2.MP4", "GX020045 2.MP4"},
         {false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(media);
        fs::create_directories(media);
        fs::remove_all(sources);
        fs::create_directories(sources);
        for (const auto& [name, seed] : row.inMedia) write(media / name, bytes(5000, seed));
        std::vector<fs::path> chapters;
        for (unsigned i = 0; i < row.chapters.size(); ++i) {
            chapters.push_back(sources / row.chapters[i]);
            write(chapters.back(), bytes(5000, i + 1));
        }
        std::vector<fs::path> besides;
        for (const auto& name : row.besides) besides.push_back(sources / name);

        const auto copies = MediaCopier::copyRecording(chapters, besides, media, {}, {}, {});
        ASSERT_EQ(copies.size(), chapters.size());
        for (std::size_t i = 0; i < copies.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(copies[i].error);
            EXPECT_EQ(copies[i].path, media / row.expected[i]);
            EXPECT_EQ(copies[i].made, row.made[i]);
            EXPECT_EQ(base::readFile(copies[i].path), bytes(5000, static_cast<unsigned>(i + 1)));
        }
        for (const auto& [name, seed] : row.inMedia) EXPECT_EQ(base::readFile(media / name), bytes(5000, seed));
        EXPECT_THAT(quarrow::testing::partFilesIn(media), ::testing::IsEmpty());
    }
}

// A chapter that cannot be read is named and used where it is; the others are copied under the number their
// recording takes.
TEST_F(MediaCopierTest, AChapterThatCannotBeCopiedLeavesTheOthersToTheirNumber) {
    write(media / "GX010045.MP4", bytes(5000, 9));
    write(sources / "GX010045.MP4", bytes(5000, 1));
    write(sources / "GX030045.MP4", bytes(5000, 3));
    const std::vector<fs::path> chapters = {sources / "GX010045.MP4", sources / "GX020045.MP4",
                                            sources / "GX030045.MP4"};
    std::vector<std::size_t> reported;
    const auto copies = MediaCopier::copyRecording(
        chapters, {}, media, [&](std::size_t index, std::int64_t) { reported.push_back(index); }, {}, {});
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].path, media / "GX010045 2.MP4");
    EXPECT_EQ(copies[1].path, sources / "GX020045.MP4");
    EXPECT_THAT([&] { std::rethrow_exception(copies[1].error); },
                ThrowsMessage<base::FileError>(HasSubstr((sources / "GX020045.MP4").string())));
    EXPECT_EQ(copies[2].path, media / "GX030045 2.MP4");
    EXPECT_TRUE(copies[0].made && copies[2].made);
    EXPECT_THAT(reported, ::testing::Contains(0u));
    EXPECT_THAT(reported, ::testing::Contains(2u));
    EXPECT_THAT(reported, ::testing::Not(::testing::Contains(1u)));
    EXPECT_THAT(names(media), ElementsAre("GX010045 2.MP4", "GX010045.MP4", "GX030045 2.MP4"));
}

// A recording copied while another card's second chapter of the same numbers is copied: the names of all the
// recording's chapters are its own from the start, not only that of the chapter being copied.
TEST_F(MediaCopierTest, ARecordingBeingCopiedHoldsTheNamesOfAllItsChapters) {
    const std::vector<fs::path> first = {sources / "GX010045.MP4", sources / "GX020045.MP4"};
    fs::create_directories(scratch / "other card");
    const fs::path second = scratch / "other card/GX020045.MP4";
    write(first[0], bytes(2 * kMiB, 1));
    write(first[1], bytes(2 * kMiB, 2));
    write(second, bytes(2 * kMiB, 3));
    std::optional<fs::path> other;
    const auto progress = [&](std::size_t, std::int64_t) {
        if (!other) other = MediaCopier::copy(second, media, {});
    };
    const auto copies =
        MediaCopier::copyRecording(first, {}, media, progress, {}, {.oneVolumeStep = kMiB, .clone = false});
    ASSERT_TRUE(other);
    EXPECT_EQ(copies[0].path, media / "GX010045.MP4");
    EXPECT_EQ(copies[1].path, media / "GX020045.MP4");
    EXPECT_EQ(*other, media / "GX020045 2.MP4");
    EXPECT_TRUE(base::readFile(copies[0].path) == bytes(2 * kMiB, 1));
    EXPECT_TRUE(base::readFile(copies[1].path) == bytes(2 * kMiB, 2));
    EXPECT_TRUE(base::readFile(*other) == bytes(2 * kMiB, 3));
    EXPECT_THAT(quarrow::testing::partFilesIn(media), ::testing::IsEmpty());
}

TEST_F(MediaCopierTest, ANameTakenByAFolderOrALinkIsPassedOver) {
    const std::string clip = bytes(100);
    write(sources / "a.MP4", clip);
    write(sources / "b.MP4", clip);
    fs::create_directory(media / "a.MP4");
    fs::create_symlink(sources / "b.MP4", media / "b.MP4");  // points at an identical file, yet is no copy
    EXPECT_EQ(copy(sources / "a.MP4"), media / "a 2.MP4");
    EXPECT_EQ(copy(sources / "b.MP4"), media / "b 2.MP4");
    EXPECT_EQ(base::readFile(media / "b 2.MP4"), clip);
}

TEST_F(MediaCopierTest, AFileOfTheSameSizeIsReusedOnlyWhenItsSampledBlocksMatch) {
    struct Row {
        const char* what;
        std::int64_t size;
        std::optional<std::int64_t> changedByte;  // in the file already in "media"
        bool reused;
    };
    const std::int64_t big = 4 * kMiB + 123;
    const Row rows[] = {
        {"identical", big, std::nullopt, true},
        {"first block differs", big, 0, false},
        {"middle block differs", big, big / 2, false},
        {"last byte differs", big, big - 1, false},
        {"last block's first byte differs", big, big - kMiB, false},
        // Between the samples: the price of reading three blocks instead of the whole recording.
        {"a byte between the samples differs", big, kMiB + 10, true},
        {"a small file is compared whole", 3 * kMiB, kMiB + 10, false},
        {"empty files", 0, std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(media);
        fs::create_directories(media);
        const std::string clip = bytes(row.size, 7);
        std::string there = clip;
        if (row.changedByte) there[static_cast<size_t>(*row.changedByte)] ^= 1;
        write(sources / "GX010001.MP4", clip);
        write(media / "GX010001.MP4", there);

        const fs::path copy = this->copy(sources / "GX010001.MP4");
        EXPECT_EQ(copy, media / (row.reused ? "GX010001.MP4" : "GX010001 2.MP4"));
        if (!row.reused) {
            EXPECT_EQ(base::readFile(copy), clip);
        }
        EXPECT_EQ(base::readFile(media / "GX010001.MP4"), there);  // never overwritten
    }
}

struct Route {
    const char* what;
    bool otherVolume;
    MediaCopier::Options options;
    std::vector<std::int64_t> steps;  // the progress of a file of 2 MiB + 1000 bytes; empty where it may vary
};

std::vector<Route> routes() {
    const std::int64_t size = 2 * kMiB + 1000;
    return {
        {"one volume, in the kernel", false, {.oneVolumeStep = kMiB, .clone = false}, {kMiB, 2 * kMiB, size}},
        // A clone where the file system shares blocks, else one in-kernel step of the default size.
        {"one volume, cloned where possible", false, {}, {}},
        {"across volumes", true, {.acrossVolumesStep = kMiB}, {kMiB, 2 * kMiB, size}},
        {"across volumes, default steps", true, {}, {size}},
    };
}

class MediaCopierRoutes : public MediaCopierTest {
protected:
    // The source's folder for the route, or nothing when this system has no second file system.
    std::optional<fs::path> sourceFolder(const Route& route) {
        if (!route.otherVolume) return sources;
        return otherVolume.path();
    }

    OtherVolumeFolder otherVolume;
};

TEST_F(MediaCopierRoutes, EachRouteCopiesInItsStepsAndKeepsTheDates) {
    const std::int64_t size = 2 * kMiB + 1000;
    const std::string clip = bytes(size, 3);
    for (const Route& route : routes()) {
        SCOPED_TRACE(route.what);
        const auto folder = sourceFolder(route);
        if (!folder) {
            std::cout << "No second file system (/dev/shm): " << route.what << " is not tested\n";
            continue;
        }
        fs::remove_all(media);
        fs::create_directories(media);
        const fs::path source = *folder / "GX010001.MP4";
        write(source, clip);
        // A date with nanoseconds in the past, for the access and the modification time alike.
        const timespec times[2] = {{1'600'000'000, 123'456'789}, {1'500'000'000, 987'654'321}};
        ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

        const fs::path copy = this->copy(source, route.options);
        struct stat copied {};
        ASSERT_EQ(::stat(copy.c_str(), &copied), 0);  // before reading it moves the access time
        EXPECT_EQ(base::readFile(copy), clip);
        if (!route.steps.empty()) {
            EXPECT_EQ(progress, route.steps);
        }
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), size);
        EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec);
        EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec);
        EXPECT_EQ(copied.st_atim.tv_sec, times[0].tv_sec);
        EXPECT_EQ(copied.st_atim.tv_nsec, times[0].tv_nsec);
        EXPECT_THAT(names(media), ElementsAre("GX010001.MP4"));
    }
}

TEST_F(MediaCopierRoutes, AStopLeavesNothingBehind) {
    const std::int64_t size = 2 * kMiB + 1000;
    const std::string clip = bytes(size, 4);
    for (const Route& route : routes()) {
        SCOPED_TRACE(route.what);
        const auto folder = sourceFolder(route);
        if (!folder) {
            std::cout << "No second file system (/dev/shm): " << route.what << " is not tested\n";
            continue;
        }
        const fs::path source = *folder / "GX010001.MP4";
        write(source, clip);
        std::stop_source stop;
        std::vector<std::int64_t> seen;
        // Asked from the first progress call: the copy goes no further than that step.
        const auto progress = [&](std::int64_t done) {
            seen.push_back(done);
            stop.request_stop();
        };
        EXPECT_THROW(MediaCopier::copy(source, media, progress, stop.get_token(), route.options),
                     base::CancellationError);
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_THAT(names(media), ::testing::IsEmpty());

        // Asked before the copy: nothing is read or made.
        EXPECT_THROW(MediaCopier::copy(source, media, progress, stop.get_token(), route.options),
                     base::CancellationError);
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_THAT(names(media), ::testing::IsEmpty());
    }
}

TEST_F(MediaCopierTest, ACopyInProgressHoldsItsNameAgainstAnotherOfTheSameName) {
    // Cameras number their files alike: two cards imported at once bring two different GX010001.MP4.
    const std::string first = bytes(3 * kMiB, 5);
    const std::string second = bytes(3 * kMiB, 6);
    write(sources / "GX010001.MP4", first);
    fs::create_directories(scratch / "other card");
    write(scratch / "other card/GX010001.MP4", second);
    std::optional<fs::path> other;
    const auto progress = [&](std::int64_t) {
        if (!other) other = MediaCopier::copy(scratch / "other card/GX010001.MP4", media, {});
    };
    const fs::path copy =
        MediaCopier::copy(sources / "GX010001.MP4", media, progress, {}, {.oneVolumeStep = kMiB, .clone = false});
    EXPECT_EQ(copy, media / "GX010001.MP4");
    ASSERT_TRUE(other);
    EXPECT_EQ(*other, media / "GX010001 2.MP4");
    EXPECT_EQ(base::readFile(copy), first);
    EXPECT_EQ(base::readFile(*other), second);
}

// A copy killed at any of its steps: never a file under the clip's name until it is whole, and the next
// open takes what it left, so that the copy made again has the clip's own name.
TEST_F(MediaCopierTest, ACopyKilledAtAnyStepLeavesNoFileUnderTheClipsName) {
    const std::string clip = bytes(3 * kMiB + 5, 9);
    write(sources / "GX010001.MP4", clip);
    const MediaCopier::Options steps{.oneVolumeStep = kMiB, .clone = false};  // reports after each MiB
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(quarrow::testing::killedWhile([&] {
            int reports = 0;
            const auto progress = [&](std::int64_t) {
                if (++reports == step) quarrow::testing::dieNow();
            };
            MediaCopier::copy(sources / "GX010001.MP4", media, progress, {}, steps);
        }));
        const auto left = names(media);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(base::isPartFileOf(left.front(), "GX010001.MP4")) << left.front();
        EXPECT_THAT(MediaCopier::removeLeftovers(media), ElementsAre(media / left.front()));
        EXPECT_THAT(names(media), ::testing::IsEmpty());
    }
    EXPECT_EQ(copy(sources / "GX010001.MP4", steps), media / "GX010001.MP4");
    EXPECT_EQ(base::readFile(media / "GX010001.MP4"), clip);
}

// Two copies that chose one name at once, one finishing while the other copies: the first keeps the name,
// the other is never renamed over it.
TEST_F(MediaCopierTest, ANameTakenWhileCopyingIsNeverReplaced) {
    const std::string clip = bytes(3 * kMiB, 10);
    write(sources / "GX010001.MP4", clip);
    const struct {
        const char* what;
        std::string landed;
        fs::path expected;
    } rows[] = {
        {"another recording", bytes(3 * kMiB, 11), media / "GX010001 2.MP4"},
        {"the same recording, copied twice at once", clip, media / "GX010001.MP4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(media);
        fs::create_directories(media);
        bool landed = false;
        const auto progress = [&](std::int64_t) {
            if (!std::exchange(landed, true)) write(media / "GX010001.MP4", row.landed);
        };
        const fs::path copy =
            MediaCopier::copy(sources / "GX010001.MP4", media, progress, {}, {.oneVolumeStep = kMiB, .clone = false});
        EXPECT_EQ(copy, row.expected);
        EXPECT_TRUE(base::readFile(media / "GX010001.MP4") == row.landed) << "the file that landed first stays";
        EXPECT_TRUE(base::readFile(copy) == clip);
        EXPECT_THAT(quarrow::testing::partFilesIn(media), ::testing::IsEmpty());
    }
}

// What an earlier copier left when it died: the empty file that held the copy's name beside the part file it
// was filling. Both go when the project opens again; what a running copy fills, and files of the rider's, stay.
TEST_F(MediaCopierTest, LeftoversOfCopiesThatDiedGoButNeverWhatACopyFills) {
    enum class Part { none, leftByTheDead, heldByACopy };
    struct Row {
        const char* what;
        std::string name;
        std::function<void(const fs::path&)> make;  // what stands at the name
        Part part;
        bool nameGoes;
    };
    const auto empty = [](const fs::path& at) { write(at, ""); };
    const std::string longName = std::string(240, 'r') + ".MP4";  // its part file's name is shortened
    const Row rows[] = {
        {"an empty file and the dead copy's part file", "GX010001.MP4", empty, Part::leftByTheDead, true},
        {"a long name and the dead copy's part file", longName, empty, Part::leftByTheDead, true},
        {"an empty file another copy is filling", "GX010001.MP4", empty, Part::heldByACopy, false},
        {"an empty file alone", "GX010001.MP4", empty, Part::none, false},
        {"a file with something in it", "GX010001.MP4", [](const fs::path& at) { write(at, "x"); }, Part::leftByTheDead,
         false},
        {"a link to an empty file", "GX010001.MP4",
         [this](const fs::path& at) {
             write(scratch / "empty", "");
             fs::create_symlink(scratch / "empty", at);
         },
         Part::leftByTheDead, false},
        {"a pipe", "GX010001.MP4", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         Part::leftByTheDead, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(media);
        fs::create_directories(media);
        std::optional<base::PartFile> held;
        fs::path part;
        if (row.part == Part::heldByACopy) {
            held.emplace(media / row.name);
            part = held->partPath();
        } else if (row.part == Part::leftByTheDead) {
            ASSERT_TRUE(quarrow::testing::killedWhile([&] {
                const base::PartFile dying(media / row.name);
                if (::write(dying.descriptor(), "half", 4) == 4) quarrow::testing::dieNow();
            }));
            const auto parts = quarrow::testing::partFilesIn(media);
            ASSERT_EQ(parts.size(), 1u);
            part = parts.front();
        }
        // Made after the part file, which a writer now makes only for a regular file or none (an earlier
        // version of the copier made one whatever stood at the name).
        row.make(media / row.name);
        // Another file's part file, filled now, says nothing about this name.
        const base::PartFile others(media / ("other " + row.name));

        const auto removed = MediaCopier::removeLeftovers(media);
        EXPECT_EQ(fs::exists(fs::symlink_status(media / row.name)), !row.nameGoes);
        if (row.part == Part::leftByTheDead) {
            EXPECT_FALSE(fs::exists(part)) << "the dead copy's part file is removed";
        }
        if (row.part == Part::heldByACopy) {
            EXPECT_TRUE(fs::exists(part));
        }
        EXPECT_TRUE(fs::exists(others.partPath()));
        EXPECT_EQ(removed.size(), (row.part == Part::leftByTheDead ? 1u : 0u) + (row.nameGoes ? 1u : 0u));
    }
}

TEST_F(MediaCopierTest, FailuresNameTheFileAndLeaveNothingBehind) {
    EXPECT_THAT([&] { copy(sources / "missing.MP4"); },
                ThrowsMessage<base::FileError>(HasSubstr((sources / "missing.MP4").string())));
    EXPECT_THAT([&] { copy(sources); }, ThrowsMessage<base::FileError>(HasSubstr("not a file")));

    write(sources / "a.MP4", bytes(3 * kMiB));
    EXPECT_THAT(([&] { MediaCopier::copy(sources / "a.MP4", scratch / "no such folder", {}); }),
                ThrowsMessage<base::FileError>(HasSubstr((scratch / "no such folder/a.MP4").string())));

    {
        // The disk fills up part way through.
        const quarrow::testing::FileSizeLimit limit(kMiB + kMiB / 2);
        EXPECT_THAT([&] { copy(sources / "a.MP4", {.oneVolumeStep = kMiB, .clone = false}); },
                    ThrowsMessage<base::FileError>(HasSubstr((media / "a.MP4").string())));
    }
    EXPECT_THAT(names(media), ::testing::IsEmpty());
}

// A pipe with no writer would hold the copy in its open for ever; devices have no size to stop at.
TEST_F(MediaCopierTest, ASourceThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const fs::path pipe = sources / "GX010001.MP4";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& source : {fs::path("/dev/zero"), fs::path("/dev/null"), pipe}) {
        SCOPED_TRACE(source);
        EXPECT_THAT([&] { copy(source); },
                    ThrowsMessage<base::FileError>(AllOf(HasSubstr(source.string()), HasSubstr("not a file"))));
        EXPECT_THAT(names(media), ::testing::IsEmpty());
    }
}

// A clip still being written (a camera on USB, a download) is copied as it was when the copy began.
TEST_F(MediaCopierRoutes, ACopyTakesTheSourceAtTheSizeItHadWhenItBegan) {
    const std::int64_t size = 2 * kMiB + 1000;
    const std::string clip = bytes(size, 5);
    for (const Route& route : routes()) {
        SCOPED_TRACE(route.what);
        const auto folder = sourceFolder(route);
        if (!folder) {
            std::cout << "No second file system (/dev/shm): " << route.what << " is not tested\n";
            continue;
        }
        fs::remove_all(media);
        fs::create_directories(media);
        const fs::path source = *folder / "GX010001.MP4";
        write(source, clip);
        // Once: a copier that reads on to the end would otherwise never get there.
        bool grown = false;
        const auto grow = [&](std::int64_t) {
            if (!std::exchange(grown, true)) std::ofstream(source, std::ios::binary | std::ios::app) << bytes(kMiB, 6);
        };
        const fs::path copy = MediaCopier::copy(source, media, grow, {}, route.options);
        EXPECT_EQ(base::readFile(copy), clip);
    }
}

TEST(MediaCopier, SizeIsZeroWhenThereIsNoFile) {
    const quarrow::testing::ScratchDirectory scratch;
    write(scratch / "a", "12345");
    EXPECT_EQ(MediaCopier::size(scratch / "a"), 5);
    EXPECT_EQ(MediaCopier::size(scratch / "missing"), 0);
    EXPECT_EQ(MediaCopier::size(scratch.path()), 0);
}

}  // namespace
}  // namespace quarrow::app
