/*
 * Checks what postComposition builds from a post, an export preset and the model's current
 * settings. Each test puts rides into a model, starts a build, waits for the callback and then
 * looks at the lanes of the result. The first covers how a comparison is laid out; the other two
 * change the model while the build is still pending and expect the settings of the start. Those
 * two depend on order: the changes must come after the call and before the wait.
 */
#include "PublishWorkspace/PostComposition.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Align/SyncMark.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Composition/OverlayInstruction.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;
using testing::waitFor;

// The static loads the recording once, on the first call, and both sides of each comparison share
// it. Sharing works because the ride is const and the settings are made on the items or the model.
std::shared_ptr<const Ride> cameraRide() {
    static const auto ride = Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
    return ride;
}

// "Auto" follows the shape of the post's preset, not of the preview: a portrait preset stacks the rides.
TEST(PostComposition, AComparisonLaysItsRidesOutForThePresetsShape) {
    struct Row {
        const char* preset;
        LayoutChoice layout;
        bool stacked;
    };
    // A square is not portrait, so "auto" puts its rides side by side. An explicit choice wins
    // over the shape in both directions, as the last two rows show.
    const std::vector<Row> rows = {
        {"youtube-shorts", LayoutChoice::automatic, true},    {"youtube-1080p", LayoutChoice::automatic, false},
        {"instagram-square", LayoutChoice::automatic, false}, {"youtube-1080p", LayoutChoice::stacked, true},
        {"youtube-shorts", LayoutChoice::sideBySide, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.preset) + " " + std::string(base::storedText(row.layout)));
        ModelFixture f;
        const auto a = f.addRide(cameraRide());
        const auto b = f.addRide(cameraRide());
        f.model.setCompareAID(a->id());
        f.model.setCompareBID(b->id());
        // A manual mark lines the pair up without the GPS matching that the next test has to wait
        // for.
        f.model.setCompareSync(RideAlignment::Method::manual);
        f.model.setCompareMarks({SyncMark(1, 1)});
        f.model.setCompareLayout(row.layout);
        // The post's platform is the same for each row, so a different layout can only come from
        // the preset or the layout choice.
        const PublishPost post("Race", PublishPlatform::youtube, PublishPost::Source::compare());
        const auto preset = *ExportPreset::named(row.preset);

        std::optional<TaskResult<BuiltComposition>> built;
        postComposition(f.model, post, preset, {}, [&](TaskResult<BuiltComposition> result) { built = result; });
        ASSERT_TRUE(waitFor([&] { return built.has_value(); }, 120));
        ASSERT_TRUE(built->ok()) << built->errorMessage();
        const auto& lanes = built->value().lanes;
        ASSERT_EQ(lanes.size(), 2u);
        EXPECT_EQ(built->value().renderSize, preset.size());
        // The two checks work as a pair: stacked lanes differ in y but not to the right in x, and
        // lanes side by side the other way round. A diagonal arrangement fails one of them.
        EXPECT_EQ(lanes[1].rect.y > lanes[0].rect.y, row.stacked);
        EXPECT_EQ(lanes[1].rect.x > lanes[0].rect.x, !row.stacked);
    }
}

