/*
 * Pins the fixed table of export presets, field by field and in order, and then the ways into it:
 * lookup by exact id, the default preset, and the test for a vertical shape. The presets are
 * compared with literal rows, so a change to one has to be made here too.
 */
#include "QuarrowKit/Render/ExportPreset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow {
namespace {

TEST(ExportPreset, TheEightPresets) {
    // An empty maxDuration means that the preset sets none. The safe insets do not follow from a
    // vertical shape alone: the 4:5 feed is taller than wide and still has zero insets, while the
    // 9:16 rows have verticalSocial().
    const struct {
        const char* id;
        const char* title;
        int width;
        int height;
        double maxFPS;
        VideoCodec codec;
        std::int64_t videoBitrate;
        std::int64_t audioBitrate;
        std::optional<double> maxDuration;
        Insets safeInsets;
    } rows[] = {
        {"youtube-4k", "YouTube – 4K 16:9", 3840, 2160, 60, VideoCodec::hevc, 45000000, 320000, {}, Insets::zero()},
        {"youtube-1080p",
         "YouTube – 1080p 16:9",
         1920,
         1080,
         60,
         VideoCodec::h264,
         16000000,
         320000,
         {},
         Insets::zero()},
        {"youtube-shorts", "YouTube – Shorts 9:16", 1080, 1920, 60, VideoCodec::h264, 12000000, 256000, 180,
         Insets::verticalSocial()},
        {"facebook-1080p",
         "Facebook – 1080p 16:9",
         1920,
         1080,
         60,
         VideoCodec::h264,
         12000000,
         256000,
         {},
         Insets::zero()},
        {"facebook-reel", "Facebook – Reel 9:16", 1080, 1920, 30, VideoCodec::h264, 10000000, 256000, 90,
         Insets::verticalSocial()},
        {"instagram-reel", "Instagram – Reel 9:16", 1080, 1920, 30, VideoCodec::h264, 10000000, 256000, 180,
         Insets::verticalSocial()},
        {"instagram-feed",
         "Instagram – Feed 4:5",
         1080,
         1350,
         30,
         VideoCodec::h264,
         10000000,
         256000,
         {},
         Insets::zero()},
        {"instagram-square",
         "Instagram – Square 1:1",
         1080,
         1080,
         30,
         VideoCodec::h264,
         10000000,
         256000,
         {},
         Insets::zero()},
    };
    const auto& all = ExportPreset::all();
    // Rows and presets are paired by index, so a different count has to stop the test before
    // rows[i] is read past its end.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& preset = all[i];
        const auto& row = rows[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(preset.id, row.id);
        EXPECT_EQ(preset.title(), row.title);
        EXPECT_EQ(preset.width, row.width);
        EXPECT_EQ(preset.height, row.height);
        EXPECT_EQ(preset.maxFPS, row.maxFPS);
        EXPECT_EQ(preset.codec, row.codec);
        EXPECT_EQ(preset.videoBitrate, row.videoBitrate);
        EXPECT_EQ(preset.audioBitrate, row.audioBitrate);
        EXPECT_EQ(preset.maxDuration, row.maxDuration);
        EXPECT_EQ(preset.safeInsets, row.safeInsets);
        EXPECT_FALSE(preset.notes.empty());
        EXPECT_EQ(preset.size(), (base::Size{static_cast<double>(row.width), static_cast<double>(row.height)}));
    }
    // Index 4 is facebook-reel; for the other presets the notes are only checked not to be empty.
    EXPECT_EQ(all[4].notes, "Reels are 30 fps; exporting at 30 avoids Facebook's frame-rate conversion.");
    EXPECT_EQ(base::storedText(VideoCodec::hevc), "hevc");
}

TEST(ExportPreset, LookUpByIdAndShape) {
    EXPECT_EQ(ExportPreset::named("youtube-1080p"), ExportPreset::defaultPreset());
    EXPECT_EQ(ExportPreset::defaultPreset().id, "youtube-1080p");
    // Ids match by exact case, and an unknown or empty id gives no preset rather than the default.
    EXPECT_EQ(ExportPreset::named("Youtube-1080p"), std::nullopt);
    EXPECT_EQ(ExportPreset::named(""), std::nullopt);
    EXPECT_EQ(ExportPreset::named("instagram-reel")->title(), "Instagram \u2013 Reel 9:16");
    EXPECT_FALSE(ExportPreset::named("instagram-square")->isVertical());
    // Vertical means taller than wide, not 9:16: 1080 by 1350 counts, 1080 by 1080 does not.
    EXPECT_TRUE(ExportPreset::named("instagram-feed")->isVertical());

    ExportPreset other = ExportPreset::defaultPreset();
    // Equality takes in the notes too, so one added space makes a preset differ.
    other.notes += " ";
    EXPECT_NE(other, ExportPreset::defaultPreset());
}

}  // namespace
}  // namespace quarrow
