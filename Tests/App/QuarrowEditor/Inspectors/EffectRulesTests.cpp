/*
 * Pins down the rules the effect inspector shows its values by: how an effect's row is faded and
 * explained against the clip's range, which speed factors are offered, how slider values are
 * rounded, and the exact text of the labels. The functions under test take plain values and return
 * plain values, so no model is set up and the tests share no state. Most cases sit on a boundary,
 * such as a tie, a half step or a range that just touches the clip, because that is where a
 * changed comparison shows first.
 */
#include "Inspectors/EffectRules.h"

#include "QuarrowKit/Render/ExportPreset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using base::Uuid;

// Opacity and help follow different conditions. Opacity stays 1 when any part of the effect
// touches the closed range 10 to 20, while the help text looks at the start alone. The rush from 8
// to 11 is therefore fully opaque and still described as outside the clip.
TEST(EffectRules, ARowFadesOnlyWhenItsEffectLiesWhollyOutsideTheClip) {
    struct Row {
        const char* name;
        ClipEffect effect;
        double opacity;
        bool inside;
    };
    const ClosedRange clip{10, 20};
    // The last row starts at 9 with length 6 and would end at 15, inside the clip. Only its start
    // counts, so it fades like an effect wholly before the clip.
    const std::vector<Row> rows = {
        {"starts inside", ClipEffect(SpeedChange(Uuid::random(), 12, 25, 0.5, 0)), 1, true},
        {"starts on the In point", ClipEffect(FreezeFrame(Uuid::random(), 10, 1, true)), 1, true},
        {"starts on the Out point", ClipEffect(PunchIn(Uuid::random(), 20, 1, 2, 0, 0)), 1, true},
        {"starts before and reaches in", ClipEffect(SpeedRush(Uuid::random(), 8, 11, 0.8, 1, 0, 0, 0, 0)), 1, false},
        {"ends on the In point", ClipEffect(SpeedChange(Uuid::random(), 8, 10, 2, 0)), 1, false},
        {"wholly before", ClipEffect(SpeedChange(Uuid::random(), 7, 9.9, 2, 0)), 0.5, false},
        {"an instant after", ClipEffect(FreezeFrame(Uuid::random(), 20.1, 1, true)), 0.5, false},
        {"a punch-in before whose length would reach in still counts as an instant",
         ClipEffect(PunchIn(Uuid::random(), 9, 6, 2, 0, 0)), 0.5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(effectRules::rowOpacity(row.effect, clip), row.opacity);
        EXPECT_EQ(effectRules::rowHelp(row.effect, clip),
                  row.inside ? "Click to edit it"
                             : "Outside the clip's In\u2013Out: it does nothing until the clip covers it");
    }
}

// The selection is an index into the options of the same speed, not a factor. For 0.3 the distance
// to 1/3 is about 0.033 and to 0.25 it is 0.05, so index 1 wins.
TEST(EffectRules, SpeedPickerOffersTheKindsFactorsWithTheNearestSelected) {
    struct Row {
        double speed;
        double firstOption;
        std::size_t selected;
    };
    const std::vector<Row> rows = {
        {0.3, 0.25, 1},   // ⅓
        {0.25, 0.25, 0},  //
        {0.9, 0.25, 2},   // ½, the nearest slow factor
        {1, 2, 0},        // speed 1 counts as fast
        {3, 2, 0},        // a tie goes to the earlier option
        {6, 2, 1},        // a tie again: 4×
        {7.9, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.speed);
        EXPECT_EQ(effectRules::speedOptions(row.speed).front(), row.firstOption);
        EXPECT_EQ(effectRules::nearestSpeedOption(row.speed), row.selected);
    }
}

// The second argument is steps per unit: 0.125 at 20 steps is 2.5, which rounds to 3 and is stored
// as 3/20 = 0.15.
TEST(EffectRules, SlidersStoreTheirStepHalvesAwayFromZero) {
    struct Row {
        double value;
        double steps;
        double stored;
    };
    const std::vector<Row> rows = {
        {1.26, 10, 1.3},   {1.13, 20, 1.15},   {1.12, 20, 1.1},    {0.25, 10, 0.3},
        {0.125, 20, 0.15}, {1.084, 100, 1.08}, {1.085, 100, 1.09}, {0, 20, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.value << " in steps of 1/" << row.steps);
        EXPECT_DOUBLE_EQ(effectRules::rounded(row.value, row.steps), row.stored);
    }
}

TEST(EffectRules, LabelsOfTheEditors) {
    struct Row {
        std::string text;
        std::string expected;
    };
    // A zoom of 1.001 is only 0.1% and reads as off, just like 1.0. The range text gives the
    // length too: 15.0 - 12.34 = 2.66, shown as 2.7.
    const std::vector<Row> rows = {
        {effectRules::easeLabel(1.3), "Ease in and out 1.3 s"},
        {effectRules::holdLabel(1.5), "Hold 1.5 s"},
        {effectRules::zoomLabel(1.15), "Zoom 1.1\u00d7"},  // %.1f of a stored 1.15 (just below it in binary)
        {effectRules::lengthLabel(6), "Length 6.0 s"},
        {effectRules::rushBlurLabel(0.1), "Blur 10%"},
        {effectRules::rushZoomLabel(1.0), "Zoom in: off"},
        {effectRules::rushZoomLabel(1.001), "Zoom in: off"},
        {effectRules::rushZoomLabel(1.08), "Zoom in 8%"},
        {effectRules::rushZoomLabel(1.25), "Zoom in 25%"},
        {effectRules::rushDarkenLabel(0), "Darken edges: off"},
        {effectRules::rushDarkenLabel(0.3), "Darken edges 30%"},
        {effectRules::rushBottomLabel(0), "Sharp bottom: off"},
        {effectRules::rushBottomLabel(0.35), "Sharp bottom 35%"},
        {effectRules::rangeText(12.34, 15.0), "0:12.3 \u2013 0:15.0 \u00b7 2.7 s"},
        {effectRules::deleteTitle(EffectKind::slowMotion), "Delete Slow Motion"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.text, row.expected);
}

TEST(EffectRules, SpotPadsTakeTheExportFormatsShape) {
    const ExportPreset& fallback = ExportPreset::defaultPreset();
    // An unknown id yields the default preset's size, so a caller still gets a usable shape.
    EXPECT_EQ(effectRules::spotPadFrame("no such format"), fallback.size());
    for (const ExportPreset& preset : ExportPreset::all()) {
        SCOPED_TRACE(preset.id);
        EXPECT_EQ(effectRules::spotPadFrame(preset.id), preset.size());
    }
}

}  // namespace
}  // namespace quarrow::app
