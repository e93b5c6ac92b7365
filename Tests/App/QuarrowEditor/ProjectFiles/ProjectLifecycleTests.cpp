/*
 * Checks what a project change (New Project, Open, Save As, Rename, Copy Media or an undo) does to
 * work that is under way, and what the model holds afterwards. The tests with a table map a
 * ProjectChange to a WorkFate; each row brings the work to a known held point with a scripted
 * reader or a gate, makes the change, lets the work go and compares the end with the fate. Work
 * ends on worker pools and reports on the event loop, so a test waits for idle pools and then
 * calls processEvents before it asserts that nothing more came.
 */
#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "EngineWorkspace/EngineQueue.h"
#include "Export/ExportJob.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/MediaLibrary.h"
#include "QuarrowEditor/EngineWorkspace/ScriptedEngineReader.h"
#include "QuarrowEditor/ProjectFiles/LifecycleTrip.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/MediaCopier.h"
#include "Support/ModelSamples.h"
#include "Support/ProjectChanges.h"
#include "Support/ScriptedWriter.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::CopyGate;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ModelFixture;
using testing::ProjectChange;
using testing::SavedTrip;
using testing::ScriptedEngineReader;
using testing::waitFor;
using testing::WorkFate;

fs::path cameraFile() { return quarrow::testing::sharedFixture("camera/max-heromode.mp4"); }

