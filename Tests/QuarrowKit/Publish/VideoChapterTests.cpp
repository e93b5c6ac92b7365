/*
 * Checks the path from raw start times to chapter text: starts, titles and a video length go in,
 * and out come either chapters or nothing. Two further tests cover how seconds are written and how
 * chapters are joined into lines.
 */
#include "QuarrowKit/Publish/VideoChapter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarrow {
namespace {

using Chapters = std::vector<VideoChapter>;

TEST(YouTubeChapters, KeepsStartsFarEnoughApart) {
    struct Case {
        const char* name;
        std::vector<double> starts;
        std::vector<std::string> titles;
        double length;
        // Empty when fewer than three chapters are left, as nothing is then made at all.
        std::optional<Chapters> chapters;
    };
    // Untitled chapters are numbered by their place among the given starts, so a skipped start
    // leaves a gap: Part 1, Part 3. In the case of 0, 6, 12, 20, the 6 goes, 12 stays, and 20 is
    // only 8 s after 12, which leaves two.
    const Case cases[] = {
        {"too close to the first", {0, 5, 20, 40}, {}, 60, Chapters{{0, "Part 1"}, {20, "Part 3"}, {40, "Part 4"}}},
        {"too close to the end, too few", {3, 15, 30}, {}, 35, std::nullopt},
        {"exactly 10 s apart and from the end",
         {0, 10, 20},
         {},
         30,
         Chapters{{0, "Part 1"}, {10, "Part 2"}, {20, "Part 3"}}},
        {"fewer titles than starts",
         {0, 20, 40},
         {"Start"},
         60,
         Chapters{{0, "Start"}, {20, "Part 2"}, {40, "Part 3"}}},
        {"more titles than starts", {0, 20, 40}, {"A", "B", "C", "D"}, 60, Chapters{{0, "A"}, {20, "B"}, {40, "C"}}},
        {"a skipped start takes its title along",
         {0, 5, 20, 40},
         {"A", "B", "C", "D"},
         60,
         Chapters{{0, "A"}, {20, "C"}, {40, "D"}}},
        {"the first moves to 0", {2.5, 20, 40}, {}, 60, Chapters{{0, "Part 1"}, {20, "Part 2"}, {40, "Part 3"}}},
        {"measured from the last chapter made", {0, 6, 12, 20}, {}, 60, std::nullopt},
        {"two chapters", {0, 30}, {}, 60, std::nullopt},
        {"no starts", {}, {"A"}, 60, std::nullopt},
        {"a length that is no number", {0, 20, 40}, {}, NAN, std::nullopt},
    };
    for (const auto& [name, starts, titles, length, chapters] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(YouTubeChapters::make(starts, titles, length), chapters);
    }
}

TEST(YouTubeChapters, WritesTimestampsCutToTheSecond) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are cut, not rounded: 3599.9 stays 59:59 and does not become an hour.
    const Case cases[] = {
        {0, "0:00"},         {59.9, "0:59"}, {65, "1:05"},   {3599.9, "59:59"}, {3600, "1:00:00"},
        {36000, "10:00:00"}, {-5, "0:00"},   {754, "12:34"}, {NAN, "0:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(YouTubeChapters::timestamp(seconds), text) << seconds;
}

TEST(YouTubeChapters, WritesOneLinePerChapter) {
    // The newline stands between chapters only, with none after the last.
    EXPECT_EQ(YouTubeChapters::text({{0, "Start"}, {754, "Hill climb"}}), "0:00 Start\n12:34 Hill climb");
    EXPECT_EQ(YouTubeChapters::text({}), "");
}

}  // namespace
}  // namespace quarrow
