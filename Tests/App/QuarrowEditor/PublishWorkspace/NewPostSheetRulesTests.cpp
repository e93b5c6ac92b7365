/*
 * Checks the rules behind the sheet for a new post, which are free functions over the model and
 * need no widget. A request goes through choices and then initialChoice to give the preselected
 * source and timeline; fill turns that choice into a name and a set of platforms in the sheet's
 * state. The tests build their projects with the Project helper, whose order of calls matters
 * because timelines are listed in the order they were added. The remaining tests cover the texts:
 * default names, format notes, the button's title and the trimming of a typed name.
 */
#include "PublishWorkspace/NewPostSheetRules.h"

#include "ApplicationModel/RideItem.h"
#include "Support/ModelSamples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using newPostSheet::Choice;
using testing::ModelFixture;
using Source = PublishPost::Source;

// A project whose active timeline is "Main" (preset youtube-1080p, no clips); timelines and rides are added
// by the tests.
struct Project : ModelFixture {
    // The preset is pinned because the platforms and the format notes are worked out from it.
    Project() { model.setPresetID("youtube-1080p"); }

    // Gives the model a path only: "Alps" becomes /projects/Alps/Alps.json. Having a project path
    // is what makes a default name start with the project's name.
    void save(const char* name = "Alps") {
        model.setProjectURL(std::filesystem::path("/projects") / name / (std::string(name) + ".json"));
    }
    base::Uuid active() const { return model.activeTimelineID(); }
    // Clips on the active timeline.
    void fillActive(int clips = 2) {
        // All the clips come from one new ride, which is added to the project but not selected.
        // Without a selected ride, a timeline request gets no clip choice.
        const auto ride = addRide(30);
        std::vector<TimelineClip> list;
        for (int i = 0; i < clips; ++i) list.push_back(clip(ride->id()));
        model.setTimeline(std::move(list));
    }
    // A parked timeline after the others.
    base::Uuid addTimeline(std::string name, int clips, std::string presetID = "youtube-1080p") {
        // The timeline is completed before it goes into the model, since the list is copied,
        // extended and set as a whole. Appending leaves the active timeline as it was, so active()
        // still means "Main" afterwards. With clips above zero this also adds a ride to the
        // project.
        auto timeline = ProjectTimeline::fresh(base::Uuid::random(), std::move(name));
        timeline.presetID = std::move(presetID);
        if (clips > 0) {
            const auto ride = addRide(30);
            for (int i = 0; i < clips; ++i) timeline.clips.push_back(clip(ride->id()));
        }
        auto list = model.timelines();
        list.push_back(timeline);
        model.setTimelines(std::move(list));
        return timeline.id;
    }
    // A ride whose one file is named after it, so that its clips tell it from the other rides.
    std::shared_ptr<RideItem> addNamedRide(const std::string& name) {
        // The name goes into the file path, as in "/media/Morning.MP4", because a clip source
        // refers to its ride by path and not by id.
        std::vector<Ride::Chapter> chapters{{"/media/" + name + ".MP4", nullptr, 0, 60, {}, std::nullopt}};
        return addRide(std::make_shared<const Ride>(name, std::move(chapters), base::Size{1920, 1080},
                                                    media::Transform{}, 30, std::nullopt, Telemetry{}, std::nullopt, 0,
                                                    RideExtras{}));
    }
    std::shared_ptr<RideItem> selectRide(const char* name, double in, double out) {
        const auto item = addNamedRide(name);
        // The In and Out points become the ride's own clip choice, so they are set before the ride
        // is selected.
        item->setClip(in, out);
        model.setSelectedRideID(item->id());
        return item;
    }
    static TimelineClip clip(const base::Uuid& source) {
        TimelineClip c;
        c.sourceID = source;
        c.end = 10;
        return c;
    }
    // Takes the first chapter, so the ride must have at least one; addNamedRide gives it exactly
    // one.
    static std::string pathOf(const RideItem& item) { return item.ride()->chapters().front().url.string(); }

