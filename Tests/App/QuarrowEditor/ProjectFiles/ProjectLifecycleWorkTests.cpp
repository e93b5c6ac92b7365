#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Platform/Foundation/FileReading.h"
#include "ProjectFiles/MediaLibrary.h"
#include "QuarrowEditor/ApplicationModel/LinkedTrip.h"
#include "QuarrowEditor/ProjectFiles/LifecycleTrip.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/MediaCopier.h"
#include "Support/ProjectChanges.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using testing::CopyGate;
using ::testing::HasSubstr;
using testing::ProjectChange;
using testing::SavedTrip;
using testing::waitFor;
using testing::WorkFate;
using testing::WorkGate;

std::string traceOf(ProjectChange change, WorkFate fate) {
    static const std::map<WorkFate, std::string> names = {{WorkFate::stopped, "stopped"},
                                                          {WorkFate::waitedFor, "waited for"},
                                                          {WorkFate::refused, "refused"},
                                                          {WorkFate::lands, "lands"},
                                                          {WorkFate::dropped, "dropped"}};
    return std::string(testing::nameOf(change)) + ": " + names.at(fate);
}

bool holdsChapter(const AppModel& model, const fs::path& chapter) {
    return std::any_of(model.rides().begin(), model.rides().end(), [&](const auto& ride) {
        const auto& urls = ride->cameraRide()->urls();
        return std::find(urls.begin(), urls.end(), chapter) != urls.end();
    });
}

void settle() {
    ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
    QCoreApplication::processEvents();
}

/// Saves `trip` with its first ride's file in the project's folder, so that a rename reopens, and a second ride
/// on the card, so that Copy Media has one to copy.
void oneInsideOneOnTheCard(SavedTrip& trip) {
    trip.copyMedia();
    bool imported = false;
    MediaLibrary::of(trip.model).importURLs({trip.newChapter("GX010046.MP4")}, false, [&] { imported = true; });
    ASSERT_TRUE(waitFor([&] { return imported; }));
    ASSERT_TRUE(trip.session().saveProject(trip.file));
}

// An import lands on the project's items. A rename that reopens the project, and Copy Media's reopen, wait for
// it, so that the clip still loading lands in the renamed or copied project; New Project and Open stop it, and
// an undo ends it where it stands.
TEST(ProjectLifecycleWork, AnImportLoadIsStoppedWithItsProjectAndWaitedForByAReopen) {
    const std::map<ProjectChange, WorkFate> fates = {
        {ProjectChange::newProject, WorkFate::stopped},  {ProjectChange::open, WorkFate::stopped},
        {ProjectChange::saveAs, WorkFate::lands},        {ProjectChange::rename, WorkFate::waitedFor},
        {ProjectChange::copyMedia, WorkFate::waitedFor}, {ProjectChange::undo, WorkFate::stopped},
    };
    for (const auto& [change, fate] : fates) {
        SCOPED_TRACE(traceOf(change, fate));
        SavedTrip trip;
        ASSERT_NO_FATAL_FAILURE(oneInsideOneOnTheCard(trip));
        trip.makeUndoStep();

        WorkGate gate;
        MediaLibrary::of(trip.model).setHoldForTesting(gate.hold(WorkKind::importLoad));
        const fs::path loading = trip.newChapter("GX010047.MP4");
        bool ended = false;
        MediaLibrary::of(trip.model).importURLs({loading}, false, [&] { ended = true; });
        ASSERT_TRUE(waitFor([&] { return gate.hasEntered(); }));

        const auto result = testing::startChange(trip.model, change, trip.scratch.path());
        QCoreApplication::processEvents();
        if (fate == WorkFate::waitedFor) {
            EXPECT_FALSE(result->has_value()) << "it waits for the clip";
            EXPECT_TRUE(fs::exists(trip.file));
        }
        gate.release();
        ASSERT_TRUE(waitFor([&] { return ended && result->has_value(); }));
        settle();
        EXPECT_EQ(*result, true);
        EXPECT_EQ(trip.model.importing(), 0);
        if (fate == WorkFate::stopped) {
            EXPECT_FALSE(holdsChapter(trip.model, loading));
            continue;
        }
        EXPECT_TRUE(holdsChapter(trip.model, loading)) << "the clip landed";
        EXPECT_EQ(trip.model.rides().size(), 3u);
        EXPECT_EQ(trip.model.errorMessage(), std::nullopt);
        if (fate == WorkFate::waitedFor) {
            ASSERT_TRUE(trip.model.projectURL());
            EXPECT_EQ(ProjectDocument::read(*trip.model.projectURL()).rides.size(), 3u) << "and was saved";
            EXPECT_FALSE(trip.session().isEdited());
        }
    }
}

