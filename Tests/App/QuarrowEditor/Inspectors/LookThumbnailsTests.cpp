/*
 * Checks how a poster picture becomes the small previews of the looks gallery. The first tests
 * call the drawing functions directly: scaling, opacity, one thumbnail per look id, and
 * cancellation. The others drive LookThumbnailer, which fetches the poster on a worker and hands
 * the finished set to a callback, here one that appends to a list. They check that a replaced
 * request delivers nothing, that an equal request is not drawn twice, and that failures stay
 * silent. Latches and waiting for idle workers replace fixed sleeps.
 */
#include "Inspectors/LookThumbnails.h"

#include "Inspectors/LooksGallery.h"
#include "Support/BackgroundTask.h"
#include "Support/ManualScheduler.h"
#include "Support/WaitFor.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using Key = ImageAdjustments::Key;
using testing::waitFor;

/// Colours that change across and down the picture, opaque unless `alpha` says otherwise.
std::shared_ptr<const base::Bitmap> colourfulPicture(int width, int height, std::uint8_t alpha = 255) {
    auto picture = base::Bitmap::make(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->mutableData() + y * picture->stride();
        for (int x = 0; x < width; ++x) {
            // Red rises from 40 towards 220 across the picture, green falls from 200 towards 50
            // down it, and blue alternates between 60 and 120 in squares of 16 pixels.
            const int red = 40 + 180 * x / width;
            const int green = 200 - 150 * y / height;
            const int blue = 60 + 60 * ((x / 16 + y / 16) % 2);
            // Bytes are stored as blue, green, red, alpha, with the colours already multiplied by
            // alpha. At alpha 128 a red of 40 is stored as 40 * 128 / 255 = 20.
            row[4 * x + 0] = static_cast<std::uint8_t>(blue * alpha / 255);
            row[4 * x + 1] = static_cast<std::uint8_t>(green * alpha / 255);
            row[4 * x + 2] = static_cast<std::uint8_t>(red * alpha / 255);
            row[4 * x + 3] = alpha;
        }
    }
    return picture;
}

/// The largest difference of one colour byte between two pictures of one size.
int largestDifference(const base::Bitmap& a, const base::Bitmap& b) {
    // The size of the first picture bounds both loops, so the second must be at least as large.
    // Callers assert equal sizes first. The alpha byte is compared as well.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < 4 * a.width(); ++x) largest = std::max(largest, std::abs(a.row(y)[x] - b.row(y)[x]));
    }
    return largest;
}

/// The largest spread between the colour bytes of one pixel: 0 for a grey picture.
int largestColourSpread(const base::Bitmap& picture) {
    int largest = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint8_t* pixel = picture.row(y) + 4 * x;
            const int high = std::max({pixel[0], pixel[1], pixel[2]});
            const int low = std::min({pixel[0], pixel[1], pixel[2]});
            largest = std::max(largest, high - low);
        }
    }
    return largest;
}

// The short side is scaled and rounded: 1080 * 180 / 1920 = 101.25 gives 101. For 4000 by 10 it
// would be 0.45, which is held at 1 so that the bitmap never has an empty side.
TEST(LookThumbnails, APictureIsScaledToItsLongestSideNeverEnlargedAndNeverToNothing) {
    const struct {
        int width;
        int height;
        ThumbSize size;
    } rows[] = {
        {1920, 1080, {180, 101}}, {1080, 1920, {101, 180}}, {4000, 3000, {180, 135}}, {180, 180, {180, 180}},
        {100, 50, {100, 50}},     {181, 1, {180, 1}},       {4000, 10, {180, 1}},     {1, 1, {1, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " × " + std::to_string(row.height));
        EXPECT_EQ(thumbSize(row.width, row.height, kLookThumbMaxSide), row.size);
        const auto small = downscaledPoster(*colourfulPicture(row.width, row.height), kLookThumbMaxSide);
        EXPECT_EQ((ThumbSize{small->width(), small->height()}), row.size);
    }
}

TEST(LookThumbnails, TheSmallCopyIsOpaque) {
    const auto small = downscaledPoster(*colourfulPicture(640, 360, 128), kLookThumbMaxSide);
    for (int y = 0; y < small->height(); ++y) {
        for (int x = 0; x < small->width(); ++x) ASSERT_EQ(small->row(y)[4 * x + 3], 255) << x << ", " << y;
    }
    // The colours stay premultiplied, so what was half transparent now shows half as bright.
    const auto opaque = downscaledPoster(*colourfulPicture(640, 360), kLookThumbMaxSide);
    // Byte 2 is the red of the leftmost pixel, about 40 in the opaque copy and 20 in the other.
    // The margin of 2 allows for rounding in the two scalings.
    EXPECT_NEAR(small->row(50)[2], opaque->row(50)[2] / 2, 2);
}

TEST(LookThumbnails, EveryLookIsDrawnOnTheSmallCopyUnderItsId) {
    std::vector<ImageLook> looks = ImageLook::builtIn();
    // A look without adjustments must come out identical to the original, byte for byte. It makes
    // sure the identity branch below is reached.
    looks.emplace_back("plain", "Plain", ImageAdjustments());
    const auto thumbs = renderLookThumbs(*colourfulPicture(1920, 1080), looks, {});
    // The extra entry is the unchanged small copy, stored under the id "original".
    ASSERT_EQ(thumbs.size(), looks.size() + 1);
    const base::Bitmap& original = *thumbs.at("original");
    EXPECT_EQ((ThumbSize{original.width(), original.height()}), (ThumbSize{180, 101}));
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        ASSERT_TRUE(thumbs.contains(look.id));
        const base::Bitmap& drawn = *thumbs.at(look.id);
        ASSERT_EQ((ThumbSize{drawn.width(), drawn.height()}), (ThumbSize{180, 101}));
        if (look.adjustments.isIdentity()) {
            EXPECT_EQ(largestDifference(drawn, original), 0);
        } else {
            EXPECT_GT(largestDifference(drawn, original), 8);
        }
    }
    EXPECT_GT(largestColourSpread(original), 100);
    EXPECT_LE(largestColourSpread(*thumbs.at("mono")), 8);  // grey, give or take the 8-bit steps
}

