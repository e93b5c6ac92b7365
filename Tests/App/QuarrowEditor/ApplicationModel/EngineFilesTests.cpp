#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/UndoTracker.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Json.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectLock.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowEditor/ProjectFiles/LifecycleTrip.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "Support/BackgroundTask.h"
#include "Support/Command.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/OtherUser.h"
#include "Support/StoredBytes.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::ModelFixture;
using testing::readingsWritten;

/// A ride whose chapters are the given files (their bytes never read as video).
std::shared_ptr<const Ride> rideOf(const std::vector<fs::path>& files, std::string name = "ride") {
    std::vector<Ride::Chapter> chapters;
    double start = 0;
    for (const auto& file : files) {
        chapters.push_back({file, nullptr, start, 10, {}, std::nullopt});
        start += 10;
    }
    return std::make_shared<const Ride>(std::move(name), std::move(chapters), base::Size{1920, 1080},
                                        media::Transform{}, 30, std::nullopt, Telemetry{}, std::nullopt, 0,
                                        RideExtras{});
}

void writeBytes(const fs::path& file, std::size_t count) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << std::string(count, 'x');
}

TEST(EngineFiles, RidesWhoseFirstChaptersShareANameKeepFilesOfTheirOwn) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    writeBytes(scratch / "cardA" / "GX010045.MP4", 100);
    writeBytes(scratch / "cardB" / "GX010045.MP4", 200);
    writeBytes(scratch / "cardC" / "GX010045.MP4", 100);
    const auto a = f.addRide(rideOf({scratch / "cardA" / "GX010045.MP4"}));
    const auto b = f.addRide(rideOf({scratch / "cardB" / "GX010045.MP4"}));
    const auto moved = f.addRide(rideOf({scratch / "cardC" / "GX010045.MP4"}));
    const auto twoChapters =
        f.addRide(rideOf({scratch / "cardA" / "GX010045.MP4", scratch / "cardA" / "GX020045.MP4"}));
    const auto noChapters = f.addRide(rideOf({}, "Sunday loop"));

    EXPECT_FALSE(engineFile(f.model, *a)) << "a project never saved has no reading files";
    f.model.setProjectURL(scratch / "Trip" / "Trip.json");
    const auto analysis = scratch / "Trip" / "analysis";
    const auto fileA = engineFile(f.model, *a);
    ASSERT_TRUE(fileA);
    EXPECT_EQ(fileA->parent_path(), analysis);
    EXPECT_THAT(fileA->filename().string(), ::testing::MatchesRegex("GX010045-[0-9a-f]{8}\\.engine\\.json"));
    EXPECT_NE(engineFile(f.model, *b), fileA);
    EXPECT_NE(engineFile(f.model, *twoChapters), fileA);
    // The same card's files copied elsewhere (same names, same size) keep their file.
    EXPECT_EQ(engineFile(f.model, *moved), fileA);
    EXPECT_EQ(engineFile(f.model, *noChapters), analysis / "Sunday loop.engine.json");
    EXPECT_EQ(legacyEngineFile(f.model, *a), analysis / "GX010045.engine.json");
}

TEST(EngineFiles, SavingWritesTheReadingAndAFailedWriteSaysSo) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    writeBytes(scratch / "card" / "GX010045.MP4", 100);
    const auto ride = f.addRide(rideOf({scratch / "card" / "GX010045.MP4"}));
    saveEngine(f.model, *ride);  // no project file, no reading: nothing
    f.model.setProjectURL(scratch / "Trip" / "Trip.json");
    saveEngine(f.model, *ride);
    ASSERT_TRUE(readingsWritten(f.model));
    EXPECT_FALSE(fs::exists(scratch / "Trip" / "analysis"));

    ride->setEngine(std::make_shared<const EngineAnalysis>());
    saveEngine(f.model, *ride);
    ASSERT_TRUE(readingsWritten(f.model));
    EXPECT_EQ(base::readFile(*engineFile(f.model, *ride)), ride->engine()->encoded());
    EXPECT_FALSE(f.model.errorMessage());

    // "analysis" taken by a file: the write fails and the alert says so.
    fs::remove_all(scratch / "Trip" / "analysis");
    writeBytes(scratch / "Trip" / "analysis", 1);
    saveEngine(f.model, *ride);
    ASSERT_TRUE(readingsWritten(f.model));
    ASSERT_TRUE(f.model.errorMessage());
    EXPECT_THAT(*f.model.errorMessage(), ::testing::StartsWith("Couldn't save the engine reading of "));
}

/// A reading that belongs to the ride: its chapter names and length, and what tells its recording.
std::shared_ptr<const EngineAnalysis> readingOf(const RideItem& ride, double analyzedAt = 1'700'000'000) {
    EngineAnalysis reading;
    reading.analyzedAt = base::Date{analyzedAt};
    reading.clip = EngineAnalysis::Clip::of(ride.cameraRide()->urls(), ride.cameraRide()->duration());
    reading.clip->recording = recordingKey(*ride.cameraRide());
    return std::make_shared<const EngineAnalysis>(std::move(reading));
}

/// A saved project in a scratch folder holding one loadable camera ride.
/// Opens into `other` a copy of the folder of the project file `file` (as a start after a crash would find
/// it), made under `scratch`: the model that holds the project keeps its hold.
void openCopy(const fs::path& file, const fs::path& scratch, ModelFixture& other) {
    const fs::path copy = scratch / "reopened" / file.parent_path().filename() / file.filename();
    fs::remove_all(scratch / "reopened");
    fs::create_directories(copy.parent_path());
    fs::copy(file.parent_path(), copy.parent_path(), fs::copy_options::recursive);
    fs::remove(ProjectLock::lockFile(copy));
    bool done = false;
    ProjectSession::of(other.model).open(ProjectDocument::decode(base::readFile(copy)), copy, [&] { done = true; });
    EXPECT_TRUE(testing::waitFor([&] { return done; }));
}