/// What the recording parts heard, in order, as "<part>: <event>".
std::vector<std::string>& heard() {
    // One list for all instantiations of RecordingPart, so the order between parts shows as well
    // as the order within one. It lives as long as the process, so a test clears it before each
    // step it wants to look at.
    static std::vector<std::string> lines;
    return lines;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// kind added later. A value outside the list gives "?".
std::string kindName(ProjectMove::Kind kind) {
    switch (kind) {
    case ProjectMove::Kind::saveAs:
        return "save as";
    case ProjectMove::Kind::rename:
        return "rename";
    case ProjectMove::Kind::copyMedia:
        return "copy media";
    }
    return "?";
}

/// A part added by a test, as a feature would add one: it only writes down what it hears.
template <int N>
struct RecordingPart final : ModelPart {
    // N makes each instantiation a type of its own, which lets a test add several parts to one
    // model and tell their lines apart.
    explicit RecordingPart(AppModel&) {}
    void projectReplaced() override { heard().push_back(std::to_string(N) + ": replaced"); }
    // Folders are cut to their last name so that the line doesn't depend on where the scratch
    // directory lies. With N = 1, a move from ".../Trip" to ".../Alps" that carries one file reads
    // "1: rename Trip -> Alps, 1 media".
    void projectMoved(const ProjectMove& move) override {
        heard().push_back(std::to_string(N) + ": " + kindName(move.kind) + " " + move.fromFolder.filename().string() +
                          " -> " + move.toFolder.filename().string() + ", " + std::to_string(move.media.size()) +
                          " media");
    }
};

TEST(ProjectLifecycle, EveryPartHearsEachChangeOnceInTheOrderItWasMade) {
    SavedTrip trip;
    heard().clear();
    // Asking the model for a part is what adds it. The order of these two calls is the order in
    // which the parts are expected to hear each change.
    trip.model.part<RecordingPart<1>>();
    trip.model.part<RecordingPart<2>>();

    trip.copyMedia();
    EXPECT_THAT(heard(), ElementsAre("1: copy media Trip -> Trip, 1 media", "2: copy media Trip -> Trip, 1 media",
                                     "1: replaced", "2: replaced"))
        << "the copy's paths first, then its reopen";
    heard().clear();
    // The copy above put the clip into the project's folder, so the rename carries it along and
    // has to reopen the project. That is why one media path is reported and a "replaced" follows
    // the move.
    ASSERT_TRUE(trip.rename("Alps"));
    EXPECT_THAT(heard(), ElementsAre("1: rename Trip -> Alps, 1 media", "2: rename Trip -> Alps, 1 media",
                                     "1: replaced", "2: replaced"));
    heard().clear();
    // Save As leaves the media where it is and keeps the project open, hence 0 media and no
    // "replaced". The second call names the same target, so it must add no line: two lines in all
    // for two saves and two parts.
    ASSERT_TRUE(trip.session().saveProject(trip.scratch / "Elsewhere.json"));
    ASSERT_TRUE(trip.session().saveProject(trip.scratch / "Elsewhere.json"));
    EXPECT_THAT(heard(), ElementsAre("1: save as Alps -> Elsewhere, 0 media", "2: save as Alps -> Elsewhere, 0 media"))
        << "saving again in place moves nothing";
    heard().clear();
    // Open and New Project replace the project without moving it, so each gives one "replaced" per
    // part and no move line.
    trip.openAndWait(ProjectDocument());
    trip.session().newProject();
    EXPECT_THAT(heard(), ElementsAre("1: replaced", "2: replaced", "1: replaced", "2: replaced"));
    heard().clear();
}

TEST(ProjectLifecycle, OpeningLeavesNothingOfTheProjectBefore) {
    // The project a fresh window makes of a file is the one any window makes of it, whatever it held before.
    const quarrow::testing::ScratchDirectory scratch;
    ProjectDocument small;
    small.rides.push_back(ProjectDocument::RideEntry());
    small.rides.back().paths = {cameraFile().string()};

    ModelFixture fresh;
    bool done = false;
    // No file is given, so this open and the one in the used window differ only in what the window
    // held before.
    ProjectSession::of(fresh.model).open(small, std::nullopt, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    const std::string expected = ProjectSession::of(fresh.model).makeDocument(false).encoded();

    ModelFixture used;
    // From here to the second open, the window is filled with state of many kinds that the small
    // document says nothing about. Whatever an open forgets to reset then shows in the encoded
    // text or in the direct checks at the end.
    const auto a = used.addRide();
    const auto b = used.addRide();
    TimelineSet::of(used.model).addToTimeline(a, false);
    TimelineSet::of(used.model).newTimeline();
    used.model.setCompareAID(a->id());
    used.model.setCompareBID(b->id());
    used.model.setNameA("Alice");
    used.model.setNameB("Bob");
    used.model.setCompareSync(RideAlignment::Method::manual);
    used.model.setCompareMarks({SyncMark(1, 2)});
    used.model.setCompareMode(CompareMode::positionLocked);
    used.model.setCompareLayout(LayoutChoice::stacked);
    ImageAdjustments look;
    look.exposure = 0.5;
    used.model.setLook(look);
    used.model.setProjectBike(testing::testBike());
    PublishPost post{"Day 1", PublishPlatform::youtube, PublishPost::Source::timeline()};
    used.model.setPosts({post});
    used.model.setSelectedPostID(post.id);
    used.model.setRenderErrors({{post.id, "failed"}});
    // The flag is still true from the first open. Without this reset the wait below would end at
    // once, and the document would be compared before the second open was done.
    done = false;
    ProjectSession::of(used.model).open(small, std::nullopt, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // Comparing the encoded text covers everything the document writes in one check, fields added
    // later included. The checks after it ask the model directly.
    EXPECT_EQ(ProjectSession::of(used.model).makeDocument(false).encoded(), expected);
    EXPECT_THAT(used.model.posts(), IsEmpty());
    EXPECT_EQ(used.model.selectedPostID(), std::nullopt);
    EXPECT_THAT(used.model.renderErrors(), IsEmpty());
    EXPECT_TRUE(used.model.compareMarking());
}

TEST(ProjectLifecycle, AnOpenOvertakenWhileItsRidesLoadGivesBackWhatItCounted) {
    for (const bool byNewProject : {false, true}) {
        SCOPED_TRACE(byNewProject ? "by New Project" : "by another open");
        ModelFixture fixture;
        auto& model = fixture.model;
        ProjectDocument slow;
        for (int i = 0; i < 4; ++i) {
            slow.rides.push_back(ProjectDocument::RideEntry());
            slow.rides.back().paths = {cameraFile().string()};
        }
        bool firstDone = false;
        // This completion is expected never to run: an open that is overtaken does not report
        // itself as done.
        ProjectSession::of(model).open(slow, std::nullopt, [&] { firstDone = true; });
        // Overtaken once the first ride is in and the second is loading.
        ASSERT_TRUE(waitFor([&] { return model.rides().size() == 1; }));
        // Of the four rides counted when the open began, one is in. The other three, the one
        // loading and the two still to come, are what the overtaking change has to give back.
        EXPECT_EQ(model.importing(), 3);
        if (byNewProject) {
            ProjectSession::of(model).newProject();
        } else {
            bool done = false;
            ProjectSession::of(model).open(ProjectDocument(), std::nullopt, [&] { done = true; });
            ASSERT_TRUE(waitFor([&] { return done; }));
        }
        // The count is back at 0 as soon as the change is through, while the second ride may still
        // be loading on a worker.
        EXPECT_EQ(model.importing(), 0);
        // Let that late ride finish and deliver its end, then look again. If it still took itself
        // off the count, the value would no longer be 0.
        ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(model.importing(), 0) << "the ride that was loading gives back nothing twice";
        EXPECT_FALSE(firstDone);
        EXPECT_THAT(model.rides(), IsEmpty());
    }
}

/// A saved project whose engine queue reads through a scripted reader that holds the ride's reading.
struct ReadingTrip : SavedTrip {
    // A member of the derived struct, so it is built after the model and destroyed before it. The
    // queue reads through it, which is why the destructor has to bring the workers to rest first.
    ScriptedEngineReader script;
    ReadingTrip() {
        // The reader and its script are in place before any reading is asked for, so the first one
        // already meets the hold.
        EngineQueue::of(model).setReader(script.reader());
        script.script(model.rides().front()->ride()->name(), ScriptedEngineReader::Script::holding());
    }
    // A held reading keeps its worker busy, so it has to be released before the wait for idle
    // pools can succeed. This body runs while both the script and the model are still alive.
    // Waiting here also keeps a worker of this trip out of the process-wide count that the next
    // trip looks at.
    ~ReadingTrip() {
        EngineQueue::of(model).stop();
        script.release(rideName);
        waitFor([] { return WorkPools::runningCount() == 0; });
    }
    // A copy, taken before the constructor's body runs. New Project or Open can take the ride
    // away, and releasing the reading still needs its name.
    std::string rideName = model.rides().front()->ride()->name();
    // Returns once the reader has been entered, so that the change made next meets a reading under
    // way and not one still queued. It returns void because ASSERT_TRUE needs that; a failure here
    // leaves this helper, not the calling test.
    void startReading() {
        EngineQueue::of(model).analyzeEngine({model.rides().front()->id()}, testing::testBike());
        ASSERT_TRUE(waitFor([&] { return script.hasStarted(rideName); }));
    }
};

TEST(ProjectLifecycle, ReplacingTheProjectStopsItsEngineReadings) {
    for (const bool byOpen : {true, false}) {
        SCOPED_TRACE(byOpen ? "Open" : "New Project");
        ReadingTrip trip;
        trip.startReading();
        ASSERT_THAT(RunningWork::of(trip.model).runningWork(), ElementsAre(HasSubstr("engine sound")));
        if (byOpen) {
            quarrow::testing::ScratchDirectory other;
            ModelFixture maker;
            ASSERT_TRUE(ProjectSession::of(maker.model).saveProject(other / "Other.json"));
            ProjectSession::of(maker.model).newProject();
            // The session puts a project into a folder of its own name: saving to "Other.json"
            // gives "Other/Other.json".
            const fs::path otherFile = other / "Other" / "Other.json";
            trip.openAndWait(ProjectDocument::decode(base::readFile(otherFile)), otherFile);
            // The script still holds the reading at this point, so an empty job list means that it
            // was stopped, not that it had ended by itself.
            EXPECT_THAT(trip.model.engineJobs(), IsEmpty());
            EXPECT_FALSE(EngineQueue::of(trip.model).running());
            EXPECT_THAT(RunningWork::of(trip.model).runningWork(), IsEmpty());
            EXPECT_TRUE(trip.rename("Renamed")) << "no reading of the old project holds the new one's rename";
        } else {
            trip.session().newProject();
            EXPECT_THAT(trip.model.engineJobs(), IsEmpty());
            EXPECT_THAT(RunningWork::of(trip.model).runningWork(), IsEmpty());
        }
    }
}

TEST(ProjectLifecycle, CopyingMediaIsRefusedWhileAReadingRunsAndWaitsForOneAskedForMeanwhile) {
    {
        // The block ends the first trip, and with it its held worker, before the second begins.
        // The count of one running task further down would otherwise not be the second reading
        // alone.
        ReadingTrip trip;
        trip.startReading();
        MediaLibrary::of(trip.model).askToCopyMedia();
        EXPECT_EQ(trip.model.copyMediaPrompt(), std::nullopt);
        EXPECT_THAT(trip.model.errorMessage().value_or(""), HasSubstr("engine sound is read"));
    }
    // A reading asked for while the copy runs: the copy ends, its reopen waits until the reading lands.
    ReadingTrip trip;
    bool copied = false;
    // The copy has to come first: asked for while a reading runs, it would be refused.
    MediaLibrary::of(trip.model).copyMediaIntoProject([&] { copied = true; });
    trip.startReading();
    ASSERT_TRUE(waitFor([&] { return !trip.model.copyStatus(); }));
    ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 1; })) << "the reading alone";
    QCoreApplication::processEvents();
    EXPECT_FALSE(copied);
    ASSERT_EQ(trip.model.rides().size(), 1u);
    // The files are copied, but the ride goes on naming the original on the card. The switch to
    // the copy comes with the reopen, which the held reading keeps back.
    EXPECT_EQ(trip.model.rides().front()->cameraRide()->urls().front(), trip.card);
    trip.script.release(trip.rideName);
    ASSERT_TRUE(waitFor([&] { return copied; }));
    ASSERT_EQ(trip.model.rides().size(), 1u);
    EXPECT_EQ(trip.model.rides().front()->cameraRide()->urls().front(),
              trip.scratch / "Trip" / "media" / "GX010045.MP4");
    EXPECT_TRUE(trip.model.rides().front()->engine()) << "the reading landed before the reopen and was saved";
    EXPECT_EQ(trip.model.errorMessage(), std::nullopt);
}

