#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Render/Insets.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

/// The video codec of an export, stored by its text.
enum class VideoCodec { h264, hevc };

constexpr std::array<base::EnumCase<VideoCodec>, 2> enumCases(VideoCodec) {
    return {{{VideoCodec::h264, "h264"}, {VideoCodec::hevc, "hevc"}}};
}

/// What a rendered video looks like for one target platform: its size, highest frame rate, codec, bit
/// rates, length limit and the margins the platform's own buttons cover. The set is fixed; projects and
/// posts store a preset by its `id`.
struct ExportPreset {
    std::string id;        // stable key stored in projects and posts
    std::string platform;  // shown to the user
    std::string name;      // the format, shown to the user
    int width = 0;         // pixels
    int height = 0;        // pixels
    double maxFPS = 0;     // the composition's frame rate is capped at it
    VideoCodec codec = VideoCodec::h264;
    std::int64_t videoBitrate = 0;      // bits per second
    std::int64_t audioBitrate = 0;      // bits per second
    std::optional<double> maxDuration;  // the platform's length limit in seconds; nothing without one
    Insets safeInsets;                  // kept free of widgets
    std::string notes;                  // one sentence of advice

    /// The eight presets in the order the export sheet lists them.
    static const std::vector<ExportPreset>& all();
    /// "youtube-1080p", where new timelines and projects start.
    static const ExportPreset& defaultPreset();
    /// The preset whose id is exactly `id` (case matters); nothing otherwise. Callers fall back to
    /// `defaultPreset()` themselves.
    static std::optional<ExportPreset> named(std::string_view id);

    /// "YouTube – 1080p 16:9" (an en dash between platform and name).
    std::string title() const;
    base::Size size() const { return {static_cast<double>(width), static_cast<double>(height)}; }
    bool isVertical() const { return width < height; }

    friend bool operator==(const ExportPreset&, const ExportPreset&) = default;
};

}  // namespace quarrow
