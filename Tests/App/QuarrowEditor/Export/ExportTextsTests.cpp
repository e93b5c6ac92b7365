/*
 * Pins the exact wording and numbers of the export texts: the preset lists, the format and size
 * lines, the length warning, the card's label and glyph, and the progress line. The functions turn
 * a preset or a few numbers into text or sizes and share no state here, so most tests are tables
 * of inputs with the wanted result. Zero, negative and NaN inputs have rows of their own, because
 * they must still give a readable line.
 */
#include "Export/ExportTexts.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace quarrow::app {
namespace {

using namespace ExportTexts;

// The id must be one of the preset table's, since the result is dereferenced directly.
ExportPreset preset(const char* id) { return *ExportPreset::named(id); }

// Every ordered comparison with NaN is false, so a plain range check can let it slip through; the
// rows using it expect the same result as a harmless number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Joining the platforms' lists and comparing with all() proves three things at once: no preset is
// missing, none appears twice, and the order is the table's.
TEST(ExportTexts, OffersEveryPresetOnceUnderItsPlatformInTableOrder) {
    std::vector<std::string> offered;
    for (const std::string& platform : platforms())
        for (const ExportPreset& p : presetsOf(platform)) offered.push_back(p.id);
    std::vector<std::string> all;
    for (const ExportPreset& p : ExportPreset::all()) all.push_back(p.id);
    EXPECT_EQ(offered, all);
    EXPECT_EQ(platforms(), (std::vector<std::string>{"YouTube", "Facebook", "Instagram"}));
    EXPECT_TRUE(presetsOf("Vimeo").empty());
    EXPECT_EQ(platformSymbol("YouTube"), "play.rectangle.fill");
    EXPECT_EQ(platformSymbol("Facebook"), "person.2.fill");
    EXPECT_EQ(platformSymbol("Instagram"), "camera.fill");
    EXPECT_EQ(effectivePreset("instagram-feed").id, "instagram-feed");
    // An id that is not in the table falls back to youtube-1080p.
    EXPECT_EQ(effectivePreset("gone").id, "youtube-1080p");
    EXPECT_EQ(effectivePreset("").id, "youtube-1080p");
}

TEST(ExportTexts, FormatAndSizeLines) {
    EXPECT_EQ(formatLine(preset("youtube-1080p")),
              "1920\u00d71080 \u00b7 up to 60 fps \u00b7 H264 16 Mbps \u00b7 AAC 320 kbps");
    EXPECT_EQ(formatLine(preset("youtube-4k")),
              "3840\u00d72160 \u00b7 up to 60 fps \u00b7 HEVC 45 Mbps \u00b7 AAC 320 kbps");
    EXPECT_EQ(formatLine(preset("facebook-reel")),
              "1080\u00d71920 \u00b7 up to 30 fps \u00b7 H264 10 Mbps \u00b7 AAC 256 kbps");

    // The size is length times the video and audio rates together. For 83.4 s at 16 Mbps + 320
    // kbps: 83.4 × 16.32 / 8 = 170.136, shown as 170 MB; an hour at 45.32 Mbps gives 20394 MB.
    // Negative and NaN lengths count as 0.
    const struct {
        double duration;
        const char* preset;
        const char* want;
    } rows[] = {
        {83.4, "youtube-1080p", "Length 1:23.4 \u00b7 about 170 MB"},
        {0, "youtube-1080p", "Length 0:00.0 \u00b7 about 0 MB"},
        {3600, "youtube-4k", "Length 1:00:00.0 \u00b7 about 20394 MB"},
        {155, "instagram-square", "Length 2:35.0 \u00b7 about 199 MB"},
        {-0.2, "instagram-square", "Length 0:00.0 \u00b7 about 0 MB"},
        {kNaN, "instagram-square", "Length 0:00.0 \u00b7 about 0 MB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.want);
        EXPECT_EQ(sizeLine(row.duration, preset(row.preset)), row.want);
    }
    // The estimate itself is not rounded. The factor 0.125 turns bits into bytes, and a megabyte
    // here is 10^6 bytes.
    EXPECT_DOUBLE_EQ(estimatedMegabytes(83.4, preset("youtube-1080p")), 83.4 * 16'320'000 * 0.125 / 1e6);
}

TEST(ExportTexts, WarnsOnlyPastThePresetsLengthLimit) {
    // The limit itself is still allowed: 180 s gives no warning and 180.1 s does. The two rows of
    // 36000 s show presets that give no warning even at ten hours.
    const struct {
        double duration;
        const char* preset;
        const char* want;  // nullptr: no warning
    } rows[] = {
        {200, "youtube-shorts", "YouTube Shorts 9:16 allows up to 3:00. Shorten the clip or pick another format."},
        {180.1, "youtube-shorts", "YouTube Shorts 9:16 allows up to 3:00. Shorten the clip or pick another format."},
        {180, "youtube-shorts", nullptr},
        {90.5, "facebook-reel", "Facebook Reel 9:16 allows up to 1:30. Shorten the clip or pick another format."},
        {90, "facebook-reel", nullptr},
        {181, "instagram-reel", "Instagram Reel 9:16 allows up to 3:00. Shorten the clip or pick another format."},
        {36000, "youtube-1080p", nullptr},
        {36000, "instagram-square", nullptr},
        {kNaN, "youtube-shorts", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.preset) + " " + std::to_string(row.duration));
        const auto warning = lengthWarning(row.duration, preset(row.preset));
        if (row.want) {
            // An empty optional equals no string, so a missing warning fails here without being
            // dereferenced.
            EXPECT_EQ(warning, row.want);
        } else {
            EXPECT_EQ(warning, std::nullopt);
        }
    }
}

TEST(ExportTexts, CardsShowTheResolutionAndTheShape) {
    // The glyph's longer side is 34 and the other follows the shape: 34 × 9/16 = 19.125, 34 × 4/5
    // = 27.2. Resolution plays no part, so 4K and 1080p get the same glyph.
    const struct {
        const char* preset;
        const char* label;
        double glyphWidth;
        double glyphHeight;
    } rows[] = {
        {"youtube-4k", "4K", 34, 19.125},        {"youtube-1080p", "1080p", 34, 19.125},
        {"youtube-shorts", "1080p", 19.125, 34}, {"instagram-feed", "1080p", 27.2, 34},
        {"instagram-square", "1080p", 34, 34},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.preset);
        EXPECT_EQ(resolutionLabel(preset(row.preset)), row.label);
        const base::Size glyph = aspectGlyph(preset(row.preset));
        EXPECT_DOUBLE_EQ(glyph.width, row.glyphWidth);
        EXPECT_DOUBLE_EQ(glyph.height, row.glyphHeight);
    }
    // A preset left at its defaults must give a width of 0; a NaN would fail this comparison.
    ExportPreset empty;
    EXPECT_EQ(aspectGlyph(empty).width, 0);
}

