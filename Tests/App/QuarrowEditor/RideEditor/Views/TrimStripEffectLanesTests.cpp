#include "RideEditor/Views/TrimStrip.h"

#include "RideEditor/Views/TrimStripEffectLanes.h"
#include "Support/ModelSamples.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace quarrow::app {
namespace {

constexpr double kRow = 800;  // the thumbnail row's width: 600 s over 800 points, 0.75 s a point

EffectMark slowMark(double lower, double upper) {
    return {base::Uuid::random(),      {lower, upper}, "\u00bd\u00d7", "tortoise.fill", EffectColor::orange, true,
            "Slow motion \u00bd\u00d7"};
}
EffectMark freezeMark(double at) {
    return {base::Uuid::random(), {at, at}, "", "snowflake", EffectColor::cyan, false, "Freeze 1.5 s"};
}

// A 10-minute ride's strip showing the whole ride with the clip 100…200 s, hosting effect bars as the
// timeline's clip trimmer does: it records the callbacks and writes each new range back into the marks.
struct EffectStrip {
    explicit EffectStrip(std::vector<EffectMark> effects) : marks(std::move(effects)) {
        item->setClip(100, 200);
        strip = std::make_unique<TrimStrip>(item, &viewport);
        strip->setTrimOnShow(false);
        strip->setOnScrub([this](double t) { scrubs.push_back(t); });
        strip->setOnEffectSelect([this](const base::Uuid& id) {
            selects.push_back(id);
            strip->setSelectedEffect(id);
        });
        strip->setOnEffectTap([this](const base::Uuid& id) { taps.push_back(id); });
        strip->setOnEffectRange([this](const base::Uuid& id, ClosedRange range) {
            ranges.push_back(range);
            for (auto& mark : marks)
                if (mark.id == id) mark.range = range;
            strip->setEffects(marks);
        });
        strip->setEffects(marks);
        strip->resize(
            static_cast<int>(kRow + 2 * strip::kHandleWidth + strip::kColumnSpacing + strip::kButtonColumnWidth), 160);
        strip->show();
        lanes = strip->findChild<TrimStripEffectLanes*>();
    }
    /// The point of the lanes over ride time `t`, `dx` points beside it, in the middle of row `row`.
    QPoint at(double t, double dx = 0, int row = 0) const {
        const double x = strip::kHandleWidth + strip::xOf(t, strip->window(), kRow) + dx;
        const double y = TrimStripEffectLanes::kHeadroom + strip::effectRowTop(row) + strip::kEffectRowHeight / 2;
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }
    void press(QPoint point) { QTest::mousePress(lanes, Qt::LeftButton, {}, point); }
    void drag(QPoint point) {
        QMouseEvent event(QEvent::MouseMove, point, lanes->mapToGlobal(point), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(lanes, &event);
    }
    void release(QPoint point) { QTest::mouseRelease(lanes, Qt::LeftButton, {}, point); }

    std::shared_ptr<RideItem> item = std::make_shared<RideItem>(testing::rideWithGPS(600));
    TrimViewport viewport;
    std::vector<EffectMark> marks;
    std::unique_ptr<TrimStrip> strip;
    QPointer<TrimStripEffectLanes> lanes;
    std::vector<double> scrubs;
    std::vector<base::Uuid> selects;
    std::vector<base::Uuid> taps;
    std::vector<ClosedRange> ranges;
};

TEST(TrimStripEffectLanes, TheLanesShowOnlyWithEffectsAndPushTheRowDown) {
    EffectStrip s({});
    ASSERT_TRUE(s.lanes);
    EXPECT_FALSE(s.lanes->isVisible());
    EXPECT_EQ(s.strip->rowTop(), TrimStrip::kOverflowTop);
    const int plainHeight = s.strip->sizeHint().height();

    // Two bars overlapping on screen: two rows of 20 with 3 between, 5 under them, the readouts' room above.
    s.marks = {slowMark(120, 140), slowMark(130, 150)};
    s.strip->setEffects(s.marks);
    EXPECT_TRUE(s.lanes->isVisible());
    EXPECT_EQ(s.strip->rowTop(), TrimStripEffectLanes::kHeadroom + 43 + 5);
    EXPECT_EQ(s.lanes->geometry().height(), TrimStripEffectLanes::kHeadroom + 43);
    EXPECT_EQ(s.strip->sizeHint().height() - plainHeight, s.strip->rowTop() - TrimStrip::kOverflowTop);

    s.strip->setEffects({});
    EXPECT_FALSE(s.lanes->isVisible());
    EXPECT_EQ(s.strip->rowTop(), TrimStrip::kOverflowTop);
}

TEST(TrimStripEffectLanes, AClickSelectsThenTapsAndMovesNothing) {
    EffectStrip s({slowMark(120, 140), freezeMark(160)});
    s.press(s.at(160));
    s.release(s.at(160));
    EXPECT_EQ(s.selects, std::vector<base::Uuid>{s.marks[1].id});
    EXPECT_EQ(s.taps, std::vector<base::Uuid>{s.marks[1].id});
    EXPECT_TRUE(s.ranges.empty());
    EXPECT_TRUE(s.scrubs.empty());
}

// A drag that begins on the bar's trailing handle resizes it, however far into the bar the handle reaches;
// the end snaps to another effect near it and stops at the clip's Out.
TEST(TrimStripEffectLanes, DraggingABarsEndHandleResizesItWithinTheClip) {
    EffectStrip s({slowMark(120, 140), freezeMark(150)});
    const auto id = s.marks[0].id;
    const QPoint handle = s.at(140, -3);  // inside the bar: its last 6 points are the handle's
    s.press(handle);
    s.drag(handle + QPoint(1, 0));  // under 2 points: still a press
    EXPECT_TRUE(s.ranges.empty());
    s.drag(handle + QPoint(12, 0));  // 9 s later: 149 s, within 8 points of the freeze at 150
    ASSERT_FALSE(s.ranges.empty());
    EXPECT_EQ(s.ranges.back(), (ClosedRange{120, 150}));
    EXPECT_EQ(s.scrubs.back(), 150);
    EXPECT_EQ(s.selects, std::vector<base::Uuid>{id}) << "selected once, when the drag began";
    s.drag(handle + QPoint(200, 0));
    EXPECT_EQ(s.ranges.back(), (ClosedRange{120, 200})) << "held at the Out point";
    s.drag(handle + QPoint(-300, 0));
    EXPECT_NEAR(s.ranges.back().upper, 120.3, 1e-9) << "never shorter than 0.3 s";
    EXPECT_EQ(s.ranges.back().lower, 120);
    s.release(handle + QPoint(-300, 0));
    EXPECT_TRUE(s.taps.empty()) << "a drag is no click";
}

// While a bar is dragged the lanes keep their rows: a bar moved onto another keeps its row rather than
// making the lanes grow under the pointer; they restack when the drag ends.
TEST(TrimStripEffectLanes, RowsStayFrozenWhileABarIsDragged) {
    EffectStrip s({slowMark(120, 140), slowMark(160, 180)});
    ASSERT_EQ(s.strip->effectRows().count, 1);
    const int rowTop = s.strip->rowTop();
    const QPoint body = s.at(170);
    s.press(body);
    s.drag(body + QPoint(-40, 0));  // 30 s earlier: onto the first bar, too far from its ends to snap
    ASSERT_FALSE(s.ranges.empty());
    EXPECT_EQ(s.ranges.back(), (ClosedRange{130, 150}));
    EXPECT_EQ(s.strip->effectRows().count, 1);
    EXPECT_EQ(s.strip->rowTop(), rowTop);
    s.release(body + QPoint(-40, 0));
    EXPECT_EQ(s.strip->effectRows().count, 2);
    EXPECT_GT(s.strip->rowTop(), rowTop);
    EXPECT_EQ(s.lanes->geometry().height(), TrimStripEffectLanes::kHeadroom + 43);
}

}  // namespace
}  // namespace quarrow::app
