/*
 * Filters part starts into chapters and prints them as text. `make` walks the starts once and
 * measures each against the last chapter kept, and `text` writes the survivors, with `timestamp`
 * for each start.
 */
#include "QuarrowKit/Publish/VideoChapter.h"

#include "Platform/Foundation/CheckedCast.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarrow::YouTubeChapters {

std::optional<std::vector<VideoChapter>> make(const std::vector<double>& starts, const std::vector<std::string>& titles,
                                              double videoLength) {
    std::vector<VideoChapter> chapters;
    for (size_t i = 0; i < starts.size(); ++i) {
        const double start = chapters.empty() ? 0 : starts[i];
        // In a 60 s video, starts 0, 5, 12 and 55 leave chapters at 0 and 12 only, so no list. The
        // negated test also drops a NaN start, for which both comparisons are false.
        if (!chapters.empty() &&
            !(start - chapters.back().start >= kMinimumLength && videoLength - start >= kMinimumLength)) {
            continue;
        }
        // Titles and numbers follow the part, not the chapter, so a skipped part leaves a gap in
        // the numbering.
        chapters.push_back({start, i < titles.size() ? titles[i] : fmt::format("Part {}", i + 1)});
    }
    if (chapters.size() < static_cast<size_t>(kMinimumCount)) return std::nullopt;
    return chapters;
}

std::string timestamp(double seconds) {
    const auto t = std::max<std::int64_t>(base::clampedCast<std::int64_t>(seconds), 0);
    if (t < 3600) return fmt::format("{}:{:02}", t / 60, t % 60);
    return fmt::format("{}:{:02}:{:02}", t / 3600, t % 3600 / 60, t % 60);
}

std::string text(const std::vector<VideoChapter>& chapters) {
    std::string result;
    for (const auto& chapter : chapters) {
        if (!result.empty()) result += '\n';
        result += timestamp(chapter.start) + " " + chapter.title;
    }
    return result;
}

}  // namespace quarrow::YouTubeChapters