// Data dropped on a project is kept in "From Photos" before it is imported: it lands in the project it was
// dropped on, also once that one is saved elsewhere or reopened by Copy Media (which waits for it), and never in
// a project opened meanwhile, where it is dropped with a word.
TEST(ProjectLifecycleWork, DataDroppedLandsOnlyInTheProjectItWasDroppedOn) {
    const std::map<ProjectChange, WorkFate> fates = {
        {ProjectChange::newProject, WorkFate::dropped},  {ProjectChange::open, WorkFate::dropped},
        {ProjectChange::saveAs, WorkFate::lands},        {ProjectChange::rename, WorkFate::lands},
        {ProjectChange::copyMedia, WorkFate::waitedFor}, {ProjectChange::undo, WorkFate::lands},
    };
    for (const auto& [change, fate] : fates) {
        SCOPED_TRACE(traceOf(change, fate));
        SavedTrip trip;
        WorkGate gate;
        MediaLibrary::of(trip.model).setHoldForTesting(gate.hold(WorkKind::keeping));
        const fs::path dropped = trip.scratch / "dropped" / "portrait_6.jpg";
        fs::create_directories(dropped.parent_path());
        fs::copy_file(quarrow::testing::sharedFixture("photos/portrait_6.jpg"), dropped);
        bool ended = false;
        MediaLibrary::of(trip.model).importDrop({{DropItem::Kind::image, dropped}}, [&] { ended = true; });
        ASSERT_TRUE(waitFor([&] { return gate.hasEntered(); }));

        const auto result = testing::startChange(trip.model, change, trip.scratch.path());
        QCoreApplication::processEvents();
        if (fate == WorkFate::waitedFor) {
            EXPECT_FALSE(result->has_value()) << "it waits for the drop";
        }
        gate.release();
        ASSERT_TRUE(waitFor([&] { return ended && result->has_value(); }));
        settle();
        EXPECT_EQ(*result, true);
        EXPECT_EQ(trip.model.photosCopying(), 0);
        if (fate == WorkFate::dropped) {
            EXPECT_TRUE(trip.model.photos().empty()) << "nothing entered the other project";
            EXPECT_THAT(trip.model.errorMessage().value_or(""), HasSubstr("was being kept"));
            EXPECT_FALSE(trip.session().isEdited());
            continue;
        }
        ASSERT_EQ(trip.model.photos().size(), 1u);
        EXPECT_EQ(trip.model.photos().front()->photo()->url().parent_path(), MediaLibrary::photosCopiesFolder());
        EXPECT_EQ(trip.model.errorMessage(), std::nullopt);
    }
}

