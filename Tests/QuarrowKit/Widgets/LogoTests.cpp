/*
 * Checks a logo overlay from its stored JSON to its drawn pixels. The record tests read and write
 * the overlay as JSON, and the placement test gives LogoPainter::frame plain sizes, so it needs no
 * picture file. The drawing and loading tests write real PNG files into a scratch directory, then
 * go through LogoPainter::place or LogoPainter::load. Loaded pictures are cached, so the caching
 * test controls each file's modification time itself instead of relying on the clock.
 */
#include "QuarrowKit/Widgets/LogoOverlay.h"
#include "QuarrowKit/Widgets/LogoPainter.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Graphics/Canvas.h"
#include "Support/Fixtures.h"
#include "Support/PixelProbe.h"
#include "Support/Png.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <limits>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using enum LogoOverlay::Position;

// The path need not exist as long as a test only calls LogoPainter::frame, which gets the
// picture's size as an argument. A test that draws must put a real path in its place. The size of
// 0.18 is the same default that fromJson falls back to.
LogoOverlay logoAt(LogoOverlay::Position position, double size = 0.18) {
    LogoOverlay logo;
    logo.path = "/logos/club.png";
    logo.position = position;
    logo.size = size;
    return logo;
}

// Only "path" is required; each other key has a default when absent. A key that is present with
// the wrong type is an error and does not fall back to its default.
TEST(LogoOverlay, StoredFormAndDefaults) {
    const auto onlyPath = LogoOverlay::fromJson(base::parseJson(R"({"path": "/a/b/logo.png"})"));
    EXPECT_EQ(onlyPath.position, topLeft);
    EXPECT_EQ(onlyPath.size, 0.18);
    EXPECT_EQ(onlyPath.opacity, 1.0);
    EXPECT_EQ(onlyPath.bookmark, std::nullopt);
    // An absent bookmark is left out of the written object altogether, not written as null.
    EXPECT_FALSE(onlyPath.toJson().contains("bookmark"));
    EXPECT_EQ(onlyPath.name(), "logo.png");
    EXPECT_EQ(onlyPath.url(), "/a/b/logo.png");

    // Values are kept as read, out of range or not.
    const auto stored = base::parseJson(
        R"({"path": "x.svg", "bookmark": "AAEC", "position": "bottomRight", "size": 0.9, "opacity": -1})");
    const auto logo = LogoOverlay::fromJson(stored);
    // The bookmark is stored as base64: "AAEC" decodes to the three bytes 0, 1, 2.
    EXPECT_EQ(logo.bookmark, (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_EQ(logo.position, bottomRight);
    EXPECT_EQ(logo.size, 0.9);
    EXPECT_EQ(logo.opacity, -1);
    // Writing must give back the out-of-range size and opacity unchanged. Limiting them is left to
    // LogoPainter, so a load and save does not alter a user's file.
    EXPECT_EQ(logo.toJson(), stored);

    EXPECT_THAT([] { LogoOverlay::fromJson(base::parseJson(R"({"position": "center"})")); },
                ThrowsMessage<base::DataError>(HasSubstr("missing key \"path\"")));
    EXPECT_THAT([] { LogoOverlay::fromJson(base::parseJson(R"({"path": "a", "size": "big"})")); },
                ThrowsMessage<base::DataError>(HasSubstr("key \"size\"")));
}

// The name is the last path component: a trailing slash is skipped, so "/a/b/" gives "b", while
// "/" stays "/" and an empty path gives an empty name.
TEST(LogoOverlay, NamesAndCommandLinePositions) {
    LogoOverlay logo;
    for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
             {"/a/b/logo.png", "logo.png"}, {"logo.png", "logo.png"}, {"/a/b/", "b"}, {"/", "/"}, {"", ""}}) {
        logo.path = path;
        EXPECT_EQ(logo.name(), name) << path;
    }
    // Command-line names ignore case and underscores and allow short forms such as "TL". A side
    // alone, such as "left" or "bottom", names no single position and gives nullopt.
    const std::pair<const char*, std::optional<LogoOverlay::Position>> cases[] = {
        {"Bottom_Right", bottomRight}, {"TL", topLeft},        {"middle", center},
        {"topright", topRight},        {"left", std::nullopt}, {"bottom", std::nullopt},
    };
    for (const auto& [text, position] : cases) EXPECT_EQ(logoPositionFromCliName(text), position) << text;
}

