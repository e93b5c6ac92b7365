#include "ApplicationModel/MediaGate.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "KeptMedium.h"
#include "Platform/Foundation/FileReading.h"
#include "ProjectFiles/KeptMedia.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "Support/Command.h"
#include "Support/Fixtures.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
namespace kept = testing::kept;
using ::testing::HasSubstr;
using testing::ModelFixture;
using testing::waitFor;

/// Writes `from` over `file` in place, as `cp other.mp4 ride.mp4` does: the same file, other bytes.
void overwrite(const fs::path& file, const fs::path& from) {
    fs::copy_file(from, file, fs::copy_options::overwrite_existing);
}

/// Writes the tracks `options` maps of `from` to `file` anew, with the metadata it gives, as a lossless remux does.
void remux(const fs::path& from, const fs::path& file, const std::string& options) {
    const fs::path made = file.parent_path() / ("remuxed" + file.extension().string());
    quarrow::testing::runCommand("ffmpeg -nostdin -v error -y -i '" + from.string() + "' -c copy -copy_unknown " +
                                 options + " '" + made.string() + "'");
    overwrite(file, made);
    fs::remove(made);
}

/// What `MediaGate::recheck` gave for `ids`.
bool rechecked(AppModel& model, std::vector<base::Uuid> ids) {
    std::optional<bool> kept;
    MediaGate::of(model).recheck(std::move(ids), [&](bool result, const std::string&) { kept = result; });
    EXPECT_TRUE(waitFor([&] { return kept.has_value(); }));
    return kept.value_or(false);
}

void importAndWait(AppModel& model, std::vector<fs::path> files) {
    bool done = false;
    MediaLibrary::of(model).importURLs(std::move(files), false, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
}

// The file of a ride the project had loaded was overwritten by another recording and imported again: the import
// said the project kept its ride as it was, but the ride went on playing the other recording under its own edits;
// saved so, every later open left one of the two entries at that path out without a word.
TEST(KeptAside, ARideWhoseFileAnotherRecordingOverwroteGoesAsideAndEveryOpenNamesWhatItLeavesOut) {
    kept::Project project(kept::Kind::ride);
    const ProjectDocument written = project.saved();
    const fs::path other = project.scratch / "other.mp4";
    kept::writeRecording(other, 6, 600);
    {
        UndoManager manager;
        ModelFixture f;
        UndoTracker::of(f.model).history().attach(&manager);
        project.open(f.model);
        ASSERT_TRUE(project.holdsEdited(f.model));
        const base::Uuid id = f.model.rides()[0]->id();
        // A step of the rider's before the file changes, which undo may take back.
        f.model.rides()[0]->setClockCorrection(2);
        f.scheduler.advance(1);
        ASSERT_TRUE(UndoTracker::of(f.model).history().canUndo());

        overwrite(project.medium, other);
        importAndWait(f.model, {project.medium});
        ASSERT_EQ(f.model.rides().size(), 1u) << "the other recording comes in as a ride of its own";
        EXPECT_NE(f.model.rides()[0]->id(), id);
        EXPECT_TRUE(project.holdsBare(f.model));
        EXPECT_TRUE(f.model.leftOutIDs().contains(id)) << "the ride is kept as when its file is missing";
        EXPECT_EQ(f.model.compareAID(), id) << "its place in the comparison holds it";
        EXPECT_EQ(f.model.errorTitle(), "Imported as a new ride");
        EXPECT_EQ(f.model.errorMessage(), project.anotherSentence());

        // No undo or redo brings it back onto the other recording.
        f.scheduler.advance(1);
        for (int step = 0; step < 3; ++step) UndoTracker::of(f.model).history().undo();
        EXPECT_EQ(f.model.item(id), nullptr);
        EXPECT_TRUE(f.model.leftOutIDs().contains(id));
        for (int step = 0; step < 3; ++step) UndoTracker::of(f.model).history().redo();
        EXPECT_EQ(f.model.item(id), nullptr);
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
        const std::string first = base::readFile(project.file);
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
        EXPECT_EQ(base::readFile(project.file), first) << "the second save writes the same bytes";
    }
    auto saved = ProjectDocument::read(project.file);
    for (auto& ride : saved.rides) ride.bookmarks.reset();
    auto edited = written.rides[0];
    edited.bookmarks.reset();
    edited.clockCorrection = 2;
    EXPECT_EQ(std::count(saved.rides.begin(), saved.rides.end(), edited), 1) << "kept as it was, with its facts";
    EXPECT_EQ(project.entriesNamingIt(saved), 2u);

    // Each open names the entry it leaves out, whichever other entry holds the path.
    {
        ModelFixture f;
        project.open(f.model);
        EXPECT_TRUE(project.holdsBare(f.model));
        EXPECT_EQ(f.model.leftOutIDs().size(), 1u);
        EXPECT_EQ(f.model.errorTitle(), "Opened without 1 file");
        EXPECT_EQ(f.model.errorMessage(), project.anotherSentence());
    }
    project.restore();
    {
        ModelFixture f;
        project.open(f.model);
        EXPECT_TRUE(project.holdsEdited(f.model)) << "the first file back brings the edits";
        ASSERT_EQ(f.model.rides().size(), 1u);
        EXPECT_EQ(f.model.rides()[0]->clockCorrection(), 2);
        // The other one is left out in its turn: its recording is nowhere, so it is offered for removal in Kept
        // Media rather than named at every open.
        EXPECT_EQ(f.model.errorMessage(), std::nullopt);
        const auto items = keptItems(f.model);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].why, KeptItem::Why::superseded);
    }
}