// Copy Media's reopen, waiting for a link pass, is about to read the project from its folder: Save As, Rename
// and another Copy Media are refused until it is done (a rename would move the copies from under it), New
// Project and Open drop it. Once the pass lands, the project names the copies and keeps its ride and activity.
TEST(ProjectLifecycleWork, CopyMediasReopenWaitingForALinkPassHoldsOffTheOtherChanges) {
    const std::map<ProjectChange, WorkFate> fates = {
        {ProjectChange::newProject, WorkFate::stopped}, {ProjectChange::open, WorkFate::stopped},
        {ProjectChange::saveAs, WorkFate::refused},     {ProjectChange::rename, WorkFate::refused},
        {ProjectChange::copyMedia, WorkFate::refused},  {ProjectChange::undo, WorkFate::lands},
    };
    for (const auto& [change, fate] : fates) {
        SCOPED_TRACE(traceOf(change, fate));
        testing::LinkedTrip trip;
        CopyGate copies;
        MediaCopier::Options options;
        options.clone = false;
        MediaLibrary::of(trip.model).setCopyForTesting(options, copies.hold());
        bool copied = false;
        MediaLibrary::of(trip.model).copyMediaIntoProject([&] { copied = true; });
        ASSERT_TRUE(waitFor([&] { return copies.hasEntered(); }));
        // Adjust Activity Time while it copies.
        ActivityLinks::of(trip.model).setTimeShift(trip.activity, 30, {});
        ASSERT_TRUE(waitFor([&] { return trip.gate.reached(); }));
        copies.release();
        auto& work = RunningWork::of(trip.model);
        ASSERT_TRUE(waitFor([&] { return work.count(WorkKind::mediaCopy) == 0; }));
        QCoreApplication::processEvents();
        ASSERT_EQ(work.count(WorkKind::reopen), 1u) << "the reopen waits for the pass";

        const auto result = testing::startChange(trip.model, change, trip.scratch.path());
        ASSERT_TRUE(waitFor([&] { return result->has_value(); }));
        EXPECT_EQ(*result, fate != WorkFate::refused);
        if (change == ProjectChange::rename) {
            EXPECT_EQ(trip.model.errorMessage(),
                      "Wait until the media is copied into the project, then rename the project.");
        }
        if (fate == WorkFate::refused) {
            EXPECT_TRUE(fs::exists(trip.file)) << "nothing moved";
        }
        trip.gate.open();
        ASSERT_TRUE(waitFor([&] { return copied; }));
        settle();
        EXPECT_EQ(work.count(WorkKind::reopen), 0u);
        if (fate == WorkFate::stopped) continue;

        ASSERT_EQ(trip.model.projectURL(), trip.file);
        ASSERT_EQ(trip.model.rides().size(), 1u);
        ASSERT_EQ(trip.model.activities().size(), 1u);
        const fs::path media = trip.scratch / "Trip" / "media";
        EXPECT_EQ(trip.model.rides().front()->cameraRide()->urls().front(), media / "GX010045.MP4");
        EXPECT_EQ(trip.model.activities().front()->url(), media / "ride.gpx");
        const auto saved = ProjectDocument::read(trip.file);
        EXPECT_EQ(saved.rides.size(), 1u);
        EXPECT_EQ(saved.activities.size(), 1u);
        if (change != ProjectChange::rename) continue;
        // Renamed once the reopen is done, the project keeps its ride and activity.
        trip.model.setErrorMessage(std::nullopt);
        ASSERT_TRUE(testing::makeChange(trip.model, ProjectChange::rename, trip.scratch.path()));
        const auto renamed = ProjectDocument::read(trip.scratch / "Alps" / "Alps.json");
        EXPECT_EQ(renamed.rides.size(), 1u);
        EXPECT_EQ(renamed.activities.size(), 1u);
        ASSERT_EQ(trip.model.rides().size(), 1u);
        EXPECT_EQ(trip.model.rides().front()->cameraRide()->urls().front(),
                  trip.scratch / "Alps" / "media" / "GX010045.MP4");
        EXPECT_EQ(trip.model.errorMessage(), std::nullopt);
    }
}

