#include "ProjectFiles/KeptMedia.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "KeptMedium.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Shell/ProjectMenuItems.h"
#include "Shell/SidebarContent.h"
#include "Support/Command.h"
#include "Support/Fixtures.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"
#include "TimelineWorkspace/TimelineStripRules.h"
#include "TimelineWorkspace/TimelineViewRules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
namespace kept = testing::kept;
using ::testing::HasSubstr;
using testing::ModelFixture;
using testing::waitFor;

/// An editor with the window's undo stack.
struct Editor : ModelFixture {
    UndoManager manager;
    Editor() { UndoTracker::of(model).history().attach(&manager); }
    ~Editor() { UndoTracker::of(model).history().attach(nullptr); }
    void settle() { scheduler.advance(1); }
    void undo() {
        settle();
        UndoTracker::of(model).history().undo();
    }
    void redo() {
        settle();
        UndoTracker::of(model).history().redo();
    }
};

std::optional<KeptItem> only(const AppModel& model) {
    const auto items = keptItems(model);
    EXPECT_EQ(items.size(), 1u);
    if (items.size() != 1) return std::nullopt;
    return items.front();
}

KeptMedia::Located located(AppModel& model, const base::Uuid& id, const fs::path& file) {
    std::optional<KeptMedia::Located> answer;
    KeptMedia::of(model).locate(id, file, [&](const KeptMedia::Located& got) { answer = got; });
    EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
    // What comes back reads its engine reading and thumbnail after the answer.
    waitFor([&] { return WorkPools::runningCount() == 0; });
    return answer.value_or(KeptMedia::Located{});
}

bool rowsSay(const AppModel& model, const std::string& title) {
    const auto rows = sidebarRows(model, {});
    return std::any_of(rows.begin(), rows.end(),
                       [&](const SidebarRow& row) { return row.kind == SidebarRow::Kind::kept && row.title == title; });
}

bool menuOffersKeptMedia(const AppModel& model) {
    const auto items = projectMenuItems(model);
    return std::any_of(items.begin(), items.end(), [](const ProjectMenuItem& item) {
        return item.action == ProjectMenuItem::Action::keptMedia && item.title == "Kept Media\u2026";
    });
}

// After the open's alert, nothing in the window showed what the project kept or why. Each kind, for each reason,
// is listed with its name, where it was and why in the rider's words, and the sidebar and the project menu lead to it.
TEST(KeptMedia, EveryKeptKindIsListedWithWhereItWasAndWhyInTheRidersWords) {
    struct Row {
        kept::Kind kind;
        const char* cause;
        KeptItem::Why why;
        const char* said;
    };
    const Row rows[] = {
        {kept::Kind::ride, "card out", KeptItem::Why::missing, "Not where it was: is the card or drive connected?"},
        {kept::Kind::photo, "card out", KeptItem::Why::missing, "Not where it was: is the card or drive connected?"},
        {kept::Kind::activity, "card out", KeptItem::Why::missing, "Not where it was: is the card or drive connected?"},
        {kept::Kind::ride, "another", KeptItem::Why::another, "Another recording lies at its place"},
        {kept::Kind::photo, "another", KeptItem::Why::another, "Another photo lies at its place"},
        {kept::Kind::activity, "another", KeptItem::Why::another, "Another recording lies at its place"},
        {kept::Kind::ride, "unreadable", KeptItem::Why::unreadable, "Its file can't be read: "},
        {kept::Kind::photo, "cut short", KeptItem::Why::cutShort, "Its file is cut short: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.cause) + " " + std::to_string(static_cast<int>(row.kind)));
        kept::Project project(row.kind);
        project.saved();
        const std::string cause = row.cause;
        if (cause == "card out") {
            project.takeOut();
        } else if (cause == "another") {
            project.put(kept::Found::anotherReal);
        } else if (cause == "unreadable") {
            base::writeFileAtomically(project.medium, "not a recording at all");
        } else {
            // A copy broken off before its picture.
            const std::string bytes = base::readFile(project.medium);
            base::writeFileAtomically(project.medium, bytes.substr(0, 300));
        }
        ModelFixture f;
        project.open(f.model);
        const auto item = only(f.model);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->why, row.why);
        EXPECT_THAT(keptWhy(*item), HasSubstr(row.said));
        EXPECT_EQ(item->files.front(), project.medium);
        EXPECT_EQ(keptWhere(*item), homeAbbreviated(project.card));
        EXPECT_EQ(item->name, row.kind == kept::Kind::activity ? project.medium.filename().string()
                                                               : project.medium.stem().string());
        EXPECT_EQ(item->clips, row.kind == kept::Kind::activity ? 0u : 1u);
        EXPECT_TRUE(f.model.leftOutIDs().contains(item->id));
        EXPECT_TRUE(rowsSay(f.model, "1 kept \u00b7 Show"));
        EXPECT_TRUE(menuOffersKeptMedia(f.model));
        EXPECT_TRUE(ProjectSession::of(f.model).isOpenAlert(f.model.errorMessage().value_or("")))
            << "the open's alert leads to Kept Media";
    }
    // A song of a timeline that is not where it was.
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    ProjectDocument document;
    TimelineEntry main;
    main.id = ProjectDocument::firstTimelineID();
    main.name = "Main";
    main.music = MusicEntry{(scratch / "gone" / "Summit.m4a").string(), std::nullopt, MusicSettings()};
    document.timelines = std::vector<TimelineEntry>{main};
    document.activeTimelineID = main.id;
    document = document.showing(main);
    document.write(scratch / "Song.json");
    bool done = false;
    ASSERT_TRUE(ProjectSession::of(f.model).open(ProjectDocument::read(scratch / "Song.json"), scratch / "Song.json",
                                                 [&] { done = true; }));
    ASSERT_TRUE(waitFor([&] { return done; }));
    const auto song = only(f.model);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->kind, KeptItem::Kind::song);
    EXPECT_EQ(song->name, "Summit");
    EXPECT_EQ(song->timelineName, "Main");
    EXPECT_THAT(keptWhy(*song), HasSubstr("Not where it was"));

    // Nothing kept, nothing shown.
    ModelFixture empty;
    EXPECT_TRUE(keptItems(empty.model).empty());
    EXPECT_FALSE(rowsSay(empty.model, "0 kept \u00b7 Show"));
    EXPECT_FALSE(menuOffersKeptMedia(empty.model));
}

