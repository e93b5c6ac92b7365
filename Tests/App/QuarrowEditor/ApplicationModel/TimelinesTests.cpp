/*
 * Tests a project's list of timelines: how they are named, switched, copied, coloured and deleted,
 * and which posts belong to them. The active timeline lives in the model, with its titles on the
 * ride and photo items, while the others are parked as values in model.timelines(). TimelineSet
 * carries this state over on a switch, so the tests edit the active timeline, leave it, and
 * compare what was parked or what came back. Where undo is involved, the fixture's scheduler must
 * be moved on before an edit becomes a step.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelFixture;

TextOverlay title(std::string text) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, {}, 0, 3);
}

// Sets just the source and its range, 10 s unless told otherwise. The clip keeps the id it was
// constructed with, and the tests use that id to select it.
TimelineClip clipOf(const base::Uuid& source, double start = 0, double end = 10) {
    TimelineClip clip;
    clip.sourceID = source;
    clip.start = start;
    clip.end = end;
    return clip;
}

// Names in list order, so that one ElementsAre checks both the names and the positions.
std::vector<std::string> names(const AppModel& model) {
    std::vector<std::string> list;
    for (const auto& timeline : model.timelines()) list.push_back(timeline.name);
    return list;
}

// Lets two lists of titles be compared by identity. Comparing their texts would not do, since a
// copied title has the same text as its original.
std::vector<base::Uuid> ids(const std::vector<TextOverlay>& titles) {
    std::vector<base::Uuid> list;
    for (const auto& text : titles) list.push_back(text.id);
    return list;
}

TEST(Timelines, NewTimelinesAndCopiesTakeTheFirstFreeName) {
    // The new number goes past the ones in use, whatever their case, and doesn't fill gaps: with
    // "Main" and "timeline 3" the name "Timeline 2" is free, and still "Timeline 4" is made.
    const struct {
        std::vector<std::string> existing;
        std::string made;
    } rows[] = {
        {{"Main"}, "Timeline 2"},
        {{"Main", "Timeline 2"}, "Timeline 3"},
        {{"Main", "timeline 3"}, "Timeline 4"},
        {{"Main", "TIMELINE 3", "Timeline 4"}, "Timeline 5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.made);
        ModelFixture fixture;
        auto list = fixture.model.timelines();
        // The first timeline is renamed in place and keeps its id, so the model's active id still
        // names an entry after setTimelines.
        list[0].name = row.existing[0];
        for (std::size_t i = 1; i < row.existing.size(); ++i) {
            list.push_back(ProjectTimeline::fresh(base::Uuid::random(), row.existing[i]));
        }
        fixture.model.setTimelines(list);
        TimelineSet::of(fixture.model).newTimeline();
        EXPECT_EQ(fixture.model.timelines().back().name, row.made);
        // The new timeline goes to the end of the list and becomes the active one.
        EXPECT_EQ(fixture.model.activeTimelineID(), fixture.model.timelines().back().id);
        EXPECT_EQ(fixture.model.toast(), "New timeline: " + row.made);
    }

    ModelFixture fixture;
    auto& model = fixture.model;
    const auto main = model.activeTimelineID();
    TimelineSet::of(model).duplicateTimeline(main);
    // "Main copy" is taken by now, so this copy becomes "Main copy 2". It is put right after Main
    // and pushes the first copy to the end, to index 2.
    TimelineSet::of(model).duplicateTimeline(main);
    EXPECT_THAT(names(model), ElementsAre("Main", "Main copy 2", "Main copy"));  // each copy right after Main
    EXPECT_EQ(model.toast(), "Made Main copy 2");
    TimelineSet::of(model).renameTimeline(model.timelines()[2].id, "MAIN COPY");  // blocks "Main copy" as well
    // "MAIN COPY" blocks the plain name, the second copy blocks "Main copy 2", and so 3 is the
    // first number left.
    EXPECT_EQ(TimelineSet::of(model).freeTimelineName("Main copy"), "Main copy 3");
    EXPECT_EQ(TimelineSet::of(model).freeTimelineName("Trail"), "Trail");

    // White space around a name is cut off. A name with nothing left after that is ignored, and so
    // is an unknown id; neither changes the list.
    TimelineSet::of(model).renameTimeline(main, "  Alps \n");
    TimelineSet::of(model).renameTimeline(main, " \t ");
    TimelineSet::of(model).renameTimeline(base::Uuid::random(), "Nobody");
    TimelineSet::of(model).renameTimeline(model.timelines()[1].id, "Alps");  // names need not be unique
    EXPECT_THAT(names(model), ElementsAre("Alps", "Alps", "MAIN COPY"));
}

TEST(Timelines, SwitchingAwayAndBackRestoresEverythingOfATimeline) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto ride = fixture.addRide();
    const auto photo = fixture.addPhoto();
    const auto main = model.activeTimelineID();
    TimelineSet::of(model).addToTimeline(ride, false);
    TimelineSet::of(model).addToTimeline(photo);
    const auto rideClip = model.timeline()[0].id;
    model.setSelectedClipID(rideClip);
    ride->setTexts({title("Start")});
    MusicSettings loud;
    loud.volume = 1;
    model.setMusicSettings(loud);
    model.setStartFade(0.5);
    model.setPresetID("youtube-shorts");
    const auto mainClips = model.timeline();

    TimelineSet::of(model).newTimeline();
    const auto second = model.activeTimelineID();
    EXPECT_THAT(model.timeline(), IsEmpty());
    EXPECT_EQ(model.musicSettings(), MusicSettings());
    EXPECT_EQ(model.presetID(), "youtube-shorts");  // the look is kept, clips and music are not
    EXPECT_EQ(model.startFade(), 0.5);
    ASSERT_EQ(ride->texts().size(), 1u);
    // The new timeline takes the ride's title over as a copy: the one now on the item has another
    // id than the one parked with the first timeline.
    EXPECT_NE(ride->texts()[0].id, model.timelines()[0].texts.at(ride->id())[0].id);
    TimelineSet::of(model).addToTimeline(photo);
    // Titles are edited on the items while the second timeline is active. These edits must end up
    // in its parked state and be gone from the items once the first timeline is back.
    ride->setTexts({});
    photo->setTexts({title("Summit")});

    int told = 0;
    QObject context;
    // Attached after the setup, so told counts only what the next two calls report. Switching to
    // the timeline that is already active or to an unknown id must not notify anyone.
    observe(&model, {AppModel::Field::timelines, AppModel::Field::activeTimelineID}, &context, [&] { ++told; });
    TimelineSet::of(model).switchTimeline(second);  // already active
    TimelineSet::of(model).switchTimeline(base::Uuid::random());
    EXPECT_EQ(told, 0);

    // One call does both halves: it parks the second timeline with its photo clip and title, and
    // puts the first one's clips, selection, music and titles back in place.
    TimelineSet::of(model).switchTimeline(main);
    EXPECT_EQ(model.activeTimelineID(), main);
    EXPECT_EQ(model.timeline(), mainClips);
    EXPECT_EQ(model.selectedClipID(), rideClip);
    EXPECT_EQ(model.musicSettings(), loud);
    ASSERT_EQ(ride->texts().size(), 1u);
    EXPECT_EQ(ride->texts()[0].text, "Start");
    EXPECT_THAT(photo->texts(), IsEmpty());
    const auto parked = *TimelineSet::of(model).timelineState(second);
    ASSERT_EQ(parked.clips.size(), 1u);
    EXPECT_EQ(parked.clips[0].sourceID, photo->id());
    EXPECT_EQ(parked.texts.at(photo->id())[0].text, "Summit");
    // An item without titles has no entry at all in the parked texts, not an empty list.
    EXPECT_FALSE(parked.texts.count(ride->id()));
}

TEST(Timelines, UnparkingSelectsAKeptClipOrTheFirstAndClearsTheSelectedTitle) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto ride = fixture.addRide();
    // Leaves a title on the ride and has it selected. The timeline unparked below holds no titles,
    // so both must be cleared; a title left behind would show up in a timeline it doesn't belong
    // to.
    ride->setTexts({title("Old")});
    model.setSelectedTextID(ride->texts()[0].id);
    auto timeline = ProjectTimeline::fresh(base::Uuid::random(), "Other");
    timeline.clips = {clipOf(ride->id()), clipOf(ride->id(), 20, 30)};
    // A stored selection that names one of the clips is kept. An unknown id or none at all falls
    // back to the first clip, and without clips nothing is selected.
    const struct {
        std::optional<base::Uuid> stored;
        bool empty;
        std::optional<base::Uuid> selected;
    } rows[] = {
        {timeline.clips[1].id, false, timeline.clips[1].id},
        {base::Uuid::random(), false, timeline.clips[0].id},
        {std::nullopt, false, timeline.clips[0].id},
        {std::nullopt, true, std::nullopt},
    };
    for (const auto& row : rows) {
        // Each row changes its own copy, so clearing the clips in one can't affect another.
        auto unparked = timeline;
        unparked.selectedClipID = row.stored;
        if (row.empty) unparked.clips.clear();
        TimelineSet::of(model).unpark(unparked);
        EXPECT_EQ(model.selectedClipID(), row.selected);
        EXPECT_EQ(model.selectedTextID(), std::nullopt);
        EXPECT_THAT(ride->texts(), IsEmpty());
    }
}

TEST(Timelines, DeletingTheActiveTimelineActivatesItsNeighbourBefore) {
    // Both numbers are positions before the deletion. The timeline before the deleted one takes
    // over, as with 2 to 1 and 1 to 0; the first has none before it, so the one after it does.
    const struct {
        std::size_t deleted;
        std::size_t active;
    } rows[] = {{0, 1}, {2, 1}, {1, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.deleted);
        ModelFixture fixture;
        auto& model = fixture.model;
        const auto ride = fixture.addRide();
        TimelineSet::of(model).newTimeline();
        TimelineSet::of(model).newTimeline();
        std::vector<base::Uuid> timelines;
        // The ids are noted first because positions shift once a timeline is gone.
        for (const auto& timeline : model.timelines()) timelines.push_back(timeline.id);
        TimelineSet::of(model).switchTimeline(timelines[row.active]);
        // Gives the expected successor a clip, so that the check on kept shows its own content was
        // brought back and not just its id.
        TimelineSet::of(model).addToTimeline(ride, false);
        const auto kept = model.timeline();
        TimelineSet::of(model).switchTimeline(timelines[row.deleted]);
        TimelineSet::of(model).addToTimeline(ride, false);  // dropped with the timeline, never parked
        // A copy of the name, taken while the entry still exists, for comparison with the toast.
        const std::string name = model.timelines()[row.deleted].name;
        TimelineSet::of(model).deleteTimeline(timelines[row.deleted]);
        EXPECT_EQ(model.timelines().size(), 2u);
        EXPECT_EQ(model.activeTimelineID(), timelines[row.active]);
        EXPECT_EQ(model.timeline(), kept);
        EXPECT_EQ(model.toast(), "Deleted " + name);
    }
    ModelFixture single;
    // A project keeps at least one timeline: deleting the last one does nothing.
    TimelineSet::of(single.model).deleteTimeline(single.model.activeTimelineID());
    EXPECT_EQ(single.model.timelines().size(), 1u);

    // Deleting a parked timeline leaves the active one as it is.
    ModelFixture parked;
    TimelineSet::of(parked.model).newTimeline();
    const auto active = parked.model.activeTimelineID();
    TimelineSet::of(parked.model).deleteTimeline(parked.model.timelines()[0].id);
    EXPECT_EQ(parked.model.activeTimelineID(), active);
    EXPECT_THAT(names(parked.model), ElementsAre("Timeline 2"));
}

TEST(Timelines, ColoursRepeatEveryEightTimelines) {
    ModelFixture fixture;
    // Nine more beside the first make ten, at positions 0 to 9. With eight colours, position 8 is
    // orange again like 0, and position 9 is cyan, the second colour.
    for (int i = 0; i < 9; ++i) TimelineSet::of(fixture.model).newTimeline();
    const auto& list = fixture.model.timelines();
    EXPECT_EQ(TimelineSet::of(fixture.model).color(list[0].id), TimelineColor::orange);
    EXPECT_EQ(TimelineSet::of(fixture.model).color(list[7].id), TimelineColor::indigo);
    EXPECT_EQ(TimelineSet::of(fixture.model).color(list[8].id), TimelineColor::orange);
    EXPECT_EQ(TimelineSet::of(fixture.model).color(list[9].id), TimelineColor::cyan);
    // An id that isn't in the list gets the first colour.
    EXPECT_EQ(TimelineSet::of(fixture.model).color(base::Uuid::random()), TimelineColor::orange);
}

TEST(Timelines, APresetsAspectIsItsSizeInLowestTerms) {
    // Both sides are divided by their greatest common divisor: 1920 and 1080 share 120, which
    // gives 16:9, and 1080 and 1350 share 270, which gives 4:5. 1001 and 1000 share nothing and
    // stay as they are. With a height of 0 the divisor is 1920 itself, hence 1:0, and 0 by 0 must
    // not end in a division by zero.
    const struct {
        int width, height;
        const char* name;
    } rows[] = {{1920, 1080, "16:9"}, {1080, 1920, "9:16"},      {1080, 1350, "4:5"}, {1080, 1080, "1:1"},
                {3840, 2160, "16:9"}, {1001, 1000, "1001:1000"}, {1920, 0, "1:0"},    {0, 0, "0:0"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExportPreset preset;
        preset.width = row.width;
        preset.height = row.height;
        EXPECT_EQ(aspectName(preset), row.name);
    }
    for (const auto& preset : ExportPreset::all()) EXPECT_FALSE(aspectName(preset).empty());
}

TEST(Timelines, ACopyHasNewClipAndTitleIdsAndKeepsTheSelectedClip) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto ride = fixture.addRide();
    TimelineSet::of(model).addToTimeline(ride, false);
    TimelineSet::of(model).addToTimeline(ride, false);
    // With the second clip selected, the copy has to carry the selection over to its own second
    // clip; the old id names no clip in the copy.
    model.setSelectedClipID(model.timeline()[1].id);
    ride->setTexts({title("A"), title("B")});
    // Taken before the copy is made, while this timeline is active. It includes the titles, which
    // at this point sit on the ride item.
    const auto source = TimelineSet::of(model).currentTimeline();

    TimelineSet::of(model).duplicateTimeline(source.id);
    // Duplicating also activates the copy, so the current timeline is now another one than source.
    const auto copy = TimelineSet::of(model).currentTimeline();
    EXPECT_NE(copy.id, source.id);
    ASSERT_EQ(copy.clips.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(copy.clips[i].id, source.clips[i].id);
        EXPECT_EQ(copy.clips[i].sourceID, ride->id());
    }
    EXPECT_EQ(copy.selectedClipID, copy.clips[1].id);
    const auto& copied = copy.texts.at(ride->id());
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[1].text, "B");
    EXPECT_NE(ids(copied), ids(source.texts.at(ride->id())));

    // Editing a title in one timeline leaves the other's alone.
    TimelineSet::of(model).updateText(copied[0].id, [](TextOverlay& text) { text.text = "Changed"; });
    TimelineSet::of(model).switchTimeline(source.id);
    EXPECT_EQ(ride->texts()[0].text, "A");
    // Both timelines use the ride and are given in list order.
    EXPECT_THAT(TimelineSet::of(model).timelines(ride->id()), ElementsAre(source.id, copy.id));
    EXPECT_THAT(TimelineSet::of(model).timelines(base::Uuid::random()), IsEmpty());
}

TEST(Timelines, PostsBelongToTheTimelineTheyNameOrElseTheFirst) {
    ModelFixture fixture;
    auto& model = fixture.model;
    TimelineSet::of(model).newTimeline();
    const auto first = model.timelines()[0].id;
    const auto second = model.timelines()[1].id;
    // The three cases of ownership: a post that names an existing timeline, one that names a
    // timeline not in the project, and one that names none.
    PublishPost own("Own", PublishPlatform::youtube, PublishPost::Source::timeline());
    own.timelineID = second;
    PublishPost stray("Stray", PublishPlatform::strava, PublishPost::Source::timeline());
    stray.timelineID = base::Uuid::random();
    PublishPost loose("Loose", PublishPlatform::instagram, PublishPost::Source::timeline());
    model.setPosts({own, stray, loose});
    const auto& set = TimelineSet::of(model);
    EXPECT_EQ(set.timelineID(own), second);
    EXPECT_EQ(set.timelineID(stray), *stray.timelineID) << "a timeline that is gone is still the post's";
    EXPECT_EQ(set.timelineID(loose), first);
    EXPECT_FALSE(set.timelineGone(own));
    EXPECT_TRUE(set.timelineGone(stray));
    EXPECT_FALSE(set.timelineGone(loose));
    // Only the loose post counts for the first timeline. The stray one is not passed on to it.
    EXPECT_EQ(set.posts(first).size(), 1u);
    // A post is moved by its id, and an unknown id changes nothing. The moved post comes second
    // because the posts keep their order in the model.
    TimelineSet::of(model).move(loose.id, second);
    TimelineSet::of(model).move(base::Uuid::random(), second);
    EXPECT_EQ(set.posts(second).size(), 2u);
    EXPECT_EQ(set.posts(second)[1].id, loose.id);
}

// Making a post is no undo step, making a timeline is: undone, the timeline takes none of its posts with
// it, and none goes to another timeline meanwhile, to be made of it or deleted with it; redo brings the
// timeline back to its posts.
TEST(Timelines, APostOfATimelineWhoseCreationIsUndoneWaitsForItsRedo) {
    ModelFixture fixture;
    auto& model = fixture.model;
    auto& set = TimelineSet::of(model);
    UndoManager manager;
    UndoTracker::of(model).history().attach(&manager);
    std::vector<base::Uuid> deleted;
    // Stands in for the real deletion and just notes the ids, so the test can see which posts a
    // deleted timeline would take along.
    set.setPostDeleter([&](const base::Uuid& id) { deleted.push_back(id); });
    set.newTimeline();
    // Lets the edit rest long enough to become a step. Otherwise both new timelines would share
    // one step, and a single undo would remove them together.
    fixture.scheduler.advance(0.3);
    set.newTimeline();
    fixture.scheduler.advance(0.3);
    const auto main = model.timelines()[0].id;
    const auto made = model.timelines()[2].id;
    PublishPost post("Hills", PublishPlatform::youtube, PublishPost::Source::timeline());
    post.timelineID = made;
    model.setPosts({post});
    fixture.scheduler.advance(0.3);

    // Takes back the second new timeline straight away, although the post was set after it: the
    // post made no step in between.
    UndoTracker::of(model).history().undo();
    ASSERT_EQ(model.timelines().size(), 2u);
    ASSERT_EQ(model.posts().size(), 1u) << "undo keeps every post";
    // The post still names the timeline that has gone. That id is what lets redo bring the two
    // together again, so it must not be replaced by the first timeline's.
    EXPECT_EQ(set.timelineID(model.posts()[0]), made);
    EXPECT_TRUE(set.timelineGone(model.posts()[0]));
    EXPECT_THAT(set.posts(main), IsEmpty());

    UndoTracker::of(model).history().redo();
    EXPECT_FALSE(set.timelineGone(model.posts()[0]));
    EXPECT_EQ(set.posts(made).size(), 1u);

    UndoTracker::of(model).history().undo();
    set.deleteTimeline(main);
    EXPECT_THAT(deleted, IsEmpty()) << "deleting the first timeline leaves it";
    EXPECT_EQ(model.posts().size(), 1u);
    // The deleter writes to the local list deleted, which is destroyed before the fixture, so it
    // is taken out first.
    set.setPostDeleter({});
    // The manager is also destroyed before the fixture and its model, so the history has to let go
    // of it here.
    UndoTracker::of(model).history().attach(nullptr);
}

}  // namespace
}  // namespace quarrow::app
