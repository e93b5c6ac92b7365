#include "ProjectFiles/LeftOutMedia.h"

#include "ApplicationModel/AppModel.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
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
        document.compare = compare;
        return document.showing(main);
    }
};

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
    EXPECT_EQ(none.restored(document, {}, {}), document);
}

}  // namespace
}  // namespace quarrow::app
