#include "PublishWorkspace/PostComposition.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Align/SyncMark.h"
#include "QuarrowKit/Project/Ride.h"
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
        f.model.setCompareSync(RideAlignment::Method::manual);
        f.model.setCompareMarks({SyncMark(1, 1)});
        f.model.setCompareLayout(row.layout);
        const PublishPost post("Race", PublishPlatform::youtube, PublishPost::Source::compare());
        const auto preset = *ExportPreset::named(row.preset);

        std::optional<TaskResult<BuiltComposition>> built;
        postComposition(f.model, post, preset, {}, [&](TaskResult<BuiltComposition> result) { built = result; });
        ASSERT_TRUE(waitFor([&] { return built.has_value(); }, 120));
        ASSERT_TRUE(built->ok()) << built->errorMessage();
        const auto& lanes = built->value().lanes;
        ASSERT_EQ(lanes.size(), 2u);
        EXPECT_EQ(built->value().renderSize, preset.size());
        EXPECT_EQ(lanes[1].rect.y > lanes[0].rect.y, row.stacked);
        EXPECT_EQ(lanes[1].rect.x > lanes[0].rect.x, !row.stacked);
    }
}

}  // namespace
}  // namespace quarrow::app