// The stop is requested before the call, so the render must throw instead of returning an empty or
// partial set.
TEST(LookThumbnails, AStoppedRenderEndsBeforeTheLooks) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(renderLookThumbs(*colourfulPicture(64, 64), ImageLook::builtIn(), stop.get_token()),
                 base::CancellationError);
}

class LookThumbnailerTest : public ::testing::Test {
protected:
    // The order of these members matters. The thumbnailer uses the scheduler and owner, and its
    // callback writes to the list, so it is declared last and destroyed first.
    testing::ManualScheduler scheduler;
    QObject owner;
    std::vector<LookThumbs> delivered;
    LookThumbnailer thumbnailer{scheduler, &owner,
                                [this](LookThumbs thumbs) { delivered.push_back(std::move(thumbs)); }};

    // Both conditions are needed: work of a replaced request can still occupy a worker when the
    // thumbnailer no longer counts it as its own.
    bool settled() const { return !thumbnailer.isRunning() && WorkPools::runningCount() == 0; }
};

TEST_F(LookThumbnailerTest, ANewerRequestDropsTheResultOfTheOneItReplaced) {
    const auto first = base::Uuid::random();
    const auto second = base::Uuid::random();
    // The two latches fix the order. The first request is known to be inside its poster before the
    // second is made, and it can only finish afterwards, so its result is certain to be out of
    // date.
    std::latch posterAsked(1);
    std::latch release(1);
    thumbnailer.request(first, ImageLook::builtIn(), [&](std::stop_token) {
        posterAsked.count_down();
        release.wait();
        return colourfulPicture(320, 180);
    });
    posterAsked.wait();
    thumbnailer.request(second, ImageLook::builtIn(), [](std::stop_token) { return colourfulPicture(96, 96); });
    release.count_down();
    // Waiting until all work has ended also keeps the latches alive for as long as the first
    // poster refers to them.
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    ASSERT_EQ(delivered.size(), 1u);
    // The width tells the requests apart: 96 is below the limit and stays 96, while the 320 wide
    // picture would have become 180.
    EXPECT_EQ(delivered[0].at("original")->width(), 96);
    EXPECT_EQ(delivered[0].size(), ImageLook::builtIn().size() + 1);
}

TEST_F(LookThumbnailerTest, AnEqualKeyDrawsOnceAndNewLookIdsDrawAgain) {
    const auto source = base::Uuid::random();
    // The counter is atomic because the poster runs on a worker while the test reads it.
    std::atomic<int> asked = 0;
    const LookPoster poster = [&](std::stop_token) {
        ++asked;
        return colourfulPicture(64, 36);
    };
    thumbnailer.request(source, ImageLook::builtIn(), poster);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    thumbnailer.request(source, ImageLook::builtIn(), poster);  // a slider moved: same source and looks
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(asked, 1);
    // The added look brings a new id under the same source, which is enough to make the request
    // differ and draw the whole set again.
    auto looks = galleryLooks({ImageLook("mine", "Mine", ImageAdjustments::fromKeys({{Key::exposure, 1}}))});
    thumbnailer.request(source, looks, poster);  // a look saved
    ASSERT_TRUE(waitFor([&] { return delivered.size() == 2 && settled(); }));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(delivered[1].contains("mine"));
}

TEST_F(LookThumbnailerTest, NoPictureOrAFailingPosterDeliversNothing) {
    const struct {
        const char* name;
        LookPoster poster;
    } rows[] = {
        {"no poster operation", nullptr},
        {"no picture", [](std::stop_token) { return std::shared_ptr<const base::Bitmap>(); }},
        {"a failing poster",
         [](std::stop_token) -> std::shared_ptr<const base::Bitmap> { throw std::runtime_error("unreadable"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new source id for each row keeps the request from equalling the previous one, which
        // could be skipped without its poster being tried.
        thumbnailer.request(base::Uuid::random(), ImageLook::builtIn(), row.poster);
        ASSERT_TRUE(waitFor([&] { return settled(); }));
        EXPECT_TRUE(delivered.empty());
    }
}

}  // namespace
}  // namespace quarrow::app