// Copy Media after another recording was copied over a loaded ride's file copied that recording into the project and
// pointed the ride, with its edits, at the copy. Judged first, the ride goes aside as kept, its file is not copied,
// and the rider is told; with its own file back, the project opens with its edits.
TEST(KeptAside, CopyMediaCopiesNothingForARideWhoseFileAnotherRecordingOverwrote) {
    kept::Project project(kept::Kind::ride);
    project.saved();
    {
        ModelFixture f;
        project.open(f.model);
        ASSERT_TRUE(project.holdsEdited(f.model));
        const base::Uuid id = f.model.rides()[0]->id();
        project.put(kept::Found::anotherLonger);
        bool done = false;
        MediaLibrary::of(f.model).copyMediaIntoProject([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(f.model.item(id), nullptr);
        EXPECT_TRUE(f.model.leftOutIDs().contains(id)) << "kept as when its file is missing";
        EXPECT_EQ(f.model.errorTitle(), "Not copied");
        EXPECT_EQ(f.model.errorMessage(),
                  project.anotherSentence() + "\nNothing was copied for what the project keeps.");
        EXPECT_FALSE(fs::exists(project.file.parent_path() / "media" / project.medium.filename()));
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
        EXPECT_EQ(project.entriesNamingIt(ProjectDocument::read(project.file)), 1u) << "naming the card";
    }
    project.restore();
    project.opensWhole();
}

// Another recording written over a loaded ride's file in place, its size and modification time then set back as
// `cp` with `touch -r` or `rsync --inplace -t` leave it, kept the stamp the ride was loaded with: nothing judged it
// again, and Copy Media copied the other recording into the project for the ride. The change time tells.
TEST(KeptAside, CopyMediaCopiesNothingForARideRewrittenInPlaceWithItsSizeAndTimeKept) {
    kept::Project project(kept::Kind::ride);
    project.saved();
    ModelFixture f;
    project.open(f.model);
    ASSERT_TRUE(project.holdsEdited(f.model));
    const base::Uuid id = f.model.rides()[0]->id();
    const auto before = *base::fileStamp(project.medium);
    const fs::path other = project.scratch / "other.mp4";
    kept::writeRecording(other, 6, 600);
    // The kernel keeps the change time to its clock tick: the rewrite must fall in the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    overwrite(project.medium, other);
    fs::resize_file(project.medium, static_cast<std::uintmax_t>(before.bytes));
    const timespec times[2] = {{before.modified / 1'000'000'000, before.modified % 1'000'000'000},
                               {before.modified / 1'000'000'000, before.modified % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, project.medium.c_str(), times, 0), 0);
    const auto after = *base::fileStamp(project.medium);
    ASSERT_EQ(after.inode, before.inode);
    ASSERT_EQ(after.bytes, before.bytes);
    ASSERT_EQ(after.modified, before.modified);

    bool done = false;
    MediaLibrary::of(f.model).copyMediaIntoProject([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(f.model.item(id), nullptr);
    EXPECT_TRUE(f.model.leftOutIDs().contains(id));
    EXPECT_EQ(f.model.errorTitle(), "Not copied");
    EXPECT_FALSE(fs::exists(project.file.parent_path() / "media" / project.medium.filename()));
}

// What a file that changed under a loaded ride or photo holds decides, not its stamp: the same recording with its
// metadata rewritten or cut short keeps the item; another recording, generated or real, sets it aside.
TEST(KeptAside, AFileThatChangedUnderItsItemKeepsItOnlyWhereItIsTheSameRecording) {
    const quarrow::testing::ScratchDirectory scratch;
    const fs::path camera = quarrow::testing::sharedFixture("camera/max-heromode.mp4");
    const auto generated = [&](const fs::path& file, int later) {
        quarrow::testing::CameraChapter made;
        made.seconds = 4;
        made.rate = "25";
        made.indexFirst = true;
        made.firstSecondOfDay += later;
        made.creationTime = "2024-05-01T08:29:58Z";
        quarrow::testing::writeCameraChapter(file, made);
    };
    struct Row {
        const char* name;
        bool real;  // the camera's own recording, else a generated one
        std::function<void(const fs::path&)> change;
        bool kept;
    };
    const Row rows[] = {
        {"creation time fixed by a remux", false,
         [&](const fs::path& file) { remux(file, file, "-map 0 -metadata creation_time=2024-05-01T10:29:58Z"); }, true},
        // Trimming tools keep the tracks they know: the timecode and the camera's description go.
        {"title written, metadata and tracks dropped", true,
         [&](const fs::path& file) {
             remux(file, file, "-map 0:v -map 0:a -map 0:3 -map_metadata -1 -metadata title=Stelvio");
         },
         true},
        {"a copy cut short", false,
         [&](const fs::path& file) {
             const fs::path whole = scratch / "whole.mp4";
             fs::copy_file(file, whole, fs::copy_options::overwrite_existing);
             fs::remove(file);
             quarrow::testing::writeBrokenCopy(whole, file, 0.6);
         },
         true},
        {"another recording of the same camera", false,
         [&](const fs::path& file) {
             generated(scratch / "other.mp4", 600);
             overwrite(file, scratch / "other.mp4");
         },
         false},
        {"another recording over the real one", true,
         [&](const fs::path& file) {
             generated(scratch / "other.mp4", 0);
             overwrite(file, scratch / "other.mp4");
         },
         false},
        {"the real one over a generated one", false, [&](const fs::path& file) { overwrite(file, camera); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = scratch / "GX010045.MP4";
        fs::remove(file);
        if (row.real)
            fs::copy_file(camera, file);
        else
            generated(file, 0);
        ModelFixture f;
        ProjectSession::of(f.model);
        importAndWait(f.model, {file});
        ASSERT_EQ(f.model.rides().size(), 1u);
        const base::Uuid id = f.model.rides()[0]->id();
        EXPECT_TRUE(rechecked(f.model, {id})) << "unchanged";

        row.change(file);
        EXPECT_EQ(rechecked(f.model, {id}), row.kept);
        EXPECT_EQ(f.model.item(id) != nullptr, row.kept);
        EXPECT_EQ(f.model.leftOutIDs().contains(id), !row.kept);
        if (row.kept) {
            EXPECT_FALSE(f.model.errorMessage());
            EXPECT_TRUE(rechecked(f.model, {id})) << "and stays so";
        } else {
            EXPECT_EQ(f.model.errorTitle(), "A ride's file changed");
            EXPECT_EQ(f.model.errorMessage(), isolatedName("GX010045.MP4") +
                                                  " is another recording than the one this project was edited on: "
                                                  "the project keeps its ride as it was.");
            EXPECT_FALSE(rechecked(f.model, {id})) << "what is no longer in the project is never shown";
        }
    }

    // A photo another picture was copied over goes aside as well.
    const fs::path photo = scratch / "IMG_0045.JPG";
    fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), photo);
    ModelFixture f;
    ProjectSession::of(f.model);
    importAndWait(f.model, {photo});
    ASSERT_EQ(f.model.photos().size(), 1u);
    const base::Uuid id = f.model.photos()[0]->id();
    overwrite(photo, quarrow::testing::sharedFixture("photos/DSCN0010.jpg"));
    EXPECT_FALSE(rechecked(f.model, {id}));
    EXPECT_TRUE(f.model.photos().empty());
    EXPECT_TRUE(f.model.leftOutIDs().contains(id));
    EXPECT_EQ(f.model.errorTitle(), "A photo's file changed");
}

}  // namespace
}  // namespace quarrow::app