// The rider's own file, wherever it lies and whatever a tool did to it, had no way back but the very place: a file
// chosen is judged, the same comes back at once, another only once the rider says so, and Undo takes it back whole.
TEST(KeptMedia, AFileTheRiderChoosesComesBackWithTheEditsAtOnceOrWhenTheRiderSaysItIsTheirs) {
    struct Row {
        const char* name;
        kept::Kind kind;
        // What the rider's file became, where it lies now: made from the file the project was edited on.
        std::function<void(const fs::path& original, const fs::path& now)> make;
        bool asked;
        const char* detail;
    };
    const auto run = [](const std::string& command) { quarrow::testing::runCommand(command); };
    const Row rows[] = {
        {"a card copied into another folder layout", kept::Kind::ride,
         [](const fs::path& from, const fs::path& to) { fs::copy_file(from, to); }, false, ""},
        {"a photo re-saved by ImageMagick", kept::Kind::photo,
         [&](const fs::path& from, const fs::path& to) {
             run("convert '" + from.string() + "' -quality 88 '" + to.string() + "'");
         },
         true, "Its picture differs from the photo this project was edited on."},
        {"an activity whose points were rewritten", kept::Kind::activity,
         [](const fs::path&, const fs::path& to) { kept::writeTrack(to, 120); }, true,
         "Its points differ from the recording this project was edited on."},
        {"a ride of another recording", kept::Kind::ride,
         [](const fs::path&, const fs::path& to) { kept::writeRecording(to, 4, 600); }, true,
         "Its pictures differ from the recording this project was edited on."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        kept::Project project(row.kind);
        project.saved();
        project.takeOut();
        const fs::path elsewhere = project.scratch / "Backup" / "2024-05-01" / "Alps";
        fs::create_directories(elsewhere);
        const fs::path file = elsewhere / ("chosen" + project.medium.extension().string());
        row.make(project.kept / project.medium.filename(), file);

        {
            Editor f;
            project.open(f.model);
            ASSERT_FALSE(project.holdsEdited(f.model));
            const auto item = only(f.model);
            ASSERT_TRUE(item);
            const auto answer = located(f.model, item->id, file);
            if (row.asked) {
                ASSERT_EQ(answer.verdict, KeptMedia::Located::Verdict::another);
                EXPECT_EQ(answer.question, "Use \u201c" + isolatedName(file.filename().string()) + "\u201d for \u201c" +
                                               isolatedName(item->name) + "\u201d?");
                EXPECT_EQ(answer.detail, row.detail);
                EXPECT_FALSE(project.holdsEdited(f.model)) << "nothing comes back before the rider says so";
                EXPECT_TRUE(f.model.leftOutIDs().contains(item->id));
                KeptMedia::of(f.model).use(answer);
                waitFor([&] { return WorkPools::runningCount() == 0; });
            } else {
                EXPECT_EQ(answer.verdict, KeptMedia::Located::Verdict::back);
            }
            EXPECT_TRUE(project.holdsEdited(f.model)) << "back with its edits and clips";
            EXPECT_FALSE(f.model.leftOutIDs().contains(item->id));
            EXPECT_TRUE(keptItems(f.model).empty());

            // Undo takes the choice back whole; redo makes it again.
            f.undo();
            EXPECT_FALSE(project.holdsEdited(f.model));
            EXPECT_TRUE(f.model.leftOutIDs().contains(item->id));
            EXPECT_EQ(keptItems(f.model).size(), 1u);
            f.redo();
            EXPECT_TRUE(project.holdsEdited(f.model));

            // The entry names the file chosen, with its facts: the next open takes it with the edits, saying nothing.
            ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
            const auto saved = ProjectDocument::read(project.file);
            EXPECT_EQ(project.entriesNamingIt(saved), 0u);
        }
        project.opensWhole();
    }
}

// A ride whose sound was made again by another program: by the rule it is the same recording with other sound, or
// another one, whichever the identity rules say; either way it comes back once the rider takes it, and the engine
// reading kept for it, made from the other sound, stays aside and is said.
TEST(KeptMedia, ARideWhoseSoundWasReencodedComesBackAndItsReadingOfTheOtherSoundStaysAside) {
    kept::Project project(kept::Kind::ride);
    project.saved();
    const fs::path analysis = project.file.parent_path() / "analysis";
    fs::create_directories(analysis);
    const fs::path reading = analysis / (project.medium.stem().string() + "-0123456789abcdef.engine.json");
    base::writeFileAtomically(reading, "{\"version\":1}");
    const fs::path cleaned = project.scratch / "cleaned.mp4";
    quarrow::testing::runCommand("ffmpeg -nostdin -v error -y -i '" + project.medium.string() +
                                 "' -map 0 -c copy -c:a aac -b:a 48k -copy_unknown '" + cleaned.string() + "'");
    fs::remove(project.medium);

    Editor f;
    project.open(f.model);
    const auto item = only(f.model);
    ASSERT_TRUE(item);
    auto answer = located(f.model, item->id, cleaned);
    if (answer.verdict == KeptMedia::Located::Verdict::another) {
        EXPECT_EQ(answer.detail, "Its sound differs from the recording this project was edited on.");
        KeptMedia::of(f.model).use(answer);
        waitFor([&] { return WorkPools::runningCount() == 0; });
    } else {
        EXPECT_EQ(answer.verdict, KeptMedia::Located::Verdict::back);
    }
    EXPECT_TRUE(project.holdsEdited(f.model));
    EXPECT_THAT(f.model.errorMessage().value_or(""), HasSubstr("engine reading was made from other sound"));
    EXPECT_TRUE(fs::exists(reading)) << "the reading stays where it was";
}

// The file at a kept ride's or photo's place was another recording, which came in as an item of the entry's own
// name: the sidebar showed "GX010045" playing it, whole and untrimmed. It is named apart; Use the File at Its Place
// makes the kept item take that file, in place of the one that came in, and Undo puts both back.
TEST(KeptMedia, TheFileAtItsPlaceIsNamedApartUntilTheRiderTakesItForTheKeptItem) {
    for (const auto kind : {kept::Kind::ride, kept::Kind::photo}) {
        SCOPED_TRACE(static_cast<int>(kind));
        kept::Project project(kind);
        project.saved();
        project.put(kept::Found::anotherLonger);
        {
            Editor f;
            project.open(f.model);
            const auto item = only(f.model);
            ASSERT_TRUE(item);
            ASSERT_EQ(item->why, KeptItem::Why::another);
            const auto rows = sidebarRows(f.model, {});
            const std::string apart =
                project.medium.stem().string() +
                (kind == kept::Kind::ride ? " \u2014 another recording" : " \u2014 another photo");
            bool named = false;
            for (const auto& section : rows)
                for (const auto& child : section.children) named = named || child.title == apart;
            EXPECT_TRUE(named) << "the one that came in is named apart from the kept one";

            std::optional<KeptMedia::Located> answer;
            KeptMedia::of(f.model).useAtPlace(item->id, [&](const auto& got) { answer = got; });
            ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
            ASSERT_EQ(answer->verdict, KeptMedia::Located::Verdict::another);
            KeptMedia::of(f.model).use(*answer);
            waitFor([&] { return WorkPools::runningCount() == 0; });
            EXPECT_TRUE(project.holdsEdited(f.model)) << "the kept item plays the file with its edits";
            EXPECT_EQ(kind == kept::Kind::ride ? f.model.rides().size() : f.model.photos().size(), 1u)
                << "one item of the file";
            f.undo();
            EXPECT_TRUE(project.holdsBare(f.model)) << "undo puts the one that came in back";
            EXPECT_TRUE(f.model.leftOutIDs().contains(item->id));
            f.redo();
            ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
            const auto saved = ProjectDocument::read(project.file);
            EXPECT_EQ(project.entriesNamingIt(saved), 1u) << "one entry of the path, noting the new file's facts";
        }
        project.opensWhole();
    }
}

// Once the rider's own file was back, the entry of the other recording that had come in at its place stayed in the
// project for good, left out and named at every open. It is offered for removal instead, and removed it is gone.
TEST(KeptMedia, AnEntryWhoseRecordingIsNowhereIsOfferedForRemovalNotNamedAtEveryOpen) {
    kept::Project project(kept::Kind::ride);
    project.saved();
    project.put(kept::Found::anotherLonger);
    {
        ModelFixture f;
        project.open(f.model);
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
    }
    project.restore();
    {
        Editor f;
        project.open(f.model);
        EXPECT_TRUE(project.holdsEdited(f.model));
        EXPECT_EQ(f.model.errorMessage(), std::nullopt) << "nothing named";
        const auto item = only(f.model);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->why, KeptItem::Why::superseded);
        EXPECT_THAT(keptWhy(*item), HasSubstr("remove it if you no longer need it"));
        EXPECT_EQ(f.model.rides()[0]->ride()->name(), project.medium.stem().string());
        EXPECT_TRUE(rowsSay(f.model, "1 kept \u00b7 Show"));

        KeptMedia::of(f.model).remove(item->id);
        EXPECT_TRUE(keptItems(f.model).empty());
        EXPECT_EQ(f.model.toast(), "Removed \u201c" + isolatedName(project.medium.stem().string()) + "\u201d");
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
        EXPECT_EQ(project.entriesNamingIt(ProjectDocument::read(project.file)), 1u);
    }
    ModelFixture reopened;
    project.open(reopened.model);
    EXPECT_TRUE(keptItems(reopened.model).empty());
    EXPECT_EQ(reopened.model.errorMessage(), std::nullopt);
}

