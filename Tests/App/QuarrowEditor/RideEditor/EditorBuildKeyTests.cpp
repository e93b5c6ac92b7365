/*
 * Checks the three decisions behind the editor's preview: how large it is rendered, when it must
 * be built again and whether it needs the sensors. The build key gathers the ride object, the clip
 * range, the widgets and the preset; equal keys mean that the preview is built from the same
 * things. Most checks are tables that change one input at a time against a fixed base.
 */
#include "RideEditor/EditorBuildKey.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

// The scale is 1280 over the long side, but at most 1. Each side is then halved, rounded and
// doubled, which makes it even, with 2 as the least. For 2000×1 the scale is 0.64, so the height
// of 0.64 halves to 0.32 and rounds to 0, and the minimum gives 2.
TEST(EditorBuildKeyTest, RenderSizeKeepsTheLongSideWithin1280AndBothSidesEven) {
    struct Row {
        int width, height;
        base::Size want;
    };
    const Row rows[] = {
        {1920, 1080, {1280, 720}},
        {3840, 2160, {1280, 720}},
        {1080, 1920, {720, 1280}},
        {1000, 1500, {854, 1280}},  // 853.33 → 426.67 halves → 427 → 854
        {800, 600, {800, 600}},     // never enlarged
        {801, 601, {802, 602}},     // halves round away from zero
        {2000, 1, {1280, 2}},       // a sliver keeps a frame
        {0, 0, {2, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.width) + "x" + ::testing::PrintToString(row.height));
        EXPECT_EQ(previewRenderSize(row.width, row.height), row.want);
    }
}

TEST(EditorBuildKeyTest, KeyFollowsTheRideObjectTheClipTheWidgetsAndThePreset) {
    const auto ride = testing::rideWithGPS(60);
    const OverlayConfig overlay;
    // The base has the clip 10–20 and no drag; each row below differs from it in the way its label
    // says.
    const EditorBuildKey base = editorBuildKey(ride, {10, 20}, false, std::nullopt, overlay, "youtube-1080p");
    OverlayConfig bigger = overlay;
    bigger.scale = 1.2;
    struct Row {
        const char* what;
        EditorBuildKey key;
        bool equal;
    };
    // During a drag the range captured at its start replaces the live clip, so 14–26 with 10–20
    // captured still equals the base and the key stays steady while the handles move. The captured
    // range counts only while the drag flag is set.
    const Row rows[] = {
        {"the same values", editorBuildKey(ride, {10, 20}, false, std::nullopt, overlay, "youtube-1080p"), true},
        {"an equal ride that is another object",
         editorBuildKey(std::make_shared<const Ride>(*ride), {10, 20}, false, std::nullopt, overlay, "youtube-1080p"),
         false},
        {"another Out", editorBuildKey(ride, {10, 21}, false, std::nullopt, overlay, "youtube-1080p"), false},
        {"other widgets", editorBuildKey(ride, {10, 20}, false, std::nullopt, bigger, "youtube-1080p"), false},
        {"another preset", editorBuildKey(ride, {10, 20}, false, std::nullopt, overlay, "instagram-reel"), false},
        {"a drag holds the range of its start",
         editorBuildKey(ride, {14, 26}, true, ClosedRange{10, 20}, overlay, "youtube-1080p"), true},
        {"a drag without a captured range follows the clip",
         editorBuildKey(ride, {14, 26}, true, std::nullopt, overlay, "youtube-1080p"), false},
        {"a captured range after the drag counts for nothing",
         editorBuildKey(ride, {14, 26}, false, ClosedRange{10, 20}, overlay, "youtube-1080p"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.key == base, row.equal);
    }
}

// The key's Out lies at least 0.5 s after its In. A clip of 10–10.2 therefore keys as 10–10.5, and
// so does 10–10.3.
TEST(EditorBuildKeyTest, AClipShorterThanHalfASecondKeysOnItsMinimum) {
    ModelFixture fixture;
    auto item = fixture.addRide(60);
    item->setClip(10, 10.2);
    const EditorBuildKey key = editorBuildKey(item->ride(), item->clip(), false, std::nullopt, {}, "");
    EXPECT_EQ(key.clipStart, 10);
    EXPECT_EQ(key.clipEnd, 10.5);
    // Moving the stored Out within the minimum changes nothing the preview is built from.
    item->setClipEnd(10.3);
    EXPECT_EQ(editorBuildKey(item->ride(), item->clip(), false, std::nullopt, {}, ""), key);
}

TEST(EditorBuildKeyTest, SensorsAreReadOnlyForCameraLanesMotionWidgetsOrTheHorizonLock) {
    OverlayConfig plain;
    plain.widgets = {WidgetKind::speedometer};
    // Keeps the speedometer, which needs no sensors by itself, so the added lean widget alone
    // makes the difference.
    OverlayConfig lean = plain;
    lean.widgets.insert(WidgetKind::lean);
    ImageAdjustments horizon;
    horizon.horizon = 40;
    struct Row {
        const char* what;
        std::vector<DataLaneKind> lanes;
        OverlayConfig overlay;
        ImageAdjustments adjust;
        bool want;
    };
    // One reason is enough: a lane, a widget or a horizon value. The power lane beside the lean
    // lane shows that a single matching lane in a mixed list decides.
    const Row rows[] = {
        {"nothing shown", {}, plain, {}, false},
        {"activity lanes only", {DataLaneKind::power, DataLaneKind::heartRate}, plain, {}, false},
        {"a motion lane", {DataLaneKind::power, DataLaneKind::lean}, plain, {}, true},
        {"an engine lane", {DataLaneKind::gear}, plain, {}, true},
        {"the audio lane", {DataLaneKind::audio}, plain, {}, true},
        {"a lean widget", {}, lean, {}, true},
        {"the horizon lock", {}, plain, horizon, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(previewNeedsSensors(row.lanes, row.overlay, row.adjust), row.want);
    }
}

}  // namespace
}  // namespace quarrow::app
