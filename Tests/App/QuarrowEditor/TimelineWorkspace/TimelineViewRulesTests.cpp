/*
 * Checks the rules behind the timeline workspace's texts and lookups: export names, length
 * warnings, launch options, clip numbers, and the titles, rides and widgets a timeline uses. Tests
 * that depend on a project build a ModelFixture, change its model step by step and ask the rule
 * again after each change, so later expectations rest on earlier edits. The others pass plain
 * values straight to the rule. Where a rule has nothing to show, an empty optional or list is
 * expected, or a fallback name.
 */
#include "TimelineWorkspace/TimelineViewRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <string>

namespace quarrow::app {
namespace {

// Gives each title a fresh id and the same looks, so the tests need to state only its text and
// times.
TextOverlay titled(std::string text, double start, double end) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, TextPlacement{}, start, end);
}

using testing::clipOf;

TEST(TimelineViewRulesTest, ExportNameAndCaptionFollowTheProjectFileAndTimelines) {
    testing::ModelFixture f;
    auto ride = f.addRide(60);
    f.model.setTimeline({clipOf(ride->id(), 0, 5)});
    EXPECT_EQ(exportName(f.model), "Untitled Project – Main")
        << "named as the window names the project, and by its timeline";
    EXPECT_EQ(exportTitle(f.model), "Timeline · 1 clip");

    f.model.setProjectURL(std::filesystem::path("/home/r/Trip/Trip.json"));
    EXPECT_EQ(exportName(f.model), "Trip") << "one timeline adds no name";
    // The new timeline becomes the active one, which is why the rename below reaches it and the
    // clip count falls from 1 to 0. With two timelines the name is needed to tell exports apart,
    // so it joins the file name.
    TimelineSet::of(f.model).newTimeline();
    TimelineSet::of(f.model).renameTimeline(f.model.activeTimelineID(), "Coast");
    EXPECT_EQ(exportName(f.model), "Trip – Coast");
    EXPECT_EQ(exportTitle(f.model), "Coast · 0 clips");
    EXPECT_EQ(emptyStateTitle(f.model), "No clips on Coast yet");

    // With an id that matches no timeline, the rules fall back to the plain word and a count of
    // zero instead of failing.
    f.model.setActiveTimelineID(base::Uuid::random());
    EXPECT_EQ(exportName(f.model), "Trip – Timeline") << "an active id that names no timeline";
    EXPECT_EQ(exportTitle(f.model), "Timeline · 0 clips");
}

TEST(TimelineViewRulesTest, EmptyStateNamesTheTimelineOnlyAmongSeveral) {
    testing::ModelFixture f;
    EXPECT_EQ(emptyStateTitle(f.model), "No clips yet");
    EXPECT_EQ(emptyStateDescription(f.model),
              "In Edit, set In / Out on a ride, or pick a photo, and choose Add to Timeline (A). Add as many clips "
              "as you like, from any rides, then arrange them here.");
}

TEST(TimelineViewRulesTest, LengthWarnsOnlyBeyondThePresetsLimit) {
    const ExportPreset shorts = *ExportPreset::named("youtube-shorts");
    ASSERT_TRUE(shorts.maxDuration);
    // The warning text further down, 3:00, is this limit of 180 s written as minutes and seconds.
    // If the preset's limit changed, this stops the test before the rows give misleading failures.
    ASSERT_EQ(*shorts.maxDuration, 180);
    struct Row {
        double length;
        bool warns;
    };
    // The limit itself is still allowed: 180 gives no warning and 180.1 does.
    for (const Row row : {Row{179.9, false}, Row{180, false}, Row{180.1, true}}) {
        SCOPED_TRACE(row.length);
        const auto warning = lengthWarning(shorts, row.length);
        EXPECT_EQ(warning.has_value(), row.warns);
        if (warning) {
            EXPECT_EQ(*warning, shorts.title() + " allows up to 3:00.");
        }
    }
    EXPECT_FALSE(lengthWarning(ExportPreset::defaultPreset(), 10000)) << "a preset without a limit";
    // 83.44 s is one minute and 23.44 s, shown to a tenth as 1:23.4.
    EXPECT_EQ(lengthText(83.44, 5), "1:23.4 · 5 clips");
}

TEST(TimelineViewRulesTest, ADissolveMakesTheLengthShorterThanThePlayLengths) {
    testing::ModelFixture f;
    auto ride = f.addRide(60);
    f.model.setTimeline({clipOf(ride->id(), 0, 5), clipOf(ride->id(), 10, 14)});
    // The clips run 5 s and 4 s, 9 s end to end. A dissolve of 1 s plays the end of the first over
    // the start of the second, so one second is counted once and 8 s remain.
    EXPECT_NEAR(timelineTiming(f.model).duration, 9, 1e-9);
    f.model.setDefaultTransition(ClipTransition(TransitionKind::dissolve, 1.0));
    EXPECT_NEAR(timelineTiming(f.model).duration, 8, 1e-9);
}

// The second argument counts clips, and n clips have n - 1 cuts, so 4 clips give "of 3". With no
// cut of its own the row has no text at all, however many clips there are.
TEST(TimelineViewRulesTest, OwnTransitionsRowCountsCuts) {
    EXPECT_FALSE(ownTransitionsText(0, 1)) << "one clip has no cut";
    EXPECT_FALSE(ownTransitionsText(0, 5));
    EXPECT_EQ(ownTransitionsText(2, 4), "2 of 3 cuts have their own.");
    EXPECT_EQ(ownTransitionsText(2, 5), "2 of 4 cuts have their own.");
}