    std::vector<Choice> choices(const NewPostRequest& request) const { return newPostSheet::choices(model, request); }
    // Works out the choices afresh, so the result reflects the model at the time of the call. The
    // timeline the request is for is resolved separately, as a request may name none.
    Choice initial(const NewPostRequest& request) const {
        return newPostSheet::initialChoice(choices(request), request, newPostSheet::requestTimeline(model, request));
    }
};

// Passing no timeline stands for a request that names none, which the rules resolve to the active
// timeline.
NewPostRequest timelineRequest(std::optional<base::Uuid> timeline) {
    return {base::Uuid::random(), Source::timeline(), timeline};
}

TEST(NewPostSheetRules, OneTimelineWithClipsIsTheOnlyChoiceNamedAfterTheProject) {
    Project p;
    p.save("Alps");
    p.fillActive();
    const auto request = timelineRequest(p.active());
    EXPECT_THAT(p.choices(request), ::testing::ElementsAre(Choice{Source::timeline(), p.active()}));
    // The state starts without a name, so fill is free to set it. It writes the same text to name
    // and autoName, and that equality later marks the name as not typed by the user.
    newPostSheet::SheetState state;
    state.choice = p.initial(request);
    newPostSheet::fill(p.model, state);
    EXPECT_EQ(state.name, "Alps");
    EXPECT_EQ(state.autoName, "Alps");
    EXPECT_EQ(state.platforms, std::set{PublishPlatform::youtube});
    // The note is for sources that borrow a timeline's widgets and texts; a post of the timeline
    // itself has nothing to explain.
    EXPECT_FALSE(newPostSheet::goesUnderNote(p.model, state.choice));
}

// The empty timeline sits between two filled ones, so leaving it out must not disturb the order of
// the others. The request names no timeline, so the clip and comparison choices go under the
// active one.
TEST(NewPostSheetRules, ChoicesListTimelinesWithClipsThenTheRideTheRequestsClipAndTheComparison) {
    Project p;
    p.fillActive();
    const auto empty = p.addTimeline("Empty", 0);
    const auto longer = p.addTimeline("Long", 3);
    const auto selected = p.selectRide("Morning", 5, 25);
    const auto second = p.addNamedRide("Evening");
    p.model.setCompareAID(selected->id());
    p.model.setCompareBID(second->id());

    // The request's clip is another stretch of the selected ride: listed after the ride's own In–Out.
    const NewPostRequest request{base::Uuid::random(), Source::clip(Project::pathOf(*selected), 0, 5), std::nullopt};
    EXPECT_THAT(p.choices(request),
                ::testing::ElementsAre(Choice{Source::timeline(), p.active()}, Choice{Source::timeline(), longer},
                                       Choice{Source::clip(Project::pathOf(*selected), 5, 25), p.active()},
                                       Choice{request.source, p.active()}, Choice{Source::compare(), p.active()}));
    (void)empty;

    // Without ride B in the project there is no comparison to offer.
    p.model.setCompareBID(base::Uuid::random());
    const auto without = p.choices(request);
    EXPECT_TRUE(std::none_of(without.begin(), without.end(),
                             [](const Choice& c) { return c.source.kind == Source::Kind::compare; }));
}

// The request's clip is the same file and the same stretch, 5 to 25, as the selected ride's
// In–Out. Both would give a clip choice, so they have to be merged into one.
TEST(NewPostSheetRules, TheSelectedRidesInOutIsListedOnceAndPreselected) {
    for (const bool timelineOfItsOwn : {false, true}) {
        SCOPED_TRACE(timelineOfItsOwn ? "request names a timeline" : "request names none");
        Project p;
        p.fillActive();
        const auto other = p.addTimeline("Other", 1);
        const auto ride = p.selectRide("Morning", 5, 25);
        const NewPostRequest request{base::Uuid::random(), Source::clip(Project::pathOf(*ride), 5, 25),
                                     timelineOfItsOwn ? std::optional(other) : std::nullopt};
        const auto choices = p.choices(request);
        EXPECT_EQ(std::count_if(choices.begin(), choices.end(),
                                [](const Choice& c) { return c.source.kind == Source::Kind::clip; }),
                  1);
        const Choice initial = p.initial(request);
        EXPECT_EQ(initial.source, request.source);
        const auto note = newPostSheet::goesUnderNote(p.model, initial);
        ASSERT_TRUE(note);
        // The timeline named by the request wins over the active one, so the merged choice goes
        // under "Other" in one pass and "Main" in the other.
        EXPECT_EQ(*note, timelineOfItsOwn ? "Goes under Other, with its widgets and texts."
                                          : "Goes under Main, with its widgets and texts.");
        newPostSheet::SheetState state;
        state.choice = initial;
        newPostSheet::fill(p.model, state);
        // A clip is named after its ride, even though the project has two timelines.
        EXPECT_EQ(state.name, "Morning");
    }
}