// Remove from Project takes a kept item the rider no longer wants out with its clips, titles and comparison place;
// Undo brings all of it back, and the file follows whichever holds when it is saved.
TEST(KeptMedia, RemoveFromProjectDropsAKeptItemWithItsClipsAndUndoBringsItBack) {
    for (const auto kind : kept::kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        kept::Project project(kind);
        const ProjectDocument written = project.saved();
        project.takeOut();
        {
            Editor f;
            project.open(f.model);
            const auto item = only(f.model);
            ASSERT_TRUE(item);
            KeptMedia::of(f.model).remove(item->id);
            EXPECT_TRUE(keptItems(f.model).empty());
            EXPECT_FALSE(f.model.compareAID() == item->id);
            ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
            auto saved = ProjectDocument::read(project.file);
            EXPECT_EQ(project.entriesNamingIt(saved), 0u);
            EXPECT_TRUE(saved.allTimelines().front().clips.empty() || kind == kept::Kind::activity);

            f.undo();
            EXPECT_TRUE(f.model.leftOutIDs().contains(item->id));
            EXPECT_EQ(keptItems(f.model).size(), 1u);
            ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
            saved = ProjectDocument::read(project.file);
            EXPECT_TRUE(project.keepsEntry(saved, written));
        }
        project.putBack();
        ModelFixture reopened;
        project.open(reopened.model);
        EXPECT_TRUE(project.holdsEdited(reopened.model)) << "nothing of it was lost";
    }
}

