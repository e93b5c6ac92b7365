/*
 * Checks the small value records the application model keeps, and the items that wrap a photo and
 * an activity. The record tests build values by hand and look at stored text, least lengths,
 * fallbacks and equality. The item tests start from a sample photo or from an activity made by
 * recording(), read the item's texts and count or list its change notices.
 */
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ModelRecords.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/ProjectTimeline.h"

#include "Support/ModelSamples.h"
#include "Support/PinnedLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ModelRecords, EnumerationsTurnTextIntoACaseOnlyByTheirExactTitles) {
    EXPECT_EQ(base::fromStoredText<LayoutChoice>("Side by side"), LayoutChoice::sideBySide);
    EXPECT_EQ(base::fromStoredText<LayoutChoice>("Auto"), LayoutChoice::automatic);
    // Near misses give no case: letter case and spaces count, and "automatic" is the enumerator's
    // name while its stored title is "Auto". The result is nullopt rather than a default, so the
    // caller has to choose one.
    for (const char* text : {"side by side", "SideBySide", "sideBySide", "automatic", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base::fromStoredText<LayoutChoice>(text), std::nullopt);
    }
    EXPECT_EQ(base::storedText(WorkspaceMode::publish), "Publish");
    EXPECT_EQ(base::fromStoredText<WorkspaceMode>("timeline"), std::nullopt);
    EXPECT_EQ(base::storedText(EditorInspectorTab::data), "Data");
    EXPECT_EQ(base::allCases<EditorInspectorTab>().size(), 5u);
}

TEST(ModelRecords, AClipSpansAtLeastHalfASecondAndComparesEveryField) {
    // The span ends at the clip's end or half a second after its start, whichever is later. So 10
    // to 10.2 reads as 10 to 10.5, and so does a clip whose end of 8 lies before its start; 0 to
    // 0.5 sits right on the limit and stays.
    const struct { double start, end, upper; } rows[] = {{10, 10.2, 10.5}, {10, 8, 10.5}, {10, 25, 25}, {0, 0.5, 0.5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.end);
        TimelineClip clip;
        clip.start = row.start;
        clip.end = row.end;
        EXPECT_EQ(clip.range(), (ClosedRange{row.start, row.upper}));
    }
    TimelineClip clip;
    TimelineClip other = clip;
    EXPECT_EQ(clip, other);
    other.effects.freezes.emplace_back(base::Uuid::random(), 1.0, 1.5, true);
    EXPECT_NE(clip, other);
    other = clip;
    other.transition = ClipTransition::cut();  // a cut of its own is not the timeline's default
    EXPECT_NE(clip, other);
}

TEST(ModelRecords, AParkedTimelineTellsEachClipsTransitionAndStartsFresh) {
    auto timeline = ProjectTimeline::fresh(base::Uuid::random(), "Timeline 2");
    EXPECT_EQ(timeline.presetID, "youtube-1080p");
    EXPECT_TRUE(timeline.transition.isCut());
    EXPECT_FALSE(timeline.music);
    EXPECT_EQ(timeline.musicSettings, MusicSettings());
    timeline.transition = ClipTransition(TransitionKind::dissolve, 0.8);
    timeline.clips.resize(3);
    // The middle clip alone gets a transition of its own. The other two have none, so
    // transitions() fills in the timeline's dissolve for them and still gives one entry per clip.
    timeline.clips[1].transition = ClipTransition(TransitionKind::whip);
    EXPECT_THAT(timeline.transitions(),
                ElementsAre(timeline.transition, ClipTransition(TransitionKind::whip), timeline.transition));
}

// identity() tells which sheet is meant and leaves the count out, so 3 and 4 waiting imports name
// one sheet. Equality takes the count in, so going from 3 to 4 still shows as a new value.
TEST(ModelRecords, SaveSheetRequestsAreOneSheetForEveryImportCountButEqualOnlyWithTheirCount) {
    EXPECT_EQ(SaveSheetRequest::beforeImport(3).identity(), "beforeImport");
    EXPECT_EQ(SaveSheetRequest::beforeImport(3).identity(), SaveSheetRequest::beforeImport(4).identity());
    EXPECT_NE(SaveSheetRequest::beforeImport(3), SaveSheetRequest::beforeImport(4));
    EXPECT_EQ(SaveSheetRequest::saveAs(), SaveSheetRequest::saveAs());
    EXPECT_EQ(SaveSheetRequest::beforeCopyMedia().identity(), "beforeCopyMedia");
}

TEST(ModelRecords, ImagesAreTheSameByTheirPixels) {
    auto a = base::Bitmap::make(2, 2);
    auto b = base::Bitmap::make(2, 2);
    EXPECT_TRUE(sameImage(nullptr, nullptr));
    EXPECT_TRUE(sameImage(a, b));
    EXPECT_FALSE(sameImage(a, nullptr));
    b->mutableData()[0] = 9;
    EXPECT_FALSE(sameImage(a, b));
    EXPECT_FALSE(sameImage(a, base::Bitmap::make(2, 3)));
}