// Quitting while Copy Media's reopen waits for work that lands on the project's items (a clip loading, data
// dropped being kept): the quit question names it, and quitting stops that work and ends only once the
// project, reopened, names the copies in its file.
TEST(ProjectLifecycleWork, QuittingWhileCopyMediasReopenWaitsFinishesIt) {
    for (const WorkKind behind : {WorkKind::importLoad, WorkKind::keeping}) {
        SCOPED_TRACE(behind == WorkKind::importLoad ? "behind a clip loading" : "behind data dropped");
        SavedTrip trip;
        ASSERT_TRUE(trip.session().saveProject(trip.file)) << "unedited: only the running work asks";
        WorkGate gate;
        MediaLibrary::of(trip.model).setHoldForTesting(gate.hold(behind));
        if (behind == WorkKind::importLoad) {
            MediaLibrary::of(trip.model).importURLs({trip.newChapter("GX010046.MP4")}, false, {});
        } else {
            const fs::path dropped = trip.scratch / "dropped" / "portrait_6.jpg";
            fs::create_directories(dropped.parent_path());
            fs::copy_file(quarrow::testing::sharedFixture("photos/portrait_6.jpg"), dropped);
            MediaLibrary::of(trip.model).importDrop({{DropItem::Kind::image, dropped}}, {});
        }
        ASSERT_TRUE(waitFor([&] { return gate.hasEntered(); }));
        MediaLibrary::of(trip.model).copyMediaIntoProject({});
        auto& work = RunningWork::of(trip.model);
        ASSERT_TRUE(waitFor([&] { return work.count(WorkKind::mediaCopy) == 0; }));
        QCoreApplication::processEvents();
        ASSERT_EQ(work.count(WorkKind::reopen), 1u) << "the reopen waits";
        EXPECT_THAT(work.runningWork(), Contains("copying media into the project"));

        const fs::path copy = trip.scratch / "Trip" / "media" / "GX010045.MP4";
        const auto namesCopy = [&] {
            const auto saved = ProjectDocument::read(trip.file);
            return !saved.rides.empty() && !saved.rides.front().paths.empty() &&
                   fs::path(saved.rides.front().paths.front()) == copy;
        };
        std::optional<bool> copiedWhenEnded;
        work.stopRunningWork([&] { copiedWhenEnded = namesCopy(); });
        ASSERT_TRUE(waitFor([&] { return work.count(WorkKind::reopen) == 0 || copiedWhenEnded.has_value(); }));
        trip.scheduler.advance(0.1);
        ASSERT_TRUE(copiedWhenEnded.has_value());
        EXPECT_TRUE(*copiedWhenEnded) << "quitting ended before the file named the copies";
        EXPECT_TRUE(holdsChapter(trip.model, copy));
        gate.release();
        settle();
    }
}