// Neither timeline has clips, so nothing qualifies as a choice. The list must still not be empty,
// so the request itself becomes the only entry, with the active timeline filled in where it named
// none.
TEST(NewPostSheetRules, WithNothingToOfferTheRequestStandsAlone) {
    Project p;
    p.addTimeline("Empty too", 0);
    const auto request = timelineRequest(std::nullopt);
    EXPECT_THAT(p.choices(request), ::testing::ElementsAre(Choice{Source::timeline(), p.active()}));

    // A clip of a ride that left the project is still offered, named "Clip".
    const NewPostRequest clip{base::Uuid::random(), Source::clip("/gone/GX010001.MP4", 1, 2), std::nullopt};
    const auto choices = p.choices(clip);
    // Stops the test here if the list is empty, since front() below needs an element.
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(newPostSheet::defaultName(p.model, choices.front()), "Clip");
}

// The request names the active timeline, but that one has no clips and so is not among the
// choices. The first timeline offered is taken instead of a choice that is not in the list.
TEST(NewPostSheetRules, ATimelineRequestFallsBackToTheFirstTimelineOffered) {
    Project p;  // the active timeline has no clips
    const auto first = p.addTimeline("First", 1);
    p.addTimeline("Second", 1);
    EXPECT_EQ(p.initial(timelineRequest(p.active())), (Choice{Source::timeline(), first}));
    // A comparison request without a comparison to offer takes the first choice.
    const NewPostRequest compare{base::Uuid::random(), Source::compare(), std::nullopt};
    EXPECT_EQ(p.initial(compare), (Choice{Source::timeline(), first}));
}

