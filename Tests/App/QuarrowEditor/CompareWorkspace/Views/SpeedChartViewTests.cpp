/*
 * Plays mouse input into a speed chart and records what its callbacks report. The fixture sets up
 * a 100 second chart and turns seconds into pixels through the chart's own scale, so the tests can
 * speak in seconds. A drag has to end in one clip change and no seek, a click in one seek and no
 * clip change.
 */
#include "CompareWorkspace/Views/SpeedChartView.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quarrow::app {
namespace {

struct Chart {
    SpeedChartView view;
    std::vector<ClosedRange> clips;
    std::vector<double> seeks;

    // The callbacks capture this and write to the two lists, so the fixture must stay where it was
    // built. Without seeks_ no seek action is set at all, which is a different case from one that
    // does nothing.
    explicit Chart(bool seeks_) {
        view.resize(640, 110);
        view.setDuration(100);
        view.setClip({0, 100});
        view.setSamples({{0, 0, 5, 1}, {1, 50, 8, 1}, {2, 100, 6, 1}});
        view.setOnClipChange([this](ClosedRange clip) { clips.push_back(clip); });
        if (seeks_) view.setOnSeek([this](double at) { seeks.push_back(at); });
        view.show();
    }
    // Mouse positions are whole pixels. With 100 seconds over at most 640 pixels, one pixel is
    // worth about 0.16 seconds or more, so the checks allow 0.2 instead of asking for exact times.
    QPoint at(double seconds) const { return QPoint(static_cast<int>(std::lround(view.plotScale()->x(seconds))), 50); }
};

// The pointer drives the drag rules: a drag shows the band while it goes and commits when released; a
// click seeks when the chart has a seek action and does nothing else.
TEST(SpeedChartView, ADragSelectsAndCommitsAndAClickSeeks) {
    Chart chart(true);
    ASSERT_TRUE(chart.view.plotScale());
    // The drag runs from right to left, 40 to 10, and the selection must still come out with 10 as
    // lower and 40 as upper.
    QTest::mousePress(&chart.view, Qt::LeftButton, {}, chart.at(40));
    QTest::mouseMove(&chart.view, chart.at(25));
    QTest::mouseMove(&chart.view, chart.at(10));
    ASSERT_TRUE(chart.view.dragSelection());
    EXPECT_NEAR(chart.view.dragSelection()->lower, 10, 0.2);
    EXPECT_NEAR(chart.view.dragSelection()->upper, 40, 0.2);
    QTest::mouseRelease(&chart.view, Qt::LeftButton, {}, chart.at(10));
    // The release ends the band, and the range is then found in the one reported clip.
    EXPECT_FALSE(chart.view.dragSelection());
    ASSERT_EQ(chart.clips.size(), 1u);
    EXPECT_NEAR(chart.clips[0].lower, 10, 0.2);
    EXPECT_NEAR(chart.clips[0].upper, 40, 0.2);
    EXPECT_TRUE(chart.seeks.empty());

    QTest::mouseClick(&chart.view, Qt::LeftButton, {}, chart.at(70));
    ASSERT_EQ(chart.seeks.size(), 1u);
    EXPECT_NEAR(chart.seeks[0], 70, 0.2);
    // Still the one clip from the drag: the click has not added another.
    EXPECT_EQ(chart.clips.size(), 1u);

    Chart still(false);
    QTest::mouseClick(&still.view, Qt::LeftButton, {}, still.at(70));
    EXPECT_TRUE(still.clips.empty());
    EXPECT_TRUE(still.seeks.empty());
}

}  // namespace
}  // namespace quarrow::app
