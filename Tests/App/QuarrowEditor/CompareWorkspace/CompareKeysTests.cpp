/*
 * Checks the functions that turn the model's compare settings into keys and values: one key that
 * changes when the pair must be aligned again, one that changes when the picture must be built
 * again, and the render size, export length and export names. The two table tests on keys take the
 * key of a fresh pair, make one edit and compare the key taken afterwards with the first. The
 * export tests hand in an alignment with chosen times, so the expected seconds can be worked out
 * from the numbers in the test.
 */
#include "CompareWorkspace/CompareKeys.h"

#include "ApplicationModel/RideItem.h"
#include "CompareWorkspace/CompareBuild.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

// A pair of two 60 s rides with GPS, chosen as A and B.
struct PairFixture {
    PairFixture() {
        a = fixture.addRide(60);
        b = fixture.addRide(60);
        fixture.model.setCompareAID(a->id());
        fixture.model.setCompareBID(b->id());
    }
    // Declared before the two ride pointers, so the model is still alive when they are released.
    testing::ModelFixture fixture;
    std::shared_ptr<RideItem> a;
    std::shared_ptr<RideItem> b;
};

// An edit that should change the key but doesn't would leave a stale alignment standing; one that
// changes it needlessly would cost a new route follow.
TEST(CompareKeysTest, TheAlignKeyFollowsWhatTheAlignmentReads) {
    struct Row {
        const char* name;
        std::function<void(PairFixture&)> edit;
        bool realigns;
    };
    // The key holds A's In and Out but nothing of B's section, so trimming B leaves it equal. A
    // mark set while GPS sync is on is left out as well.
    const std::vector<Row> rows = {
        {"A's ride is a new object", [](PairFixture& p) { p.a->setEngine(std::make_shared<const EngineAnalysis>()); },
         true},
        {"A's In", [](PairFixture& p) { p.a->setClipStart(5); }, true},
        {"A's Out", [](PairFixture& p) { p.a->setClipEnd(50); }, true},
        {"B's trim", [](PairFixture& p) { p.b->setClip(5, 30); }, false},
        {"sync to manual", [](PairFixture& p) { p.fixture.model.setCompareSync(RideAlignment::Method::manual); }, true},
        {"a mark in GPS sync", [](PairFixture& p) { p.fixture.model.setCompareMarks({SyncMark(3, 3)}); }, false},
        {"the framings",
         [](PairFixture& p) {
             auto framings = p.fixture.model.compareFramings();
             // Index 1 is B. The framings are copied, edited and set back whole, because changing
             // the copy does not touch the model.
             framings[1].set({640, 720}, Framing{0.5, 0, 2});
             p.fixture.model.setCompareFramings(framings);
         },
         false},
        {"the names", [](PairFixture& p) { p.fixture.model.setNameA("Al"); }, false},
        {"ride B", [](PairFixture& p) { p.fixture.model.setCompareBID(p.fixture.addRide(30)->id()); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new pair for each row keeps the edits from adding up, so a changed key can be blamed
        // on that row's edit alone.
        PairFixture p;
        const AlignKey before = alignKey(p.fixture.model);
        row.edit(p);
        EXPECT_EQ(alignKey(p.fixture.model) != before, row.realigns);
    }
}

TEST(CompareKeysTest, InManualSyncEveryMarkEditRealignsANewIdIncluded) {
    PairFixture p;
    auto& model = p.fixture.model;
    model.setCompareSync(RideAlignment::Method::manual);
    model.setCompareMarks({SyncMark(3, 3)});
    const AlignKey one = alignKey(model);
    ASSERT_EQ(one.marks.size(), 1u);
    // Handing the model its own marks back keeps their ids, so the key stays equal. A second
    // SyncMark(3, 3) has the same times but an id of its own, and the key differs.
    model.setCompareMarks(model.compareMarks());
    EXPECT_EQ(alignKey(model), one) << "the same marks";
    model.setCompareMarks({SyncMark(3, 3)});
    EXPECT_NE(alignKey(model), one) << "an equal mark with a new id";
    model.setCompareSync(RideAlignment::Method::gps);
    EXPECT_TRUE(alignKey(model).marks.empty());
}

TEST(CompareKeysTest, AMissingSideAddsNoRide) {
    testing::ModelFixture f;
    const auto a = f.addRide(60);
    f.model.setCompareAID(a->id());
    // B is chosen here, but the id belongs to no ride. The key leaves such a side out instead of
    // holding an empty entry for it, so one ride remains.
    f.model.setCompareBID(base::Uuid::random());
    a->setClip(4, 9);
    const AlignKey key = alignKey(f.model);
    ASSERT_EQ(key.rides.size(), 1u);
    EXPECT_EQ(key.rides[0], a->ride());
    EXPECT_EQ(key.aStart, 4);
    EXPECT_EQ(key.aEnd, 9);
    // Without A the key falls back to an Out of 0, although the ride itself is still trimmed to
    // 4–9.
    f.model.setCompareAID(std::nullopt);
    EXPECT_TRUE(alignKey(f.model).rides.empty());
    EXPECT_EQ(alignKey(f.model).aEnd, 0);
}

// A crop stays out of this key because it can be applied to a picture that is already built. What
// is drawn or heard in the composition, such as a name, the sound or an exposure, has to be in it.
TEST(CompareKeysTest, TheBuildKeyHoldsThePictureButNotTheCrop) {
    struct Row {
        const char* name;
        std::function<void(PairFixture&)> edit;
        bool rebuilds;
    };
    const std::vector<Row> rows = {
        {"mode", [](PairFixture& p) { p.fixture.model.setCompareMode(CompareMode::positionLocked); }, true},
        {"layout", [](PairFixture& p) { p.fixture.model.setCompareLayout(LayoutChoice::stacked); }, true},
        {"sound", [](PairFixture& p) { p.fixture.model.setCompareAudio(CompareAudio::b); }, true},
        {"name B", [](PairFixture& p) { p.fixture.model.setNameB("Bea"); }, true},
        {"preset", [](PairFixture& p) { p.fixture.model.setPresetID("instagram-reel"); }, true},
        {"B's picture",
         [](PairFixture& p) {
             ImageAdjustments adjust;
             adjust.exposure = 0.5;
             p.b->setAdjust(adjust);
         },
         true},
        {"B's crop",
         [](PairFixture& p) {
             auto framings = p.fixture.model.compareFramings();
             framings[1].set({640, 720}, Framing{0.5, 0, 2});
             p.fixture.model.setCompareFramings(framings);
         },
         false},
        {"B's trim", [](PairFixture& p) { p.b->setClip(5, 30); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PairFixture p;
        // The flag is true in both calls, so a difference can come from the edit alone. The check
        // after the loop does the reverse: same model, other flag.
        const BuildKey before = buildKey(p.fixture.model, true);
        row.edit(p);
        EXPECT_EQ(buildKey(p.fixture.model, true) != before, row.rebuilds);
    }
    // The alignment coming for the key builds, whatever of it moved: A's section as much as B's start.
    PairFixture p;
    EXPECT_NE(buildKey(p.fixture.model, true), buildKey(p.fixture.model, false));
}

// The longer side is brought down to 1280 and the other follows: 1080 x 1350 is scaled by
// 1280/1350, which gives 1024 x 1280. Sizes already within the limit stay as they are, so 640 x
// 360 is not enlarged. Automatic layout stacks when the picture is taller than wide, and a square
// goes side by side.
TEST(CompareKeysTest, ThePreviewRendersAtMost1280WithEvenSides) {
    struct Row {
        int width;
        int height;
        base::Size size;
        CompareLayout layout;
    };
    const std::vector<Row> rows = {
        {3840, 2160, {1280, 720}, CompareLayout::sideBySide},  {1920, 1080, {1280, 720}, CompareLayout::sideBySide},
        {1080, 1920, {720, 1280}, CompareLayout::stacked},     {1080, 1350, {1024, 1280}, CompareLayout::stacked},
        {1080, 1080, {1080, 1080}, CompareLayout::sideBySide}, {640, 360, {640, 360}, CompareLayout::sideBySide},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        ExportPreset preset = ExportPreset::defaultPreset();
        preset.width = row.width;
        preset.height = row.height;
        const base::Size size = compareRenderSize(preset);
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(resolvedLayout(LayoutChoice::automatic, size), row.layout);
    }
    // An explicit choice wins over the shape, even where automatic would pick the other layout.
    EXPECT_EQ(resolvedLayout(LayoutChoice::sideBySide, {720, 1280}), CompareLayout::sideBySide);
    EXPECT_EQ(resolvedLayout(LayoutChoice::stacked, {1280, 720}), CompareLayout::stacked);
}

// A's section is 70 - 10 = 60 s in each row. A race ends with the shorter side: B from 20 to 60
// gives 40, B from 20 to 100 has 80 but is held to 60, and B from 60 to 20 gives 0 instead of -40.
// Position-locked lasts A's 60 s whatever B has.
TEST(CompareKeysTest, TheExportLastsWhatBothRidesCanShow) {
    struct Row {
        CompareMode mode;
        double bStart;
        double bEnd;
        double duration;
    };
    const std::vector<Row> rows = {
        {CompareMode::race, 20, 60, 40}, {CompareMode::positionLocked, 20, 60, 60}, {CompareMode::race, 20, 100, 60},
        {CompareMode::race, 60, 20, 0},  {CompareMode::positionLocked, 60, 20, 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(base::storedText(row.mode)) + " " + std::to_string(row.bEnd));
        RideAlignment alignment;
        alignment.aStart = 10;
        alignment.aEnd = 70;
        alignment.bStart = row.bStart;
        alignment.bAvailableEnd = row.bEnd;
        EXPECT_DOUBLE_EQ(exportDuration(alignment, row.mode), row.duration);
    }
}

TEST(CompareKeysTest, TheExportIsNamedAfterTheRiders) {
    PairFixture p;
    RideAlignment alignment;
    alignment.aStart = 10;
    alignment.aEnd = 70;
    alignment.bStart = 20;
    alignment.bAvailableEnd = 60;
    // Until names are set, the riders are called A and B.
    auto values = compareValues(p.fixture.model, alignment);
    ASSERT_TRUE(values);
    ExportSubject subject = compareExport(*values);
    EXPECT_EQ(subject.title, "A vs B · Race (real time)");
    EXPECT_EQ(subject.baseName, "A vs B");
    EXPECT_EQ(subject.duration, 40);
    p.fixture.model.setCompareMode(CompareMode::positionLocked);
    p.fixture.model.setNameA("Al");
    subject = compareExport(*compareValues(p.fixture.model, alignment));
    EXPECT_EQ(subject.title, "Al vs B · Position-locked");
    EXPECT_EQ(subject.duration, 60);
    // With one ride on both sides there are no values, so nothing can be exported.
    p.fixture.model.setCompareBID(p.a->id());
    EXPECT_FALSE(compareValues(p.fixture.model, alignment)) << "the same ride twice";
}

TEST(CompareKeysTest, EachHalfTakesTheFramingStoredForItsShape) {
    // Landscape side by side halves are 640 × 720; a portrait preset stacks halves of 1080 × 960.
    PairFixture p;
    // Each side gets a framing for one shape only. Whichever layout is asked for, one half finds
    // its stored framing and the other falls back to centred.
    auto framings = p.fixture.model.compareFramings();
    framings[0].set({640, 720}, Framing{1, 0, 1.8});
    framings[1].set({1080, 960}, Framing{-1, 0, 2});
    p.fixture.model.setCompareFramings(framings);
    const auto values = compareValues(p.fixture.model, RideAlignment{});
    ASSERT_TRUE(values);
    const auto preview = compareInputs(*values, ExportPreset::defaultPreset(), {1280, 720});
    EXPECT_EQ(preview.layout, CompareLayout::sideBySide);
    EXPECT_EQ(preview.framings.first, (Framing{1, 0, 1.8}));
    EXPECT_EQ(preview.framings.second, Framing::centered());
    // The preset is the same as before; the size passed in decides the layout and the shape of the
    // halves, here 1920 / 2 = 960 high.
    const auto portrait = compareInputs(*values, ExportPreset::defaultPreset(), {1080, 1920});
    EXPECT_EQ(portrait.layout, CompareLayout::stacked);
    EXPECT_EQ(portrait.framings.first, Framing::centered());
    EXPECT_EQ(portrait.framings.second, (Framing{-1, 0, 2}));
}

}  // namespace
}  // namespace quarrow::app
