#include "RideEditor/Views/TrimStrip.h"

#include "ApplicationModel/FilmstripCache.h"
#include "QuarrowEditor/TimelineWorkspace/Views/PaintLog.h"
#include "QuarrowKit/Rides/Composition/CountingRide.h"
#include "RideEditor/Views/DataLanesView.h"
#include "RideEditor/Views/TrimStripRow.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quarrow::app {
namespace {

constexpr double kRow = 800;  // the thumbnail row's width

// A 10-minute ride's strip with an 800-point row, shown in an active window of its own so that its keys
// answer; it records its callbacks.
struct Strip {
    explicit Strip(ClosedRange clip) {
        item->setClip(clip.lower, clip.upper);
        strip = std::make_unique<TrimStrip>(item, &viewport);
        strip->setTrimOnShow(false);
        strip->setOnScrub([this](double t) { scrubs.push_back(t); });
        strip->setOnHandleDrag([this](bool on) { handleDrags.push_back(on); });
        strip->resize(
            static_cast<int>(kRow + 2 * strip::kHandleWidth + strip::kColumnSpacing + strip::kButtonColumnWidth), 120);
        strip->show();
        strip->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(strip.get()));
    }
    /// The point over ride time `t`, `dx` points beside it, in the middle of the row's height.
    QPoint at(double t, double dx = 0) const {
        const double x = strip::kHandleWidth + strip::xOf(t, strip->window(), kRow) + dx;
        return {static_cast<int>(std::lround(x)), TrimStrip::kOverflowTop + 28};
    }
    /// The same point at the height of the text bars (39 … 54 in a 56-point row).
    QPoint onBars(double t, double dx = 0) const { return at(t, dx) + QPoint(0, 46 - 28); }
    /// Gives the strip titles and answers its text callbacks as a host does: records them and writes each
    /// new range back into the titles.
    void host(std::vector<TextOverlay> titles) {
        texts = std::move(titles);
        strip->setTexts(texts);
        strip->setOnTextSelect([this](const base::Uuid& id) { selects.push_back(id); });
        strip->setOnTextRange([this](const base::Uuid& id, ClosedRange range) {
            ranges.push_back(range);
            for (auto& text : texts) {
                if (text.id == id) {
                    text.start = range.lower;
                    text.end = range.upper;
                }
            }
            strip->setTexts(texts);
        });
    }
    void press(QPoint point) {
        row = strip->childAt(point);
        ASSERT_TRUE(row);
        QTest::mousePress(row, Qt::LeftButton, {}, row->mapFrom(strip.get(), point));
    }
    void drag(QPoint point) {
        const QPoint local = row->mapFrom(strip.get(), point);
        QMouseEvent event(QEvent::MouseMove, local, row->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(row, &event);
    }
    void release(QPoint point) { QTest::mouseRelease(row, Qt::LeftButton, {}, row->mapFrom(strip.get(), point)); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(strip.get(), key, modifiers); }

    std::shared_ptr<RideItem> item = std::make_shared<RideItem>(testing::rideWithGPS(600));
    TrimViewport viewport;
    std::unique_ptr<TrimStrip> strip;
    QPointer<QWidget> row;
    std::vector<double> scrubs;
    std::vector<bool> handleDrags;
    std::vector<TextOverlay> texts;
    std::vector<base::Uuid> selects;
    std::vector<ClosedRange> ranges;
};

TextOverlay title(const char* text, double start, double end) {
    return TextOverlay(base::Uuid::random(), text, "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white,
                       TextPlacement::topCenter, start, end);
}

TEST(TrimStrip, TheTilesShowTheThumbnailsAsTheyComeAndAsTheWindowMoves) {
    // A 10 s ride whose frames show their index, so that thumbnails of other times look different.
    const quarrow::testing::ScratchDirectory folder;
    const auto item = std::make_shared<RideItem>(quarrow::testing::countingRide(folder.path(), {{250, 25, false}}));
    TrimViewport viewport;
    TrimStrip strip(item, &viewport);
    strip.resize(static_cast<int>(kRow + 2 * strip::kHandleWidth + strip::kColumnSpacing + strip::kButtonColumnWidth),
                 120);
    strip.show();
    auto* row = strip.findChild<TrimStripRow*>();
    ASSERT_TRUE(row);
    FilmstripCache& cache = item->filmstrip();
    const auto tiles = [&] {
        QApplication::processEvents();
        return row->grab(row->rowRect().toAlignedRect()).toImage();
    };
    const QImage waiting = tiles();
    ASSERT_TRUE(testing::waitFor([&] { return cache.count() > 0 && cache.pending().empty(); }));
    const QImage whole = tiles();
    EXPECT_NE(whole, waiting);

    viewport.setSpan(2, 1, 10);
    ASSERT_TRUE(testing::waitFor([&] { return cache.pending().empty(); }));
    const QImage zoomed = tiles();
    EXPECT_NE(zoomed, whole);
    // Only the playhead moving leaves the tiles as they are.
    strip.setPlayhead(1.5);
    EXPECT_EQ(tiles().pixel(5, 5), zoomed.pixel(5, 5));
}

// While a ride plays the playhead moves 30 times a second: the row repaints the line where it was and where
// it is, not its tiles, and a move that scrolls the window repaints it whole.
TEST(TrimStrip, APlayheadMoveRepaintsOnlyItsLineUnlessTheWindowMoves) {
    Strip s({100, 200});
    s.viewport.setSpan(60, 90, 600);
    s.strip->setPlayhead(100);
    auto* row = s.strip->findChild<TrimStripRow*>();
    ASSERT_TRUE(row);
    testing::PaintLog log;
    log.watch(row);
    testing::deliverPaints();
    log.clear();

    s.strip->setPlayhead(101);
    testing::deliverPaints();
    const QRegion painted = log.painted(row);
    const auto xOf = [&](double t) {
        return static_cast<int>(row->rowRect().left() + strip::xOf(t, s.strip->window(), row->rowRect().width()));
    };
    EXPECT_TRUE(painted.contains(QPoint(xOf(100), static_cast<int>(row->rowRect().center().y()))))
        << testing::text(painted);
    EXPECT_TRUE(painted.contains(QPoint(xOf(101), static_cast<int>(row->rowRect().center().y()))))
        << testing::text(painted);
    EXPECT_LE(painted.boundingRect().width() * painted.boundingRect().height() * 10,
              static_cast<int>(row->rowRect().width() * row->rowRect().height()))
        << "a tenth of the row at most: " << testing::text(painted);

    log.clear();
    s.strip->setPlayhead(400);  // outside the window: it scrolls there
    testing::deliverPaints();
    EXPECT_TRUE(log.painted(row).contains(row->rowRect().toAlignedRect().adjusted(1, 1, -1, -1)))
        << testing::text(log.painted(row));
}

TEST(TrimStrip, DraggingTheInGripMovesTheInPointAndFreezesTheWindowUntilRelease) {
    Strip s({100, 200});
    s.viewport.setSpan(400, 0, 600);  // a zoomed window, 0 … 400
    ASSERT_EQ(s.strip->window(), (ClosedRange{0, 400}));

    s.press(s.at(100, -3));  // 3 points left of the frame: inside the In grip
    EXPECT_EQ(s.handleDrags, (std::vector<bool>{true}));
    EXPECT_TRUE(s.strip->trimming());  // dragging an end turns trim mode on
    s.drag(s.at(150));
    EXPECT_NEAR(s.item->clipStart(), 150, 0.5);
    EXPECT_EQ(s.item->clipEnd(), 200);
    ASSERT_FALSE(s.scrubs.empty());
    EXPECT_DOUBLE_EQ(s.scrubs.back(), s.item->clipStart());  // the preview shows the moving In point

    // The playhead leaving the window does not scroll it while the drag lasts.
    s.strip->setPlayhead(550);
    EXPECT_EQ(s.strip->window(), (ClosedRange{0, 400}));
    s.drag(s.at(390));  // far past the Out point: In stops 0.5 s before it
    EXPECT_DOUBLE_EQ(s.item->clipStart(), 199.5);
    s.release(s.at(390));
    EXPECT_EQ(s.handleDrags, (std::vector<bool>{true, false}));

    s.strip->setPlayhead(560);  // now it does
    EXPECT_TRUE(s.strip->window().contains(560));
}

TEST(TrimStrip, TheLanesUnderTheRulerFollowTheWindowDrawn) {
    Strip s({100, 200});
    std::vector<ClosedRange> told;
    QObject::connect(s.strip.get(), &TrimStrip::windowChanged, [&](ClosedRange window) { told.push_back(window); });
    auto* lanes = new DataLanesView;
    lanes->setKinds({DataLaneKind::lean});
    s.strip->setLanesWidget(lanes);
    EXPECT_TRUE(s.strip->isAncestorOf(lanes));
    EXPECT_EQ(lanes->mapTo(s.strip.get(), QPoint()).y(), TrimStrip::kOverflowTop + 56 + 3 + 19 + 6);  // under the ruler

    s.viewport.setSpan(100, 150, 600);  // the transport bar zooms
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), s.strip->window());
    EXPECT_EQ(told.back().upper - told.back().lower, 100);
    // While a grip is dragged the window drawn stays, whatever the viewport does; the lanes hear of the
    // new one when the drag ends.
    s.press(s.at(200, 3));
    const std::size_t before = told.size();
    s.viewport.setSpan(std::nullopt);
    EXPECT_EQ(told.size(), before);
    s.release(s.at(200, 3));
    ASSERT_EQ(told.size(), before + 1);
    EXPECT_EQ(told.back(), (ClosedRange{0, 600}));
}

