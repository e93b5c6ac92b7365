/*
 * Renders the symbol icons to images and inspects their pixels. inkOf() counts the clearly visible
 * pixels and tells whether they share one colour, which is how the tests know that a picture was
 * really drawn and took its tint. The remaining tests cover the disabled look, unknown names and
 * the application icon.
 */
#include "Support/Views/Symbols.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

// Pixels of `image` that are mostly opaque, and whether all of them have `color`.
struct Ink {
    int pixels = 0;
    bool allOf = true;
};

// An image with no visible pixel leaves allOf true, so a caller has to check pixels as well.
Ink inkOf(const QImage& image, QColor color) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Faint pixels on smoothed edges are skipped, since rounding at low opacity distorts
            // their colour.
            if (pixel.alpha() < 200) continue;
            ++ink.pixels;
            // Each channel may be off by 2 for rounding: with the tint's green of 128, values from
            // 126 to 130 pass.
            if (std::abs(pixel.red() - color.red()) > 2 || std::abs(pixel.green() - color.green()) > 2 ||
                std::abs(pixel.blue() - color.blue()) > 2) {
                ink.allOf = false;
            }
        }
    }
    return ink;
}

TEST(Symbols, EverySymbolIsDrawnFromOurOwnPictureInItsTint) {
    const QColor tint(0xff, 0x80, 0x00);
    ASSERT_FALSE(Symbols::names().empty());
    for (const std::string_view name : Symbols::names()) {
        SCOPED_TRACE(std::string(name));
        const QIcon icon = Symbols::tinted(name, tint);
        ASSERT_FALSE(icon.isNull());
        for (const double scale : {1.0, 2.0}) {
            const QImage image = icon.pixmap(QSize(16, 16), scale).toImage();
            EXPECT_EQ(image.size(), QSize(16, 16) * scale);
            const Ink ink = inkOf(image, tint);
            // The area grows with the square of the scale: more than 4 pixels at scale 1, more
            // than 16 at scale 2.
            EXPECT_GT(ink.pixels, 4 * scale * scale) << "a missing or empty picture draws nothing";
            EXPECT_TRUE(ink.allOf);
        }
        // The untinted icon draws too (offscreen there is no theme, so it is ours).
        EXPECT_FALSE(Symbols::icon(name).pixmap(16).isNull());
    }
}

TEST(Symbols, DisabledIsDimmerAndUnknownNamesGiveNoIcon) {
    const QIcon icon = Symbols::tinted("plus", Qt::white);
    const QImage normal = icon.pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    // The middle of the picture, where the arms of the plus cross, is drawn in either state, so
    // the two opacities can be compared.
    EXPECT_LT(disabled.pixelColor(8, 8).alpha(), normal.pixelColor(8, 8).alpha());
    EXPECT_TRUE(Symbols::icon("no.such.symbol").isNull());
    EXPECT_TRUE(Symbols::tinted("no.such.symbol", Qt::red).isNull());
    EXPECT_EQ(Symbols::themeName("play.fill"), "media-playback-start");
    EXPECT_EQ(Symbols::themeName("figure.outdoor.cycle"), "");
}

TEST(Symbols, TheApplicationIconDrawsAtDesktopSize) {
    const QImage image = Symbols::applicationIcon().pixmap(256).toImage();
    ASSERT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "rounded corners";
    EXPECT_EQ(image.pixelColor(128, 128).alpha(), 255);
}

}  // namespace
}  // namespace quarrow::app
