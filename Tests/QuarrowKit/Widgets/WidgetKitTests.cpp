#include "QuarrowKit/Widgets/FaceCache.h"
#include "QuarrowKit/Widgets/OverlayColor.h"
#include "QuarrowKit/Widgets/Paint.h"
#include "QuarrowKit/Widgets/TextKit.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace quarrow {
namespace {

TEST(Paint, CanvasIsRoundedUpToWholePixelsAndAtLeastOne) {
    struct Case {
        double width, height;
        int columns, rows;
    };
    for (const Case& c : {Case{0.2, 0, 1, 1}, Case{10.01, 3, 11, 3}, Case{290, 88, 290, 88}}) {
        auto canvas = Paint::context(c.width, c.height);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->width(), c.columns);
        EXPECT_EQ(canvas->height(), c.rows);
    }
    EXPECT_FALSE(Paint::context(std::numeric_limits<double>::quiet_NaN(), 10));
    EXPECT_FALSE(Paint::context(10, std::numeric_limits<double>::infinity()));
}

TEST(Paint, OverlayColoursDrawAsStored) {
    EXPECT_EQ(OverlayColor::orange.cgColor(), (gfx::Color{1.0, 0.478, 0.102, 1.0}));
    EXPECT_EQ(OverlayColor::orange.alpha(0.5).cgColor(), (gfx::Color{1.0, 0.478, 0.102, 0.5}));
}

TEST(TextKit, FontsAreMadeOncePerQuarterPixel) {
    const auto bold12 = TextKit::font(12.0, true);
    EXPECT_EQ(TextKit::font(12.0, true), bold12);
    EXPECT_EQ(TextKit::font(12.1, true), bold12);  // the same quarter: 48
    EXPECT_EQ(TextKit::font(12.24, true), bold12);
    EXPECT_NE(TextKit::font(12.25, true), bold12);
    EXPECT_NE(TextKit::font(12.0, false), bold12);
    // Made at the quarter's own size, whichever size of the quarter was asked for first.
    EXPECT_EQ(TextKit::font(10.2, false)->size(), 10);
    EXPECT_EQ(bold12->description().weight, gfx::FontWeight::bold);
    EXPECT_EQ(bold12->resolvedFamily(), "Inter");
    // Sizes no font can have still give one.
    EXPECT_TRUE(TextKit::font(std::numeric_limits<double>::quiet_NaN(), true));
    EXPECT_TRUE(TextKit::font(-4, false));
}

TEST(TextKit, DigitsKeepTheirPlaceAsNumbersChange) {
    for (const bool bold : {true, false}) {
        const auto font = TextKit::font(40, bold);
        EXPECT_DOUBLE_EQ(TextKit::line("111", font).width(), TextKit::line("888", font).width());
        // The font's kerning moves a few pairs of figures by hundredths of a pixel, which no one sees.
        EXPECT_NEAR(TextKit::line("10740", font).width(), TextKit::line("85968", font).width(), 0.1);
    }
    // Kerning goes between letters.
    const auto font = TextKit::font(20, true);
    EXPECT_NEAR(TextKit::line("GEAR", font, 3).width() - TextKit::line("GEAR", font).width(), 9, 0.01);
}

TEST(TextKit, FontsFromManyThreadsAreOneFont) {
    std::vector<std::shared_ptr<const gfx::Font>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] { seen[i] = TextKit::font(33.3, true); });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& font : seen) EXPECT_EQ(font, seen.front());
}

struct Face {
    int number;
    std::size_t bytes;
    std::size_t cost() const { return bytes; }
};

TEST(FaceCache, KeepsTheRecentlyUsedWithinItsCost) {
    detail::FaceCache<int, Face> cache(25);
    int made = 0;
    const auto face = [&](int key, std::size_t bytes = 10) {
        return cache.face(key, [&] {
            ++made;
            return std::make_shared<const Face>(Face{key, bytes});
        });
    };
    EXPECT_EQ(face(1)->number, 1);
    EXPECT_EQ(face(2)->number, 2);
    EXPECT_EQ(face(1)->number, 1);  // kept, and now the most recent
    EXPECT_EQ(made, 2);
    face(3);  // 30 bytes: the least recently used (2) goes
    EXPECT_EQ(made, 3);
    face(1);
    face(3);
    EXPECT_EQ(made, 3);
    face(2);
    EXPECT_EQ(made, 4);

    const auto big = face(4, 100);  // alone over the limit: kept while it is the newest
    EXPECT_EQ(big->number, 4);
    EXPECT_EQ(face(4, 100), big);

    // A face that cannot be made is not kept: the next request tries again.
    int tries = 0;
    const auto none = [&] {
        ++tries;
        return std::shared_ptr<const Face>();
    };
    EXPECT_FALSE(cache.face(9, none));
    EXPECT_FALSE(cache.face(9, none));
    EXPECT_EQ(tries, 2);
}

}  // namespace
}  // namespace quarrow