struct SavedRide : ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    fs::path file = scratch / "Trip" / "Trip.json";
    std::shared_ptr<RideItem> ride;

    /// The chapter lies in `folder` of the scratch folder.
    explicit SavedRide(std::string_view folder = "card") {
        const auto chapter = scratch / folder / "GX010045.mp4";
        fs::create_directories(chapter.parent_path());
        quarrow::testing::writeCameraChapter(chapter, {});
        ride = addRide(Ride::load({chapter}));
    }

    /// Saves the project and records its undo steps in `manager`: the history to undo them with.
    UndoHistory<ProjectSnapshot>& savedWithUndo(UndoManager& manager) {
        EXPECT_TRUE(ProjectSession::of(model).saveProject(file));
        auto& history = UndoTracker::of(model).history();
        history.attach(&manager);
        return history;
    }

    /// The project file opened into a new model: the ride's reading as it came back. This model holds the
    /// project, so the other opens a copy of its folder, without the hold.
    std::shared_ptr<const EngineAnalysis> reopened() {
        ModelFixture other;
        openCopy(file, scratch.path(), other);
        if (other.model.rides().size() != 1) return nullptr;
        return other.model.rides()[0]->engine();
    }
};

/// The project file opened into a new model from a copy of its folder (as a start after a crash would find
/// it): each ride's reading time, none for a ride without a reading.
std::vector<std::optional<double>> readingsReopened(const fs::path& file, const fs::path& scratch) {
    ModelFixture other;
    openCopy(file, scratch, other);
    std::vector<std::optional<double>> times;
    for (const auto& ride : other.model.rides())
        times.push_back(ride->engine() ? std::optional(ride->engine()->analyzedAt.secondsSince1970) : std::nullopt);
    return times;
}

/// The reading files in the project's "analysis" folder, by name.
std::set<std::string> readingFilesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder / "analysis", error)) names.insert(entry.path().filename());
    return names;
}

