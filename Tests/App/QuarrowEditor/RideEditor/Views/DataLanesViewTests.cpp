/*
 * Drives a shown DataLanesView with mouse and help events and checks its scrubbing, height,
 * tooltips and header line. The view maps x across its width onto the time window and passes the
 * time to the scrub callback, while y picks the row whose tooltip appears. The last test joins two
 * results: headerLine tells which texts were shortened, and the tooltip must then give them whole.
 */
#include "RideEditor/LaneLayout.h"
#include "RideEditor/Views/DataLanesView.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using K = DataLaneKind;

// Two lanes over 10 … 30 s on 200 pixels, so one pixel is 0.1 s. The kinds are set first because
// they decide the height that resize then keeps.
struct Lanes {
    Lanes() {
        view.setKinds({K::lean, K::sounds});
        view.setWindow({10, 30});
        view.resize(200, view.height());
        view.setOnScrub([this](double t) { scrubs.push_back(t); });
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    DataLanesView view;
    std::vector<double> scrubs;
};

TEST(DataLanesView, AClickScrubsOnceAndADragStaysInTheWindow) {
    Lanes lanes;
    // 50 pixels are 5 s, so the time is 10 + 5 = 15. The count would also catch a release that
    // scrubs a second time.
    QTest::mouseClick(&lanes.view, Qt::LeftButton, {}, QPoint(50, 10));
    ASSERT_EQ(lanes.scrubs.size(), 1u);
    EXPECT_DOUBLE_EQ(lanes.scrubs[0], 15);

    lanes.scrubs.clear();
    QTest::mousePress(&lanes.view, Qt::LeftButton, {}, QPoint(100, 10));
    // Unlimited, x 400 would be 10 + 40 = 50 s; it is held at 30. Only the first and last scrub
    // are checked, so the number of moves between them is left open.
    QTest::mouseMove(&lanes.view, QPoint(400, 10));
    QTest::mouseRelease(&lanes.view, Qt::LeftButton, {}, QPoint(400, 10));
    ASSERT_FALSE(lanes.scrubs.empty());
    EXPECT_DOUBLE_EQ(lanes.scrubs.front(), 20);
    EXPECT_DOUBLE_EQ(lanes.scrubs.back(), 30) << "past the right edge is the window's end";

    lanes.view.setOnScrub({});
    // A recorded click would have added 15, so 30 still being last shows that nothing was called.
    QTest::mouseClick(&lanes.view, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(lanes.scrubs.back(), 30) << "without a callback nothing scrubs";
}

TEST(DataLanesView, TakesTheStackHeightAndNeverLessThanItsMinimum) {
    DataLanesView view;
    const std::vector<K> kinds{K::lean, K::scene, K::gear};
    view.setKinds(kinds);
    EXPECT_EQ(view.height(), 80);
    // A wanted height under the minimum of these lanes is raised to it, from 10 to 56; one above
    // their own 80 is taken as it is.
    view.setWantedHeight(10);
    EXPECT_EQ(view.height(), 56);
    view.setWantedHeight(200);
    EXPECT_EQ(view.height(), 200);
    view.setKinds({});
    // Drops the wish for 200, so that the kinds decide again and an empty list gives 0.
    view.setWantedHeight(std::nullopt);
    EXPECT_EQ(view.height(), 0);
}

TEST(DataLanesView, EachRowShowsItsOwnTooltip) {
    Lanes lanes;
    lanes.view.resize(500, lanes.view.height());  // room for each header line whole
    // Lean takes 0 … 34, a 3-pixel gap, then sounds.
    const struct {
        // Sounds begins at 34 + 3 = 37, so 45 lies inside it.
        int y;
        std::string want;
    } rows[] = {{5, lanes::tooltip(K::lean)}, {45, lanes::tooltip(K::sounds)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.y);
        // Sent directly, so the test depends neither on the hover delay nor on where the real
        // pointer is.
        QHelpEvent help(QEvent::ToolTip, QPoint(20, row.y), lanes.view.mapToGlobal(QPoint(20, row.y)));
        QApplication::sendEvent(&lanes.view, &help);
        EXPECT_EQ(QToolTip::text().toStdString(), row.want);
        QToolTip::hideText();
    }
}

// The sound level lane at the playhead with its wind meter, on a row as narrow as a small screen leaves it: the
// header's texts keep to the row, each whole or its start with "…" (or left out when nothing of it fits), and
// what the row cannot show whole is whole in its tooltip, above the kind's help.
TEST(DataLanesView, AHeaderTooLongForItsRowIsShortenedWithAnEllipsisAndWholeInTheTooltip) {
    DataLanesView view;
    view.setKinds({K::audio});
    view.setWindow({0, 10});
    DataLane lane;
    lane.kind = K::audio;
    lane.rate = 1;
    // All samples of a series are equal, so the text at 4.5 is the same whichever of them is read.
    // The mark 0.43 appears as "wind 43%".
    lane.values = std::vector<float>(10, -23.f);
    lane.secondary = std::vector<float>(10, -6.f);
    lane.marks = std::vector<float>(10, 0.43f);
    lane.range = {-60, 0};
    view.setLanes({{K::audio, lane}});
    view.setPlayhead(4.5);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const std::string help = lanes::tooltip(K::audio);
    // Put together from the lane's own texts, so it follows their wording. The ASSERT below pins
    // the value's text, which needs its wind part to make the header long enough to be shortened.
    const QString whole = QStringLiteral("Sound level ") + QString::fromStdString(lane.text(4.5)) + QLatin1Char('\n') +
                          QString::fromStdString(lane.summary()) + QLatin1Char('\n') + QString::fromStdString(help);
    ASSERT_EQ(lane.text(4.5), "-23 dB \u00b7 wind 43%");

    // Runs from room for everything down to 20 − 2 × 5 = 10 usable pixels. Whether 160 shortens
    // anything is left open below.
    for (const int width : {400, 160, 110, 80, 50, 20}) {
        SCOPED_TRACE(width);
        view.resize(width, view.height());
        const auto line = view.headerLine(K::audio);
        ASSERT_EQ(line.size(), 3u) << "the title, the value and the summary";
        bool shortened = false;
        for (const auto& piece : line) {
            SCOPED_TRACE(piece.text.toStdString());
            // A piece that is left out takes no room, so just the shown ones are measured; 1e-6
            // allows for rounding.
            if (!piece.shown.isEmpty()) {
                EXPECT_LE(piece.right, width - 5 + 1e-6) << "inside the row";
                EXPECT_GE(piece.left, 5 - 1e-6);
            }
            if (piece.shown != piece.text) {
                shortened = true;
                // chopped(1) removes the ellipsis, a single QChar: "Sound l…" is compared as
                // "Sound l" with the start of "Sound level".
                EXPECT_TRUE(piece.shown.isEmpty() || (piece.shown.endsWith(QStringLiteral("\u2026")) &&
                                                      piece.text.startsWith(piece.shown.chopped(1))))
                    << "shown: " << piece.shown.toStdString();
            }
        }
        if (width >= 80) {
            EXPECT_EQ(line[0].shown, QStringLiteral("Sound level")) << "the title comes first";
        }
        // Room goes to the title, then the value, then the summary, so a value that is cut leaves
        // nothing for the summary.
        if (line[1].shown != line[1].text) {
            EXPECT_TRUE(line[2].shown.isEmpty()) << "the summary gives way first";
        }
        const QPoint over(width / 2, 5);
        QHelpEvent ask(QEvent::ToolTip, over, view.mapToGlobal(over));
        QApplication::sendEvent(&view, &ask);
        // One shortened piece is enough for the tooltip to give all the texts; with none it is the
        // kind's help alone.
        EXPECT_EQ(QToolTip::text(), shortened ? whole : QString::fromStdString(help));
        QToolTip::hideText();
        if (width == 400) {
            EXPECT_FALSE(shortened) << "room for all of it";
        } else if (width <= 110) {
            EXPECT_TRUE(shortened);
        }
    }
}

}  // namespace
}  // namespace quarrow::app