// The longer side of the logo is size times the frame height, and the other side follows the
// picture's proportions. The margin grows with the frame: 40 pixels at 1080 lines, 80 at 2160.
TEST(LogoPainter, PlacesTheLogoInItsCornerOfTheSafeArea) {
    const base::Size fullHD{1920, 1080};
    const base::Size square{512, 512};
    const base::Size wide{800, 200};
    const Insets none = Insets::zero();
    struct Case {
        const char* name;
        LogoOverlay logo;
        base::Size image;
        base::Size frame;
        // Fractions of the frame in the order top, left, bottom, right; the "top inset" case shows
        // the first two.
        Insets insets;
        // nullopt means that no logo is drawn.
        std::optional<base::Rect> rect;
    };
    // At full HD 0.18 × 1080 = 194.4, rounded to 194, so a right-hand logo starts at 1920 - 40 -
    // 194 = 1686. The 800 × 200 picture becomes 194 × 49 (48.6 rounded). Sizes are held between
    // 0.05 and 0.6, giving 54 and 648, and NaN counts as 0.18. A top inset of 0.1 adds 108 to the
    // margin: 148. A bottom inset of 0.5 leaves 540 - 80 = 460 pixels, which limits the 648
    // wanted. A 2000 × 1 picture would be about 0.1 pixel high, so nothing is placed.
    const Case cases[] = {
        {"top left", logoAt(topLeft), square, fullHD, none, base::Rect{40, 40, 194, 194}},
        {"4K doubles the margin", logoAt(topLeft), square, {3840, 2160}, none, base::Rect{80, 80, 389, 389}},
        {"top right", logoAt(topRight), square, fullHD, none, base::Rect{1686, 40, 194, 194}},
        {"bottom left", logoAt(bottomLeft), square, fullHD, none, base::Rect{40, 846, 194, 194}},
        {"wide at bottom right", logoAt(bottomRight), wide, fullHD, none, base::Rect{1686, 991, 194, 49}},
        {"tall", logoAt(topLeft), {200, 800}, fullHD, none, base::Rect{40, 40, 49, 194}},
        {"size above the range", logoAt(topLeft, 0.9), square, fullHD, none, base::Rect{40, 40, 648, 648}},
        {"size below the range", logoAt(topLeft, 0.01), square, fullHD, none, base::Rect{40, 40, 54, 54}},
        {"size not a number", logoAt(topLeft, std::numeric_limits<double>::quiet_NaN()), square, fullHD, none,
         base::Rect{40, 40, 194, 194}},
        {"centre ignores the insets", logoAt(center), square, fullHD, {0.1, 0, 0, 0}, base::Rect{863, 443, 194, 194}},
        {"top inset", logoAt(topLeft), square, fullHD, {0.1, 0.05, 0, 0}, base::Rect{136, 148, 194, 194}},
        {"no room across", logoAt(topLeft), square, fullHD, {0, 0.5, 0, 0.5}, std::nullopt},
        {"insets beyond the frame", logoAt(center), square, fullHD, {0, 0.7, 0, 0.7}, std::nullopt},
        {"shrunk to fit", logoAt(topLeft, 0.6), square, fullHD, {0, 0, 0.5, 0}, base::Rect{40, 40, 460, 460}},
        {"fitted to one pixel", logoAt(topLeft), {2000, 1}, fullHD, none, std::nullopt},
        {"image under a pixel", logoAt(topLeft), {0.5, 10}, fullHD, none, std::nullopt},
        {"empty frame", logoAt(topLeft), square, {0, 0}, none, std::nullopt},
    };
    for (const auto& [name, logo, image, frame, insets, rect] : cases) {
        // Exact equality works because frame returns whole pixels.
        EXPECT_EQ(LogoPainter::frame(logo, image, frame, insets), rect) << name;
    }
}

/// A logo picture of `width` × `height` in one colour, written as PNG.
void writeLogo(const std::filesystem::path& path, int width, int height, gfx::Color color) {
    // The top-left origin has no effect on the result here, since one colour fills the whole
    // canvas.
    auto canvas = gfx::Canvas::make(width, height, gfx::Origin::topLeft);
    canvas->fill(gfx::Path().rect({0, 0, static_cast<double>(width), static_cast<double>(height)}), color);
    testing::writePng(std::move(*canvas).image()->view(), path);
}