// Lanes taller than the room under the ruler scroll there: the row and the ruler keep their places, the lanes
// keep the row's width (so their times stand under the thumbnails'), and the scroll bar stands in the margin.
TEST(TrimStrip, LanesTallerThanTheirRoomScrollUnderTheRowAndRuler) {
    Strip s({100, 200});
    using K = DataLaneKind;
    auto* lanes = new DataLanesView;
    lanes->setKinds({K::lean, K::gForce, K::audio, K::brightness, K::rpm, K::scene});
    lanes->setOnScrub([&](double t) { s.scrubs.push_back(t); });
    s.strip->setLanesWidget(lanes);
    s.strip->setFillHeight(120 - TrimStrip::kOverflowTop);  // 16 left under the ruler
    QScrollArea* area = s.strip->lanesArea();
    QScrollBar* bar = area->verticalScrollBar();
    const auto rowAndRuler = [&] {
        return std::pair(s.strip->childAt(QPoint(400, TrimStrip::kOverflowTop + 28))->geometry(),
                         s.strip->childAt(QPoint(400, TrimStrip::kOverflowTop + 56 + 3 + 10))->geometry());
    };
    const auto before = rowAndRuler();

    EXPECT_EQ(lanes->height(), 5 * 22 + 14 + 5 * 3) << "at their minimum: five value lanes and one band";
    EXPECT_EQ(area->geometry().bottom(), s.strip->height() - 1);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), lanes->height() - area->viewport()->height()) << "every lane can be reached";
    EXPECT_EQ(lanes->width(), kRow);
    EXPECT_EQ(area->mapTo(s.strip.get(), QPoint()).x(), strip::kHandleWidth);
    EXPECT_LE(area->geometry().right(), kRow + 2 * strip::kHandleWidth + strip::kColumnSpacing)
        << "left of the button column";

    // A plain wheel over the lanes goes on to the scroll area (a delivered wheel event travels up while it is
    // not taken) and scrolls them; with Ctrl it zooms, as over the row.
    const QPointF over(200, 10);
    const auto wheel = [&](QWidget* target, Qt::KeyboardModifiers modifiers, int delta) {
        QWheelEvent event(over, target->mapToGlobal(over), {}, QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(wheel(lanes, Qt::NoModifier, -120));
    wheel(area->viewport(), Qt::NoModifier, -120);
    EXPECT_GT(bar->value(), 0);
    EXPECT_FALSE(s.viewport.span());
    EXPECT_TRUE(wheel(lanes, Qt::ControlModifier, 120));
    EXPECT_TRUE(s.viewport.span());
    EXPECT_EQ(rowAndRuler(), before);

    // A click on the lanes scrubs and leaves the keyboard where it was.
    QWidget* focused = s.strip->findChildren<QPushButton*>().front();
    focused->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focused);
    s.scrubs.clear();
    QTest::mouseClick(lanes, Qt::LeftButton, {}, lanes->mapFrom(area->viewport(), QPoint(100, 5)));
    EXPECT_EQ(s.scrubs.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), focused);

    // Given the room, they show whole, without a bar.
    s.strip->resize(s.strip->width(), 400);
    s.strip->setFillHeight(400 - TrimStrip::kOverflowTop);
    EXPECT_EQ(lanes->height(), 400 - TrimStrip::kOverflowTop - 84);
    EXPECT_EQ(area->height(), lanes->height());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(lanes->width(), kRow);
    EXPECT_EQ(rowAndRuler(), before);
}