TEST(PhotoItem, ANewItemShowsFourSecondsWithASlowZoomAndNothingElse) {
    PhotoItem item(testing::samplePhoto());
    EXPECT_EQ(item.duration(), 4.0);
    EXPECT_TRUE(item.slowZoom());
    EXPECT_TRUE(item.framings().byShape.empty());
    EXPECT_TRUE(item.adjust().isIdentity());
    EXPECT_THAT(item.texts(), IsEmpty());
    EXPECT_FALSE(item.thumbnail());
    EXPECT_NE(item.id(), PhotoItem(testing::samplePhoto()).id());

    int told = 0;
    QObject context;
    observe(&item, {PhotoItem::Field::thumbnail}, &context, [&] { ++told; });
    auto picture = base::Bitmap::make(4, 4);
    // Setting a picture tells the listener once, another bitmap with equal pixels tells nothing,
    // and clearing it tells once more: two notices from three calls.
    item.setThumbnail(picture);
    item.setThumbnail(base::Bitmap::make(4, 4));  // equal pixels
    item.setThumbnail(nullptr);
    EXPECT_EQ(told, 2);
}

TEST(PhotoItem, SummaryGivesTheSizeAndCameraAndTheDateFollowsTheLocale) {
    const quarrow::testing::PinnedLocale locale("en_US", "UTC");
    const struct {
        const char* file;
        const char* summary;
    } rows[] = {
        {"photos/Canon_40D.jpg", "100×68 · Canon EOS 40D"},
        {"photos/portrait_6.jpg", "450×600"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        PhotoItem item(testing::samplePhoto(row.file));
        EXPECT_EQ(item.summary(), row.summary);
    }
    // The capture date in the abbreviated style: "May 30, 2008, 3:56 PM".
    EXPECT_THAT(PhotoItem(testing::samplePhoto()).dateText(), ::testing::HasSubstr(", 2008, "));
}

// Makes 63 points, one a minute from 0 to 3720 s, which is the 1:02:00 in the summaries. Distance
// grows evenly to 35,240 m, shown as 35.2 km or 21.9 mi. The flags leave out the parts that the
// item's texts name when present.
Activity recording(bool withDevice, bool withDistance, bool withPositions) {
    Activity activity("Morning ride", base::Date{1'714'550'400});
    if (withDevice) activity.device = "Edge 530";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i <= 3720; i += 60) {
        activity.times.push_back(i);
        // Missing positions are NaN rather than absent, so the position columns stay as long as
        // the times and an index means the same moment in each.
        activity.lat.push_back(withPositions ? 46 + i * 1e-5 : nan);
        activity.lon.push_back(withPositions ? 14.5 : nan);
        activity.channels[ActivityMetric::speed].push_back(9.5);
        if (withDistance) activity.channels[ActivityMetric::distance].push_back(i * 35'240.0 / 3720);
    }
    return activity;
}

TEST(ActivityItem, SummaryAndMetricsNameWhatTheRecordingHolds) {
    const struct {
        bool device, distance, positions;
        UnitSystem units;
        const char* summary;
        const char* metrics;
    } rows[] = {
        {true, true, true, UnitSystem::metric, "Edge 530 · 1:02:00 · 35.2 km", "GPS"},
        {true, true, true, UnitSystem::imperial, "Edge 530 · 1:02:00 · 21.9 mi", "GPS"},
        {false, false, false, UnitSystem::imperial, "1:02:00", ""},
        {false, true, false, UnitSystem::metric, "1:02:00 · 35.2 km", ""},
        {false, true, false, UnitSystem::imperial, "1:02:00 · 21.9 mi", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.summary);
        const ActivityItem item("/rides/a.fit",
                                std::make_shared<const Activity>(recording(row.device, row.distance, row.positions)));
        EXPECT_EQ(item.summary(row.units), row.summary);
        EXPECT_EQ(item.metricsText(), row.metrics);
    }
    Activity rich = recording(false, false, true);
    // The channels go in by another order than the text lists them, so the order is metricsText's
    // own. Six channels give five names before "GPS": grade adds no word.
    for (const auto metric : {ActivityMetric::heartRate, ActivityMetric::power, ActivityMetric::grade,
                              ActivityMetric::altitude, ActivityMetric::temperature, ActivityMetric::cadence}) {
        rich.channels[metric] = std::vector<double>(rich.times.size(), 1.0);
    }
    EXPECT_EQ(ActivityItem("/a.fit", std::make_shared<const Activity>(rich)).metricsText(),
              "elevation · HR · cadence · power · temperature · GPS");
}

TEST(ActivityItem, ItsActivityStartsWhereTheShiftPutsItAndIsRebuiltOnEveryShift) {
    const auto original = std::make_shared<const Activity>(recording(false, false, true));
    ActivityItem item("/a.fit", original, 30);
    EXPECT_EQ(item.activity()->start, original->start + 30);
    EXPECT_EQ(item.original(), original);
    std::vector<ActivityItem::Field> told;
    QObject context;
    QObject::connect(&item, &ActivityItem::changed, &context, [&](auto field) { told.push_back(field); });
    // This repeats the shift the item already has, so the activity is rebuilt and told of without
    // a timeShift notice. The next call changes the value and tells of the shift first, then the
    // activity.
    item.setTimeShift(30);
    item.setTimeShift(-3600);
    EXPECT_THAT(told, ElementsAre(ActivityItem::Field::activity, ActivityItem::Field::timeShift,
                                  ActivityItem::Field::activity));
    // A new shift replaces the old one: -3600 counts from the original start, not from the start
    // already moved by 30. The times count from the start, so they stay as they were.
    EXPECT_EQ(item.activity()->start, original->start - 3600);
    EXPECT_EQ(item.activity()->times, original->times);
}

}  // namespace
}  // namespace quarrow::app