// A ride's reading is written on a worker after it was asked. Whatever change comes before it reaches its file,
// it lands in the file it was asked for: New Project, Open, Save As and an undo go on meanwhile (the note and any
// alert only in the project it was asked in), and a rename or Copy Media, which move the folder or read it again,
// wait for it.
TEST(ProjectLifecycleWork, AReadingsWriteLandsInTheFileItWasAskedFor) {
    const std::map<ProjectChange, WorkFate> fates = {
        {ProjectChange::newProject, WorkFate::lands},    {ProjectChange::open, WorkFate::lands},
        {ProjectChange::saveAs, WorkFate::lands},        {ProjectChange::rename, WorkFate::waitedFor},
        {ProjectChange::copyMedia, WorkFate::waitedFor}, {ProjectChange::undo, WorkFate::lands},
    };
    for (const auto& [change, fate] : fates) {
        SCOPED_TRACE(traceOf(change, fate));
        SavedTrip trip;
        ASSERT_NO_FATAL_FAILURE(oneInsideOneOnTheCard(trip));
        ASSERT_TRUE(testing::readingsWritten(trip.model));

        WorkGate gate;
        ReadingFiles::of(trip.model).gateWritesForTesting([hold = gate.hold(WorkKind::readingWrite)] {
            hold(WorkKind::readingWrite, {});
        });
        const auto ride = trip.model.rides().front();
        EngineAnalysis analysis;
        analysis.analyzedAt = base::Date{1'700'000'000};
        analysis.clip = EngineAnalysis::Clip::of(ride->cameraRide()->urls(), ride->cameraRide()->duration());
        const auto reading = std::make_shared<const EngineAnalysis>(std::move(analysis));
        ride->setEngine(reading);
        saveEngine(trip.model, *ride);
        const fs::path asked = *engineFile(trip.model, *ride);
        trip.makeUndoStep();  // after the reading's, which an undo leaves
        ASSERT_TRUE(waitFor([&] { return gate.hasEntered(); }));

        const auto generation = trip.model.projectGeneration();
        const auto result = testing::startChange(trip.model, change, trip.scratch.path());
        // Copy Media's reopen waits, not its copy.
        if (change == ProjectChange::copyMedia) {
            ASSERT_TRUE(waitFor([&] { return RunningWork::of(trip.model).count(WorkKind::reopen) == 1; }));
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(fs::exists(asked)) << "held";
        if (fate == WorkFate::waitedFor) {
            EXPECT_FALSE(result->has_value()) << "it waits for the write";
            EXPECT_EQ(trip.model.projectGeneration(), generation) << "nothing reopened yet";
            EXPECT_FALSE(trip.session().isOpening());
            EXPECT_TRUE(fs::exists(trip.file));
        }
        gate.release();
        ASSERT_TRUE(waitFor([&] { return result->has_value(); }));
        settle();
        ASSERT_TRUE(testing::readingsWritten(trip.model));
        EXPECT_EQ(*result, true);
        EXPECT_EQ(trip.model.errorMessage(), std::nullopt);
        if (fate == WorkFate::lands) {
            EXPECT_EQ(base::readFile(asked), reading->encoded());
            continue;
        }
        // The folder moved, or was read again, only once the reading was in it.
        ASSERT_FALSE(trip.model.rides().empty());
        const auto& now = *trip.model.rides().front();
        ASSERT_TRUE(now.engine()) << "the reopen found the reading";
        EXPECT_EQ(now.engine()->analyzedAt, reading->analyzedAt);
        EXPECT_EQ(base::readFile(*engineFile(trip.model, now)), reading->encoded());
    }
}

// An undo while an import copies its clip into the project stops the import and its copy alike, also when
// the copy has just ended: no copy is left in "media" for nothing, and the rider is told the clip wasn't
// imported.
TEST(ProjectLifecycleWork, AnUndoWhileAnImportCopiesStopsTheCopyAndSaysSo) {
    for (const bool whileCopying : {true, false}) {
        SCOPED_TRACE(whileCopying ? "undo while it copies" : "undo as the copy ends");
        SavedTrip trip;
        trip.model.settings().setImportCopy(ImportCopy::always);
        CopyGate gate;
        MediaCopier::Options options;
        options.clone = false;
        MediaLibrary::of(trip.model).setCopyForTesting(options, whileCopying ? gate.hold() : nullptr);
        const fs::path chapter = trip.newChapter("GX010046.MP4");
        const fs::path copy = trip.scratch / "Trip" / "media" / "GX010046.MP4";
        bool ended = false;
        MediaLibrary::of(trip.model).importURLs({chapter}, true, [&] { ended = true; });
        if (whileCopying) {
            ASSERT_TRUE(waitFor([&] { return gate.hasEntered(); }));
        } else {
            // The copy's end is not delivered before the undo: the event loop does not run meanwhile.
            for (int i = 0; i < 3000 && !fs::exists(copy); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(fs::exists(copy));
        }
        ASSERT_TRUE(UndoTracker::of(trip.model).history().canUndo());
        UndoTracker::of(trip.model).history().undo();
        gate.release();
        ASSERT_TRUE(waitFor([&] { return ended; }));
        settle();
        ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
        EXPECT_FALSE(holdsChapter(trip.model, copy));
        EXPECT_FALSE(holdsChapter(trip.model, chapter));
        EXPECT_FALSE(fs::exists(copy)) << "the copy was left in media";
        EXPECT_THAT(trip.model.errorMessage().value_or(""), HasSubstr("\u2068GX010046.MP4\u2069: an undo"));
        EXPECT_EQ(RunningWork::of(trip.model).count(WorkKind::mediaCopy), 0u);
    }
}

// A song chosen for the music lands on the project it was chosen in: a rename that reopens the project waits
// for it, so that the renamed project has it; an undo ends it and says so; New Project takes it with the
// project left.
TEST(ProjectLifecycleWork, ASongLoadingLandsOnlyInTheProjectItWasChosenFor) {
    const std::map<ProjectChange, WorkFate> fates = {
        {ProjectChange::rename, WorkFate::waitedFor},
        {ProjectChange::undo, WorkFate::dropped},
        {ProjectChange::newProject, WorkFate::stopped},
    };
    const fs::path song = testing::toneSong();
    for (const auto& [change, fate] : fates) {
        SCOPED_TRACE(traceOf(change, fate));
        SavedTrip trip;
        // The ride's file in the project's folder, so that a rename reopens.
        trip.copyMedia();
        trip.makeUndoStep();
        bool loaded = false;
        TimelineSet::of(trip.model).setMusic(song, std::nullopt, [&] { loaded = true; });
        // The song's end is delivered on the event loop, so it reaches the change still loading.
        const auto result = testing::startChange(trip.model, change, trip.scratch.path());
        ASSERT_TRUE(waitFor([&] { return loaded && result->has_value(); }));
        settle();
        EXPECT_EQ(*result, true);
        EXPECT_FALSE(trip.model.musicLoading());
        if (fate == WorkFate::waitedFor) {
            ASSERT_TRUE(trip.model.music()) << "the renamed project has the song";
            EXPECT_EQ(trip.model.music()->url, song);
            EXPECT_EQ(trip.model.projectURL(), trip.scratch / "Alps" / "Alps.json");
            continue;
        }
        EXPECT_FALSE(trip.model.music());
        if (fate == WorkFate::dropped) {
            EXPECT_THAT(trip.model.errorMessage().value_or(""), HasSubstr("Didn't use tone.wav: an undo"));
        } else {
            EXPECT_EQ(trip.model.errorMessage(), std::nullopt);
        }
    }
}

// Whatever held an undo step of the project left behind (clips loading, Adjust Activity Time's pass), the open
// holds its own: none of the rides it reads becomes a step, and the project saves whole.
TEST(ProjectLifecycleWork, UndoStaysOffWhileAProjectOpensWhateverRanWhenTheOpenBegan) {
    for (const bool loading : {true, false}) {
        SCOPED_TRACE(loading ? "clips loading" : "a link pass running");
        testing::LinkedTrip trip;
        WorkGate loads;
        if (loading) {
            const fs::path chapter = trip.card.parent_path() / "GX010046.MP4";
            quarrow::testing::writeCameraChapter(chapter, {});
            MediaLibrary::of(trip.model).setHoldForTesting(loads.hold(WorkKind::importLoad));
            MediaLibrary::of(trip.model).importURLs({chapter}, false, {});
            ASSERT_TRUE(waitFor([&] { return loads.hasEntered(); }));
        } else {
            ActivityLinks::of(trip.model).setTimeShift(trip.activity, 30, {});
            ASSERT_TRUE(waitFor([&] { return trip.gate.reached(); }));
        }

        ProjectDocument three;
        for (int i = 0; i < 3; ++i) {
            three.rides.push_back(ProjectDocument::RideEntry());
            three.rides.back().paths = {quarrow::testing::sharedFixture("camera/max-heromode.mp4").string()};
        }
        const fs::path file = trip.scratch / "Three" / "Three.json";
        fs::create_directories(file.parent_path());
        three.write(file);
        auto& history = UndoTracker::of(trip.model).history();
        bool opened = false;
        trip.session().open(three, file, [&] { opened = true; });
        for (std::size_t n = 1; n <= 3 && !opened; ++n) {
            ASSERT_TRUE(waitFor([&] { return trip.model.rides().size() >= n || opened; }));
            trip.scheduler.advance(1);
            EXPECT_FALSE(history.canUndo()) << "with " << trip.model.rides().size() << " rides read";
        }
        ASSERT_TRUE(waitFor([&] { return opened; }));
        loads.release();
        trip.gate.open();
        settle();
        trip.scheduler.advance(1);
        EXPECT_FALSE(history.canUndo());
        EXPECT_EQ(trip.model.rides().size(), 3u);
        EXPECT_FALSE(trip.session().isEdited());
        ASSERT_TRUE(trip.session().saveProject(file));
        EXPECT_EQ(ProjectDocument::read(file).rides.size(), 3u);
    }
}

// Two copies at once, Copy Media's and an import's: each counts as running until it ends, for the sidebar, the
// quit question, Rename and Copy Media alike, and leaving the project stops both.
TEST(ProjectLifecycleWork, EachOfTwoCopiesCountsUntilItEndsAndLeavingStopsBoth) {
    for (const bool oneEndsFirst : {true, false}) {
        SCOPED_TRACE(oneEndsFirst ? "the import's copy ends first" : "New Project while both copy");
        SavedTrip trip;
        trip.model.settings().setImportCopy(ImportCopy::always);
        CopyGate gate;
        MediaCopier::Options options;
        options.clone = false;
        MediaLibrary::of(trip.model).setCopyForTesting(options, gate.hold());
        bool copied = false;
        MediaLibrary::of(trip.model).copyMediaIntoProject([&] { copied = true; });
        ASSERT_TRUE(waitFor([&] { return gate.entered() == 1; }));
        bool imported = false;
        const fs::path second = trip.newChapter("GX010046.MP4");
        MediaLibrary::of(trip.model).importURLs({second}, true, [&] { imported = true; });
        ASSERT_TRUE(waitFor([&] { return gate.entered() == 2; }));
        auto& work = RunningWork::of(trip.model);
        EXPECT_EQ(work.count(WorkKind::mediaCopy), 2u);

        if (oneEndsFirst) {
            gate.release(1);
            ASSERT_TRUE(waitFor([&] { return imported; }));
            EXPECT_TRUE(holdsChapter(trip.model, trip.scratch / "Trip" / "media" / "GX010046.MP4"));
            EXPECT_EQ(work.count(WorkKind::mediaCopy), 1u);
            EXPECT_TRUE(trip.model.copyStatus()) << "the other copy still shows";
            EXPECT_THAT(work.runningWork(), Contains("copying media into the project"));
            EXPECT_FALSE(trip.rename("Alps"));
            EXPECT_THAT(trip.model.errorMessage().value_or(""), HasSubstr("the media is copied"));
            EXPECT_FALSE(testing::makeChange(trip.model, ProjectChange::copyMedia, trip.scratch.path()));
        }
        trip.session().newProject();
        gate.release();
        ASSERT_TRUE(waitFor([&] { return copied && (oneEndsFirst || imported); }));
        settle();
        EXPECT_EQ(work.count(WorkKind::mediaCopy), 0u);
        EXPECT_FALSE(trip.model.copyStatus());
        EXPECT_FALSE(fs::exists(trip.scratch / "Trip" / "media" / "GX010045.MP4")) << "the stopped copy left nothing";
        EXPECT_TRUE(trip.model.rides().empty());
    }
}

}  // namespace
}  // namespace quarrow::app
