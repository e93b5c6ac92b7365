/*
 * Checks two captions about the overlay's output: one describes an export preset, given directly
 * or by id, the other names the active timeline. Both are worked out from their arguments alone,
 * so no model is needed. Neither fails on an unknown id: the first then describes the default
 * preset, the second calls the timeline "Timeline".
 */
#include "Inspectors/OverlayOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::app {
namespace {

// The random id keeps timelines apart, since the caption finds the active one by id.
ProjectTimeline timeline(std::string name) {
    ProjectTimeline t;
    t.id = base::Uuid::random();
    t.name = std::move(name);
    return t;
}

TEST(OverlayOutput, TheFormatCaptionDropsTheFrameRatesFractionAndFallsBackToTheDefaultPreset) {
    ExportPreset ntsc = ExportPreset::defaultPreset();
    ntsc.width = 1280;
    ntsc.height = 720;
    ntsc.maxFPS = 29.97;
    ntsc.notes = "Broadcast rate.";
    // The frame rate is cut to a whole number, so 29.97 reads 29 and not 30.
    EXPECT_EQ(formatCaption(ntsc), "1280×720 · up to 29 fps. Broadcast rate.");
    ntsc.maxFPS = 59.94;
    EXPECT_EQ(formatCaption(ntsc), "1280×720 · up to 59 fps. Broadcast rate.");

    const ExportPreset& fallback = ExportPreset::defaultPreset();
    // "60 fps" is written out here, so this text holds only while the default preset's top rate
    // shows as 60.
    const std::string expected =
        std::to_string(fallback.width) + "×" + std::to_string(fallback.height) + " · up to 60 fps. " + fallback.notes;
    EXPECT_EQ(formatCaption(fallback.id), expected);
    EXPECT_EQ(formatCaption("made-up-preset"), expected);
    EXPECT_EQ(formatCaption(""), expected);
    EXPECT_EQ(formatCaption("YOUTUBE-1080P"), expected) << "ids are matched exactly";

    // Every built-in preset describes itself, not the default.
    for (const ExportPreset& preset : ExportPreset::all()) {
        SCOPED_TRACE(preset.id);
        // Looking a preset up by its id has to give the same text as passing the preset itself.
        EXPECT_EQ(formatCaption(preset.id), formatCaption(preset));
    }
}

TEST(OverlayOutput, TheTimelineCaptionShowsOnlyWithTwoOrMoreTimelinesAndNamesTheActiveOne) {
    const ProjectTimeline main = timeline("Main");
    const ProjectTimeline alps = timeline("Alps");
    const ProjectTimeline coast = timeline("Coast");
    struct Row {
        const char* name;
        std::vector<ProjectTimeline> timelines;
        base::Uuid active;
        std::optional<std::string> expected;
    };
    // The number of timelines is what counts first: with a single one there is no caption, whether
    // or not the active id is known.
    const std::vector<Row> rows = {
        {"none", {}, main.id, std::nullopt},
        {"one", {main}, main.id, std::nullopt},
        {"one, active unknown", {main}, base::Uuid::random(), std::nullopt},
        {"two", {main, alps}, alps.id, "The format, widgets and texts are Alps's. Each timeline has its own."},
        {"three", {main, alps, coast}, main.id, "The format, widgets and texts are Main's. Each timeline has its own."},
        {"active unknown",
         {main, alps},
         base::Uuid::random(),
         "The format, widgets and texts are Timeline's. Each timeline has its own."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(timelineCaption(row.timelines, row.active), row.expected);
    }
}

}  // namespace
}  // namespace quarrow::app