// A card copied into another folder layout, chapters renamed and photos sorted into a folder of their own: Locate
// Folder finds every kept item of the card's folder by name and by its own media, and says what it did not find.
TEST(KeptMedia, LocateFolderFindsEveryKeptItemOfACardCopiedIntoAnotherLayout) {
    const quarrow::testing::ScratchDirectory scratch;
    const fs::path card = scratch / "card" / "DCIM" / "100GOPRO";
    fs::create_directories(card);
    kept::writeRecording(card / "GX010045.MP4");
    kept::writeRecording(card / "GX010046.MP4", 4, 900);
    kept::writeRecording(card / "GX010047.MP4", 4, 1800);
    fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), card / "IMG_0045.JPG");
    const fs::path file = scratch / "Trip" / "Trip.json";
    fs::create_directories(file.parent_path());
    {
        ModelFixture f;
        bool done = false;
        MediaLibrary::of(f.model).importURLs(
            {card / "GX010045.MP4", card / "GX010046.MP4", card / "GX010047.MP4", card / "IMG_0045.JPG"}, false,
            [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_EQ(f.model.rides().size(), 3u);
        for (const auto& ride : f.model.rides()) ride->setClip(0.5, 3.5);
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(file));
    }
    const fs::path backup = scratch / "Backup" / "2024" / "Alps";
    fs::create_directories(backup / "Photos");
    fs::copy_file(card / "GX010045.MP4", backup / "Stelvio 1.mp4");
    fs::copy_file(card / "GX010046.MP4", backup / "GX010046.MP4");
    fs::copy_file(card / "IMG_0045.JPG", backup / "Photos" / "Summit.jpg");
    fs::remove_all(scratch / "card");

    Editor f;
    bool opened = false;
    ASSERT_TRUE(ProjectSession::of(f.model).open(ProjectDocument::read(file), file, [&] { opened = true; }));
    ASSERT_TRUE(waitFor([&] { return opened; }));
    const auto items = keptItems(f.model);
    ASSERT_EQ(items.size(), 4u);
    std::optional<KeptMedia::Found> found;
    KeptMedia::of(f.model).locateFolder(items.front().id, scratch / "Backup",
                                        [&](const KeptMedia::Found& result) { found = result; });
    ASSERT_TRUE(waitFor([&] { return found.has_value(); }));
    waitFor([&] { return WorkPools::runningCount() == 0; });
    EXPECT_THAT(found->back, ::testing::UnorderedElementsAre("GX010045", "GX010046", "IMG_0045"));
    EXPECT_THAT(found->missing, ::testing::ElementsAre("GX010047"));
    ASSERT_EQ(f.model.rides().size(), 2u);
    for (const auto& ride : f.model.rides()) EXPECT_EQ(ride->clipStart(), 0.5) << "back with its trim";
    EXPECT_EQ(f.model.photos().size(), 1u);
    EXPECT_EQ(keptItems(f.model).size(), 1u);
    EXPECT_THAT(f.model.errorMessage().value_or(""),
                HasSubstr("\u201c" + isolatedName("GX010047") + "\u201d isn't in"));
    f.undo();
    EXPECT_EQ(keptItems(f.model).size(), 4u) << "one step takes back what the folder brought";
}

