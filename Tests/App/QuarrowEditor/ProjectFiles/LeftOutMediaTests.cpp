#include "ProjectFiles/LeftOutMedia.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/ComparePair.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ModelFixture;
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

}  // namespace
}  // namespace quarrow::app