// A file replaced by renaming a new one over it gets another inode number even if its bytes are
// the same, so the number tells "written again" from "left alone" where the contents can't.
// Failure gives 0, and two missing files would compare equal, so existence is checked before the
// first number is taken.
ino_t inodeOf(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(ProjectLifecycle, SavingAgainLeavesAnUnchangedReadingFileAlone) {
    SavedTrip trip;
    const auto ride = trip.model.rides().front();
    EngineAnalysis analysis;
    analysis.clip = EngineAnalysis::Clip::of(ride->cameraRide()->urls(), ride->cameraRide()->duration());
    analysis.duration = ride->cameraRide()->duration();
    ride->setEngine(std::make_shared<const EngineAnalysis>(std::move(analysis)));
    ASSERT_TRUE(trip.session().saveProject(trip.file));
    // A save returns before the readings are on disk, since a worker writes them. Each look at a
    // reading file in this test therefore waits for the writes first.
    ASSERT_TRUE(testing::readingsWritten(trip.model));
    const auto reading = engineFile(trip.model, *ride);
    ASSERT_TRUE(reading && fs::exists(*reading));
    const ino_t first = inodeOf(*reading);
    ASSERT_TRUE(trip.session().saveProject(trip.file));
    ASSERT_TRUE(testing::readingsWritten(trip.model));
    EXPECT_EQ(inodeOf(*reading), first) << "the same reading is not written again";

    fs::remove(*reading);
    ASSERT_TRUE(trip.session().saveProject(trip.file));
    ASSERT_TRUE(testing::readingsWritten(trip.model));
    EXPECT_TRUE(fs::exists(*reading)) << "a reading file that went is written again";

    ASSERT_TRUE(trip.session().saveProject(trip.scratch / "Copy.json"));
    ASSERT_TRUE(testing::readingsWritten(trip.model));
    // The path is worked out from where the project lies now, so after Save As it has to be asked
    // for again. The ride object is still the model's own, because Save As does not reopen.
    const auto moved = engineFile(trip.model, *ride);
    ASSERT_TRUE(moved);
    EXPECT_NE(*moved, *reading);
    EXPECT_TRUE(fs::exists(*moved)) << "a save in a new place takes the readings along";

    // Opened from its file, a reading is not written by the next save either.
    const fs::path copy = *trip.model.projectURL();
    // The open makes new ride objects, so the ride held since the start of the test no longer
    // belongs to the project. The reading is looked up through the model from here on.
    trip.openAndWait(ProjectDocument::decode(base::readFile(copy)), copy);
    ASSERT_TRUE(trip.model.rides().front()->engine());
    const ino_t opened = inodeOf(*moved);
    ASSERT_TRUE(trip.session().saveProject(copy));
    ASSERT_TRUE(testing::readingsWritten(trip.model));
    EXPECT_EQ(inodeOf(*moved), opened);
}

// Goes into the trace, so that a failure names the table row it came from.
std::string fateName(WorkFate fate) {
    switch (fate) {
    case WorkFate::stopped:
        return "stopped";
    case WorkFate::waitedFor:
        return "waited for";
    case WorkFate::refused:
        return "refused";
    case WorkFate::lands:
        return "lands";
    case WorkFate::dropped:
        return "dropped";
    }
    return "?";
}

TEST(ProjectLifecycle, AnExportLandsInItsOwnFileWhateverTheProjectDoes) {
    for (const auto change : testing::kProjectChanges) {
        SCOPED_TRACE(std::string(testing::nameOf(change)));
        SavedTrip trip;
        testing::ScriptedWriter writer;
        // Beside the project's folder "Trip", not in it, so a rename of the project does not move
        // the target.
        const fs::path target = trip.scratch / "exports" / "Trip.mp4";
        fs::create_directories(target.parent_path());
        std::optional<ExportEnd> end;
        startExport(
            trip.model, ExportPreset::defaultPreset(), target,
            [](const ExportPreset&, std::stop_token) { return BuiltComposition(); }, &trip.model, [](double) {},
            [&](const ExportEnd& e) { end = e; }, writer.writer());
        // Once the writer has been called, the export has its composition and is held in the
        // writing itself. The change below therefore falls in the middle of the export.
        ASSERT_TRUE(waitFor([&] { return writer.callCount() == 1; }));
        // Every change goes through, rename and Copy Media included: unlike an engine reading or a
        // media copy, a running export holds none of them off.
        EXPECT_TRUE(trip.change(change));
        writer.release();
        ASSERT_TRUE(waitFor([&] { return end.has_value(); }));
        EXPECT_EQ(end->kind, ExportEnd::Kind::written) << end->error;
        EXPECT_TRUE(fs::exists(target));
        EXPECT_EQ(RunningWork::of(trip.model).count(WorkKind::videoExport), 0u);
    }
}

// A reading that ends after an undo was read from the state the undo replaced: landing it would be a step
// that empties the redo stack, so it is dropped, and the rider told.
TEST(ProjectLifecycle, AnEngineReadingIsStoppedWithItsProjectAndLandsWhereItGoesOn) {
    // Save As keeps the ride objects, so the reading has somewhere to land. Rename and Copy Media
    // can end in a reopen that would replace them, so they are refused while it runs.
    const std::map<ProjectChange, WorkFate> fates = {
        {ProjectChange::newProject, WorkFate::stopped}, {ProjectChange::open, WorkFate::stopped},
        {ProjectChange::saveAs, WorkFate::lands},       {ProjectChange::rename, WorkFate::refused},
        {ProjectChange::copyMedia, WorkFate::refused},  {ProjectChange::undo, WorkFate::dropped},
    };
    for (const auto& [change, fate] : fates) {
        SCOPED_TRACE(std::string(testing::nameOf(change)) + ": " + fateName(fate));
        ReadingTrip trip;
        trip.startReading();
        // Only a refused change reports false. In the "dropped" row the undo itself succeeds; it
        // is the reading that loses.
        EXPECT_EQ(trip.change(change), fate != WorkFate::refused);
        if (fate == WorkFate::stopped) {
            EXPECT_THAT(trip.model.engineJobs(), IsEmpty());
            EXPECT_THAT(RunningWork::of(trip.model).runningWork(), IsEmpty());
        } else {
            // This holds for the "dropped" row too: the undo does not stop the reading, and
            // whether it may land is decided when it ends.
            EXPECT_THAT(trip.model.engineJobs(), ::testing::SizeIs(1)) << "it reads on";
        }
        trip.script.release(trip.rideName);
        ASSERT_TRUE(waitFor([&] { return trip.model.engineJobs().empty(); }));
        ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
        QCoreApplication::processEvents();
        if (fate == WorkFate::stopped) {
            // Either the change left no ride at all, or the ride it left must not have received
            // the old project's reading.
            EXPECT_TRUE(trip.model.rides().empty() || !trip.model.rides().front()->engine());
            continue;
        }
        ASSERT_EQ(trip.model.rides().size(), 1u);
        const auto& ride = *trip.model.rides().front();
        if (fate == WorkFate::dropped) {
            EXPECT_FALSE(ride.engine());
            EXPECT_THAT(trip.model.errorMessage().value_or(""), HasSubstr("Analyze it again"));
            // Undo steps are recorded with a delay on the scheduler. Moving it on gives a step
            // wrongly made by the reading the time to appear, and such a step would have emptied
            // the redo stack.
            trip.scheduler.advance(1);
            EXPECT_TRUE(UndoTracker::of(trip.model).history().canRedo()) << "the undone trim can be redone";
            continue;
        }
        ASSERT_TRUE(ride.engine());
        // After Save As this is a path in the new project's folder; after a refused change, in the
        // old one.
        const auto saved = engineFile(trip.model, ride);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(fs::exists(*saved)) << "in the folder of the project it lands in: " << *saved;
    }
}

// Save As is refused while the copy runs: the copies go into the folder the project would leave.
TEST(ProjectLifecycle, AMediaCopyIsStoppedWithItsProjectAndLandsWhereItGoesOn) {
    // Undo is the one change the copy outlasts: it moves no folder and reopens nothing, so the
    // copies still have their place. A second copy is refused while the first one runs.
    const std::map<ProjectChange, WorkFate> fates = {
        {ProjectChange::newProject, WorkFate::stopped}, {ProjectChange::open, WorkFate::stopped},
        {ProjectChange::saveAs, WorkFate::refused},     {ProjectChange::rename, WorkFate::refused},
        {ProjectChange::copyMedia, WorkFate::refused},  {ProjectChange::undo, WorkFate::lands},
    };
    for (const auto& [change, fate] : fates) {
        SCOPED_TRACE(std::string(testing::nameOf(change)) + ": " + fateName(fate));
        SavedTrip trip;
        CopyGate gate;
        MediaCopier::Options options;
        options.clone = false;
        // Set before the copy is asked for, so that the copy runs into the gate. Once the gate has
        // been entered, the copy is known to be under way and unable to finish.
        MediaLibrary::of(trip.model).setCopyForTesting(options, gate.hold());
        bool copied = false;
        MediaLibrary::of(trip.model).copyMediaIntoProject([&] { copied = true; });
        ASSERT_TRUE(waitFor([&] { return gate.hasEntered(); }));
        // A second copy would be the first one's twin: the change is made with the gate still shut.
        if (change == ProjectChange::copyMedia) {
            // A refused copy calls its completion before the call returns and leaves a message, so
            // the flag can be checked without a wait.
            bool second = false;
            MediaLibrary::of(trip.model).copyMediaIntoProject([&] { second = true; });
            EXPECT_TRUE(second);
            EXPECT_TRUE(trip.model.errorMessage());
        } else {
            EXPECT_EQ(trip.change(change), fate != WorkFate::refused);
        }
        gate.release();
        // The completion of a copy also runs when the copy was stopped, so this wait serves every
        // row. An overtaken open behaves differently and never calls its own.
        ASSERT_TRUE(waitFor([&] { return copied; }));
        ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(trip.model.copyStatus());
        EXPECT_EQ(RunningWork::of(trip.model).count(WorkKind::mediaCopy), 0u);
        EXPECT_TRUE(fs::exists(trip.card)) << "the original stays";
        if (fate == WorkFate::stopped) {
            // A stopped copy must not leave its file behind, whole or in part.
            EXPECT_FALSE(fs::exists(trip.scratch / "Trip" / "media" / "GX010045.MP4"));
            continue;
        }
        ASSERT_EQ(trip.model.rides().size(), 1u);
        const fs::path copy = trip.model.rides().front()->cameraRide()->urls().front();
        EXPECT_NE(copy, trip.card) << "the project names the copy";
        EXPECT_TRUE(fs::exists(copy));
        EXPECT_TRUE(liesInside(copy, trip.model.settings().projectFolder(trip.model.projectURL())))
            << "in its own folder";
        EXPECT_FALSE(ProjectSession::of(trip.model).isEdited()) << "and is saved so";
    }
}

TEST(ProjectLifecycle, AnOpeningProjectRefusesWhatWouldSaveOrUndoItHalfRead) {
    const std::map<ProjectChange, WorkFate> fates = {
        {ProjectChange::newProject, WorkFate::stopped}, {ProjectChange::open, WorkFate::stopped},
        {ProjectChange::saveAs, WorkFate::refused},     {ProjectChange::rename, WorkFate::refused},
        {ProjectChange::copyMedia, WorkFate::refused},  {ProjectChange::undo, WorkFate::refused},
    };
    for (const auto& [change, fate] : fates) {
        SCOPED_TRACE(std::string(testing::nameOf(change)) + ": " + fateName(fate));
        SavedTrip trip;
        ProjectDocument slow;
        for (int i = 0; i < 3; ++i) {
            slow.rides.push_back(ProjectDocument::RideEntry());
            slow.rides.back().paths = {cameraFile().string()};
        }
        const fs::path slowFile = trip.scratch / "Slow" / "Slow.json";
        fs::create_directories(slowFile.parent_path());
        // The document is written out before it is opened, so the file can be compared with it at
        // the end to show that nothing saved over it.
        slow.write(slowFile);
        bool opened = false;
        trip.session().open(slow, slowFile, [&] { opened = true; });
        // With one of three rides in, the open is half done: a save at this moment would write a
        // project that lacks two rides.
        ASSERT_TRUE(waitFor([&] { return trip.model.rides().size() == 1; }));
        if (change == ProjectChange::undo) {
            // Edit ▸ Undo follows canUndo.
            EXPECT_FALSE(trip.change(change)) << "the old project's steps went with it";
        } else {
            EXPECT_EQ(trip.change(change), fate != WorkFate::refused);
        }
        ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(trip.model.importing(), 0);
        if (fate == WorkFate::stopped) {
            // New Project or a second open takes the place of this one, so its completion stays
            // silent even after the workers are idle.
            EXPECT_FALSE(opened);
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return opened; }));
        EXPECT_EQ(trip.model.rides().size(), 3u) << "the open ran its course, nothing of the old project came back";
        EXPECT_EQ(trip.model.projectURL(), slowFile);
        // The whole document is compared, not just its number of rides, so a half-read save would
        // show even if a later one had filled in the rides.
        EXPECT_EQ(ProjectDocument::read(slowFile), slow) << "nothing half read was saved over it";
        EXPECT_FALSE(ProjectSession::of(trip.model).isEdited());
    }
}

}  // namespace
}  // namespace quarrow::app