// A clip of a kept ride left its timeline with it, so the timeline was shorter and nothing said why. It stays as a
// placeholder of its length with the ride's name and "Kept" where every save writes it; the export leaves it out and
// says so; back, it is the ride's clip again.
TEST(KeptMedia, AKeptRidesClipStaysOnItsTimelineAsAPlaceholderOfItsLength) {
    kept::Project project(kept::Kind::ride);
    project.saved();
    // Two clips of the rider's own around the kept one.
    auto document = ProjectDocument::read(project.file);
    const fs::path own = project.scratch / "own.mp4";
    kept::writeRecording(own, 4, 3600);
    ProjectDocument::RideEntry second;
    second.paths = {own.string()};
    document.rides.push_back(second);
    auto timelines = *document.timelines;
    auto& clips = timelines.front().clips;
    clips.insert(clips.begin(), ClipEntry::forRide(1, 0, 1));
    clips.push_back(ClipEntry::forRide(1, 2, 3));
    document.timelines = timelines;
    document = document.showing(timelines.front());
    document.write(project.file);
    project.takeOut();

    ModelFixture f;
    project.open(f.model);
    ASSERT_EQ(f.model.timeline().size(), 2u);
    const auto cards = clipstrip::keptCards(f.model);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].after, 1u) << "between the clips it stood between";
    EXPECT_EQ(cards[0].name, project.medium.stem().string());
    EXPECT_DOUBLE_EQ(cards[0].length, 1);
    EXPECT_EQ(cards[0].caption, "Kept \u00b7 0:01");
    EXPECT_THAT(timelineExport(f.model).title, HasSubstr("1 kept clip left out"));

    project.putBack();
    bool done = false;
    MediaLibrary::of(f.model).importURLs({project.medium}, false, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(clipstrip::keptCards(f.model).empty());
    ASSERT_EQ(f.model.timeline().size(), 3u);
    EXPECT_EQ(f.model.timeline()[1].sourceID, f.model.rides().back()->id());
    EXPECT_THAT(timelineExport(f.model).title, ::testing::Not(HasSubstr("kept")));
}

}  // namespace
}  // namespace quarrow::app
