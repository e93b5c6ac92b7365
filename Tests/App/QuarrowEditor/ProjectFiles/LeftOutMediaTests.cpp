#include "ProjectFiles/LeftOutMedia.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/ComparePair.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "KeptMedium.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/KeptMedia.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "Shell/SidebarMenus.h"
#include "Support/Fixtures.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ModelFixture;
using ::testing::Not;
using testing::waitFor;

const base::Uuid kSecondTimeline = base::Uuid::parse("6F1C2A4E-0000-4000-8000-000000000002").value();

// A fixed id: the document is made twice, and both makes must write the same file.
TextOverlay title(const char* text, const char* id) {
    return TextOverlay(base::Uuid::parse(id).value(), text, "", TextOverlay::Style::title, 1, TextOverlay::Tint::white,
                       {}, 0, 1);
}

/// Media of a project, some on a card that can be taken away ("card") and put back.
struct Card {
    quarrow::testing::ScratchDirectory scratch;
    fs::path own = scratch / "own";
    fs::path card = scratch / "card";
    fs::path away = scratch / "card-away";

    Card() {
        fs::create_directories(own);
        fs::create_directories(card);
        const auto copy = [](const char* fixture, const fs::path& to) {
            fs::copy_file(quarrow::testing::sharedFixture(fixture), to);
        };
        copy("camera/max-heromode.mp4", own / "ride.mp4");
        copy("camera/max-heromode.mp4", card / "ride.mp4");
        copy("activities/gpx/cerknicko-jezero.gpx", own / "a.gpx");
        copy("activities/gpx/cerknicko-jezero.gpx", card / "a.gpx");
        copy("photos/Canon_40D.jpg", own / "photo.jpg");
        copy("photos/Canon_40D.jpg", card / "photo.jpg");
        fs::copy_file(testing::toneSong(), card / "song.wav");
    }
    void takeOut() { fs::rename(card, away); }
    void putBack() { fs::rename(away, card); }

    /// Every kind of reference into the card: a loaded ride linked to the card's activity, the card's ride
    /// linked to a loaded activity, trimmed, compared and titled, the card's photo titled, clips of both among
    /// the loaded ones on two timelines, and the first timeline's song. The card's entries come last in each
    /// list, where a write puts them back, so that the document reads back the same.
    ProjectDocument document() const {
        ProjectDocument document;
        for (const auto& folder : {own, card}) {
            ProjectDocument::ActivityEntry activity;
            activity.path = (folder / "a.gpx").string();
            document.activities.push_back(activity);
            ProjectDocument::RideEntry ride;
            ride.paths = {(folder / "ride.mp4").string()};
            ride.clipStart = 0.5;
            ride.clipEnd = 2;
            ride.activity = folder == own ? 1 : 0;
            ActivityAlignment alignment;
            alignment.offset = folder == own ? 12.5 : 3;
            ride.alignment = alignment;
            document.rides.push_back(ride);
            ProjectDocument::PhotoEntry photo;
            photo.path = (folder / "photo.jpg").string();
            photo.duration = 3;
            document.photos.push_back(photo);
        }
        TimelineEntry main;
        main.id = ProjectDocument::firstTimelineID();
        main.name = "Main";
        main.clips = {ClipEntry::forRide(0, 0.5, 1), ClipEntry::forRide(1, 1, 2), ClipEntry::forPhoto(1, 3),
                      ClipEntry::forPhoto(0, 2)};
        main.rideTexts = IndexTextMap{{"1", {title("Up the pass", "6F1C2A4E-0000-4000-8000-000000000011")}}};
        main.photoTexts = IndexTextMap{{"1", {title("Summit", "6F1C2A4E-0000-4000-8000-000000000012")}}};
        main.music = MusicEntry{(card / "song.wav").string(), std::nullopt, {}};
        TimelineEntry second;
        second.id = kSecondTimeline;
        second.name = "Second";
        second.clips = {ClipEntry::forRide(1, 0.5, 1.5), ClipEntry::forRide(0, 0.5, 1)};
        document.timelines = std::vector<TimelineEntry>{main, second};
        document.activeTimelineID = main.id;
        ProjectDocument::CompareEntry compare;
        compare.a = 1;
        compare.b = 0;
        compare.names = {"A", "B"};
        compare.sync = RideAlignment::Method::manual;
        compare.marks = std::vector<SyncMark>{SyncMark(1, 1.5)};
        document.compare = compare;
        return document.showing(main);
    }
};

/// The project's ride whose first chapter is `file`; none when none is.
std::shared_ptr<RideItem> ridePlaying(const AppModel& model, const fs::path& file) {
    for (const auto& ride : model.rides())
        if (ride->cameraRide()->urls().front() == file) return ride;
    return nullptr;
}

void openAndWait(AppModel& model, const fs::path& file) {
    bool done = false;
    ASSERT_TRUE(ProjectSession::of(model).open(ProjectDocument::read(file), file, [&] { done = true; }));
    ASSERT_TRUE(waitFor([&] { return done; }));
}

fs::path written(const fs::path& file, const ProjectDocument& document) {
    fs::create_directories(file.parent_path());
    document.write(file);
    return file;
}