// A value counts only when joined to its option by an equals sign, so "--select-clip 2" as two
// arguments gives nothing. Of a repeated option the first wins: 3, not 1. Empty, non-numeric and
// NaN values are dropped one by one without affecting other options. The widget switch takes no
// value, and "--move-widgets=1" leaves it off.
TEST(TimelineViewRulesTest, LaunchOptionsReadTheFirstJoinedValueAndDropMalformedOnes) {
    struct Row {
        std::vector<std::string> arguments;
        bool moveWidgets;
        std::optional<std::int64_t> clip;
        std::optional<std::int64_t> effect;
        std::optional<double> playhead;
    };
    const std::vector<Row> rows = {
        {{"app"}, false, std::nullopt, std::nullopt, std::nullopt},
        {{"app", "--move-widgets", "--select-clip=2", "--select-effect=1", "--playhead=12.5"}, true, 2, 1, 12.5},
        {{"app", "--select-clip=3", "--select-clip=1"}, false, 3, std::nullopt, std::nullopt},
        {{"app", "--select-clip=", "--select-effect=x", "--playhead=nan"},
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {{"app", "--select-clip", "2", "--playhead", "4"}, false, std::nullopt, std::nullopt, std::nullopt},
        {{"app", "--move-widgets=1"}, false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        // The first argument is the program's name, so the second one labels the row, if there is
        // one.
        SCOPED_TRACE(row.arguments.size() > 1 ? row.arguments[1] : "none");
        const auto options = timelineLaunchOptions(LaunchArguments(row.arguments));
        EXPECT_EQ(options.moveWidgets, row.moveWidgets);
        EXPECT_EQ(options.selectClip, row.clip);
        EXPECT_EQ(options.selectEffect, row.effect);
        EXPECT_EQ(options.playhead, row.playhead);
    }
}

// Numbers count from one and indexes from zero: 3 of 3 gives index 2. Zero, negative, missing and
// too large numbers give no index rather than the nearest clip.
TEST(TimelineViewRulesTest, ClipNumbersSelectWithinTheTimelineOnly) {
    EXPECT_EQ(numberedIndex(1, 1), 0u);
    EXPECT_EQ(numberedIndex(3, 3), 2u);
    EXPECT_FALSE(numberedIndex(0, 1));
    EXPECT_FALSE(numberedIndex(2, 1));
    EXPECT_FALSE(numberedIndex(-1, 4));
    EXPECT_FALSE(numberedIndex(std::nullopt, 4));
    // With a second argument of 10 the result lies 1.5 past the first; with 1 it lies only 0.5
    // past it.
    EXPECT_DOUBLE_EQ(selectedClipShowTime(10, 10), 11.5);
    EXPECT_DOUBLE_EQ(selectedClipShowTime(10, 1), 10.5);
}

TEST(TimelineViewRulesTest, TextsAndRidesListEachSourceOnceInOrderOfFirstUse) {
    testing::ModelFixture f;
    auto a = f.addRide(60);
    auto b = f.addRide(60);
    auto photo = f.addPhoto(4);
    const TextOverlay ta = titled("A", 0, 2);
    a->setTexts({ta});
    const TextOverlay tb = titled("B", 0, 2);
    b->setTexts({tb});
    const TextOverlay tp = titled("P", 0, 2);
    photo->setTexts({tp});
    // The last clip's source id belongs to no ride or photo, and the fourth clip uses ride b
    // again. Neither adds an entry, so five clips yield three titles in the order b, photo, a. The
    // rides were added a first, so the expected order can only come from the timeline.
    f.model.setTimeline({clipOf(b->id(), 0, 5), clipOf(photo->id(), 0, 4), clipOf(a->id(), 0, 5),
                         clipOf(b->id(), 10, 15), clipOf(base::Uuid::random(), 0, 3)});
    const auto texts = timelineTexts(f.model);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "B");
    EXPECT_EQ(texts[1].text, "P");
    EXPECT_EQ(texts[2].text, "A");
    const auto rides = timelineRides(f.model);
    // The photo is a source but not a ride, so only b and a remain.
    ASSERT_EQ(rides.size(), 2u);
    EXPECT_EQ(rides[0], b);
    EXPECT_EQ(rides[1], a);
}

// Both ends of a group's range belong to it, so 4 still shows the speedometer and 6 already the
// heart rate. A playhead in the gap at 5 or past the end at 12 falls back to the first group, not
// to the nearest one.
TEST(TimelineViewRulesTest, TheLayoutShowsTheWidgetsAtThePlayheadElseTheFirstGroup) {
    BuiltComposition built;
    EXPECT_TRUE(layoutWidgets(built, 1).empty()) << "a montage without widgets";
    const PlacedWidget speedometer{WidgetKind::speedometer, base::Rect{0, 0, 10, 10}};
    const PlacedWidget heart{WidgetKind::heartRate, base::Rect{20, 0, 10, 10}};
    built.widgets = {{ClosedRange(0, 4), {speedometer}}, {ClosedRange(6, 9), {heart}}};
    struct Row {
        double playhead;
        WidgetKind shown;
    };
    for (const Row& row :
         {Row{2, WidgetKind::speedometer}, Row{4, WidgetKind::speedometer}, Row{6, WidgetKind::heartRate},
          Row{5, WidgetKind::speedometer}, Row{12, WidgetKind::speedometer}}) {
        SCOPED_TRACE(row.playhead);
        const auto widgets = layoutWidgets(built, row.playhead);
        ASSERT_EQ(widgets.size(), 1u);
        EXPECT_EQ(widgets.front().first, row.shown);
    }
}

}  // namespace
}  // namespace quarrow::app