// Two conditions make up the name: the project's part needs a saved project, and the timeline's
// part needs more than one timeline. With both it is "Alps – Main", and with neither it falls back
// to plain "Timeline".
TEST(NewPostSheetRules, DefaultNames) {
    const struct Row {
        const char* name;
        bool saved;
        bool secondTimeline;
        const char* expected;
    } rows[] = {
        {"saved, one timeline", true, false, "Alps"},
        {"saved, two timelines", true, true, "Alps \u2013 Main"},
        {"never saved, one timeline", false, false, "Timeline"},
        {"never saved, two timelines", false, true, "Main"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Project p;
        if (row.saved) p.save("Alps");
        if (row.secondTimeline) p.addTimeline("Other", 1);
        EXPECT_EQ(newPostSheet::defaultName(p.model, {Source::timeline(), p.active()}), row.expected);
    }
    Project p;
    p.save();
    p.addTimeline("Other", 1);
    // The random id belongs to no timeline, but the project still has two, so the second part of
    // the name is kept and filled with the fallback.
    EXPECT_EQ(newPostSheet::defaultName(p.model, {Source::timeline(), base::Uuid::random()}), "Alps \u2013 Timeline")
        << "a timeline that is gone is named Timeline";
    p.model.setNameA("Max");
    p.model.setNameB("Ana");
    // A comparison takes its name from the two riders' names alone, although this project is saved
    // and has two timelines.
    EXPECT_EQ(newPostSheet::defaultName(p.model, {Source::compare(), p.active()}), "Max vs Ana");
}

// fill replaces the name only while it still equals autoName, the last default it wrote. The
// platforms have no such check and are replaced on every fill that has a choice.
TEST(NewPostSheetRules, FillReplacesTheDefaultNameAndThePlatformsButKeepsATypedName) {
    Project p;
    p.save("Alps");
    p.fillActive();
    const auto tall = p.addTimeline("Tall", 1, "instagram-reel");
    const auto square = p.addTimeline("Square", 1, "instagram-square");
    newPostSheet::SheetState state;
    state.choice = Choice{Source::timeline(), p.active()};
    newPostSheet::fill(p.model, state);
    EXPECT_EQ(state.name, "Alps \u2013 Main");
    // Ticks a platform by hand, so that the next fill can show that manual ticks are lost when the
    // choice changes.
    state.platforms.insert(PublishPlatform::strava);

    state.choice = Choice{Source::timeline(), tall};
    newPostSheet::fill(p.model, state);
    EXPECT_EQ(state.name, "Alps \u2013 Tall") << "the default follows the choice";
    EXPECT_EQ(state.platforms, std::set{PublishPlatform::youtubeShorts}) << "whatever was ticked before";

    // The last default was "Alps – Tall", so "My ride" counts as typed and survives. The platforms
    // still follow the square preset.
    state.name = "My ride";
    state.choice = Choice{Source::timeline(), square};
    newPostSheet::fill(p.model, state);
    EXPECT_EQ(state.name, "My ride");
    EXPECT_EQ(state.platforms, std::set{PublishPlatform::instagram});

    // A name cleared by the user differs from the last default, so it stays empty.
    state.name.clear();
    state.choice = Choice{Source::timeline(), p.active()};
    newPostSheet::fill(p.model, state);
    EXPECT_EQ(state.name, "");

    // A state without a choice is left as it was built: an empty name and YouTube ticked.
    newPostSheet::SheetState none;
    newPostSheet::fill(p.model, none);
    EXPECT_EQ(none.name, "") << "no choice, no fill";
    EXPECT_EQ(none.platforms, std::set{PublishPlatform::youtube});
}

// The fallback has two steps. A timeline that cannot be found takes the active preset, and an
// active preset id that is not known takes the built-in default, so a preset always comes back.
TEST(NewPostSheetRules, AChoiceOfNoTimelineTakesTheActivePreset) {
    Project p;
    p.model.setPresetID("youtube-shorts");
    const Choice gone{Source::compare(), base::Uuid::random()};
    EXPECT_EQ(newPostSheet::choicePreset(p.model, gone).id, "youtube-shorts");
    EXPECT_EQ(newPostSheet::timelineName(p.model, gone.timelineID), "Timeline");
    p.model.setPresetID("no-such-preset");
    EXPECT_EQ(newPostSheet::choicePreset(p.model, gone).id, ExportPreset::defaultPreset().id);
    // The active timeline's preset is the working one.
    p.model.setPresetID("instagram-feed");
    EXPECT_EQ(newPostSheet::choicePreset(p.model, {Source::timeline(), p.active()}).id, "instagram-feed");
}

// The note names the platform preset that fits the timeline's shape, and without a fit the
// platform's first preset plus a remark about cropping. A 4K timeline therefore gives "1080p 16:9"
// on Facebook, which has no 4K preset but one of the same shape, while Instagram has nothing at
// 16:9 and falls back to its reel, cropped.
TEST(NewPostSheetRules, FormatNotesByTheTimelinesPreset) {
    constexpr const char* kShortsCropped16 = "Shorts 9:16 · the timeline is 16:9, so its clips are cropped";
    constexpr const char* kReelCropped16 = "Reel 9:16 · the timeline is 16:9, so its clips are cropped";
    constexpr const char* kYouTubeCropped916 = "1080p 16:9 · the timeline is 9:16, so its clips are cropped";
    const struct Row {
        const char* preset;
        const char* youtube;
        const char* shorts;
        const char* instagram;
        const char* facebook;
    } rows[] = {
        {"youtube-1080p", "1080p 16:9", kShortsCropped16, kReelCropped16, "1080p 16:9"},
        {"youtube-4k", "4K 16:9", kShortsCropped16, kReelCropped16, "1080p 16:9"},
        {"youtube-shorts", kYouTubeCropped916, "Shorts 9:16", "Reel 9:16", "Reel 9:16"},
        {"facebook-1080p", "1080p 16:9", kShortsCropped16, kReelCropped16, "1080p 16:9"},
        {"facebook-reel", kYouTubeCropped916, "Shorts 9:16", "Reel 9:16", "Reel 9:16"},
        {"instagram-reel", kYouTubeCropped916, "Shorts 9:16", "Reel 9:16", "Reel 9:16"},
        {"instagram-feed", "1080p 16:9 · the timeline is 4:5, so its clips are cropped",
         "Shorts 9:16 · the timeline is 4:5, so its clips are cropped", "Feed 4:5",
         "1080p 16:9 · the timeline is 4:5, so its clips are cropped"},
        {"instagram-square", "1080p 16:9 · the timeline is 1:1, so its clips are cropped",
         "Shorts 9:16 · the timeline is 1:1, so its clips are cropped", "Square 1:1",
         "1080p 16:9 · the timeline is 1:1, so its clips are cropped"},
    };
    // A preset added to the built-in list without a row here fails the test at once, instead of
    // going unchecked.
    ASSERT_EQ(std::size(rows), ExportPreset::all().size()) << "every built-in preset has a row";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.preset);
        const auto preset = ExportPreset::named(row.preset);
        // An unknown id would hand formatNote an empty optional, which asks for the list of all
        // presets rather than the note for one.
        ASSERT_TRUE(preset);
        EXPECT_EQ(newPostSheet::formatNote(PublishPlatform::youtube, preset), row.youtube);
        EXPECT_EQ(newPostSheet::formatNote(PublishPlatform::youtubeShorts, preset), row.shorts);
        EXPECT_EQ(newPostSheet::formatNote(PublishPlatform::instagram, preset), row.instagram);
        EXPECT_EQ(newPostSheet::formatNote(PublishPlatform::facebook, preset), row.facebook);
        // Strava gets text and no video, so its note is the same whatever the preset.
        EXPECT_EQ(newPostSheet::formatNote(PublishPlatform::strava, preset), "Text for the activity");
    }
    // A clip, the comparison or no choice yet: every preset of the platform.
    const struct {
        PublishPlatform platform;
        const char* note;
    } all[] = {
        {PublishPlatform::youtube, "1080p 16:9 · 4K 16:9"},
        {PublishPlatform::youtubeShorts, "Shorts 9:16"},
        {PublishPlatform::instagram, "Reel 9:16 · Feed 4:5 · Square 1:1"},
        {PublishPlatform::facebook, "1080p 16:9 · Reel 9:16"},
        {PublishPlatform::strava, "Text for the activity"},
    };
    for (const auto& row : all) {
        SCOPED_TRACE(std::string(id(row.platform)));
        EXPECT_EQ(newPostSheet::formatNote(row.platform, std::nullopt), row.note);
    }
    // A shape of no platform preset but within 0.01 of one's ratio takes that one.
    ExportPreset near = *ExportPreset::named("youtube-1080p");
    near.id = "custom";
    near.width = 1921;
    EXPECT_EQ(newPostSheet::formatNote(PublishPlatform::facebook, near), "1080p 16:9");
}

// The number appears only from two posts on, so zero shares the singular title with one.
TEST(NewPostSheetRules, MakeTitlesAndNames) {
    EXPECT_EQ(newPostSheet::makeTitle(0), "Make Post");
    EXPECT_EQ(newPostSheet::makeTitle(1), "Make Post");
    EXPECT_EQ(newPostSheet::makeTitle(2), "Make 2 Posts");
    EXPECT_EQ(newPostSheet::makeTitle(5), "Make 5 Posts");
    const struct {
        const char* typed;
        const char* name;
    } rows[] = {
        {"  Day 1\t", "Day 1"},     {"   ", "Alps"}, {"", "Alps"},
        {"Day 1\n", "Day 1\n"},  // line breaks are not trimmed
        {"\u00a0Day\u2003", "Day"},
    };
    // Blanks are removed at both ends only, so "Day 1" keeps its inner space, and the no-break and
    // em spaces around "Day" go as well. When nothing is left, the default passed in is used: "
    // " gives "Alps".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(newPostSheet::postName(row.typed, "Alps"), row.name);
    }
}

}  // namespace
}  // namespace quarrow::app