// A project saved while its card was out lost the card's media and every reference to them.
TEST(LeftOutMedia, ASaveWhileTheCardIsOutLosesNothingOnceItIsBack) {
    struct Row {
        const char* name;
        std::function<void(AppModel&)> edit;  // made while the card is out
        std::function<void(const ProjectDocument& reference, ProjectDocument& back)> expect;
    };
    const std::vector<Row> rows = {
        {"no edit", [](AppModel&) {}, [](const ProjectDocument&, ProjectDocument&) {}},
        {"the second timeline deleted: its clips of the card go with it",
         [](AppModel& model) {
             auto timelines = model.timelines();
             std::erase_if(timelines, [](const ProjectTimeline& t) { return t.id == kSecondTimeline; });
             model.setTimelines(std::move(timelines));
         },
         [](const ProjectDocument& reference, ProjectDocument& back) {
             ASSERT_TRUE(back.timelines);
             ASSERT_EQ(back.timelines->size(), 1u);
             EXPECT_EQ(back.timelines->front(), reference.timelines->front());
             back.timelines = reference.timelines;
         }},
        {"the loaded activity removed: the card's ride keeps no link to it",
         [](AppModel& model) { model.setActivities({}); },
         [](const ProjectDocument& reference, ProjectDocument& back) {
             ASSERT_EQ(back.activities.size(), 1u);
             EXPECT_EQ(back.activities[0], reference.activities[1]);
             EXPECT_EQ(back.rides[0].activity, 0);
             EXPECT_EQ(back.rides[1].activity, std::nullopt);
             EXPECT_EQ(back.rides[1].alignment, std::nullopt);
             back.activities = reference.activities;
             back.rides[0].activity = 1;
             back.rides[1].activity = reference.rides[1].activity;
             back.rides[1].alignment = reference.rides[1].alignment;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Card media;
        ProjectDocument reference;
        {
            ModelFixture present;
            openAndWait(present.model, written(media.scratch / "Whole" / "Whole.json", media.document()));
            ASSERT_EQ(present.model.errorMessage(), std::nullopt);
            reference = ProjectSession::of(present.model).makeDocument(true);
        }

        const fs::path file = written(media.scratch / "Trip" / "Trip.json", media.document());
        media.takeOut();
        {
            ModelFixture out;
            openAndWait(out.model, file);
            ASSERT_EQ(out.model.rides().size(), 1u);
            EXPECT_THAT(out.model.errorMessage().value_or(""), HasSubstr("Is the SD card or drive connected?"));
            EXPECT_FALSE(ProjectSession::of(out.model).isEdited()) << "what is kept is no edit";
            row.edit(out.model);
            ASSERT_TRUE(ProjectSession::of(out.model).saveProject(file));
            EXPECT_FALSE(fs::exists(media.scratch / "Trip" / "Trip (before save).json"));
        }
        media.putBack();
        ModelFixture back;
        openAndWait(back.model, file);
        EXPECT_EQ(back.model.errorMessage(), std::nullopt);
        EXPECT_EQ(back.model.rides().size(), 2u);
        ProjectDocument document = ProjectSession::of(back.model).makeDocument(true);
        row.expect(reference, document);
        EXPECT_EQ(document.encoded(), reference.encoded());
    }
}

TEST(LeftOutMedia, NothingLeftOutLeavesTheDocumentAsItIs) {
    Card media;
    const ProjectDocument document = media.document();
    std::map<std::size_t, base::Uuid> all = {{0, base::Uuid::random()}, {1, base::Uuid::random()}};
    const LeftOutMedia none(document, all, all, all, {});
    EXPECT_TRUE(none.empty());
    EXPECT_THAT(none.ids(), IsEmpty());
    EXPECT_EQ(none.restored(document, {}), document);
}

void importAndWait(AppModel& model, std::vector<fs::path> files) {
    bool done = false;
    MediaLibrary::of(model).importURLs(std::move(files), false, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
}

/// The card's ride's engine reading, written where the project keeps it while the card is in.
double writeCardReading(const Card& media, const fs::path& file) {
    ModelFixture present;
    openAndWait(present.model, file);
    const auto ride = ridePlaying(present.model, media.card / "ride.mp4");
    EngineAnalysis reading;
    reading.analyzedAt = base::Date{1'700'000'123};
    reading.clip = EngineAnalysis::Clip::of(ride->cameraRide()->urls(), ride->cameraRide()->duration());
    ride->setEngine(std::make_shared<const EngineAnalysis>(std::move(reading)));
    saveEngine(present.model, *ride);
    EXPECT_TRUE(testing::readingsWritten(present.model));
    return 1'700'000'123;
}

// Imported again once the card was back, a file the open had left out was a new, bare item beside the kept
// entry: the file named it twice and the next open showed it twice.
TEST(LeftOutMedia, AnImportOfAFileTheCardHoldsBringsItsEntryBackWhole) {
    struct Row {
        const char* name;
        std::vector<const char*> files;  // on the card
    };
    const Row rows[] = {
        {"the ride", {"ride.mp4"}},
        {"the photo", {"photo.jpg"}},
        {"the activity", {"a.gpx"}},
        {"all three", {"a.gpx", "photo.jpg", "ride.mp4"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Card media;
        const fs::path file = written(media.scratch / "Trip" / "Trip.json", media.document());
        const double analyzedAt = writeCardReading(media, file);
        ProjectDocument reference;
        {
            ModelFixture present;
            openAndWait(present.model, file);
            reference = ProjectSession::of(present.model).makeDocument(true);
        }

        media.takeOut();
        {
            UndoManager manager;  // outlives the history attached to it
            ModelFixture out;
            UndoTracker::of(out.model).history().attach(&manager);
            openAndWait(out.model, file);
            const std::string kept = ProjectSession::of(out.model).makeDocument(true).encoded();
            media.putBack();
            std::vector<fs::path> files;
            for (const auto* name : row.files) files.push_back(media.card / name);
            importAndWait(out.model, files);
            out.scheduler.advance(1);
            EXPECT_EQ(out.model.rides().size() + out.model.photos().size() + out.model.activities().size(),
                      3 + row.files.size())
                << "each comes back once";
            if (const auto ride = ridePlaying(out.model, media.card / "ride.mp4")) {
                EXPECT_EQ(ride->clip(), (ClosedRange{0.5, 2}));
                EXPECT_TRUE(ride->link()) << "tied to the activity in the project";
                EXPECT_TRUE(ride->engine() && ride->engine()->analyzedAt == base::Date{analyzedAt})
                    << "its reading is in the project's folder";
                EXPECT_EQ(out.model.compareAID(), ride->id()) << "back in its place in the comparison";
                EXPECT_EQ(out.model.compareMarks().size(), 1u);
            }
            const std::string back = ProjectSession::of(out.model).makeDocument(true).encoded();

            // Undone, the entry is kept as the file held it again; redone, it is the item once more.
            UndoTracker::of(out.model).history().undo();
            EXPECT_EQ(out.model.rides().size() + out.model.photos().size() + out.model.activities().size(), 3u);
            EXPECT_EQ(ProjectSession::of(out.model).makeDocument(true).encoded(), kept);
            UndoTracker::of(out.model).history().redo();
            EXPECT_EQ(ProjectSession::of(out.model).makeDocument(true).encoded(), back);
            ASSERT_TRUE(ProjectSession::of(out.model).saveProject(file));
        }
        // Written once each, and read back as if the card had been in all along.
        const auto saved = ProjectDocument::read(file);
        for (const auto* name : row.files) {
            const std::string path = (media.card / name).string();
            const auto named = std::count_if(saved.rides.begin(), saved.rides.end(),
                                             [&](const auto& entry) { return entry.paths.front() == path; }) +
                               std::count_if(saved.photos.begin(), saved.photos.end(),
                                             [&](const auto& entry) { return entry.path == path; }) +
                               std::count_if(saved.activities.begin(), saved.activities.end(),
                                             [&](const auto& entry) { return entry.path == path; });
            EXPECT_EQ(named, 1) << name;
        }
        ModelFixture again;
        openAndWait(again.model, file);
        EXPECT_EQ(ProjectSession::of(again.model).makeDocument(true).encoded(), reference.encoded());
    }
}

// A ride whose file moved is left out of a project that opened: the alert says the project opened without it,
// that the project keeps its edits, and that an import of the file from where it lies now brings them back,
// which it does. A file an earlier version's project file does not note is known only where it was, and so is a
// song, which the alert says the project keeps with its settings.
TEST(LeftOutMedia, AnOpenTellsWhatItLeftOutAndThatAnImportFromWhereItLiesNowBringsItBack) {
    Card media;
    ProjectDocument alone;
    ProjectDocument::RideEntry ride;
    ride.paths = {(media.card / "ride.mp4").string()};
    ride.clipStart = 0.5;
    ride.clipEnd = 2;
    alone.rides.push_back(ride);
    const fs::path one = written(media.scratch / "One" / "One.json", alone);
    const fs::path all = written(media.scratch / "Trip" / "Trip.json", media.document());
    {
        // Saved by the editor, which notes what tells the recording wherever it lies.
        ModelFixture present;
        openAndWait(present.model, one);
        ASSERT_TRUE(ProjectSession::of(present.model).saveProject(one));
    }
    media.takeOut();

    {
        ModelFixture out;
        openAndWait(out.model, one);
        EXPECT_EQ(out.model.errorTitle(), "Opened without 1 file");
        EXPECT_EQ(out.model.errorMessage(), isolatedName("ride.mp4") +
                                                " isn't there. Is the SD card or drive connected? The project keeps "
                                                "its edits: importing it from where it lies now brings them back.");
        importAndWait(out.model, {media.away / "ride.mp4"});
        ASSERT_EQ(out.model.rides().size(), 1u);
        EXPECT_EQ(out.model.rides().front()->cameraRide()->urls().front(), media.away / "ride.mp4");
        EXPECT_EQ(out.model.rides().front()->clip(), (ClosedRange{0.5, 2})) << "with its edits";
        EXPECT_TRUE(out.model.leftOutIDs().empty());
    }
    {
        ModelFixture out;
        openAndWait(out.model, all);
        EXPECT_EQ(out.model.errorTitle(), "Opened without 4 files");
        const std::string message = out.model.errorMessage().value_or("");
        EXPECT_THAT(message,
                    HasSubstr(" aren't there. Is the SD card or drive connected? The project keeps the edits of "));
        EXPECT_THAT(message,
                    HasSubstr(": they come back once they are where they were. It keeps " + isolatedName("song.wav") +
                              " with its start, volume, ride-audio level and fades: they come back with it "
                              "once it is where it was."));
        const auto edits = message.find("The project keeps");
        EXPECT_THAT(message.substr(edits, message.find(" It keeps") - edits), Not(HasSubstr("song.wav")));
    }
}

// With ride A of the comparison on the card, an import filled place A with another ride and the marks were
// lost; a swap dropped the card's ride from the comparison.
TEST(LeftOutMedia, AComparedRideOnTheCardKeepsItsPlace) {
    struct Row {
        const char* name;
        std::function<void(AppModel&, const Card&)> edit;  // while the card is out
        bool swapped;
    };
    const std::vector<Row> rows = {
        {"another ride imported",
         [](AppModel& model, const Card& media) {
             fs::copy_file(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), media.own / "other.mp4");
             importAndWait(model, {media.own / "other.mp4"});
             EXPECT_EQ(model.rides().size(), 2u);
         },
         false},
        {"A and B swapped", [](AppModel& model, const Card&) { swapCompareRides(model); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Card media;
        const fs::path file = written(media.scratch / "Trip" / "Trip.json", media.document());
        media.takeOut();
        {
            ModelFixture out;
            openAndWait(out.model, file);
            row.edit(out.model, media);
            ASSERT_TRUE(ProjectSession::of(out.model).saveProject(file));
        }
        media.putBack();
        ModelFixture back;
        openAndWait(back.model, file);
        const auto card = ridePlaying(back.model, media.card / "ride.mp4");
        const auto own = ridePlaying(back.model, media.own / "ride.mp4");
        ASSERT_TRUE(card && own);
        EXPECT_EQ(back.model.compareAID(), row.swapped ? own->id() : card->id());
        EXPECT_EQ(back.model.compareBID(), row.swapped ? card->id() : own->id());
        EXPECT_THAT(back.model.compareMarks(), ElementsAre(AllOf(Field(&SyncMark::a, row.swapped ? 1.5 : 1),
                                                                 Field(&SyncMark::b, row.swapped ? 1 : 1.5))))
            << "the rider's sync marks";
    }
}

/// How many entries of `document` name `file`, as a ride's first chapter, a photo or an activity.
std::ptrdiff_t entriesNaming(const ProjectDocument& document, const fs::path& file) {
    const std::string path = file.string();
    return std::count_if(document.rides.begin(), document.rides.end(),
                         [&](const auto& entry) { return entry.paths.front() == path; }) +
           std::count_if(document.photos.begin(), document.photos.end(),
                         [&](const auto& entry) { return entry.path == path; }) +
           std::count_if(document.activities.begin(), document.activities.end(),
                         [&](const auto& entry) { return entry.path == path; });
}

// A file that named a card's ride and photo twice (earlier builds wrote such files when a file the open had left
// out was imported again), a bare entry and one with the rider's edits: imported with the card back, the bare one
// came back, and every later write dropped the edited one, its trims, clip, title and comparison place.
TEST(LeftOutMedia, OfAFileNamedTwiceTheEntryWithTheRidersEditsComesBackAndNoneIsDropped) {
    Card media;
    ProjectDocument document;
    for (int i = 0; i < 2; ++i) {
        ProjectDocument::RideEntry ride;
        ride.paths = {(media.card / "ride.mp4").string()};
        ProjectDocument::PhotoEntry photo;
        photo.path = (media.card / "photo.jpg").string();
        if (i == 1) {
            ride.clipStart = 0.5;
            ride.clipEnd = 2;
            photo.duration = 3;
        }
        document.rides.push_back(ride);
        document.photos.push_back(photo);
    }
    TimelineEntry main;
    main.id = ProjectDocument::firstTimelineID();
    main.name = "Main";
    main.clips = {ClipEntry::forRide(1, 0.5, 1.5), ClipEntry::forPhoto(1, 3)};
    main.rideTexts = IndexTextMap{{"1", {title("Up the pass", "6F1C2A4E-0000-4000-8000-000000000011")}}};
    main.photoTexts = IndexTextMap{{"1", {title("Summit", "6F1C2A4E-0000-4000-8000-000000000012")}}};
    document.timelines = std::vector<TimelineEntry>{main};
    document.activeTimelineID = main.id;
    ProjectDocument::CompareEntry compare;
    compare.a = 1;
    compare.sync = RideAlignment::Method::manual;
    compare.marks = std::vector<SyncMark>{SyncMark(1, 1.5)};
    document.compare = compare;
    const fs::path file = written(media.scratch / "Trip" / "Trip.json", document.showing(main));

    // The edited entries, as `model` holds them: the ride trimmed, compared and titled, the photo of 3 s, titled,
    // both with their clips.
    const auto expectEdited = [](const AppModel& model, const std::shared_ptr<RideItem>& ride) {
        ASSERT_TRUE(ride);
        EXPECT_EQ(ride->clip(), (ClosedRange{0.5, 2}));
        EXPECT_EQ(model.compareAID(), ride->id());
        EXPECT_EQ(model.compareMarks().size(), 1u);
        EXPECT_THAT(ride->texts(), ElementsAre(Field(&TextOverlay::text, "Up the pass")));
        const auto photo = std::find_if(model.photos().begin(), model.photos().end(),
                                        [](const auto& p) { return p->duration() == 3; });
        ASSERT_NE(photo, model.photos().end());
        EXPECT_THAT((*photo)->texts(), ElementsAre(Field(&TextOverlay::text, "Summit")));
        std::vector<base::Uuid> sources;
        for (const auto& clip : model.timeline()) sources.push_back(clip.sourceID);
        EXPECT_THAT(sources, ElementsAre(ride->id(), (*photo)->id()));
    };

    media.takeOut();
    {
        ModelFixture out;
        openAndWait(out.model, file);
        media.putBack();
        importAndWait(out.model, {media.card / "ride.mp4", media.card / "photo.jpg"});
        ASSERT_EQ(out.model.rides().size(), 1u);
        ASSERT_EQ(out.model.photos().size(), 1u);
        expectEdited(out.model, out.model.rides().front());
        ASSERT_TRUE(ProjectSession::of(out.model).saveProject(file));
    }
    const auto saved = ProjectDocument::read(file);
    EXPECT_EQ(entriesNaming(saved, media.card / "ride.mp4"), 2) << "no entry is dropped without the rider";
    EXPECT_EQ(entriesNaming(saved, media.card / "photo.jpg"), 2);
    ModelFixture back;
    openAndWait(back.model, file);
    const auto compared = back.model.item(back.model.compareAID());
    expectEdited(back.model, compared);
}

// Dropped twice in a row, the second drop before the first had loaded, one file became two items and the file
// named it twice: a file new to the project and one the open left out alike.
TEST(LeftOutMedia, OneFileDroppedTwiceAtOnceIsOneItem) {
    for (const bool leftOut : {false, true}) {
        SCOPED_TRACE(leftOut ? "files the open left out" : "files new to the project");
        Card media;
        const fs::path file = written(media.scratch / "Trip" / "Trip.json", media.document());
        std::vector<fs::path> files;
        if (leftOut) {
            files = {media.card / "ride.mp4", media.card / "photo.jpg", media.card / "a.gpx"};
        } else {
            const fs::path more = media.scratch / "more";
            fs::create_directories(more);
            for (const auto* name : {"ride.mp4", "photo.jpg", "a.gpx"}) {
                fs::copy_file(media.own / name, more / name);
                files.push_back(more / name);
            }
        }
        if (leftOut) media.takeOut();
        ModelFixture model;
        openAndWait(model.model, file);
        if (leftOut) media.putBack();
        int done = 0;
        MediaLibrary::of(model.model).importURLs(files, false, [&] { ++done; });
        MediaLibrary::of(model.model).importURLs(files, false, [&] { ++done; });
        ASSERT_TRUE(waitFor([&] { return done == 2; }));
        model.scheduler.advance(1);
        const auto document = ProjectSession::of(model.model).makeDocument(true);
        for (const auto& imported : files) EXPECT_EQ(entriesNaming(document, imported), 1) << imported;
        const std::size_t items = leftOut ? 2 : 3;  // the project's own, and the card's or the new one
        EXPECT_EQ(model.model.rides().size(), items);
        EXPECT_EQ(model.model.photos().size(), items);
        EXPECT_EQ(model.model.activities().size(), items);
    }
}

// Dropped twice while the first drop was being copied into the project, one file became two items and two copies
// ("ride.mp4" and "ride 2.mp4"): a file new to the project and one the open left out alike.
TEST(LeftOutMedia, OneFileDroppedTwiceWhileItIsCopiedInIsOneItemAndOneCopy) {
    for (const bool leftOut : {false, true}) {
        SCOPED_TRACE(leftOut ? "files the open left out" : "files new to the project");
        Card media;
        const fs::path file = written(media.scratch / "Trip" / "Trip.json", media.document());
        const fs::path from = leftOut ? media.card : media.scratch / "more";
        const std::vector<std::string> names = {"ride.mp4", "photo.jpg", "a.gpx"};
        if (!leftOut) {
            fs::create_directories(from);
            for (const auto& name : names) fs::copy_file(media.own / name, from / name);
        }
        if (leftOut) media.takeOut();
        ModelFixture model;
        openAndWait(model.model, file);
        if (leftOut) media.putBack();
        model.model.setErrorMessage(std::nullopt);  // what the open said of the card
        model.model.settings().setImportCopy(ImportCopy::always);
        // The first drop's copy, once under way, waits for the second drop's copy run to reach the same file.
        std::mutex lock;
        std::condition_variable reached;
        std::optional<std::thread::id> first;
        bool second = false;
        MediaLibrary::of(model.model).setCopyForTesting({}, [&](std::int64_t) {
            std::unique_lock hold(lock);
            if (!first) first = std::this_thread::get_id();
            if (*first != std::this_thread::get_id()) {
                second = true;
                reached.notify_all();
            }
            reached.wait_for(hold, std::chrono::seconds(30), [&] { return second; });
            return false;
        });
        std::vector<DropItem> dropped;
        for (const auto& name : names) dropped.push_back({DropItem::Kind::file, from / name});
        int done = 0;
        MediaLibrary::of(model.model).importDrop(dropped, [&] { ++done; });
        MediaLibrary::of(model.model).importDrop(dropped, [&] { ++done; });
        ASSERT_TRUE(waitFor([&] { return done == 2; }));
        model.scheduler.advance(1);
        EXPECT_TRUE(second) << "both copies ran at once";
        EXPECT_EQ(model.model.errorMessage(), std::nullopt);

        const fs::path copies = media.scratch / "Trip" / "media";
        std::vector<std::string> copied;
        for (const auto& entry : fs::directory_iterator(copies)) copied.push_back(entry.path().filename().string());
        std::sort(copied.begin(), copied.end());
        EXPECT_THAT(copied, ElementsAre("a.gpx", "photo.jpg", "ride.mp4"));
        const auto document = ProjectSession::of(model.model).makeDocument(true);
        for (const auto& name : names) EXPECT_EQ(entriesNaming(document, copies / name), 1) << name;
        const std::size_t items = leftOut ? 2 : 3;  // the project's own, and the card's or the new one
        EXPECT_EQ(model.model.rides().size(), items);
        EXPECT_EQ(model.model.photos().size(), items);
        EXPECT_EQ(model.model.activities().size(), items);
    }
}

// A ride tied to the card's activity, its alignment set by hand, was opened with the card out; the head unit's track
// of the same ride, imported meanwhile, took it by automatic linking, and the save wrote that tie in place of the
// rider's. So too for the card's own ride taken back once the card was in again, before its activity, and for the
// passes of Line Up Clips Again and Adjust Time over the track. Once the card's activity is back, each is tied to
// it as the file held it.
TEST(LeftOutMedia, ALinkToAnActivityOnTheCardIsNotReplacedByAutomaticLinking) {
    using Pass = std::function<void(AppModel&, const std::shared_ptr<ActivityItem>& track)>;
    const struct {
        const char* name;
        Pass pass;  // after the track's import, which lines up the rides without a link
    } passes[] = {
        {"the track imported", {}},
        {"Line Up Clips Again",
         [](AppModel& model, const std::shared_ptr<ActivityItem>& track) {
             bool done = false;
             lineUpClipsAgain(model, track, [&] { done = true; });
             ASSERT_TRUE(waitFor([&] { return done; }));
         }},
        {"Adjust Time",
         [](AppModel& model, const std::shared_ptr<ActivityItem>& track) {
             bool done = false;
             ActivityLinks::of(model).setTimeShift(track, 5, [&] { done = true; });
             ASSERT_TRUE(waitFor([&] { return done; }));
         }},
    };
    for (const auto& pass : passes) {
        for (const bool takenBack : {false, true}) {
            SCOPED_TRACE(std::string(pass.name) + (takenBack ? ", the card's ride taken back" : ""));
            Card media;
            // Both rides tied to the card's activity by hand.
            auto document = media.document();
            document.rides[1].activity = 1;
            for (auto& ride : document.rides) ride.alignment->method = ActivityAlignment::Method::manual;
            const fs::path file = written(media.scratch / "Trip" / "Trip.json", document);
            media.takeOut();
            ModelFixture out;
            openAndWait(out.model, file);
            // Any activity would place any ride.
            ActivityLinks::of(out.model).setPlacerForTesting(
                [](const ActivityAligner::CameraSignal&, const Activity&, std::stop_token) {
                    ActivityAlignment placed;
                    placed.offset = 99;
                    placed.method = ActivityAlignment::Method::gpsClock;
                    return std::optional<ActivityAlignment>(placed);
                });
            media.putBack();
            if (takenBack) importAndWait(out.model, {media.card / "ride.mp4"});
            const auto own = ridePlaying(out.model, media.own / "ride.mp4");
            const auto card = ridePlaying(out.model, media.card / "ride.mp4");
            ASSERT_TRUE(own);
            ASSERT_EQ(card != nullptr, takenBack);
            ASSERT_FALSE(own->link()) << "its activity is on the card";

            fs::copy_file(media.own / "a.gpx", media.own / "head unit.gpx");
            bool done = false;
            MediaLibrary::of(out.model).importActivities({media.own / "head unit.gpx"}, [&] { done = true; });
            ASSERT_TRUE(waitFor([&] { return done && out.model.aligning() == 0; }));
            const auto track = out.model.activities().back();
            ASSERT_EQ(track->url(), media.own / "head unit.gpx");
            if (pass.pass) pass.pass(out.model, track);
            EXPECT_FALSE(own->link()) << "left alone";
            if (card) {
                EXPECT_FALSE(card->link()) << "left alone";
            }
            ASSERT_TRUE(ProjectSession::of(out.model).saveProject(file));

            // The file holds the rider's ties, and so does the project once the card's activity is back.
            const auto saved = ProjectDocument::read(file);
            for (const auto& [chapter, offset] :
                 {std::pair(media.own / "ride.mp4", 12.5), {media.card / "ride.mp4", 3.0}}) {
                SCOPED_TRACE(chapter.string());
                const auto ride = std::find_if(saved.rides.begin(), saved.rides.end(),
                                               [&](const auto& entry) { return entry.urls().front() == chapter; });
                ASSERT_NE(ride, saved.rides.end());
                ASSERT_TRUE(ride->activity && ride->alignment);
                EXPECT_EQ(saved.activities.at(static_cast<std::size_t>(*ride->activity)).url(), media.card / "a.gpx");
                EXPECT_EQ(ride->alignment->offset, offset) << "the rider's alignment";
                EXPECT_EQ(ride->alignment->method, ActivityAlignment::Method::manual);
            }
            importAndWait(out.model, {media.card / "a.gpx"});
            for (const auto& [ride, offset] : {std::pair(own, 12.5), {card, 3.0}}) {
                if (!ride) continue;
                SCOPED_TRACE(ride->cameraRide()->urls().front().string());
                ASSERT_TRUE(ride->link());
                const auto activity = out.model.activity(ride->link()->activityID);
                ASSERT_TRUE(activity);
                EXPECT_EQ(activity->url(), media.card / "a.gpx");
                EXPECT_EQ(ride->link()->alignment.offset, offset);
            }
        }
    }
}

// The timeline's song, on the card, started 8 s in; chosen again once the card was back, it started at 0. Removed
// by the rider after that, it came back at the next open, and into every export from then on.
TEST(LeftOutMedia, ASongTheOpenLeftOutChosenAgainKeepsItsSettingsAndIsTheRidersToRemove) {
    struct Row {
        const char* name;
        std::function<void(AppModel&, const fs::path&)> choose;
    };
    const std::vector<Row> rows = {
        {"Add Music",
         [](AppModel& model, const fs::path& song) {
             bool done = false;
             MediaLibrary::of(model).useChosenSong(song, [&] { done = true; });
             ASSERT_TRUE(waitFor([&] { return done; }));
         }},
        {"imported", [](AppModel& model, const fs::path& song) { importAndWait(model, {song}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Card media;
        auto document = media.document();
        ASSERT_TRUE(document.timelines && document.timelines->front().music);
        auto& settings = document.timelines->front().music->settings;
        settings.offset = 8;
        settings.volume = 0.6;
        const fs::path file =
            written(media.scratch / "Trip" / "Trip.json", document.showing(document.timelines->front()));
        media.takeOut();
        ModelFixture out;
        openAndWait(out.model, file);
        ASSERT_FALSE(out.model.music());
        media.putBack();
        row.choose(out.model, media.card / "song.wav");
        ASSERT_TRUE(out.model.music());
        EXPECT_EQ(out.model.musicSettings().offset, 8);
        EXPECT_EQ(out.model.musicSettings().volume, 0.6);
        ASSERT_TRUE(ProjectSession::of(out.model).saveProject(file));
        const auto saved = ProjectDocument::read(file).allTimelines().front().music;
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->settings.offset, 8);

        TimelineSet::of(out.model).removeMusic();
        EXPECT_THAT(ProjectSession::of(out.model).keptMediaFiles(), Not(Contains(media.card / "song.wav")))
            << "Copy Media copies no song the project does not hold";
        ASSERT_TRUE(ProjectSession::of(out.model).saveProject(file));
        EXPECT_FALSE(ProjectDocument::read(file).allTimelines().front().music);
        ProjectSession::of(out.model).newProject();
        ModelFixture again;
        openAndWait(again.model, file);
        EXPECT_FALSE(again.model.music());
    }
}

// A card formatted since, or another rider's card of the same names, in the project's place: the other recording
// opened with the ride's trims, clip, title and comparison place without a word (a shorter one cut to fit under "Part
// of the project file is damaged", and the next save wrote the cut trims); another photo took the photo's time on
// screen, clip and title, another activity the activity's shift and the rider's ride's tie.
TEST(LeftOutMedia, AnOpenKeepsTheProjectsMediaAsTheyWereWhereOtherFilesLieInTheirPlaces) {
    namespace kept = testing::kept;
    using kept::Found;
    using kept::Kind;
    enum class Open { edited, asBefore, cutShort, another, missing };
    struct Row {
        Found found;
        bool facts;  // the project file notes what its files are (false: an earlier version wrote it)
        Open open;
    };
    const Row rides[] = {
        {Found::same, true, Open::edited},
        {Found::renamed, true, Open::missing},
        {Found::cutShort, true, Open::cutShort},
        {Found::anotherLonger, true, Open::another},
        {Found::anotherShorter, true, Open::another},
        {Found::anotherReal, true, Open::another},
        {Found::anotherShorter, false, Open::asBefore},
    };
    const Row photos[] = {
        {Found::same, true, Open::edited},           {Found::renamed, true, Open::missing},
        {Found::anotherLonger, true, Open::another}, {Found::anotherShorter, true, Open::another},
        {Found::anotherReal, true, Open::another},   {Found::anotherLonger, false, Open::asBefore},
        {Found::untold, true, Open::another},        {Found::untold, false, Open::asBefore},
    };
    const Row activities[] = {
        {Found::same, true, Open::edited},           {Found::renamed, true, Open::missing},
        {Found::anotherLonger, true, Open::another}, {Found::anotherShorter, true, Open::another},
        {Found::anotherReal, true, Open::another},   {Found::anotherShorter, false, Open::asBefore},
    };
    const auto check = [](Kind kind, const Row& row) {
        kept::Project project(kind);
        ProjectDocument written;
        {
            ModelFixture first;
            written = project.write(first.model, row.facts);
        }
        project.put(row.found);
        {
            ModelFixture opened;
            project.open(opened.model);
            const auto& model = opened.model;
            switch (row.open) {
            case Open::edited:
                EXPECT_TRUE(project.holdsEdited(model));
                EXPECT_EQ(model.errorMessage(), std::nullopt);
                EXPECT_TRUE(model.leftOutIDs().empty());
                return;
            case Open::asBefore:
                EXPECT_TRUE(project.holdsEdited(model)) << "an earlier version's file opens as it did";
                return;
            case Open::cutShort:
                EXPECT_TRUE(project.holdsEdited(model));
                EXPECT_EQ(model.errorTitle(), "Part of the media can't be read");
                EXPECT_THAT(model.errorMessage().value_or(""), HasSubstr(" is cut short: "));
                return;
            case Open::missing:
                EXPECT_THAT(model.errorMessage().value_or(""), HasSubstr("isn't there"));
                EXPECT_EQ(model.leftOutIDs().size(), 1u);
                return;
            case Open::another:
                break;
            }
            EXPECT_TRUE(project.holdsBare(model)) << "the file there comes in as itself";
            EXPECT_EQ(model.leftOutIDs().size(), 1u) << "the project's is kept";
            EXPECT_EQ(model.errorTitle(), "Opened without 1 file");
            EXPECT_EQ(model.errorMessage(), project.anotherSentence());
            ASSERT_TRUE(ProjectSession::of(opened.model).saveProject(project.file));
            const auto saved = ProjectDocument::read(project.file);
            EXPECT_TRUE(project.keepsEntry(saved, written)) << "as it was, with what its file was";
            EXPECT_EQ(project.entriesNamingIt(saved), 2u);
        }
        // With the project's file back, it opens as it was; the entry of the other file, whose recording is nowhere,
        // is kept in its turn and offered for removal in Kept Media rather than named at every open.
        project.restore();
        ModelFixture back;
        project.open(back.model);
        EXPECT_TRUE(project.holdsEdited(back.model));
        EXPECT_EQ(back.model.errorMessage(), std::nullopt);
        const auto items = keptItems(back.model);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].why, KeptItem::Why::superseded);
        EXPECT_TRUE(kind == Kind::activity ? back.model.activities().size() == 1
                    : kind == Kind::photo  ? back.model.photos().size() == 1
                                           : back.model.rides().size() == 1)
            << "the other file's entry is kept in its turn, not opened on the project's file";
    };
    for (const auto& [kind, rows] :
         {std::pair{Kind::ride, std::span<const Row>(rides)}, std::pair{Kind::photo, std::span<const Row>(photos)},
          std::pair{Kind::activity, std::span<const Row>(activities)}}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << ", found "
                                              << static_cast<int>(row.found) << (row.facts ? "" : ", no facts"));
            check(kind, row);
        }
    }
}

// Copy Media after an open that found another recording in a ride's place copied that recording for the item it
// came in as, and pointed the kept, edited entry at the copy too, counting it copied: the right card put back no
// longer brought the edits. The kept entry keeps naming its place.
TEST(LeftOutMedia, CopyMediaNeverPointsAKeptEntryAtTheCopyOfAnotherRecording) {
    namespace kept = testing::kept;
    for (const auto kind : kept::kKinds) {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind));
        kept::Project project(kind);
        const ProjectDocument written = project.saved();
        project.put(kept::Found::anotherLonger);
        {
            ModelFixture f;
            project.open(f.model);
            ASSERT_TRUE(project.holdsBare(f.model));
            bool done = false;
            MediaLibrary::of(f.model).copyMediaIntoProject([&] { done = true; });
            ASSERT_TRUE(testing::waitFor([&] { return done; }));
            // An activity's project holds the rider's own ride too.
            EXPECT_EQ(f.model.toast(), kind == kept::Kind::activity ? "Copied 2 files into the project"
                                                                    : "Copied 1 file into the project");
            EXPECT_TRUE(project.holdsBare(f.model)) << "the copy is the other recording's, once";
            EXPECT_EQ(MediaLibrary::of(f.model).mediaOutsideCount(), 0) << "the card's file is not the project's";
            const auto saved = ProjectDocument::read(project.file);
            EXPECT_TRUE(project.keepsEntry(saved, written)) << "naming the card, with what its file was";
            EXPECT_EQ(project.entriesNamingIt(saved), 1u);
        }
        project.restore();
        ModelFixture back;
        project.open(back.model);
        EXPECT_TRUE(project.holdsEdited(back.model));
        EXPECT_EQ(back.model.errorMessage(), std::nullopt);
    }
}

// Copy Media after an open with the card out, then another card in at the same path: the kept entry was pointed at
// a copy of the other recording, and with the right card back the reopen said nothing and the ride had no edits.
// The file at a kept entry's place is judged by what the entry noted before anything is copied for it.
TEST(LeftOutMedia, CopyMediaCopiesNothingForAKeptEntryWhoseCardWasSwapped) {
    namespace kept = testing::kept;
    for (const auto kind : kept::kKinds) {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind));
        kept::Project project(kind);
        const ProjectDocument written = project.saved();
        project.takeOut();
        {
            ModelFixture f;
            project.open(f.model);
            ASSERT_EQ(f.model.leftOutIDs().size(), 1u);
            const auto copyMedia = [&] {
                bool done = false;
                f.model.setErrorMessage(std::nullopt);
                f.model.setToast(std::nullopt);
                MediaLibrary::of(f.model).copyMediaIntoProject([&] { done = true; });
                ASSERT_TRUE(testing::waitFor([&] { return done; }));
            };
            copyMedia();
            // Another card in the reader, with a file of the same name at the same place.
            fs::create_directories(project.card);
            project.put(kept::Found::anotherLonger);
            copyMedia();
            EXPECT_EQ(f.model.errorTitle(), "Not copied");
            EXPECT_EQ(f.model.errorMessage(),
                      project.anotherSentence() + "\nNothing was copied for what the project keeps.");
            // An activity's project holds the rider's own ride too, which the first Copy Media copied.
            EXPECT_EQ(f.model.toast(), std::nullopt) << "nothing copied";
            EXPECT_EQ(MediaLibrary::of(f.model).mediaOutsideCount(), 0) << "the card's file is not the project's";
            EXPECT_TRUE(f.model.leftOutIDs().size() == 1u) << "still kept";
            ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
            const auto saved = ProjectDocument::read(project.file);
            EXPECT_TRUE(project.keepsEntry(saved, written)) << "naming the card, with what its file was";
            EXPECT_EQ(project.entriesNamingIt(saved), 1u);
            EXPECT_FALSE(fs::exists(project.file.parent_path() / "media" / project.medium.filename()));
        }
        // The right card back: the project opens with the rider's edits.
        project.restore();
        ModelFixture back;
        project.open(back.model);
        EXPECT_TRUE(project.holdsEdited(back.model));
        EXPECT_EQ(back.model.errorMessage(), std::nullopt);
    }
}

// A cold start: the camera found its fix only in the ride's second chapter. A copy of the first chapter that broke
// off moved the noted GPS time, and the open took the rider's own recording for another; saved on that copy, the
// whole chapter put back never brought the edits again.
TEST(LeftOutMedia, ARideWhoseFixCameInALaterChapterIsItselfWhateverTheChapterBeforeHolds) {
    quarrow::testing::ScratchDirectory scratch;
    const fs::path card = scratch / "card";
    fs::create_directories(card);
    quarrow::testing::CameraChapter first;
    first.seconds = 8;
    first.rate = "25";
    first.indexFirst = true;
    first.gps = false;
    first.creationTime = "2024-05-01T08:30:00Z";
    quarrow::testing::CameraChapter second = first;
    second.seconds = 2;
    second.gps = true;
    second.firstSecondOfDay += 8;
    second.creationTime = "2024-05-01T08:30:08Z";
    const std::vector<fs::path> chapters = {card / "GX010045.MP4", card / "GX020045.MP4"};
    quarrow::testing::writeCameraChapter(chapters[0], first);
    quarrow::testing::writeCameraChapter(chapters[1], second);
    const fs::path whole = scratch / "whole.MP4";
    fs::copy_file(chapters[0], whole);
    const fs::path file = scratch / "Trip" / "Trip.json";
    fs::create_directories(file.parent_path());
    {
        ProjectDocument document;
        ProjectDocument::RideEntry ride;
        for (const auto& chapter : chapters) ride.paths.push_back(chapter.string());
        ride.clipStart = 1;
        ride.clipEnd = 5;
        document.rides = {ride};
        document.write(file);
    }
    const auto open = [&](AppModel& model) {
        bool done = false;
        ASSERT_TRUE(ProjectSession::of(model).open(ProjectDocument::read(file), file, [&] { done = true; }));
        ASSERT_TRUE(testing::waitFor([&] { return done; }));
    };
    const auto edited = [](const AppModel& model) {
        return model.rides().size() == 1 && model.rides()[0]->clipStart() == 1 && model.leftOutIDs().empty();
    };
    {
        ModelFixture saved;
        open(saved.model);
        ASSERT_TRUE(edited(saved.model));
        ASSERT_TRUE(ProjectSession::of(saved.model).saveProject(file));
    }
    fs::remove(chapters[0]);
    quarrow::testing::writeBrokenCopy(whole, chapters[0], 0.4);
    {
        ModelFixture cut;
        open(cut.model);
        EXPECT_TRUE(edited(cut.model)) << "the first chapter cut short";
        EXPECT_EQ(cut.model.errorTitle(), "Part of the media can't be read");
        ASSERT_TRUE(ProjectSession::of(cut.model).saveProject(file));
    }
    fs::remove(chapters[0]);
    fs::copy_file(whole, chapters[0]);
    ModelFixture back;
    open(back.model);
    EXPECT_TRUE(edited(back.model)) << "saved on the copy cut short, the whole chapter back";
    EXPECT_EQ(back.model.errorMessage(), std::nullopt);
}

}  // namespace
}  // namespace quarrow::app
