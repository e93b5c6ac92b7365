#include "RideEditor/LaneLayout.h"
#include "RideEditor/Views/DataLanesView.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::app {
namespace {

using K = DataLaneKind;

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
    QTest::mouseClick(&lanes.view, Qt::LeftButton, {}, QPoint(50, 10));
    ASSERT_EQ(lanes.scrubs.size(), 1u);
    EXPECT_DOUBLE_EQ(lanes.scrubs[0], 15);

    lanes.scrubs.clear();
    QTest::mousePress(&lanes.view, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(&lanes.view, QPoint(400, 10));
    QTest::mouseRelease(&lanes.view, Qt::LeftButton, {}, QPoint(400, 10));
    ASSERT_FALSE(lanes.scrubs.empty());
    EXPECT_DOUBLE_EQ(lanes.scrubs.front(), 20);
    EXPECT_DOUBLE_EQ(lanes.scrubs.back(), 30) << "past the right edge is the window's end";

    lanes.view.setOnScrub({});
    QTest::mouseClick(&lanes.view, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(lanes.scrubs.back(), 30) << "without a callback nothing scrubs";
}

TEST(DataLanesView, TakesTheStackHeightAndNeverLessThanItsMinimum) {
    DataLanesView view;
    const std::vector<K> kinds{K::lean, K::scene, K::gear};
    view.setKinds(kinds);
    EXPECT_EQ(view.height(), 80);
    view.setWantedHeight(10);
    EXPECT_EQ(view.height(), 56);
    view.setWantedHeight(200);
    EXPECT_EQ(view.height(), 200);
    view.setKinds({});
    view.setWantedHeight(std::nullopt);
    EXPECT_EQ(view.height(), 0);
}

TEST(DataLanesView, EachRowShowsItsOwnTooltip) {
    Lanes lanes;
    // Lean takes 0 … 34, a 3-pixel gap, then sounds.
    const struct {
        int y;
        std::string want;
    } rows[] = {{5, lanes::tooltip(K::lean)}, {45, lanes::tooltip(K::sounds)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.y);
        QHelpEvent help(QEvent::ToolTip, QPoint(20, row.y), lanes.view.mapToGlobal(QPoint(20, row.y)));
        QApplication::sendEvent(&lanes.view, &help);
        EXPECT_EQ(QToolTip::text().toStdString(), row.want);
        QToolTip::hideText();
    }
}

}  // namespace
}  // namespace quarrow::app