TEST(TrimStrip, ADragAwayFromTheEndsScrubsWithoutTouchingTheClip) {
    Strip s({100, 400});
    s.press(s.at(250));
    s.drag(s.at(300));
    s.drag(QPoint(5000, TrimStrip::kOverflowTop + 28));  // past the row's right end: the window's end
    s.release(s.at(300));
    EXPECT_EQ(s.item->clip(), (ClosedRange{100, 400}));
    ASSERT_EQ(s.scrubs.size(), 3u);
    EXPECT_NEAR(s.scrubs[0], 250, 0.75);
    EXPECT_NEAR(s.scrubs[1], 300, 0.75);
    EXPECT_DOUBLE_EQ(s.scrubs[2], 600);
    EXPECT_TRUE(s.handleDrags.empty());
    EXPECT_FALSE(s.strip->trimming());
}

TEST(TrimStrip, WhereTheGripsZonesOverlapTheNearerEndMovesAndHalfwayTheOutPoint) {
    // 6 s of a 600 s ride on an 800-point row: 8 points between In and Out, so both zones cover the clip.
    const struct {
        double dx;  // from the In point
        bool movesOut;
    } rows[] = {{1, false}, {4, true}, {7, true}, {-8, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dx);
        Strip s({300, 306});
        s.press(s.at(300, row.dx));
        s.drag(s.at(300, row.dx + 40));
        s.release(s.at(300, row.dx + 40));
        if (row.movesOut) {
            EXPECT_EQ(s.item->clipStart(), 300);
            EXPECT_GT(s.item->clipEnd(), 306);
        } else {
            EXPECT_GT(s.item->clipStart(), 300);
            EXPECT_EQ(s.item->clipEnd(), 306);
        }
    }
}