// place must return a picture already scaled to its rectangle, so that the caller can copy it
// pixel for pixel. The 512 × 256 file becomes 194 × 97, since 194.4 / 2 = 97.2.
TEST(LogoPainter, DrawsTheLogoAtItsPlaceWithItsOpacity) {
    const testing::ScratchDirectory scratch;
    writeLogo(scratch / "club.png", 512, 256, {1, 0, 0, 1});
    LogoOverlay logo = logoAt(topLeft);
    logo.path = (scratch / "club.png").string();
    struct Case {
        double opacity;
        int alpha;
    };
    // Opacity is limited to 0 … 1 when drawing: 1.5 acts as 1 and -1 as 0. At 0 a fully
    // transparent picture is still returned, not an empty result.
    for (const auto& [opacity, alpha] : {Case{1, 255}, Case{0.5, 128}, Case{1.5, 255}, Case{-1, 0}}) {
        SCOPED_TRACE(opacity);
        logo.opacity = opacity;
        const auto placed = LogoPainter::place(logo, {1920, 1080}, Insets::zero());
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->rect, (base::Rect{40, 40, 194, 97}));
        EXPECT_EQ(placed->image->width(), 194);
        EXPECT_EQ(placed->image->height(), 97);
        const auto middle = gfx::testing::pixelAt(placed->image->view(), 97, 48);
        EXPECT_NEAR(middle.alpha, alpha, 1);
        // Red equals alpha because the pixels are premultiplied: full red at half opacity is
        // stored as about 128, not 255.
        EXPECT_NEAR(middle.red, alpha, 1);
        EXPECT_EQ(middle.blue, 0);
    }
    // No room, or no readable file: no logo.
    EXPECT_FALSE(LogoPainter::place(logo, {1920, 1080}, {0, 0.5, 0, 0.5}));
    // Placement would succeed with these insets, so only the unreadable file can explain the empty
    // result.
    logo.path = (scratch / "missing.png").string();
    EXPECT_FALSE(LogoPainter::place(logo, {1920, 1080}, Insets::zero()));
    EXPECT_FALSE(logo.sourceImage());
}

// Cache entries depend on both path and modification time, so an unchanged file is served from the
// cache and a replaced one is read again.
TEST(LogoPainter, ReadsEachVersionOfTheFileOnce) {
    const testing::ScratchDirectory scratch;
    const auto path = scratch / "logo.png";
    writeLogo(path, 64, 32, {0, 0, 1, 1});
    const auto first = LogoPainter::load(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 64);
    EXPECT_EQ(LogoPainter::load(path), first);  // from the cache
    LogoOverlay logo;
    logo.path = path.string();
    // sourceImage gives the same result as load for the same path.
    EXPECT_EQ(logo.sourceImage(), first);

    // Replaced by another picture: a new modification time, a new entry.
    const auto written = std::filesystem::last_write_time(path);
    writeLogo(path, 32, 32, {0, 1, 0, 1});
    // Both writes may fall within one tick of the file system's clock. Moving the time on by 10
    // seconds makes sure the new picture cannot match the old entry.
    std::filesystem::last_write_time(path, written + std::chrono::seconds(10));
    const auto second = LogoPainter::load(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->width(), 32);

    // A file that cannot be read leaves nothing in the cache: once readable, even with the very same
    // modification time, it is read.
    const auto damaged = scratch / "damaged.png";
    std::ofstream(damaged) << "not a picture";
    // The time is kept so that it can be put back after the file is replaced. A failure remembered
    // under this path and time would then be found again and the repaired file never read.
    const auto stamp = std::filesystem::last_write_time(damaged);
    EXPECT_FALSE(LogoPainter::load(damaged));
    writeLogo(damaged, 16, 8, {1, 1, 1, 1});
    std::filesystem::last_write_time(damaged, stamp);
    const auto repaired = LogoPainter::load(damaged);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->width(), 16);
}

// The longer side is limited to 4096 and the other follows: 1000 × 4096 / 6000 = 682.7, rounded to
// 683.
TEST(LogoPainter, DecodesLargeLogosAtMost4096PixelsLong) {
    const testing::ScratchDirectory scratch;
    writeLogo(scratch / "huge.png", 6000, 1000, {1, 1, 1, 1});
    const auto image = LogoPainter::load(scratch / "huge.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 4096);
    EXPECT_EQ(image->height(), 683);
}

// Pins the written text itself, which a plain round trip would not: keys in alphabetical order,
// whole numbers with ".0" and slashes left unescaped. Changing any of these changes the files
// users already have.
TEST(LogoOverlay, WritesTheseExactBytes) {
    LogoOverlay onlyPath;
    onlyPath.path = "/logos/club.png";
    EXPECT_EQ(testing::expectStoredBytes(
                  onlyPath, R"({"opacity":1.0,"path":"/logos/club.png","position":"topLeft","size":0.18})"),
              onlyPath);
    // The fields are given in declaration order: path, bookmark, position, size, opacity. The
    // bytes 1, 2, 255 are "AQL/" in base64.
    const LogoOverlay full{"/logos/club.png", std::vector<std::uint8_t>{1, 2, 255}, center, 0.3, 1};
    EXPECT_EQ(testing::expectStoredBytes(
                  full, R"({"bookmark":"AQL/","opacity":1.0,"path":"/logos/club.png","position":"center","size":0.3})"),
              full);
}

}  // namespace
}  // namespace quarrow