TEST(ExportTexts, ProgressShowsWholePercentsAndTheTimeLeftOnceUnderWay) {
    // The time left is elapsed × (1 − fraction) / fraction, cut to whole seconds: 55 × 0.55 / 0.45
    // = 67.2 gives 1:07, and 0.9799 / 0.0201 = 48.75 gives 0:48. It appears only past 2% and with
    // a known elapsed time. Percents are cut, not rounded, so 0.999 stays at 99%, and fractions
    // outside 0 to 1 are held to that range.
    const struct {
        double fraction;
        std::optional<double> elapsed;
        const char* want;
    } rows[] = {
        {0, std::nullopt, "0%"},
        {0.02, 60.0, "2%"},  // too early to tell
        {0.0201, 1.0, "2% \u00b7 about 0:48 left"},
        {0.5, 60.0, "50% \u00b7 about 1:00 left"},
        {0.45, 55.0, "45% \u00b7 about 1:07 left"},
        {0.5, std::nullopt, "50%"},
        {0.29, std::nullopt, "29%"},  // 0.29 × 100 is a hair under 29 in doubles
        {0.999, 100.0, "99% \u00b7 about 0:00 left"},
        {1, 30.0, "100% \u00b7 about 0:00 left"},
        {1.5, std::nullopt, "100%"},
        {-0.5, 10.0, "0%"},
        {kNaN, 10.0, "0%"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.want);
        EXPECT_EQ(progressText(row.fraction, row.elapsed), row.want);
    }
}

}  // namespace
}  // namespace quarrow::app