TEST(TrimStrip, TrimKeysEnterKeepAndCancel) {
    {
        Strip s({100, 105});  // a 5 s clip of 10 minutes showing whole: Ctrl+T zooms to 10 s around it
        s.key(Qt::Key_T, Qt::ControlModifier);
        EXPECT_TRUE(s.strip->trimming());
        EXPECT_EQ(s.viewport.span(), 10);
        EXPECT_EQ(s.strip->window(), (ClosedRange{97.5, 107.5}));
        // Dragging both ends, then Escape, puts back the clip from before.
        s.press(s.at(100, -3));
        s.drag(s.at(98));
        s.release(s.at(98));
        s.press(s.at(105, 3));
        s.drag(s.at(107));
        s.release(s.at(107));
        EXPECT_NE(s.item->clip(), (ClosedRange{100, 105}));
        s.key(Qt::Key_Escape);
        EXPECT_FALSE(s.strip->trimming());
        EXPECT_EQ(s.item->clip(), (ClosedRange{100, 105}));
        s.key(Qt::Key_Escape);  // out of trim mode the key does nothing
        EXPECT_EQ(s.item->clip(), (ClosedRange{100, 105}));
    }
    {
        Strip s({100, 220});  // 2 minutes: trim mode on without zooming (120 ≥ 90)
        s.key(Qt::Key_T, Qt::ControlModifier);
        EXPECT_TRUE(s.strip->trimming());
        EXPECT_FALSE(s.viewport.span());
        s.press(s.at(220, 3));
        s.drag(s.at(250));
        s.release(s.at(250));
        const double out = s.item->clipEnd();
        EXPECT_NEAR(out, 250, 1);
        s.scrubs.clear();
        s.key(Qt::Key_Return);  // keeps the new clip and shows its In point
        EXPECT_FALSE(s.strip->trimming());
        EXPECT_EQ(s.item->clip(), (ClosedRange{100, out}));
        EXPECT_EQ(s.scrubs, (std::vector<double>{100}));
    }
}

