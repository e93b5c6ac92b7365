/*
 * Checks how files picked from Photos are kept and then imported. The first tests call
 * PhotosCopies::keep directly with a scratch folder: it returns the path to use, and its flag says
 * whether the source is copied and left alone or is a temporary file that must be gone afterwards.
 * Names, reuse, dates, refusals and two keepings at once are covered there. The later tests send
 * whole picks through MediaLibrary::importFromPhotos, which keeps the files, imports the kept
 * paths and takes back copies the import refused; all but the empty pick wait for its callback.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/PhotoItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/PhotosCopies.h"
#include "QuarrowKit/Project/Photo.h"
#include "Support/FileSizeLimit.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <latch>
#include <thread>
#include <utility>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using quarrow::testing::namesIn;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;
using testing::waitFor;

// A scratch place for sources and for the folder they are kept in. `folder` is only named here,
// not created: the first keep has to make it.
struct Kept {
    quarrow::testing::ScratchDirectory scratch;
    fs::path folder = scratch / "From Photos";
    // Makes the parent folders first, so that sources of one name can lie in different subfolders.
    fs::path write(const std::string& relative, std::string_view bytes) {
        const fs::path file = scratch / relative;
        fs::create_directories(file.parent_path());
        base::writeFileAtomically(file, bytes);
        return file;
    }
};

TEST(PhotosCopies, TheSameNameSizeAndContentIsReusedAnythingElseGetsTheNextNumber) {
    Kept k;
    const auto a = k.write("library/a/IMG_1.jpg", "12345");
    const auto sameBytes = k.write("library/b/IMG_1.jpg", "12345");
    // Five bytes like the first file, so the size cannot tell them apart and the content has to be
    // compared.
    const auto sameSize = k.write("library/c/IMG_1.jpg", "abcde");
    const auto longer = k.write("library/d/IMG_1.jpg", "123456");

    EXPECT_EQ(PhotosCopies::keep(a, true, k.folder), k.folder / "IMG_1.jpg");
    EXPECT_EQ(PhotosCopies::keep(a, true, k.folder), k.folder / "IMG_1.jpg");  // picked again
    EXPECT_EQ(PhotosCopies::keep(sameBytes, true, k.folder), k.folder / "IMG_1.jpg");
    // A camera's counter starts again: one name and one size, another photo.
    EXPECT_EQ(PhotosCopies::keep(sameSize, true, k.folder), k.folder / "IMG_1 2.jpg");
    // Six bytes match neither "IMG_1" nor "IMG_1 2", so the search goes on to 3. The number stands
    // before the extension and starts at 2.
    EXPECT_EQ(PhotosCopies::keep(longer, true, k.folder), k.folder / "IMG_1 3.jpg");
    // A repeated pick must look through the numbered names too: "IMG_1" differs, "IMG_1 2" matches
    // and is returned, and no fourth file appears.
    EXPECT_EQ(PhotosCopies::keep(sameSize, true, k.folder), k.folder / "IMG_1 2.jpg");
    EXPECT_EQ(PhotosCopies::keep(longer, true, k.folder), k.folder / "IMG_1 3.jpg");
    // In byte order a space comes before a dot, so the numbered names stand before the plain one.
    EXPECT_EQ(namesIn(k.folder), (std::vector<std::string>{"IMG_1 2.jpg", "IMG_1 3.jpg", "IMG_1.jpg"}));
    EXPECT_EQ(base::readFile(k.folder / "IMG_1.jpg"), "12345");
    EXPECT_EQ(base::readFile(k.folder / "IMG_1 2.jpg"), "abcde");
    // Library files are copied, never moved.
    EXPECT_TRUE(fs::exists(a) && fs::exists(sameBytes) && fs::exists(sameSize) && fs::exists(longer));
}

TEST(PhotosCopies, FilesOfOneNameAndSizeAreToldApartByTheirFirstMiddleAndLastBlocks) {
    // 1 MiB, so that the three sampled blocks are apart from one another.
    std::string original(1 << 20, '\0');
    // The pattern repeats every 251 bytes, which does not divide a power of two, so the start and
    // the middle hold different bytes: 0 at offset 0, 96 at offset 524288. A block read from the
    // wrong place would not pass for the right one.
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>(i * 131 % 251);
    const struct {
        const char* name;
        std::size_t changed;  // the byte that differs; npos: none
        const char* expected;
    } rows[] = {
        {"the same bytes", std::string::npos, "GX010001.MP4"},
        {"the first byte", 0, "GX010001 2.MP4"},
        {"the middle", original.size() / 2, "GX010001 2.MP4"},
        {"the last byte", original.size() - 1, "GX010001 2.MP4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so that the numbering starts again and a changed file gets 2.
        Kept k;
        ASSERT_EQ(PhotosCopies::keep(k.write("library/GX010001.MP4", original), true, k.folder),
                  k.folder / "GX010001.MP4");
        std::string other = original;
        // XOR with a value other than zero always changes the byte and leaves the length as it
        // was, so only the content differs.
        if (row.changed != std::string::npos) other[row.changed] = static_cast<char>(other[row.changed] ^ 0x5A);
        EXPECT_EQ(PhotosCopies::keep(k.write("other/GX010001.MP4", other), true, k.folder), k.folder / row.expected);
        EXPECT_EQ(base::readFile(k.folder / row.expected), other);
    }
}

TEST(PhotosCopies, TemporaryFilesAreMovedOrRemovedWhenAlreadyKept) {
    Kept k;
    const auto first = k.write("tmp/1/clip", "data");
    EXPECT_EQ(PhotosCopies::keep(first, false, k.folder), k.folder / "clip");
    EXPECT_FALSE(fs::exists(first));
    // The same bytes under the same name: the kept file is returned and this source is deleted,
    // not moved in under a number.
    const auto again = k.write("tmp/2/clip", "data");
    EXPECT_EQ(PhotosCopies::keep(again, false, k.folder), k.folder / "clip");
    EXPECT_FALSE(fs::exists(again));
    const auto sameSize = k.write("tmp/3/clip", "DATA");
    // Without an extension the number goes at the end of the name.
    EXPECT_EQ(PhotosCopies::keep(sameSize, false, k.folder), k.folder / "clip 2");
    EXPECT_FALSE(fs::exists(sameSize));
    const auto other = k.write("tmp/4/clip", "other");
    EXPECT_EQ(PhotosCopies::keep(other, false, k.folder), k.folder / "clip 3");
    // Four files were handed over and three are kept, since the second was already there.
    EXPECT_EQ(namesIn(k.folder), (std::vector<std::string>{"clip", "clip 2", "clip 3"}));
    EXPECT_EQ(base::readFile(k.folder / "clip"), "data");
    EXPECT_EQ(base::readFile(k.folder / "clip 2"), "DATA");
}

TEST(PhotosCopies, CopiesCountTheirBytesAndFailuresLeaveNothingBehind) {
    Kept k;
    const std::string bytes(3 << 20, 'x');
    const auto video = k.write("library/GX010001.MP4", bytes);
    std::int64_t copied = 0;
    // The callback gets the running total, not the size of a step, so the last value it stores
    // must be the whole 3145728 bytes.
    EXPECT_EQ(PhotosCopies::keep(video, true, k.folder, [&](std::int64_t done) { copied = done; }),
              k.folder / "GX010001.MP4");
    EXPECT_EQ(copied, static_cast<std::int64_t>(bytes.size()));

    const auto stopped = k.write("library/other/clip.mov", "abc");
    std::stop_source stop;
    // The stop is requested before the call, so it has to be noticed even for a file of three
    // bytes.
    stop.request_stop();
    EXPECT_THROW(PhotosCopies::keep(stopped, true, k.folder, nullptr, stop.get_token()), base::CancellationError);
    EXPECT_EQ(namesIn(k.folder), std::vector<std::string>{"GX010001.MP4"});  // no part file left

    // A source that does not exist ends in a FileError that names it, and the folder must still
    // hold the video alone.
    EXPECT_THAT([&] { PhotosCopies::keep(k.scratch / "gone.jpg", true, k.folder); },
                ThrowsMessage<base::FileError>(HasSubstr("gone.jpg")));
    EXPECT_EQ(namesIn(k.folder), std::vector<std::string>{"GX010001.MP4"});
}

// A photo without a camera date is dated by its file's modification time: the kept file, a copy of a library
// file or a temporary file moved in, keeps it, and with it the photo's date.
TEST(PhotosCopies, AKeptFileKeepsTheDatesOfThePhoto) {
    for (const bool isOriginal : {true, false}) {
        SCOPED_TRACE(isOriginal ? "copied" : "moved");
        Kept k;
        const auto photo = k.scratch / "library" / "portrait.jpg";
        fs::create_directories(photo.parent_path());
        fs::copy_file(quarrow::testing::sharedFixture("photos/portrait_6.jpg"), photo);
        // The order is utimensat's: access time first, modification time second. The two differ,
        // so that a swap shows, and both have nanoseconds, so that a copy keeping whole seconds
        // alone fails.
        const std::array<timespec, 2> times{timespec{1559383200, 123456789}, timespec{1559383100, 987654321}};
        ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times.data(), 0), 0);

        const auto kept = PhotosCopies::keep(photo, isOriginal, k.folder);
        ASSERT_NE(kept, photo);
        struct stat info {};
        // The times are read before Photo::load opens the file, because reading it may move the
        // access time.
        ASSERT_EQ(::stat(kept.c_str(), &info), 0);
        EXPECT_EQ(info.st_atim.tv_sec, times[0].tv_sec);
        EXPECT_EQ(info.st_atim.tv_nsec, times[0].tv_nsec);
        EXPECT_EQ(info.st_mtim.tv_sec, times[1].tv_sec);
        EXPECT_EQ(info.st_mtim.tv_nsec, times[1].tv_nsec);
        // A double of this size steps by about 0.24 microseconds, so the nanoseconds are rounded
        // in the expected date.
        EXPECT_EQ(Photo::load(kept)->captureDate(), base::Date{1559383100 + 987654321 / 1e9});
    }
}

// Two editors keeping two phones' IMG_0001.JPG at once: each chose the free name, and the copy that finished
// second replaced the first, so that both projects named one photo. Here the other editor's copy lands while
// this one is written.
TEST(PhotosCopies, ANameTakenWhileCopyingIsNeverReplaced) {
    const struct {
        const char* name;
        std::string landed;
        const char* expected;
    } rows[] = {
        {"another photo of that name", "second phone", "IMG_0001 2.JPG"},
        {"the same photo, kept twice at once", "first phone", "IMG_0001.JPG"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Kept k;
        const auto mine = k.write("phone A/IMG_0001.JPG", "first phone");
        const auto other = k.write("phone B/IMG_0001.JPG", row.landed);
        bool landed = false;
        // The progress callback runs inside the outer keep, which puts the other file's arrival in
        // the middle of the copy without a second thread.
        const auto progress = [&](std::int64_t) {
            // std::exchange returns the old value, so the other file is kept on the first call
            // alone, however many steps the copy reports.
            if (!std::exchange(landed, true)) {
                // The other file gets the plain name, so the copy under way must not have taken
                // that name yet.
                EXPECT_EQ(PhotosCopies::keep(other, true, k.folder), k.folder / "IMG_0001.JPG");
            }
        };
        // With "second phone" landed, the name holds other content and this copy moves on to 2.
        // With "first phone" landed, the content is the same, so the landed file is returned and
        // this copy is dropped.
        EXPECT_EQ(PhotosCopies::keep(mine, true, k.folder, progress), k.folder / row.expected);
        // Shows that the callback ran; otherwise nothing would have landed during the copy.
        EXPECT_TRUE(landed);
        EXPECT_EQ(base::readFile(k.folder / "IMG_0001.JPG"), row.landed) << "the file that landed first stays";
        EXPECT_EQ(base::readFile(k.folder / row.expected), "first phone");
        EXPECT_THAT(quarrow::testing::partFilesIn(k.folder), ::testing::IsEmpty());
    }
}

// The same two editors, each in its own thread, picked from the library or handed a temporary file: both photos
// are kept, each under a name of its own, whichever gets there first.
TEST(PhotosCopies, TwoFilesOfOneNameKeptAtOnceAreBothKept) {
    const struct {
        const char* name;
        bool firstIsOriginal;
        bool secondIsOriginal;
    } rows[] = {{"two picks", true, true}, {"two temporary files", false, false}, {"one of each", true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // How the threads interleave is up to the scheduler, so each pairing is tried 20 times,
        // each time with a new folder.
        for (int round = 0; round < 20; ++round) {
            Kept k;
            // Both files have 64 KiB, so neither the name nor the size tells them apart.
            const auto first = k.write("phone A/IMG_0001.JPG", std::string(64 << 10, 'a'));
            const auto second = k.write("phone B/IMG_0001.JPG", std::string(64 << 10, 'b'));
            // Neither thread passes the latch before both have arrived, so the two keepings start
            // close together.
            std::latch start(2);
            fs::path keptFirst;
            fs::path keptSecond;
            std::thread other([&] {
                start.arrive_and_wait();
                keptSecond = PhotosCopies::keep(second, row.secondIsOriginal, k.folder);
            });
            start.arrive_and_wait();
            keptFirst = PhotosCopies::keep(first, row.firstIsOriginal, k.folder);
            // The join comes before `keptSecond` is read, which the other thread writes, and
            // before the ASSERT below, whose early return would destroy a thread still joinable
            // and end the program.
            other.join();
            ASSERT_NE(keptFirst, keptSecond) << "round " << round;
            EXPECT_EQ(base::readFile(keptFirst), std::string(64 << 10, 'a'));
            EXPECT_EQ(base::readFile(keptSecond), std::string(64 << 10, 'b'));
            // Which photo got the number is left open; a third name, such as a part file, would
            // fail here.
            EXPECT_EQ(namesIn(k.folder), (std::vector<std::string>{"IMG_0001 2.JPG", "IMG_0001.JPG"}));
        }
    }
}

// A pipe with no writer stands for one that never ends; a device would fill the disk (held to 1 MiB here
// so that a copier that takes it runs into the limit rather than on). A temporary pipe is not moved into the
// folder either.
TEST(PhotosCopies, ASourceThatIsNoRegularFileIsRefusedAndNothingIsKept) {
    Kept k;
    const fs::path pipe = k.scratch / "pipe.mov";
    // Opening a pipe for reading normally blocks until a writer opens it, so a keep that opens it
    // that way before looking at its type would hang here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        // /dev/null reads as an empty file, so it is refused for its type and not for what it
        // yields. The pipe comes twice, and the second row needs it to have survived the first.
        fs::path file;
        bool isOriginal;
    } rows[] = {{"/dev/zero", true}, {"/dev/null", true}, {pipe, false}, {pipe, true}};
    const quarrow::testing::FileSizeLimit limit(1 << 20);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.string() + (row.isOriginal ? " picked" : " dropped"));
        EXPECT_THAT(
            [&] { PhotosCopies::keep(row.file, row.isOriginal, k.folder); },
            ThrowsMessage<base::FileError>(AllOf(StartsWith(row.file.string()), HasSubstr("isn't a regular file"))));
        // Either is accepted: a refusal before the folder is made, or an empty folder.
        EXPECT_TRUE(!fs::exists(k.folder) || fs::is_empty(k.folder));
        EXPECT_TRUE(fs::is_fifo(pipe));
    }
}

TEST(PhotosImport, PickedFilesAreKeptCountedAndImported) {
    testing::ModelFixture f;
    const fs::path canon = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");
    const fs::path portrait = quarrow::testing::sharedFixture("photos/portrait_6.jpg");
    std::vector<int> counts;
    // The observers are attached before the pick starts, so that the first values are recorded
    // too.
    observe(&f.model, {AppModel::Field::photosCopying}, &f.model, [&] { counts.push_back(f.model.photosCopying()); });
    std::vector<std::optional<double>> progress;
    observe(&f.model, {AppModel::Field::photosProgress}, &f.model,
            [&] { progress.push_back(f.model.photosProgress()); });
    bool done = false;
    MediaLibrary::of(f.model).importFromPhotos({canon, portrait}, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The count starts at the size of the pick and falls by one for each file: 2, 1, 0.
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 0}));
    // Each file starts at nothing copied; the pick ends without progress.
    ASSERT_GE(progress.size(), 2u);
    // A progress of 0.0 and no progress at all are different values here, which is why the list
    // holds optionals.
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), std::nullopt);
    ASSERT_EQ(f.model.photos().size(), 2u);
    // The photos come in the order they were picked, and their paths are those of the kept copies,
    // not of the sources.
    EXPECT_EQ(f.model.photos()[0]->photo()->url(), MediaLibrary::photosCopiesFolder() / "Canon_40D.jpg");
    EXPECT_EQ(f.model.photos()[1]->photo()->url(), MediaLibrary::photosCopiesFolder() / "portrait_6.jpg");
    EXPECT_TRUE(fs::exists(canon));
    EXPECT_EQ(f.model.errorMessage(), std::nullopt);
}

TEST(PhotosImport, AFileThatCannotBeKeptIsReportedAndTheOthersImport) {
    testing::ModelFixture f;
    quarrow::testing::ScratchDirectory scratch;
    bool done = false;
    // The missing file comes first, so the import of the second shows that a failure does not end
    // the pick.
    MediaLibrary::of(f.model).importFromPhotos(
        {scratch / "missing.jpg", quarrow::testing::sharedFixture("photos/Canon_40D.jpg")}, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_THAT(f.model.errorMessage().value_or(""), StartsWith("Couldn't get that from Photos: "));
    EXPECT_THAT(f.model.errorMessage().value_or(""), HasSubstr("missing.jpg"));
    EXPECT_EQ(f.model.photos().size(), 1u);
    // A file that failed has to be counted down as well, or the count would stay at 1.
    EXPECT_EQ(f.model.photosCopying(), 0);
}

// Files picked from Photos that the import then refused (a project file, a photo that is no picture) stayed copied
// in "From Photos", there for nobody. Their copies go; what came in stays, and so does a copy an earlier pick left
// there, which this pick did not make.
TEST(PhotosImport, ACopyTheImportRefusesGoesAndOnlyWhatCameInStays) {
    testing::ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    const fs::path folder = MediaLibrary::photosCopiesFolder();
    const fs::path trip = scratch / "Trip.json";
    // Keeping this file succeeds; it is the import that refuses it. Its copy therefore exists for
    // a while and has to be removed.
    base::writeFileAtomically(trip, R"({"version": 1, "rides": []})");
    const fs::path broken = scratch / "Broken.jpg";
    base::writeFileAtomically(broken, "no picture in here");
    const fs::path notes = scratch / "Notes.mov";
    base::writeFileAtomically(notes, "kept by an earlier pick");
    fs::create_directories(folder);
    // The same name and bytes as the picked Notes.mov: keep returns this file and makes no new
    // one. Other bytes would have given the pick a "Notes 2.mov" of its own.
    base::writeFileAtomically(folder / "Notes.mov", "kept by an earlier pick");
    const fs::path canon = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");

    bool done = false;
    // The one good photo stands between refused files, so a refusal before or after it must not
    // cost it its copy.
    MediaLibrary::of(f.model).importFromPhotos({trip, canon, broken, notes}, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    const std::string message = f.model.errorMessage().value_or("");
    EXPECT_THAT(message, AllOf(HasSubstr("Trip.json"), HasSubstr("Broken.jpg"), HasSubstr("Notes.mov")));
    ASSERT_EQ(f.model.photos().size(), 1u);
    EXPECT_EQ(f.model.photos()[0]->photo()->url(), folder / "Canon_40D.jpg");
    EXPECT_TRUE(fs::exists(folder / "Canon_40D.jpg"));
    EXPECT_FALSE(fs::exists(folder / "Trip.json"));
    EXPECT_FALSE(fs::exists(folder / "Broken.jpg"));
    EXPECT_TRUE(fs::exists(folder / "Notes.mov")) << "an earlier pick's copy";
    EXPECT_TRUE(fs::exists(trip) && fs::exists(broken) && fs::exists(notes)) << "the files picked stay where they are";
}

TEST(PhotosImport, APickOfNothingChangesNothing) {
    testing::ModelFixture f;
    int notices = 0;
    QObject::connect(&f.model, &AppModel::changed, &f.model, [&] { ++notices; });
    bool done = false;
    MediaLibrary::of(f.model).importFromPhotos({}, [&] { done = true; });
    // Checked without waiting: for an empty pick the callback runs before importFromPhotos
    // returns.
    EXPECT_TRUE(done);
    // No change is announced, not even a copying count set to 0 again.
    EXPECT_EQ(notices, 0);
}

}  // namespace
}  // namespace quarrow::app
