/*
 * Measures the contrast of the dark palette's text shades against its backgrounds. Each shade must
 * reach its own least ratio on three backgrounds, and on the window colour the ratios must fall
 * strictly from primary to tertiary.
 */
#include "Support/Views/Colors.h"

#include "Support/Contrast.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using testing::contrastRatio;
using testing::over;

TEST(Colors, TextShadesReadOnTheDarkBackgroundsEachLighterThanTheOneBefore) {
    const QPalette palette = Colors::darkPalette();
    struct Row {
        const char* shade;
        QColor color;
        double least;  // body text 4.5; the least weighty text (file lines, placeholders) 3, as for large text
    };
    const Row rows[] = {
        {"primary", Colors::primary(palette), 7},
        {"secondary", Colors::secondary(palette), 4.5},
        {"tertiary", Colors::tertiary(palette), 3},
    };
    // The highest contrast ratio there is, black on white, so the first shade has only its own
    // minimum to meet.
    double previous = 21;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shade);
        for (const auto background : {QPalette::Window, QPalette::Base, QPalette::AlternateBase}) {
            const QColor ground = palette.color(QPalette::Active, background);
            // The shade is combined with each ground before measuring, so one shade can give a
            // different ratio on each.
            EXPECT_GE(contrastRatio(over(row.color, ground), ground), row.least) << ground.name().toStdString();
        }
        const QColor window = palette.color(QPalette::Window);
        const double ratio = contrastRatio(over(row.color, window), window);
        EXPECT_LT(ratio, previous);
        previous = ratio;
    }
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::WindowText);
    EXPECT_GE(contrastRatio(disabled, palette.color(QPalette::Window)), 3);
}

}  // namespace
}  // namespace quarrow::app
