/*
 * Holds the fixed table of export formats and the lookups over it. The default and the search by
 * id both read that one table, so an entry added there can be found by its id without further
 * code.
 */
#include "QuarrowKit/Render/ExportPreset.h"

namespace quarrow {

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. Entries are filled by position and must follow the field order of the struct.
const std::vector<ExportPreset>& ExportPreset::all() {
    static const std::vector<ExportPreset> presets = {
        {"youtube-4k", "YouTube", "4K 16:9", 3840, 2160, 60, VideoCodec::hevc, 45'000'000, 320'000, std::nullopt,
         Insets::zero(),
         "Best quality. HEVC keeps the file manageable; YouTube gives 4K uploads its better VP9/AV1 encode."},
        {"youtube-1080p", "YouTube", "1080p 16:9", 1920, 1080, 60, VideoCodec::h264, 16'000'000, 320'000, std::nullopt,
         Insets::zero(), "Fast export, universally compatible."},
        {"youtube-shorts", "YouTube", "Shorts 9:16", 1080, 1920, 60, VideoCodec::h264, 12'000'000, 256'000, 180,
         Insets::verticalSocial(), "Up to 3 minutes. Widgets kept out of the UI overlay zones."},
        {"facebook-1080p", "Facebook", "1080p 16:9", 1920, 1080, 60, VideoCodec::h264, 12'000'000, 256'000,
         std::nullopt, Insets::zero(), "Feed / page video."},
        {"facebook-reel", "Facebook", "Reel 9:16", 1080, 1920, 30, VideoCodec::h264, 10'000'000, 256'000, 90,
         Insets::verticalSocial(), "Reels are 30 fps; exporting at 30 avoids Facebook's frame-rate conversion."},
        {"instagram-reel", "Instagram", "Reel 9:16", 1080, 1920, 30, VideoCodec::h264, 10'000'000, 256'000, 180,
         Insets::verticalSocial(), "Up to 3 minutes, 30 fps."},
        {"instagram-feed", "Instagram", "Feed 4:5", 1080, 1350, 30, VideoCodec::h264, 10'000'000, 256'000, std::nullopt,
         Insets::zero(), "Tallest feed format; takes the most screen space in the feed."},
        {"instagram-square", "Instagram", "Square 1:1", 1080, 1080, 30, VideoCodec::h264, 10'000'000, 256'000,
         std::nullopt, Insets::zero(), "Classic square post."},
    };
    return presets;
}

// Picks by position, so putting an entry ahead of the second one or reordering the table changes
// the default.
const ExportPreset& ExportPreset::defaultPreset() { return all()[1]; }

// Hands out a copy, so a caller can alter its preset without touching the table.
std::optional<ExportPreset> ExportPreset::named(std::string_view id) {
    for (const auto& preset : all()) {
        if (preset.id == id) return preset;
    }
    return std::nullopt;
}

std::string ExportPreset::title() const { return platform + " \u2013 " + name; }

}  // namespace quarrow
