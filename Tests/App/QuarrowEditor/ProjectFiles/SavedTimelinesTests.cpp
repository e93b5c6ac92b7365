/*
 * Checks that timelines written into a project document read back as they were, and what happens
 * to the parts that cannot be read. Each test fills a model with rides and photos, gets entries
 * from `timelineEntry` or builds them by hand, and passes them to `openTimelines` with maps from
 * document index to item id. The document names items by index and the model by id, so many of the
 * checks are about that translation. The result arrives in a callback after any songs have loaded,
 * so the tests wait for it before looking.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quarrow::app {
namespace {

using testing::clickSong;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelFixture;
using testing::toneSong;
using testing::waitFor;

// Only the text varies and the id is random, so the tests tell titles apart by their text.
TextOverlay title(std::string text) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::tag, 1, TextOverlay::Tint::accent,
                       {}, 1, 4);
}

// Only the top-level keys. Comparing the whole set also catches a key written for a value that
// should have been left out.
std::set<std::string> keys(const base::Json& object) {
    std::set<std::string> names;
    for (const auto& [key, value] : object.items()) names.insert(key);
    return names;
}

/// A model with three rides and two photos, and the document index maps that open them again.
struct SavedProject : ModelFixture {
    // The order here is the document index: `rides[2]` is ride 2 in entries and in the maps below.
    std::vector<std::shared_ptr<RideItem>> rides{addRide(), addRide(), addRide()};
    std::vector<std::shared_ptr<PhotoItem>> photos{addPhoto(), addPhoto()};

    std::map<std::size_t, base::Uuid> rideIDs() const {
        return {{0, rides[0]->id()}, {1, rides[1]->id()}, {2, rides[2]->id()}};
    }
    std::map<std::size_t, base::Uuid> photoIDs() const { return {{0, photos[0]->id()}, {1, photos[1]->id()}}; }

    // Turns the callback into a return value. If nothing arrives in time the expectation fails and
    // an empty result comes back, so callers assert the number of timelines before they index into
    // it.
    OpenedTimelines open(const ProjectDocument& document, std::map<std::size_t, base::Uuid> rideMap,
                         std::map<std::size_t, base::Uuid> photoMap) {
        std::optional<OpenedTimelines> opened;
        ProjectSession::of(model).openTimelines(document, rideMap, photoMap,
                                                [&](OpenedTimelines result) { opened = std::move(result); });
        EXPECT_TRUE(waitFor([&] { return opened.has_value(); }));
        // Loading has to be over once the result is delivered, also for a document without songs.
        EXPECT_FALSE(model.musicLoading());
        return opened ? std::move(*opened) : OpenedTimelines{};
    }
    OpenedTimelines open(const ProjectDocument& document) { return open(document, rideIDs(), photoIDs()); }
};

ProjectDocument withTimelines(std::vector<ProjectDocument::TimelineEntry> entries) {
    ProjectDocument document;
    document.timelines = std::move(entries);
    return document;
}

TEST(SavedTimelines, ClipsAndTitlesNameTheirItemsByPlaceAndReadBackAsTheyWere) {
    SavedProject project;
    auto& model = project.model;
    // The timeline order is ride 2, photo 0, ride 0, so a clip's place in the timeline differs
    // from the index of its item and a mix-up of the two shows.
    TimelineSet::of(model).addToTimeline(project.rides[2], false);
    TimelineSet::of(model).addToTimeline(project.photos[0]);
    TimelineSet::of(model).addToTimeline(project.rides[0], false);
    auto clips = model.timeline();
    // The last clip gets framings, a transition and a speed while the first keeps its defaults, so
    // one entry shows these keys both written and left out.
    clips[2].framings.set({1920, 1080}, Framing{0.2, 0, 1.5});
    clips[2].transition = ClipTransition(TransitionKind::whip);
    clips[2].effects.speeds.emplace_back(base::Uuid::random(), 2, 6, 0.5, 0.4);
    clips[1].slowZoom = false;
    // `clips` is a copy, so the edits reach the model only here.
    model.setTimeline(clips);
    project.rides[2]->setTexts({title("Pass")});
    model.setEndFade(0.5);
    const auto timeline = TimelineSet::of(model).currentTimeline();

    const auto entry = ProjectSession::of(model).timelineEntry(timeline, true);
    ASSERT_EQ(entry.clips.size(), 3u);
    EXPECT_EQ(keys(entry.clips[0].toJson()), (std::set<std::string>{"ride", "start", "end"}));
    EXPECT_EQ(entry.clips[0].ride, 2);
    // `slowZoom` is written here because it was turned off; the next test reads a photo clip
    // without the key as zooming.
    EXPECT_EQ(keys(entry.clips[1].toJson()), (std::set<std::string>{"photo", "start", "end", "slowZoom"}));
    EXPECT_EQ(entry.clips[1].photo, 0);
    EXPECT_EQ(entry.clips[1].end, 4);
    EXPECT_EQ(entry.clips[1].slowZoom, false);
    EXPECT_TRUE(entry.clips[2].effects && entry.clips[2].framings && entry.clips[2].transition);
    ASSERT_TRUE(entry.rideTexts);
    // Texts are keyed by the ride's index as a string: the title set on `rides[2]` is found under
    // "2".
    EXPECT_EQ(keys(base::json::toJson(*entry.rideTexts)), (std::set<std::string>{"2"}));
    // No photo has a title and the start fade is 0, so both are left out of the entry instead of
    // being written as empty or zero.
    EXPECT_FALSE(entry.photoTexts);
    EXPECT_FALSE(entry.startFade);
    EXPECT_EQ(entry.endFade, 0.5);
    EXPECT_EQ(entry, ProjectSession::of(model).timelineEntry(timeline, false));  // no bookmarks on Linux: one form

    const auto opened = project.open(withTimelines({entry}));
    ASSERT_EQ(opened.timelines.size(), 1u);
    const auto& back = opened.timelines[0];
    EXPECT_EQ(back.id, timeline.id);
    EXPECT_EQ(back.name, "Main");
    ASSERT_EQ(back.clips.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto expected = timeline.clips[i];
        expected.id = back.clips[i].id;  // each read gives clips new ids
        EXPECT_EQ(back.clips[i], expected);
    }
    // After reading, the first clip is selected, under its new id.
    EXPECT_EQ(back.selectedClipID, back.clips[0].id);
    // The key "2" has gone back through the ride map to the id of `rides[2]`, so the maps of texts
    // match again.
    EXPECT_EQ(back.texts, timeline.texts);
    EXPECT_EQ(back.startFade, 0);
    EXPECT_EQ(back.endFade, 0.5);
    EXPECT_THAT(opened.missingSongs, IsEmpty());
}

TEST(SavedTimelines, EntriesOfItemsThatDidNotLoadAreLeftOutAndDuplicateIdsRepaired) {
    SavedProject project;
    auto entry = ProjectDocument::TimelineEntry();
    entry.name = "Trip";
    // Two of the five survive: ride 0 and photo 1. Ride 5 and photo -1 are in no map, and the last
    // entry is left at its defaults and names no item.
    entry.clips = {ClipEntry::forRide(0, 0, 10), ClipEntry::forRide(5, 0, 10), ClipEntry::forPhoto(1, 3),
                   ClipEntry::forPhoto(-1, 3), ClipEntry{}};
    entry.rideTexts = IndexTextMap{
        {"0", {title("kept")}}, {"5", {title("gone")}}, {"x", {title("no index")}}, {"-1", {title("negative")}}};
    // The copy keeps the id too, which makes the duplicate.
    auto twin = entry;
    twin.name = "Twin";
    // The maps hold just one ride and one photo, as when the others failed to load. Indices stay
    // those of the document: photo 1 is looked up under 1 although it is the only photo left.
    const auto opened =
        project.open(withTimelines({entry, twin}), {{0, project.rides[0]->id()}}, {{1, project.photos[1]->id()}});
    ASSERT_EQ(opened.timelines.size(), 2u);
    const auto& first = opened.timelines[0];
    EXPECT_EQ(first.id, entry.id);
    // The first timeline with an id keeps it and the later one gets a new one; neither is dropped.
    EXPECT_NE(opened.timelines[1].id, entry.id);
    ASSERT_EQ(first.clips.size(), 2u);
    EXPECT_EQ(first.clips[0].sourceID, project.rides[0]->id());
    EXPECT_EQ(first.clips[1].sourceID, project.photos[1]->id());
    EXPECT_EQ(first.clips[1].end, 3);
    EXPECT_TRUE(first.clips[1].slowZoom);  // a photo clip without the key zooms
    ASSERT_EQ(first.texts.size(), 1u);
    EXPECT_EQ(first.texts.at(project.rides[0]->id())[0].text, "kept");

    // A file of the older form holds its one timeline in its top-level keys.
    ProjectDocument older;
    older.timeline = {ClipEntry::forRide(1, 2, 4)};
    const auto main = project.open(older);
    ASSERT_EQ(main.timelines.size(), 1u);
    // The older form has neither id nor name for its timeline, so the reader supplies a fixed id
    // and "Main".
    EXPECT_EQ(main.timelines[0].id, ProjectDocument::firstTimelineID());
    EXPECT_EQ(main.timelines[0].name, "Main");
    EXPECT_EQ(main.timelines[0].clips[0].sourceID, project.rides[1]->id());
}

TEST(SavedTimelines, EachSongLoadsOnceAndOneThatFailsIsNamedOnce) {
    SavedProject project;
    const quarrow::testing::ScratchDirectory folder;
    // A file that exists but cannot be read as a song, to be reported apart from a path with no
    // file.
    base::writeFileAtomically(folder / "notes.m4a", "not a song");
    MusicSettings beat;
    beat.snap = BeatSnap::beat;
    beat.volume = 0.5;
    const auto timelineWith = [&](std::string name, const std::filesystem::path& song) {
        ProjectDocument::TimelineEntry entry;
        entry.name = std::move(name);
        entry.music = MusicEntry{song.string(), std::nullopt, beat};
        return entry;
    };
    // Six timelines name four files: the click song and the missing file twice each, the tone and
    // the notes once each.
    const auto document = withTimelines({
        timelineWith("A", clickSong()),
        timelineWith("B", folder / "gone.m4a"),
        timelineWith("C", clickSong()),
        timelineWith("D", folder / "gone.m4a"),
        timelineWith("E", toneSong()),
        timelineWith("F", folder / "notes.m4a"),
    });
    // Calls `openTimelines` directly, since the helper returns only after the wait and
    // `musicLoading` must be seen true before it.
    std::optional<OpenedTimelines> opened;
    ProjectSession::of(project.model)
        .openTimelines(document, project.rideIDs(), project.photoIDs(),
                       [&](OpenedTimelines result) { opened = std::move(result); });
    EXPECT_TRUE(project.model.musicLoading());
    ASSERT_TRUE(waitFor([&] { return opened.has_value(); }));
    EXPECT_FALSE(project.model.musicLoading());
    const auto& timelines = opened->timelines;
    ASSERT_EQ(timelines.size(), 6u);
    ASSERT_TRUE(timelines[0].music && timelines[2].music);
    EXPECT_EQ(timelines[0].music->asset, timelines[2].music->asset);  // one load, shared
    EXPECT_EQ(timelines[0].musicSettings, beat);
    EXPECT_FALSE(timelines[1].music);
    EXPECT_EQ(timelines[1].musicSettings, beat);  // the settings stay without their song
    ASSERT_TRUE(timelines[4].music);
    EXPECT_FALSE(timelines[4].music->analysis.hasBeat());
    // The tone has no beat to snap to, so snapping is turned off on reading while the volume of
    // 0.5 stays. The click song keeps both.
    EXPECT_EQ(timelines[4].musicSettings.snap, BeatSnap::off);
    EXPECT_EQ(timelines[4].musicSettings.volume, 0.5);
    EXPECT_FALSE(timelines[5].music);
    // B and D both name this file, yet it is listed once.
    EXPECT_THAT(opened->missingSongs, ElementsAre(folder / "gone.m4a"));
    ASSERT_EQ(opened->unreadSongs.size(), 1u);  // there, but no song
    EXPECT_EQ(opened->unreadSongs[0].file, folder / "notes.m4a");
    EXPECT_FALSE(opened->unreadSongs[0].reason.empty());

    // Written back, a song is its path and settings.
    const auto entry = ProjectSession::of(project.model).timelineEntry(timelines[0], false);
    ASSERT_TRUE(entry.music);
    EXPECT_EQ(entry.music->path, clickSong().string());
    EXPECT_FALSE(entry.music->bookmark);
    EXPECT_EQ(entry.music->settings, beat);
    // Timeline B still holds its music settings, but with no song loaded no music entry is
    // written.
    EXPECT_FALSE(ProjectSession::of(project.model).timelineEntry(timelines[1], false).music);
}

}  // namespace
}  // namespace quarrow::app
