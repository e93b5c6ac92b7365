#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarrow {

/// One chapter of a video's description: where it starts (seconds from the video's start) and its title.
struct VideoChapter {
    double start = 0;
    std::string title;

    friend bool operator==(const VideoChapter&, const VideoChapter&) = default;
};

/// Chapter lists as a YouTube description takes them: at least 3 chapters, the first at 0, each at least
/// 10 s long. Pure functions; any thread.
namespace YouTubeChapters {

/// The shortest chapter, and the least distance of a chapter's start from the video's end, in seconds.
inline constexpr double kMinimumLength = 10;
/// The fewest chapters of a list.
inline constexpr int kMinimumCount = 3;

/// The list made from the starts of the video's parts (seconds, in video order): the first start becomes
/// a chapter at 0, a later one only when it lies at least 10 s after the last chapter made and 10 s before
/// the end. Start i takes title i, else "Part i+1". None when fewer than 3 chapters are left.
std::optional<std::vector<VideoChapter>> make(const std::vector<double>& starts, const std::vector<std::string>& titles,
                                              double videoLength);

/// "0:59", "12:34", "1:00:00": whole seconds cut toward zero, negative ones as 0.
std::string timestamp(double seconds);

/// One line per chapter, its time stamp, a space and its title, joined with line feeds.
std::string text(const std::vector<VideoChapter>& chapters);

}  // namespace YouTubeChapters
}  // namespace quarrow
