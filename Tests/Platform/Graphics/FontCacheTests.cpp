#include "Platform/Graphics/FontCache.h"

#include "Platform/Graphics/Canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace quarrow::gfx {
namespace {

TEST(FontCache, HandsOutOneFontPerDescription) {
    FontCache cache;
    const FontDescription bold12{.size = 12, .weight = FontWeight::bold, .features = {"tnum"}};
    const auto first = cache.font(bold12);
    EXPECT_EQ(cache.font(bold12), first);
    EXPECT_NE(cache.font({.size = 12, .weight = FontWeight::regular, .features = {"tnum"}}), first);
    EXPECT_NE(cache.font({.size = 12.25, .weight = FontWeight::bold, .features = {"tnum"}}), first);
    EXPECT_NE(cache.font({.size = 12, .weight = FontWeight::bold}), first);
    // Sizes limited to the same value share their font, so a size that is not a number is a key too.
    EXPECT_EQ(cache.font({.size = std::numeric_limits<double>::quiet_NaN()}), cache.font({.size = 0.1}));
}

/// Draws a widget-like picture: a panel, a shared caption line and lines made on the drawing thread.
std::shared_ptr<const base::Bitmap> drawTile(FontCache& cache, const TextLine& caption, int value) {
    auto canvas = std::move(*Canvas::make(240, 80, Origin::bottomLeft));
    canvas.fill(Path().roundedRect({0, 0, 240, 80}, 16), {0.03, 0.04, 0.06, 0.7});
    canvas.drawText(caption, {12, 58}, Color::white(0.62));
    const auto digits = cache.font({.size = 34, .weight = FontWeight::bold, .features = {"tnum"}});
    canvas.save();
    canvas.setShadow({{0, -2}, 3, Color::black(0.6)});
    canvas.drawText(TextLine(std::to_string(value), digits), {12, 12}, Color::white());
    canvas.restore();
    canvas.drawText(TextLine("KM/H", cache.font({.size = 15, .weight = FontWeight::bold}), 0.15), {140, 12},
                    Color::white(0.72));
    return std::move(canvas).image();
}

bool samePixels(const base::Bitmap& a, const base::Bitmap& b) {
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width()) * 4) != 0) return false;
    }
    return true;
}

TEST(FontCache, SeveralThreadsSetAndDrawTextAtOnce) {
    FontCache cache;
    const TextLine caption("SPEED", cache.font({.size = 14, .weight = FontWeight::bold}), 1.7);
    constexpr int kThreads = 6;
    constexpr int kRounds = 8;
    std::vector<std::shared_ptr<const base::Bitmap>> expected;
    for (int round = 0; round < kRounds; ++round) expected.push_back(drawTile(cache, caption, 100 + round));

    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            // Each thread asks for fonts of its own as well, so that fonts are made while others draw.
            cache.font({.size = 20.0 + thread, .weight = FontWeight::bold});
            for (int round = 0; round < kRounds; ++round) {
                const auto drawn = drawTile(cache, caption, 100 + round);
                if (!samePixels(*drawn, *expected[static_cast<std::size_t>(round)])) ++mismatches[thread];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int thread = 0; thread < kThreads; ++thread) EXPECT_EQ(mismatches[thread], 0) << "thread " << thread;
}

TEST(FontCache, LinesOutliveTheThreadThatSetThem) {
    // A thread's own text machinery goes when the thread ends; lines it set must still draw.
    FontCache cache;
    std::optional<TextLine> setElsewhere;
    std::thread([&] {
        setElsewhere.emplace("SPEED", cache.font({.size = 14, .weight = FontWeight::bold}), 1.7);
    }).join();
    const TextLine setHere("SPEED", cache.font({.size = 14, .weight = FontWeight::bold}), 1.7);
    EXPECT_TRUE(samePixels(*drawTile(cache, *setElsewhere, 42), *drawTile(cache, setHere, 42)));
}

}  // namespace
}  // namespace quarrow::gfx
