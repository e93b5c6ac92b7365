/*
 * Checks what the editor hands on when a clip leaves it, either to the export sheet or as a
 * request for posts. clipExport turns the ride's stored In and Out into a title, a base name, a
 * duration and a function that builds the composition later for a chosen preset. One test runs
 * that function on a real camera file after the ride has been edited again. requestClipPosts
 * instead places a request in the model, or refuses and leaves the model alone.
 */
#include "RideEditor/EditorExport.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quarrow::app {
namespace {

using testing::ModelFixture;
using testing::RideShape;

TextOverlay title(std::string text) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, {}, 0, 3);
}

// Title and duration follow the stored values. The title shows minutes and whole seconds, so 65
// and 220 read 1:05 and 3:40 with 155 s between them, and 10–10.2 reads 0:10 at both ends although
// its duration is 0.2.
TEST(EditorExport, TheSheetIsTitledWithTheRideAndItsStoredInAndOut) {
    const struct {
        double in;
        double out;
        const char* title;
        double duration;
    } rows[] = {
        {65, 220, "Morning loop \u00b7 clip 1:05\u20133:40", 155},
        {10, 10.2, "Morning loop \u00b7 clip 0:10\u20130:10", 0.2},  // stored shorter than the half second kept
        {0, 300, "Morning loop \u00b7 clip 0:00\u20135:00", 300},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        ModelFixture f;
        RideShape shape;
        shape.name = "Morning loop";
        shape.chapters = {300};
        auto item = f.addRide(testing::makeRide(shape));
        item->setClipStart(row.in);
        item->setClipEnd(row.out);
        const ExportSubject subject = clipExport(f.model, *item);
        EXPECT_EQ(subject.title, row.title);
        EXPECT_NEAR(subject.duration, row.duration, 1e-9);
        EXPECT_EQ(subject.baseName, "Morning loop");
        // Just its presence is checked here; the next test calls it.
        EXPECT_TRUE(subject.make);
    }
}

// The camera file, built for real: the clip alone, at the preset's own size (not the preview's), from the
// values of the moment the sheet opened, with its titles fixed rather than editable.
TEST(EditorExport, BuildsTheClipAloneAtThePresetsFullSizeAsItWasWhenTheSheetOpened) {
    ModelFixture f;
    auto item = f.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    const double length = item->ride()->duration();
    // More than 2 s keeps the first row's Out well behind its In of 0.5, and makes the full ride
    // longer than either expected export, so a wrong range would show.
    ASSERT_GT(length, 2);
    const struct {
        double in;
        double out;
        const char* preset;
        double want;  // seconds exported
    } rows[] = {
        {0.5, std::min(2.5, length), "instagram-square", std::min(2.5, length) - 0.5},
        {1, 1.2, "youtube-4k", 0.5},  // a clip under half a second exports half a second from its In
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.preset);
        item->setClipStart(row.in);
        item->setClipEnd(row.out);
        item->setTexts({title("Stelvio")});
        // The subject must take its values now. If it read the ride at build time, the edits below
        // would give the full length and no titles.
        const ExportSubject subject = clipExport(f.model, *item);
        // Edits after the sheet opened belong to the next sheet.
        item->setClipStart(0);
        item->setClipEnd(length);
        item->setTexts({});

        const ExportPreset preset = *ExportPreset::named(row.preset);
        const BuiltComposition built = subject.make(preset, {});
        EXPECT_EQ(built.renderSize, preset.size());
        EXPECT_NEAR(built.duration, row.want, 1e-3);
        ASSERT_TRUE(built.texts);
        // Must hold before front() is used on the spans.
        ASSERT_EQ(built.texts->spans().size(), 1u);
        EXPECT_EQ(built.texts->spans().front().key, std::nullopt);
        // The preset's rate is an upper limit, not a target; the small margin allows for rounding.
        EXPECT_LE(built.frameRate, preset.maxFPS + 1e-9);
    }
}

TEST(EditorExport, PublishAsksForPostsOfTheClipOnlyForARideWithFiles) {
    ModelFixture f;
    RideShape shape;
    shape.chapters = {120, 60};
    auto item = f.addRide(testing::makeRide(shape));
    // 20–95 lies within the first chapter of 120 s, whose file names the source of the request.
    item->setClipStart(20);
    item->setClipEnd(95);
    EXPECT_TRUE(requestClipPosts(f.model, *item));
    ASSERT_TRUE(f.model.newPostRequest());
    EXPECT_EQ(f.model.newPostRequest()->source, PublishPost::Source::clip("GX010001.MP4", 20, 95));
    EXPECT_EQ(f.model.newPostRequest()->timelineID, std::nullopt);
    // The same request made twice gets a new id, so the second can be told from the first though
    // its content is equal.
    const base::Uuid first = f.model.newPostRequest()->id;
    EXPECT_TRUE(requestClipPosts(f.model, *item));
    EXPECT_NE(f.model.newPostRequest()->id, first);

    // A second model has no request from before, so the empty field below proves that nothing was
    // placed.
    ModelFixture g;
    shape.chapters = {};
    auto empty = g.addRide(testing::makeRide(shape));
    int notices = 0;
    // Counts changes of the request field: a refusal must not even notify, as observers would
    // react to a request that is not there.
    observe(&g.model, {AppModel::Field::newPostRequest}, &g.model, [&] { ++notices; });
    EXPECT_FALSE(requestClipPosts(g.model, *empty));
    EXPECT_FALSE(g.model.newPostRequest());
    EXPECT_EQ(notices, 0);
}

}  // namespace
}  // namespace quarrow::app