// Two cards' first chapters of one name, size and length, of other recordings, shared one reading file: one ride's
// retune wrote over the other's, and an open gave each the other's reading. What tells the recordings apart (their
// cameras' clocks) names each reading and decides whose it is.
TEST(EngineFiles, TwoRecordingsOfOneNameSizeAndLengthKeepReadingsOfTheirOwn) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    quarrow::testing::CameraChapter first;
    first.creationTime = "2024-05-01T08:29:58Z";
    quarrow::testing::CameraChapter second = first;
    second.creationTime = "2024-06-02T10:11:12Z";
    second.firstSecondOfDay += 3600;
    const fs::path a = scratch / "cardA" / "GX010045.MP4";
    const fs::path b = scratch / "cardB" / "GX010045.MP4";
    fs::create_directories(a.parent_path());
    fs::create_directories(b.parent_path());
    quarrow::testing::writeCameraChapter(a, first);
    quarrow::testing::writeCameraChapter(b, second);
    ASSERT_EQ(fs::file_size(a), fs::file_size(b));
    const auto rideA = f.addRide(Ride::load({a}));
    const auto rideB = f.addRide(Ride::load({b}));
    const fs::path file = scratch / "Trip" / "Trip.json";
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(file));
    EXPECT_NE(engineFile(f.model, *rideA), engineFile(f.model, *rideB));

    rideA->setEngine(readingOf(*rideA, 1'700'000'001));
    rideB->setEngine(readingOf(*rideB, 1'700'000'002));
    saveEngine(f.model, *rideA);
    saveEngine(f.model, *rideB);
    ASSERT_TRUE(readingsWritten(f.model));
    EXPECT_EQ(readingsReopened(file, scratch.path()),
              (std::vector<std::optional<double>>{1'700'000'001, 1'700'000'002}));

    // The other recording's reading under a ride's name is not the ride's.
    fs::copy_file(*engineFile(f.model, *rideA), *engineFile(f.model, *rideB), fs::copy_options::overwrite_existing);
    EXPECT_EQ(readingsReopened(file, scratch.path()),
              (std::vector<std::optional<double>>{1'700'000'001, std::nullopt}));
}

TEST(EngineFiles, CopyingMediaKeepsTheReadingOfARideWhoseCopyTakesAnotherName) {
    // Two cards number their files alike: the second copy becomes "GX010045 2.mp4".
    const struct {
        const char* stored;
        bool olderName;  // the second ride's reading lies under the name older projects used
    } rows[] = {{"under the current names", false}, {"the second under the older name", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        ModelFixture f;
        const quarrow::testing::ScratchDirectory scratch;
        const fs::path cards[] = {scratch / "cardA" / "GX010045.mp4", scratch / "cardB" / "GX010045.mp4"};
        std::vector<std::shared_ptr<RideItem>> rides;
        for (std::size_t i = 0; i < 2; ++i) {
            fs::create_directories(cards[i].parent_path());
            quarrow::testing::CameraChapter chapter;
            chapter.seconds = 2.0 + 2.0 * static_cast<double>(i);
            chapter.firstSecondOfDay += 600 * static_cast<int>(i);  // another recording, another fix
            quarrow::testing::writeCameraChapter(cards[i], chapter);
            rides.push_back(f.addRide(Ride::load({cards[i]})));
            rides.back()->setEngine(readingOf(*rides.back(), 1'700'000'000 + static_cast<double>(i)));
        }
        const fs::path file = scratch / "Trip" / "Trip.json";
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(file));
        ASSERT_TRUE(readingsWritten(f.model));
        if (row.olderName) {
            fs::rename(*engineFile(f.model, *rides[1]), *legacyEngineFile(f.model, *rides[1]));
            fs::remove(*engineFile(f.model, *rides[0]));  // no reading of the first ride: the file is the second's
            rides[0]->setEngine(nullptr);
        }

        bool done = false;
        MediaLibrary::of(f.model).copyMediaIntoProject([&] { done = true; });
        ASSERT_TRUE(testing::waitFor([&] { return done; }));
        ASSERT_TRUE(readingsWritten(f.model));
        ASSERT_EQ(f.model.rides().size(), 2u);
        const auto& renamed = *f.model.rides()[1];
        ASSERT_EQ(renamed.cameraRide()->urls(), std::vector<fs::path>{scratch / "Trip" / "media" / "GX010045 2.mp4"});
        ASSERT_TRUE(renamed.engine()) << "the reopen lost the reading";
        EXPECT_EQ(renamed.engine()->analyzedAt, base::Date{1'700'000'001});
        EXPECT_TRUE(renamed.engine()->matches(renamed.cameraRide()->urls(), renamed.cameraRide()->duration()))
            << "the reading names the chapters as they are now";
        EXPECT_EQ(static_cast<bool>(f.model.rides()[0]->engine()), !row.olderName);

        // The save named the copies: only the current names are left, and they open again.
        std::set<std::string> current;
        for (const auto& ride : f.model.rides())
            if (ride->engine()) current.insert(engineFile(f.model, *ride)->filename());
        if (row.olderName)  // the first ride looks there still
            current.insert(legacyEngineFile(f.model, *f.model.rides()[0])->filename());
        EXPECT_EQ(readingFilesIn(file.parent_path()), current);
        const std::optional<double> first = row.olderName ? std::nullopt : std::optional<double>(1'700'000'000);
        EXPECT_EQ(readingsReopened(file, scratch.path()), (std::vector<std::optional<double>>{first, 1'700'000'001}));
    }
}

/// Holds the writes of `model`'s readings at the gate, noting whether any ran on the GUI thread.
std::shared_ptr<std::atomic<bool>> holdWrites(const AppModel& model, const testing::WorkGate& gate) {
    auto onGuiThread = std::make_shared<std::atomic<bool>>(false);
    ReadingFiles::of(model).gateWritesForTesting(
        [hold = gate.hold(WorkKind::readingWrite), onGuiThread, gui = std::this_thread::get_id()] {
            if (std::this_thread::get_id() == gui) *onGuiThread = true;
            hold(WorkKind::readingWrite, {});
        });
    return onGuiThread;
}

TEST(EngineFiles, TheReadingUnderTheFormerNameStaysUntilASaveNamesTheCopy) {
    // Copy Media's steps by hand, stopped where a crash would stop them: after the reopen, before the save.
    // The save finds the reading under the copy's name, or asks for it to be written there and takes the former
    // file away once it is.
    for (const bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "written by the save" : "written by the reopen");
        SavedRide p;
        p.ride->setEngine(readingOf(*p.ride));
        ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.file));
        ASSERT_TRUE(readingsWritten(p.model));
        const fs::path former = *engineFile(p.model, *p.ride);
        const fs::path card = p.ride->cameraRide()->urls().front();
        const fs::path copy = p.scratch / "Trip" / "media" / "GX010045 2.mp4";
        fs::create_directories(copy.parent_path());
        fs::copy_file(card, copy);
        const std::map<std::string, std::string> moves{{card.string(), copy.string()}};
        auto& session = ProjectSession::of(p.model);
        const fs::path folder = p.file.parent_path();
        session.announceMove({ProjectMove::Kind::copyMedia, folder, folder, moves});
        bool reopened = false;
        session.reopen(session.makeDocument(true).relocating(moves), p.file, [&] { reopened = true; });
        ASSERT_TRUE(testing::waitFor([&] { return reopened; }));
        ASSERT_EQ(p.model.rides().size(), 1u);
        const auto& ride = *p.model.rides()[0];
        ASSERT_TRUE(ride.engine());
        const fs::path current = *engineFile(p.model, ride);
        ASSERT_NE(current, former);
        EXPECT_TRUE(fs::exists(current)) << "the reading is written under the copy's name at once";
        EXPECT_TRUE(fs::exists(former)) << "the project file still names the card";
        EXPECT_EQ(readingsReopened(p.file, p.scratch.path()), std::vector<std::optional<double>>{1'700'000'000});

        testing::WorkGate gate;
        if (writing) {
            holdWrites(p.model, gate);
            fs::remove(current);
        }
        ASSERT_TRUE(session.saveProject(p.file));
        if (writing) {
            ASSERT_TRUE(testing::waitFor([&] { return gate.hasEntered(); }));
            EXPECT_TRUE(fs::exists(former)) << "kept until the reading is under the copy's name";
            gate.release();
        }
        ASSERT_TRUE(readingsWritten(p.model));
        EXPECT_FALSE(fs::exists(former));
        EXPECT_EQ(base::readFile(current), ride.engine()->encoded());
        EXPECT_EQ(readingsReopened(p.file, p.scratch.path()), std::vector<std::optional<double>>{1'700'000'000});
    }
}

TEST(EngineFiles, AReadingMadeBeforeTheFirstSaveIsWrittenWithItAndOpensAgain) {
    SavedRide p;
    p.ride->setEngine(readingOf(*p.ride));
    ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.file));
    ASSERT_TRUE(readingsWritten(p.model));
    const auto written = engineFile(p.model, *p.ride);
    ASSERT_TRUE(written);
    EXPECT_EQ(base::readFile(*written), p.ride->engine()->encoded());
    const auto back = p.reopened();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->encoded(), p.ride->engine()->encoded());
}

TEST(EngineFiles, OpeningTakesTheOlderNameOnlyForAReadingOfThatRide) {
    SavedRide p;
    ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.file));
    const auto legacy = *legacyEngineFile(p.model, *p.ride);
    fs::create_directories(legacy.parent_path());

    // A reading of the ride under the name older projects used opens.
    base::writeFileAtomically(legacy, readingOf(*p.ride)->encoded());
    EXPECT_TRUE(p.reopened());

    // One of another ride sharing the first chapter's name, or a damaged file, is passed over quietly.
    EngineAnalysis other = *readingOf(*p.ride);
    other.clip = EngineAnalysis::Clip::of({p.scratch / "card" / "GX010045.mp4", p.scratch / "card" / "GX020045.mp4"},
                                          p.ride->cameraRide()->duration() + 60);
    base::writeFileAtomically(legacy, other.encoded());
    EXPECT_FALSE(p.reopened());
    base::writeFileAtomically(legacy, "{not a reading");
    EXPECT_FALSE(p.reopened());

    // The current name wins over the older one.
    base::writeFileAtomically(*engineFile(p.model, *p.ride), readingOf(*p.ride, 1'800'000'000)->encoded());
    const auto back = p.reopened();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->analyzedAt, base::Date{1'800'000'000});
}

TEST(EngineFiles, UndoWritesARestoredReadingBackAndTrashesTheFileOfOneTakenAway) {
    SavedRide p;
    ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.file));
    UndoManager manager;
    UndoTracker::of(p.model).history().attach(&manager);
    const auto file = *engineFile(p.model, *p.ride);

    p.ride->setEngine(readingOf(*p.ride));
    saveEngine(p.model, *p.ride);
    p.scheduler.advance(0.3);
    ASSERT_TRUE(readingsWritten(p.model));
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(manager.undoCount(), 1u);
    UndoTracker::of(p.model).history().undo();  // the reading goes: so does its file
    EXPECT_FALSE(p.ride->engine());
    ASSERT_TRUE(readingsWritten(p.model));
    EXPECT_FALSE(fs::exists(file));
    UndoTracker::of(p.model).history().redo();  // and comes back, on disk too
    ASSERT_TRUE(readingsWritten(p.model));
    ASSERT_TRUE(p.ride->engine());
    EXPECT_EQ(base::readFile(file), p.ride->engine()->encoded());
    UndoTracker::of(p.model).history().attach(nullptr);
}

// A Trash the rider cannot write (its folders left to root by a file manager once run with sudo) refuses the file of
// an analysis undone: the move fails at once rather than loop on a worker for ever, the file is set aside where no
// open looks, so that the project opens without the reading as the rider left it, the alert says so, and the writes
// asked after it land. The rider is not root: the test acts as "nobody", whose project it is.
TEST(EngineFiles, AReadingTheTrashRefusesIsSetAsideAndSaidAndTheWritesAfterItLand) {
    SavedRide p;
    UndoManager manager;
    auto& history = p.savedWithUndo(manager);
    const auto first = readingOf(*p.ride, 1'700'000'000);
    p.ride->setEngine(first);
    saveEngine(p.model, *p.ride);
    p.scheduler.advance(0.3);
    ASSERT_TRUE(readingsWritten(p.model));
    const auto file = *engineFile(p.model, *p.ride);
    const auto rider = quarrow::testing::nobody();
    quarrow::testing::openToOthers(file.parent_path());
    quarrow::testing::giveTo(file.parent_path(), rider);
    const quarrow::testing::TrashLeftToRoot trash(std::getenv("XDG_DATA_HOME"), rider);
    {
        const quarrow::testing::ActingAs asRider(rider);
        history.undo();  // the reading goes: its file to the Trash, which refuses it
        ASSERT_FALSE(p.ride->engine());
        history.redo();  // asked behind it: lands once the Trash has said no
        ASSERT_TRUE(readingsWritten(p.model));
    }
    EXPECT_EQ(base::readFile(file), first->encoded()) << "the redo landed";
    EXPECT_THAT(
        p.model.errorMessage().value_or(""),
        ::testing::StartsWith("Couldn't move the engine reading of \u201c" + isolatedName(p.ride->ride()->name()) +
                              "\u201d in \u201c" + isolatedName("Trip") + "\u201d to the Trash: Permission denied."));
    EXPECT_EQ(p.model.errorTitle(), "Couldn't move to the Trash");
    const std::string aside = file.stem().string() + " (undone).json";
    EXPECT_THAT(p.model.errorMessage().value_or(""), ::testing::HasSubstr(isolatedName(aside)));
    EXPECT_EQ(base::readFile(file.parent_path() / aside), first->encoded());
    EXPECT_THAT(quarrow::testing::namesIn(trash.path() / "files"), ::testing::IsEmpty());

    // Undone again and the project opened anew: the reading set aside is not taken for the ride's.
    {
        const quarrow::testing::ActingAs asRider(rider);
        history.undo();
        ASSERT_TRUE(readingsWritten(p.model));
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(p.reopened(), nullptr);
    history.attach(nullptr);
}

// The GUI thread only asks: the file is read, merged and written on a worker, one write at a time in the order
// asked, so that the last asked is what the file holds (a retune then its undo leave the undo's reading, a
// write then a trash leave no file), and a save asks nothing already asked.
TEST(EngineFiles, ReadingsAreWrittenOffTheGuiThreadInTheOrderAsked) {
    SavedRide p;
    UndoManager manager;
    auto& history = p.savedWithUndo(manager);
    auto& work = RunningWork::of(p.model);
    const auto file = *engineFile(p.model, *p.ride);
    const auto first = readingOf(*p.ride, 1'700'000'000);
    {
        testing::WorkGate gate;
        const auto onGuiThread = holdWrites(p.model, gate);
        p.ride->setEngine(first);
        saveEngine(p.model, *p.ride);
        p.scheduler.advance(0.3);
        p.ride->setEngine(readingOf(*p.ride, 1'800'000'000));  // a retune
        saveEngine(p.model, *p.ride);
        p.scheduler.advance(0.3);
        history.undo();
        ASSERT_EQ(p.ride->engine(), first);
        saveEngineWhereMissing(p.model, *p.ride);
        ASSERT_TRUE(testing::waitFor([&] { return gate.hasEntered(); }));
        EXPECT_FALSE(fs::exists(file)) << "nothing reached the file while the GUI thread asked";
        EXPECT_EQ(work.count(WorkKind::readingWrite), 3u) << "the save asked nothing already asked";
        EXPECT_TRUE(work.writing()) << "quitting waits for them";
        gate.release();
        ASSERT_TRUE(readingsWritten(p.model));
        EXPECT_EQ(base::readFile(file), first->encoded()) << "the undo's reading, asked last";
        EXPECT_FALSE(*onGuiThread);
        EXPECT_EQ(work.count(WorkKind::readingWrite), 0u);
        EXPECT_FALSE(work.writing());
        EXPECT_TRUE(ReadingFiles::of(p.model).holds(p.ride->id(), file, first));
    }
    {
        testing::WorkGate gate;
        holdWrites(p.model, gate);
        history.undo();  // the reading goes: its file to the trash
        history.redo();  // it comes back
        history.undo();  // and goes again
        ASSERT_FALSE(p.ride->engine());
        ASSERT_TRUE(testing::waitFor([&] { return gate.hasEntered(); }));
        EXPECT_EQ(base::readFile(file), first->encoded()) << "still there while the trash waits";
        gate.release();
        ASSERT_TRUE(readingsWritten(p.model));
        EXPECT_FALSE(fs::exists(file));
    }
    ReadingFiles::of(p.model).gateWritesForTesting({});
    history.attach(nullptr);
}

// Quitting lets the writes asked reach their files, within its bound, without asking about them.
TEST(EngineFiles, QuittingWaitsForTheReadingsBeingWritten) {
    SavedRide p;
    ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.file));
    testing::WorkGate gate;
    holdWrites(p.model, gate);
    const auto reading = readingOf(*p.ride);
    p.ride->setEngine(reading);
    saveEngine(p.model, *p.ride);
    auto& work = RunningWork::of(p.model);
    EXPECT_THAT(work.runningWork(), ::testing::IsEmpty()) << "the quit question names none";
    bool ended = false;
    work.stopRunningWork([&] { ended = true; });
    p.scheduler.advance(0.1);
    p.scheduler.advance(0.1);
    EXPECT_FALSE(ended) << "the write is waited for";
    gate.release();
    ASSERT_TRUE(readingsWritten(p.model));
    p.scheduler.advance(0.1);
    EXPECT_TRUE(ended);
    EXPECT_EQ(base::readFile(*engineFile(p.model, *p.ride)), reading->encoded());
    ReadingFiles::of(p.model).gateWritesForTesting({});
}

// A write that cannot land (its file a newer version's, or its folder taken by a file) is said whichever project
// is open by the time it is tried, naming the project and the ride: the retune is not in its file.
TEST(EngineFiles, AWriteThatCannotLandIsSaidWhicheverProjectIsOpenThen) {
    enum class Then { sameProject, newProject, anotherOpened };
    enum class Fault { newerVersion, noFolder };
    const struct {
        const char* name;
        Then then;
        Fault fault;
    } rows[] = {
        {"a newer version's file, the project still open", Then::sameProject, Fault::newerVersion},
        {"a newer version's file, after New Project", Then::newProject, Fault::newerVersion},
        {"a newer version's file, after another project opened", Then::anotherOpened, Fault::newerVersion},
        {"no analysis folder, after New Project", Then::newProject, Fault::noFolder},
        {"no analysis folder, after another project opened", Then::anotherOpened, Fault::noFolder},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedRide p;
        ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.file));
        const auto file = *engineFile(p.model, *p.ride);
        if (row.fault == Fault::newerVersion) {
            fs::create_directories(file.parent_path());
            base::writeFileAtomically(file, R"({"version":7,"rpm":"packed"})");
        } else {
            fs::remove_all(file.parent_path());
            writeBytes(file.parent_path(), 1);
        }
        testing::WorkGate gate;
        holdWrites(p.model, gate);
        p.ride->setEngine(readingOf(*p.ride));
        saveEngine(p.model, *p.ride);
        ASSERT_TRUE(testing::waitFor([&] { return gate.hasEntered(); }));
        if (row.then == Then::newProject) ProjectSession::of(p.model).newProject();
        if (row.then == Then::anotherOpened) {
            const fs::path other = p.scratch / "Other" / "Other.json";
            fs::create_directories(other.parent_path());
            ProjectDocument().write(other);
            bool opened = false;
            ProjectSession::of(p.model).open(ProjectDocument::read(other), other, [&] { opened = true; });
            ASSERT_TRUE(testing::waitFor([&] { return opened; }));
        }
        p.model.setErrorMessage(std::nullopt);
        gate.release();
        ASSERT_TRUE(readingsWritten(p.model));
        EXPECT_THAT(
            p.model.errorMessage().value_or(""),
            ::testing::StartsWith("Couldn't save the engine reading of \u201c" + isolatedName(p.ride->ride()->name()) +
                                  "\u201d in \u201c" + isolatedName("Trip") + "\u201d: "));
        ReadingFiles::of(p.model).gateWritesForTesting({});
    }
}

// An open of a project waits for the reading writes, and the trash of an undone analysis, pending in its folder,
// as Rename and Copy Media do: a retune or an undo right before the project is opened again (Open Recent of
// itself, or New Project then Open) shows in the open as the rider left it, and nothing lands after it.
TEST(EngineFiles, AnOpenWaitsForTheReadingsBeingWrittenInItsFolder) {
    enum class Before { retune, undo };
    const struct {
        const char* name;
        Before before;
        bool newProjectFirst;
    } rows[] = {
        {"a retune, then the project opened again", Before::retune, false},
        {"a retune, then New Project and Open", Before::retune, true},
        {"an analysis undone, then the project opened again", Before::undo, false},
        {"an analysis undone, then New Project and Open", Before::undo, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedRide p;
        UndoManager manager;
        auto& history = p.savedWithUndo(manager);
        const auto first = readingOf(*p.ride, 1'700'000'000);
        p.ride->setEngine(first);
        saveEngine(p.model, *p.ride);
        p.scheduler.advance(0.3);
        ASSERT_TRUE(readingsWritten(p.model));

        testing::WorkGate gate;
        holdWrites(p.model, gate);
        const auto retuned = readingOf(*p.ride, 1'800'000'000);
        if (row.before == Before::retune) {
            p.ride->setEngine(retuned);
            saveEngine(p.model, *p.ride);
            p.scheduler.advance(0.3);
        } else {
            history.undo();  // the reading goes: its file waits to go to the trash
            ASSERT_FALSE(p.ride->engine());
        }
        ASSERT_TRUE(testing::waitFor([&] { return gate.hasEntered(); }));
        history.attach(nullptr);
        if (row.newProjectFirst) ProjectSession::of(p.model).newProject();
        bool opened = false;
        ProjectSession::of(p.model).open(ProjectDocument::read(p.file), p.file, [&] { opened = true; });
        // The open has loaded its ride and come to its readings, and reads nothing more: only the write runs.
        ASSERT_TRUE(testing::waitFor([&] {
            return p.model.projectURL().has_value() && p.model.rides().size() == 1 && WorkPools::runningCount() == 1;
        }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened) << "the open waits for the write";
        gate.release();
        ASSERT_TRUE(testing::waitFor([&] { return opened; }));
        ASSERT_TRUE(readingsWritten(p.model));
        const auto& ride = *p.model.rides().at(0);
        if (row.before == Before::retune) {
            EXPECT_EQ(ride.engine() ? ride.engine()->analyzedAt : base::Date{0}, retuned->analyzedAt);
        } else {
            EXPECT_FALSE(ride.engine()) << "the undone reading stays undone";
            EXPECT_FALSE(fs::exists(*engineFile(p.model, ride)));
        }
        EXPECT_EQ(p.model.errorMessage(), std::nullopt);
        ReadingFiles::of(p.model).gateWritesForTesting({});
    }
}

TEST(EngineFiles, RenamingCarriesEveryReadingIntoTheNewFolder) {
    SavedRide p("Trip/media");  // inside the project: the rename reopens it from the moved folder
    ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.file));
    p.ride->setEngine(readingOf(*p.ride));  // never written: the rename must not lose it
    bool renamed = false;
    ProjectSession::of(p.model).renameProject("Alps", [&](bool ok) { renamed = ok; });
    ASSERT_TRUE(testing::waitFor([&] { return renamed; }));
    ASSERT_EQ(p.model.rides().size(), 1u);
    const auto& ride = *p.model.rides()[0];
    ASSERT_TRUE(ride.engine());
    const auto file = engineFile(p.model, ride);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), p.scratch / "Alps" / "analysis");
    EXPECT_TRUE(fs::exists(*file));
}

TEST(EngineFiles, AReadingSavedWhileTheCardIsOutIsTheOneOpeningFindsOnceItIsBack) {
    SavedRide p;
    UndoManager manager;
    auto& history = p.savedWithUndo(manager);
    p.ride->setEngine(readingOf(*p.ride, 1'700'000'000));
    saveEngine(p.model, *p.ride);
    p.scheduler.advance(0.3);
    ASSERT_TRUE(readingsWritten(p.model));
    const auto file = *engineFile(p.model, *p.ride);
    const auto cardIn = [&](bool in) {
        fs::rename(p.scratch / (in ? "card out" : "card"), p.scratch / (in ? "card" : "card out"));
    };
    cardIn(false);

    const struct {
        const char* change;
        std::function<void()> make;
        double reading;
    } rows[] = {
        {"a retune",
         [&] {
             p.ride->setEngine(readingOf(*p.ride, 1'800'000'000));
             saveEngine(p.model, *p.ride);
             p.scheduler.advance(0.3);
         },
         1'800'000'000},
        {"an undo", [&] { history.undo(); }, 1'700'000'000},
        {"a redo", [&] { history.redo(); }, 1'800'000'000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        row.make();
        ASSERT_TRUE(readingsWritten(p.model));
        EXPECT_EQ(engineFile(p.model, *p.ride), file);
        EXPECT_EQ(readingFilesIn(p.file.parent_path()), std::set<std::string>{file.filename()});
        cardIn(true);
        EXPECT_EQ(readingsReopened(p.file, p.scratch.path()), std::vector<std::optional<double>>{row.reading});
        cardIn(false);
    }
    history.attach(nullptr);
}

/// A reading of the ride of two frames and two seconds of sound, its RPM `rpm` and `rpm` + 100.
std::shared_ptr<const EngineAnalysis> soundedReadingOf(const RideItem& ride, double analyzedAt, int rpm) {
    EngineAnalysis reading = *readingOf(ride, analyzedAt);
    reading.duration = 0.2;
    reading.rpm = {rpm, rpm + 100};
    reading.confidence = {80, 70};
    reading.source = {1, 1};
    reading.line = {-1, -1};
    reading.sounds = {{90, 0, 0, "engine"}, {80, 10, 0, "engine"}};
    reading.tuning.smoothing = rpm / 1000;
    return std::make_shared<const EngineAnalysis>(std::move(reading));
}

// What this window does with the ride's reading, for the table below.
enum class ReadingWrite { retune, retuneAndUndo, saveWhereTheFileWent };

// A reading goes into its file as it stands: what a newer version wrote there that this version does not
// read stays, at every depth, and the file gives this version's number to what this version wrote; a file of
// a newer version that this one cannot read is left as it is, and the alert says so.
TEST(EngineFiles, AReadingWrittenOverItsFileKeepsWhatThisVersionDoesNotRead) {
    struct Row {
        const char* name;
        const char* stored;  // merged into the file of the reading this window read (a JSON merge patch)
        ReadingWrite write;
        const char* after;  // what the file holds then: JSON pointer → value, null for none
        bool untouched;     // the file keeps its bytes, and the alert says why
    };
    const char* newer = R"({"version":7,"future":{"a":1},"tuning":{"noiseGate":3},"profile":{"turbo":true},
        "sounds":[{"engine":90,"speech":0,"wind":0,"top":"engine","music":40},
                  {"engine":80,"speech":10,"wind":0,"top":"engine","music":10}]})";
    const Row rows[] = {
        {"a newer version's keys, through a retune", newer, ReadingWrite::retune,
         R"({"/version":1,"/rpm/0":6000,"/tuning/smoothing":6,"/future/a":1,"/tuning/noiseGate":3,
             "/profile/turbo":true,"/sounds/1/music":10})",
         false},
        {"a newer version's keys, through a retune undone", newer, ReadingWrite::retuneAndUndo,
         R"({"/version":1,"/rpm/0":5000,"/future/a":1,"/tuning/noiseGate":3,"/sounds/0/music":40})", false},
        {"a newer version's reading written where its file went", newer, ReadingWrite::saveWhereTheFileWent,
         R"({"/version":1,"/rpm/0":5000,"/future":null})", false},
        {"this version's reading, through a retune", "{}", ReadingWrite::retune,
         R"({"/version":1,"/rpm/0":6000,"/tuning/smoothing":6})", false},
        {"a newer version's reading this one cannot read", R"({"version":7,"rpm":"packed"})", ReadingWrite::retune,
         "{}", true},
        {"a damaged reading of this version", R"({"version":1,"rpm":"packed"})", ReadingWrite::retune,
         R"({"/version":1,"/rpm/0":6000})", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedRide p;
        UndoManager manager;
        auto& history = p.savedWithUndo(manager);
        const auto file = *engineFile(p.model, *p.ride);
        base::Json stored = soundedReadingOf(*p.ride, 1'700'000'000, 5000)->toJson();
        stored.merge_patch(base::parseJson(row.stored));
        fs::create_directories(file.parent_path());
        base::writeFileAtomically(file, stored.dump());
        // As opening reads it; a file it cannot read leaves the ride with a reading of its own.
        try {
            p.ride->setEngine(std::make_shared<const EngineAnalysis>(EngineAnalysis::read(file)));
        } catch (const base::DataError&) {
            p.ride->setEngine(soundedReadingOf(*p.ride, 1'700'000'000, 5000));
        }
        p.scheduler.advance(0.3);
        const std::string bytes = base::readFile(file);

        if (row.write == ReadingWrite::saveWhereTheFileWent) {
            fs::remove(file);
        } else {
            p.ride->setEngine(soundedReadingOf(*p.ride, 1'800'000'000, 6000));
            p.scheduler.advance(0.3);
        }
        saveEngine(p.model, *p.ride);
        if (row.write == ReadingWrite::retuneAndUndo) history.undo();
        history.attach(nullptr);
        ASSERT_TRUE(readingsWritten(p.model));

        if (row.untouched) {
            EXPECT_EQ(base::readFile(file), bytes);
            EXPECT_THAT(p.model.errorMessage().value_or(""), ::testing::HasSubstr("written by a newer version"));
            continue;
        }
        EXPECT_EQ(p.model.errorMessage(), std::nullopt);
        const auto written = base::parseJson(base::readFile(file));
        quarrow::testing::expectValuesAt(written, row.after);
        // It reads back as the ride's reading, under the number of the version that wrote it.
        EngineAnalysis back = EngineAnalysis::read(file);
        back.version = p.ride->engine()->version;
        EXPECT_EQ(back, *p.ride->engine());
    }
}

// An earlier build named a reading it saved while the card was out by a first chapter of 0 bytes. Opening
// reads that name too, the newer of the two readings wins, and it goes under the ride's own name at once.
TEST(EngineFiles, OpeningFindsAReadingSavedUnderTheNameOfACardThatWasOutAndTakesTheNewest) {
    const struct {
        const char* name;
        double own;      // the reading under the ride's own name
        double cardOut;  // the one under the name of the card taken out
    } rows[] = {{"the one saved while the card was out is newer", 1'700'000'000, 1'800'000'000},
                {"the one under the ride's own name is newer", 1'800'000'000, 1'700'000'000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedRide p;
        ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.file));
        const fs::path own = *engineFile(p.model, *p.ride);
        fs::rename(p.scratch / "card", p.scratch / "card out");
        const fs::path cardOut = earlierReadingNames(p.model, RideItem(p.ride->cameraRide())).front();
        fs::rename(p.scratch / "card out", p.scratch / "card");
        ASSERT_NE(cardOut, own);
        fs::create_directories(own.parent_path());
        base::writeFileAtomically(own, readingOf(*p.ride, row.own)->encoded());
        base::writeFileAtomically(cardOut, readingOf(*p.ride, row.cardOut)->encoded());

        EXPECT_EQ(readingsReopened(p.file, p.scratch.path()), std::vector<std::optional<double>>{1'800'000'000});
        const fs::path ownReopened = p.scratch / "reopened" / "Trip" / "analysis" / own.filename();
        EXPECT_EQ(EngineAnalysis::read(ownReopened).analyzedAt, base::Date{1'800'000'000})
            << "under the ride's own name";
    }
}

// A reading was named by the first chapter's size and what told the recording to earlier versions (its creation time
// and its camera's ids): a remux, as trimming and repair tools make, or a title written into the file changed both,
// and the ride opened with "Engine sound not analyzed". The recording's own media name it and tell it now, whatever
// a tool wrote into the file; a reading under a name an earlier version gave it is taken up, and that file stays for
// the earlier version, which looks there.
TEST(EngineFiles, AReadingIsTheRidesWhateverAToolWroteIntoItsFile) {
    const struct {
        const char* name;
        const char* options;
    } tools[] = {{"remuxed without its metadata", "-map 0 -c copy -copy_unknown -map_metadata -1"},
                 {"a title written", "-map 0 -c copy -copy_unknown -metadata title=Stelvio -movflags +faststart"},
                 {"remuxed as a trimming tool does", "-c copy"}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        SavedRide p;
        const fs::path chapter = p.scratch / "card" / "GX010045.mp4";
        quarrow::testing::writeRecordingIDs(chapter, 7);
        p.ride->setEngine(nullptr);
        ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.file));
        EngineAnalysis reading;
        {
            ModelFixture loaded;
            openCopy(p.file, p.scratch.path(), loaded);
            ASSERT_EQ(loaded.model.rides().size(), 1u);
            const auto& ride = *loaded.model.rides()[0];
            reading = *readingOf(ride);
            reading.clip->media = rideMedia(*ride.cameraRide());
            const fs::path file = *engineFile(loaded.model, ride);
            fs::create_directories(file.parent_path());
            base::writeFileAtomically(file, reading.encoded());
        }

        const fs::path remuxed = p.scratch / "remuxed.mp4";
        quarrow::testing::runCommand("ffmpeg -nostdin -v error -y -i '" + chapter.string() + "' " + tool.options +
                                     " '" + remuxed.string() + "'");
        fs::rename(remuxed, chapter);
        ModelFixture again;
        const fs::path reopened = p.scratch / "reopened" / "Trip" / "Trip.json";
        bool done = false;
        ProjectSession::of(again.model).open(ProjectDocument::decode(base::readFile(reopened)), reopened, [&] {
            done = true;
        });
        ASSERT_TRUE(testing::waitFor([&] { return done; }));
        ASSERT_EQ(again.model.rides().size(), 1u);
        ASSERT_TRUE(again.model.rides()[0]->engine()) << "the reading of the recording";
        EXPECT_EQ(again.model.rides()[0]->engine()->analyzedAt, reading.analyzedAt);
    }
}

TEST(EngineFiles, AReadingUnderTheNameAnEarlierVersionGaveItIsTakenUpAndStaysThere) {
    SavedRide p;
    ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.file));
    const fs::path earlier = earlierReadingNames(p.model, *p.ride).front();
    const fs::path own = *engineFile(p.model, *p.ride);
    ASSERT_NE(earlier, own);
    EXPECT_THAT(own.filename().string(), ::testing::MatchesRegex("GX010045-[0-9a-f]{16}\\.engine\\.json"));
    fs::create_directories(earlier.parent_path());
    base::writeFileAtomically(earlier, readingOf(*p.ride)->encoded());

    ModelFixture other;
    openCopy(p.file, p.scratch.path(), other);
    ASSERT_EQ(other.model.rides().size(), 1u);
    ASSERT_TRUE(other.model.rides()[0]->engine());
    EXPECT_EQ(other.model.rides()[0]->engine()->clip->media, rideMedia(*p.ride->cameraRide()))
        << "it comes to tell the recording by its media";
    const fs::path folder = p.scratch / "reopened" / "Trip";
    ASSERT_TRUE(ProjectSession::of(other.model).saveProject(folder / "Trip.json"));
    ASSERT_TRUE(readingsWritten(other.model));
    EXPECT_EQ(readingFilesIn(folder), (std::set<std::string>{earlier.filename(), own.filename()}))
        << "under the ride's own name, and still where an earlier version looks";
}

}  // namespace
}  // namespace quarrow::app
