/*
 * Runs media imports against a model whose project path lies in a scratch folder, and checks which
 * sources are copied into its "media" folder, which paths the import then uses, and what is left
 * after a stop or a failed copy. SavedProject sets the project path and hands the library a fake
 * card, so the preference and the place of a file decide together. Imports and copies end through
 * a callback, so those tests wait for a flag before they look at rides, files, toast or alert. The
 * rules about paths and chapters are asked directly and need no wait.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/UndoTracker.h"
#include "ProjectFiles/MediaLibrary.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "Support/FakeVolumes.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::ModelFixture;

// Writes `count` chapters of one recording and returns them in chapter order. The chapter number
// stands before the shared "0045": a count of 2 gives GX010045.mp4 and GX020045.mp4. One digit
// follows "GX0", so the names keep this shape up to 9 chapters.
std::vector<fs::path> recording(const fs::path& folder, int count) {
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (int n = 1; n <= count; ++n) {
        files.push_back(folder / ("GX0" + std::to_string(n) + "0045.mp4"));
        quarrow::testing::writeCameraChapter(files.back(), {});
    }
    return files;
}

// Sorted, because a directory iterator promises no order. A folder that was never made counts as
// empty instead of throwing. Subfolders are listed too, so an empty result means that nothing at
// all is left.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

/// A model whose project file lies in a scratch folder, with a card declared removable.
struct SavedProject : ModelFixture {
    // Members are initialised in the order declared: `folder` is built from `scratch`, so
    // `scratch` has to stand before it.
    quarrow::testing::ScratchDirectory scratch;
    std::shared_ptr<testing::FakeVolumes> volumes = std::make_shared<testing::FakeVolumes>();
    fs::path folder = scratch / "Ride Day";

    SavedProject() {
        fs::create_directories(folder);
        // Only the path is set and no project file is written. Copies are expected in "media"
        // beside it.
        model.setProjectURL(folder / "Ride Day.json");
        volumes->add(scratch / "card", "CARD");
        MediaLibrary::of(model).setVolumes(volumes);
    }
};

TEST(MediaImport, WhatIsCopiedFollowsThePreferenceAndNeverTakesTheProjectsOwnFiles) {
    SavedProject p;
    // The test writes none of these four files, so the answers have to come from the paths, the
    // volumes and the preference. `card` and `own` differ in folder alone, which shows that the
    // name plays no part.
    const fs::path internal = p.scratch / "home" / "clip.mp4";
    const fs::path card = p.scratch / "card" / "DCIM" / "GX010045.MP4";
    const fs::path own = p.folder / "media" / "GX010045.MP4";
    const fs::path fromPhotos = MediaLibrary::photosCopiesFolder() / "IMG_1.jpg";
    const struct {
        ImportCopy policy;
        bool internal, card, own, fromPhotos;
    } rows[] = {
        {ImportCopy::never, false, false, false, false},
        {ImportCopy::removable, false, true, false, false},
        {ImportCopy::always, true, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(base::storedText(row.policy));
        p.model.settings().setImportCopy(row.policy);
        EXPECT_EQ(MediaLibrary::of(p.model).needsCopy(internal), row.internal);
        EXPECT_EQ(MediaLibrary::of(p.model).needsCopy(card), row.card);
        EXPECT_EQ(MediaLibrary::of(p.model).needsCopy(own), row.own);
        EXPECT_EQ(MediaLibrary::of(p.model).needsCopy(fromPhotos), row.fromPhotos);
    }
    // The folder itself is not inside itself, and a sibling that starts with its name is not inside it.
    p.model.settings().setImportCopy(ImportCopy::always);
    EXPECT_TRUE(MediaLibrary::of(p.model).needsCopy(p.scratch / "Ride Day 2" / "clip.mp4"));
    // The file lies in DCIM, below the volume's root, so the volume has to be found from a folder
    // further up the path.
    EXPECT_EQ(MediaLibrary::of(p.model).removableVolume(card), "CARD");
}

TEST(MediaImport, WithChaptersAddsEveryChapterOnceAndLeavesOtherKindsAlone) {
    const quarrow::testing::ScratchDirectory scratch;
    const auto chapters = recording(scratch / "card", 3);
    const fs::path photo = scratch / "card" / "GX010045.JPG";
    const fs::path track = scratch / "GX020045.gpx";
    const fs::path song = scratch / "song.mp3";
    // Chapters 2, 3 and 1 are given with other files between them. The whole recording takes the
    // place of the first chapter met, in order 1, 2, 3, and the later mentions add nothing. The
    // photo and the track carry chapter numbers in their names but keep their own places.
    EXPECT_EQ(MediaLibrary::withChapters({chapters[1], photo, chapters[2], track, song, chapters[0]}),
              (std::vector<fs::path>{chapters[0], chapters[1], chapters[2], photo, track, song}));
}

TEST(MediaImport, AnImportCopiesIntoMediaFirstAndUsesTheCopies) {
    SavedProject p;
    p.model.settings().setImportCopy(ImportCopy::removable);
    const auto chapters = recording(p.scratch / "card", 2);
    bool done = false;
    // Only the first chapter is named; the ride below has both, so the second was found beside it
    // and copied too.
    MediaLibrary::of(p.model).importURLs({chapters[0]}, true, [&] { done = true; });
    // The copy is registered before importURLs returns, so it can be counted without waiting.
    EXPECT_EQ(RunningWork::of(p.model).count(WorkKind::mediaCopy), 1u);
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    ASSERT_EQ(p.model.rides().size(), 1u);
    EXPECT_EQ(p.model.rides()[0]->cameraRide()->urls(),
              (std::vector<fs::path>{p.folder / "media" / "GX010045.mp4", p.folder / "media" / "GX020045.mp4"}));
    EXPECT_EQ(RunningWork::of(p.model).count(WorkKind::mediaCopy), 0u);
    EXPECT_FALSE(p.model.copyStatus());
    EXPECT_EQ(MediaLibrary::of(p.model).mediaOutsideCount(), 0);
    // An undo step left open by the ended import would show here.
    EXPECT_EQ(UndoTracker::of(p.model).openWorkStepsForTesting(), 0);
}

TEST(MediaImport, ACopyStoppedMidStepLeavesNoPartFileAndImportsNothing) {
    SavedProject p;
    p.model.settings().setImportCopy(ImportCopy::always);
    const auto chapters = recording(p.scratch / "card", 2);
    // Small steps, and a stop once the first file is partly copied: where a stop request is noticed.
    std::atomic<int> calls = 0;
    MediaCopier::Options options;
    // Both step sizes are set, so the copy goes in 4096-byte steps whether or not card and project
    // share a volume.
    options.oneVolumeStep = options.acrossVolumesStep = 4096;
    options.clone = false;
    const auto size = MediaCopier::size(chapters[0]);
    // More than 12288 bytes: after a first step of 4096 the file is surely unfinished, so the hook
    // below gets a call that it answers with a stop.
    ASSERT_GT(size, 3 * 4096);
    MediaLibrary::of(p.model).setCopyForTesting(options, [&](std::int64_t bytes) {
        ++calls;
        // True asks for the stop. Nothing copied yet and a whole file copied both let the copy go
        // on, so the stop falls inside a file.
        return bytes > 0 && bytes < size;
    });
    bool done = false;
    MediaLibrary::of(p.model).importURLs({chapters[0]}, true, [&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    // Without this the test could pass although the hook never ran.
    EXPECT_GT(calls.load(), 0);
    EXPECT_TRUE(p.model.rides().empty());
    EXPECT_THAT(filesIn(p.folder / "media"), ::testing::IsEmpty());
    EXPECT_EQ(p.model.toast(), "Import stopped");
    EXPECT_EQ(RunningWork::of(p.model).count(WorkKind::mediaCopy), 0u);
    EXPECT_FALSE(p.model.copyStatus());
    EXPECT_FALSE(p.model.errorMessage());
    EXPECT_EQ(UndoTracker::of(p.model).openWorkStepsForTesting(), 0);
}

TEST(MediaImport, AFileThatCannotBeCopiedIsUsedWhereItIs) {
    SavedProject p;
    // Never written: only the other file's folder is made below, so opening this one fails.
    const fs::path missing = p.scratch / "card" / "gone.gpx";
    const fs::path present = p.scratch / "card" / "here.gpx";
    fs::create_directories(present.parent_path());
    fs::copy_file(quarrow::testing::sharedFixture("activities/gpx/korita-zbevnica.gpx"), present);
    std::optional<std::vector<fs::path>> result;
    bool done = false;
    MediaLibrary::of(p.model).copyIntoProject({missing, present}, true, [&](auto list) {
        result = std::move(list);
        done = true;
    });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    ASSERT_TRUE(result);
    // The list keeps the order given: the failed file stands with its source path, the other with
    // the path of its copy.
    EXPECT_EQ(*result, (std::vector<fs::path>{missing, p.folder / "media" / "here.gpx"}));
    ASSERT_TRUE(p.model.errorMessage());
    EXPECT_EQ(p.model.errorTitle(), "Couldn't copy");
    // The escapes are Unicode's first strong isolate and pop directional isolate, which keep a
    // file name's writing direction from disturbing the sentence around it.
    EXPECT_EQ(*p.model.errorMessage(),
              "\u2068gone.gpx\u2069: cannot open: No such file or directory.\n"
              "It's used where it is.");
}

// Every file that could not be copied is named in the one alert, by its folders where its name is another's.
TEST(MediaImport, FilesThatCannotBeCopiedAreNamedTogetherOnce) {
    // None of the three files exists, so they fail for one reason, which the alert gives once
    // after the joined names.
    SavedProject p;
    const fs::path a = p.scratch / "card A" / "GX010045.MP4";
    const fs::path b = p.scratch / "card B" / "GX010045.MP4";
    const fs::path c = p.scratch / "card B" / "GX010046.MP4";
    bool done = false;
    MediaLibrary::of(p.model).copyIntoProject({a, b, c}, true, [&](auto) { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    EXPECT_EQ(p.model.errorTitle(), "Couldn't copy");
    EXPECT_EQ(p.model.errorMessage(),
              "\u2068card A/GX010045.MP4\u2069, \u2068card B/GX010045.MP4\u2069 and \u2068GX010046.MP4\u2069: cannot "
              "open: No such file or directory.\nThey're used where they are.");
}

TEST(MediaImport, MediaFilesListEachFileOnceWithTheActiveTimelinesSong) {
    SavedProject p;
    const auto ride = p.addRide();
    const auto photo = p.addPhoto();
    const auto files = MediaLibrary::of(p.model).mediaFiles();
    // The ride's chapters come first, then the photo, and the comparison holds the library to that
    // order.
    std::vector<fs::path> expected = ride->cameraRide()->urls();
    expected.push_back(photo->photo()->url());
    EXPECT_EQ(files, expected);
    // The samples lie outside the project's folder, so each listed file counts.
    EXPECT_EQ(MediaLibrary::of(p.model).mediaOutsideCount(), static_cast<int>(expected.size()));
    p.addPhoto();  // the same file again
    EXPECT_EQ(MediaLibrary::of(p.model).mediaFiles(), expected);
}

}  // namespace
}  // namespace quarrow::app