// Lining the pair up by GPS takes a while: what is changed meanwhile belongs to the next render, as the post
// records the fingerprint of the start.
TEST(PostComposition, AComparisonIsMadeOfThePairAsItWasWhenTheRenderStarted) {
    ModelFixture f;
    // 10 s northwards at about 20 m/s, long enough for the route follower.
    quarrow::testing::ScratchDirectory scratch;
    const auto file = scratch / "GX010001.MP4";
    quarrow::testing::CameraChapter chapter;
    chapter.seconds = 10;
    quarrow::testing::writeCameraChapter(file, chapter);
    const auto a = f.addRide(Ride::load({file}));
    const auto b = f.addRide(Ride::load({file}));
    f.model.setCompareAID(a->id());
    f.model.setCompareBID(b->id());
    f.model.setCompareSync(RideAlignment::Method::gps);
    f.model.setCompareLayout(LayoutChoice::sideBySide);
    const PublishPost post("Race", PublishPlatform::youtube, PublishPost::Source::compare());

    std::optional<TaskResult<BuiltComposition>> built;
    postComposition(f.model, post, *ExportPreset::named("youtube-1080p"), {},
                    [&](TaskResult<BuiltComposition> result) { built = result; });
    // The build must still be pending here; had it finished already, the changes below could not
    // affect it and the test would prove nothing.
    ASSERT_FALSE(built) << "still lining the pair up";
    // Either change would show in the result if it were picked up: stacking would move the second
    // lane down, and clearing the second ride would leave no pair to compare.
    f.model.setCompareLayout(LayoutChoice::stacked);
    f.model.setCompareBID(std::nullopt);

    ASSERT_TRUE(waitFor([&] { return built.has_value(); }, 120));
    ASSERT_TRUE(built->ok()) << built->errorMessage();
    const auto& lanes = built->value().lanes;
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_GT(lanes[1].rect.x, lanes[0].rect.x) << "side by side, as at the start";
    EXPECT_EQ(lanes[1].rect.y, lanes[0].rect.y);
}

// A clip post of a ride whose horizon lock is on waits for the ride's sensor read; its framing and picture
// settings are those of the start, and the read's horizon still reaches it.
TEST(PostComposition, AClipIsMadeOfTheRideAsItWasWhenTheRenderStarted) {
    ModelFixture f;
    const auto ride = f.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    ImageAdjustments level;
    // A horizon value other than zero is what makes the build wait for the sensors.
    level.set(ImageAdjustments::Key::horizon, 60);
    ride->setAdjust(level);
    const auto preset = *ExportPreset::named("youtube-shorts");
    FramingSet framings;
    // A framing is filed under an output size, so it has to be set for the size of the preset used
    // in the build.
    framings.set(preset.size(), Framing{0.2, 0, 1.5});
    ride->setFramings(framings);
    PublishPost post("Clip", PublishPlatform::youtubeShorts,
                     PublishPost::Source::clip(ride->ride()->urls().front().string(), 1, 3));

    std::optional<TaskResult<BuiltComposition>> built;
    postComposition(f.model, post, preset, {}, [&](TaskResult<BuiltComposition> result) { built = result; });
    ASSERT_FALSE(ride->sensors()) << "the horizon is still to be read";
    // Copied from the first settings, so the horizon stays on and only the temperature differs.
    // The later comparison with level thus tells the old settings from the new.
    ImageAdjustments warmer = level;
    warmer.set(ImageAdjustments::Key::temperature, 30);
    ride->setAdjust(warmer);
    ride->setFramings({});

    ASSERT_TRUE(waitFor([&] { return built.has_value(); }, 120));
    ASSERT_TRUE(built->ok()) << built->errorMessage();
    // The post's clip runs from 1 to 3 s of the recording, which makes 2 s.
    EXPECT_NEAR(built->value().duration, 2, 0.05);
    ASSERT_EQ(built->value().lanes.size(), 1u);
    EXPECT_EQ(built->value().lanes[0].adjust->value(), level);
    EXPECT_EQ(built->value().lanes[0].framing->value(), (Framing{0.2, 0, 1.5}));
    ASSERT_TRUE(ride->horizon());
    // The cast is to a reference, so an instruction of another type throws and fails the test
    // instead of yielding a null.
    const auto& plan =
        dynamic_cast<const OverlayInstruction&>(*built->value().videoComposition->instructions.at(0)).plan();
    ASSERT_FALSE(plan.lanes.empty());
    ASSERT_TRUE(plan.lanes[0].clock);
    // The horizon is the one thing taken from after the start: it did not exist when the build
    // began, and the plan must carry the one the ride has now.
    EXPECT_EQ(plan.lanes[0].clock->horizon, ride->horizon());
}

}  // namespace
}  // namespace quarrow::app