TEST(TrimStrip, PinchWheelAndRulerZoomAndPanTheSharedViewport) {
    Strip s({100, 200});
    const double column = kRow + 2 * strip::kHandleWidth;
    QWidget* row = s.strip->childAt(s.at(300));
    ASSERT_TRUE(row);
    // A quarter of the way along the column (its margins included), over the row.
    const QPointF quarter = row->mapFrom(s.strip.get(), QPointF(column / 4, 40));
    const auto gesture = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, quarter, quarter,
                                  row->mapToGlobal(quarter), value, {});
        QApplication::sendEvent(row, &event);
    };
    // Spreading to twice the size: half the span, the time under the fingers (150 s) kept in place.
    gesture(Qt::BeginNativeGesture, 0);
    gesture(Qt::ZoomNativeGesture, 0.5);
    gesture(Qt::ZoomNativeGesture, 1.0 / 3);  // 1.5 × 4/3: the steps multiply
    gesture(Qt::EndNativeGesture, 0);
    EXPECT_EQ(s.viewport.span(), 300);
    EXPECT_NEAR(s.viewport.start(), 75, 0.5);  // within the point the pointer rounds to

    // Ctrl and one turn of the wheel zoom in by 1.25 around the pointer; without Ctrl nothing happens.
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(quarter, row->mapToGlobal(quarter), {}, QPoint(0, 120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(row, &event);
    };
    wheel(Qt::NoModifier);
    EXPECT_EQ(s.viewport.span(), 300);
    wheel(Qt::ControlModifier);
    EXPECT_EQ(s.viewport.span(), 240);
    EXPECT_NEAR(s.viewport.start(), 90, 0.5);  // within the point the pointer rounds to

    // Dragging the ruler a quarter of the row to the right shows a quarter span earlier.
    QWidget* ruler = s.strip->childAt(QPoint(400, TrimStrip::kOverflowTop + 56 + 3 + 10));
    ASSERT_TRUE(ruler);
    ASSERT_NE(ruler, row);
    EXPECT_EQ(ruler->cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(300, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(300 + kRow / 4, 10), ruler->mapToGlobal(QPointF(500, 10)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(ruler, &move);
    EXPECT_NEAR(s.viewport.start(), 30, 0.5);  // within the point the pointer rounds to
    EXPECT_EQ(ruler->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(500, 10));
    EXPECT_EQ(ruler->cursor().shape(), Qt::OpenHandCursor);

    // Pinching back in past 98 % of the ride shows it whole.
    gesture(Qt::BeginNativeGesture, 0);
    gesture(Qt::ZoomNativeGesture, -0.7);
    gesture(Qt::EndNativeGesture, 0);
    EXPECT_FALSE(s.viewport.span());
    EXPECT_EQ(ruler->cursor().shape(), Qt::ArrowCursor);
}

TEST(TrimStrip, MarkersAndTheAddButtonCallTheHost) {
    Strip s({300, 500});
    const auto use = base::Uuid::random();
    std::vector<base::Uuid> tapped;
    int added = 0;
    s.strip->setUses({{use, 3, {100, 150}}});
    s.strip->setOnUsedTap([&](const base::Uuid& id) { tapped.push_back(id); });
    TrimClipActions actions;
    actions.addTitle = "Add Clip to Timeline";
    actions.add = [&] { ++added; };
    actions.play = [] {};
    s.strip->setClipActions(actions);

    const QPoint marker = s.at(125) - QPoint(0, 28 + 9);  // 9 points above the row's top
    QWidget* row = s.strip->childAt(s.at(125));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->mapFrom(s.strip.get(), marker));
    EXPECT_EQ(tapped, (std::vector<base::Uuid>{use}));
    EXPECT_EQ(s.item->clip(), (ClosedRange{300, 500}));  // a click on a marker is no scrub
    EXPECT_TRUE(s.scrubs.empty());

    // The add button shows at the clip's right end while the pointer hovers over the clip.
    const QPoint button = s.at(500, -28 + 11) - QPoint(0, 28 - 5 - 11);
    QTest::mouseMove(row, row->mapFrom(s.strip.get(), s.at(400)));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->mapFrom(s.strip.get(), button));
    EXPECT_EQ(added, 1);
}

// The whole 10-minute ride on the 800-point row: 0.75 s a point.
TEST(TrimStrip, AClickOnATextBarSelectsItsTitleAndNothingElse) {
    Strip s({100, 400});
    const auto trail = title("Trail name", 200, 240);
    const auto summit = title("Summit", 300, 330);
    s.host({trail, summit});
    s.press(s.onBars(310));
    s.release(s.onBars(310, 1));  // 1 point is no drag
    EXPECT_EQ(s.selects, (std::vector<base::Uuid>{summit.id}));
    EXPECT_TRUE(s.ranges.empty());
    EXPECT_TRUE(s.scrubs.empty());
    EXPECT_EQ(s.item->clip(), (ClosedRange{100, 400}));
    EXPECT_FALSE(s.strip->trimming());

    // Its help names the title and its times.
    const QPoint local = s.row->mapFrom(s.strip.get(), s.onBars(220));
    QHelpEvent help(QEvent::ToolTip, local, s.row->mapToGlobal(local));
    QApplication::sendEvent(s.row, &help);
    EXPECT_EQ(QToolTip::text().toStdString(),
              "Trail name · 3:20.0–4:00.0. Click to edit; drag to move, or drag an end.");

    // Beside the bars, at their height, the row scrubs as before.
    s.press(s.onBars(260));
    s.release(s.onBars(260));
    EXPECT_EQ(s.selects.size(), 1u);
    ASSERT_EQ(s.scrubs.size(), 1u);
    EXPECT_NEAR(s.scrubs[0], 260, 0.75);
}

TEST(TrimStrip, DraggingATextBarsBodyMovesBothEnds) {
    Strip s({100, 400});
    const auto trail = title("Trail name", 200, 240);  // 53 points wide
    s.host({trail});
    s.press(s.onBars(220));
    s.drag(s.onBars(220, 1));  // under 2 points: not yet a drag
    EXPECT_TRUE(s.selects.empty());
    s.drag(s.onBars(220, 20));
    s.drag(s.onBars(220, 40));
    s.release(s.onBars(220, 40));
    EXPECT_EQ(s.selects, (std::vector<base::Uuid>{trail.id}));  // once, when the drag began
    ASSERT_EQ(s.ranges.size(), 2u);
    EXPECT_NEAR(s.ranges.back().lower, 230, 0.75);
    EXPECT_DOUBLE_EQ(s.ranges.back().upper - s.ranges.back().lower, 40);
    ASSERT_EQ(s.scrubs.size(), 2u);
    EXPECT_DOUBLE_EQ(s.scrubs.back(), s.ranges.back().lower);  // the preview shows the title's start
    EXPECT_EQ(s.item->clip(), (ClosedRange{100, 400}));        // the clip is not the title's
    EXPECT_FALSE(s.strip->trimming());
    EXPECT_TRUE(s.handleDrags.empty());

    // Dragged far to the right it stops with its end at the ride's end, and its bar went with it.
    s.press(s.onBars(s.texts[0].start + 20));
    s.drag(s.onBars(s.texts[0].start + 20, 2000));
    s.release(s.onBars(s.texts[0].start + 20, 2000));
    EXPECT_EQ(s.ranges.back(), (ClosedRange{560, 600}));
    EXPECT_EQ(s.selects.size(), 2u);
}

TEST(TrimStrip, DraggingATextBarsEndStopsHalfASecondAfterItsStart) {
    Strip s({100, 400});
    const auto trail = title("Trail name", 200, 240);
    s.host({trail});
    s.press(s.onBars(240, -3));  // 3 points in from the bar's right end
    s.drag(s.onBars(240, 30));
    EXPECT_NEAR(s.ranges.back().upper, 240 + 33 * 0.75, 0.75);
    EXPECT_DOUBLE_EQ(s.scrubs.back(), s.ranges.back().upper);  // the preview shows the moving end
    s.drag(s.onBars(100));                                     // far before its start
    s.release(s.onBars(100));
    EXPECT_EQ(s.ranges.back(), (ClosedRange{200, 200.5}));
    EXPECT_DOUBLE_EQ(s.scrubs.back(), 200.5);
    EXPECT_EQ(s.selects, (std::vector<base::Uuid>{trail.id}));
}

TEST(TrimStrip, AZoomedWindowStaysPutWhileATextBarIsDragged) {
    Strip s({100, 400});
    s.viewport.setSpan(200, 150, 600);
    const ClosedRange window = s.strip->window();
    ASSERT_EQ(window.upper - window.lower, 200);
    s.host({title("Trail name", 200, 240)});
    s.press(s.onBars(220));
    s.drag(s.onBars(220, 40));  // 10 s at 0.25 s a point
    EXPECT_NEAR(s.ranges.back().lower, 210, 0.25);
    // The host's playhead follows the title's start; the window does not scroll under the pointer.
    s.strip->setPlayhead(550);
    EXPECT_EQ(s.strip->window(), window);
    s.drag(s.onBars(220, 80));
    EXPECT_NEAR(s.ranges.back().lower, 220, 0.25);
    s.release(s.onBars(220, 80));
    s.strip->setPlayhead(560);
    EXPECT_TRUE(s.strip->window().contains(560));
}

TEST(TrimStrip, TheStripsOwnDragsAndTrimModeWorkWithTextBarsOnTheRow) {
    Strip s({100, 400});
    // A title under the In grip and one along the whole clip.
    s.host({title("At In", 95, 110), title("Long", 100, 400)});
    // The grips above the bars still take their drags.
    s.press(s.at(100, -3));
    s.drag(s.at(120));
    s.release(s.at(120));
    EXPECT_NEAR(s.item->clipStart(), 120, 1);
    EXPECT_TRUE(s.strip->trimming());
    EXPECT_TRUE(s.selects.empty());
    EXPECT_TRUE(s.ranges.empty());
    // A scrub over the clip, above the bars.
    s.scrubs.clear();
    s.press(s.at(250));
    s.drag(s.at(260));
    s.release(s.at(260));
    EXPECT_EQ(s.scrubs.size(), 2u);
    EXPECT_TRUE(s.ranges.empty());
    // Dragging a bar in trim mode moves the title and leaves the clip and the mode alone.
    const ClosedRange clip = s.item->clip();
    s.press(s.onBars(250));
    s.drag(s.onBars(250, 8));
    s.release(s.onBars(250, 8));
    ASSERT_EQ(s.ranges.size(), 1u);
    EXPECT_EQ(s.item->clip(), clip);
    EXPECT_TRUE(s.strip->trimming());
    EXPECT_EQ(s.handleDrags, (std::vector<bool>{true, false}));
    // Escape still cancels the trim.
    s.key(Qt::Key_Escape);
    EXPECT_FALSE(s.strip->trimming());
    EXPECT_EQ(s.item->clip(), (ClosedRange{100, 400}));
}

}  // namespace
}  // namespace quarrow::app
