/*
 * Checks the state behind zooming and scrolling the trim strip: a start, and an optional span in
 * seconds where no value means the whole ride. Calls that are given the duration keep the start
 * inside the ride at once, while setStart knows no duration, so window applies the limits when it
 * is read. Each field that really changes is announced through the changed signal.
 */
#include "RideEditor/TrimViewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace quarrow::app {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(TrimViewportTest, WindowOfShortAndShrunkenRides) {
    TrimViewport viewport;
    // The window stays at least 0.1 s long even for an empty or negative duration, so its length
    // can be divided by.
    for (const double duration : {0.0, -3.0, 0.05}) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(viewport.window(duration), (ClosedRange{0, 0.1}));
    }
    // Neither call is told a duration, so 95 cannot be limited here. window(60) moves it to 60 −
    // 10 = 50 and keeps the span.
    viewport.setSpan(10);
    viewport.setStart(95);
    // The ride got shorter than where the window starts: it still ends at the ride's end.
    EXPECT_EQ(viewport.window(60), (ClosedRange{50, 60}));
}

// The start is the anchor less its fraction of the new span. In the first row the span 2 is raised
// to 3 and the start is 30 − 0.5 × 3 = 28.5. In the last one the start may be at most 60 − 20 =
// 40.
TEST(TrimViewportTest, SetSpanLimitsAndAnchors) {
    struct Case {
        std::optional<double> span;
        double anchor;
        std::optional<double> wantSpan;
        double wantStart;
    };
    const Case cases[] = {
        {2, 30, 3, 28.5},           // never narrower than 3 s; anchor at fraction 0.5 of 0 … 60
        {59, 30, std::nullopt, 0},  // 59 ≥ 0.98 × 60 shows the whole ride
        {std::nullopt, 30, std::nullopt, 0},
        {20, 65, 20, 40},  // an anchor past the end keeps its fraction, pushed back inside the ride
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        TrimViewport viewport;
        viewport.setSpan(c.span, c.anchor, 60);
        EXPECT_EQ(viewport.span(), c.wantSpan);
        EXPECT_DOUBLE_EQ(viewport.start(), c.wantStart);
    }

    TrimViewport viewport;
    viewport.setSpan(20, 50, 100);
    EXPECT_DOUBLE_EQ(viewport.start(), 40);
    // Zooming in again around a time in the window keeps that time at the same fraction.
    viewport.setSpan(10, 45, 100);
    // 45 lies a quarter into 40 … 60, so the start is 45 − 0.25 × 10.
    EXPECT_DOUBLE_EQ(viewport.start(), 42.5);
    EXPECT_DOUBLE_EQ((45 - 42.5) / 10, (45 - 40) / 20.0);
}

// The span leaves room around the clip and is at least 10 s: 4 s gives 10, 8 s gives 12. The start
// is the clip's centre less half the span, 22 − 5 = 17, kept inside the ride, so 2 − 5 = −3
// becomes 0. In the last row 10 ≥ 0.98 × 10.2 = 9.996 shows the whole ride.
TEST(TrimViewportTest, FitCentresTheClip) {
    struct Case {
        ClosedRange clip;
        double duration;
        std::optional<double> wantSpan;
        double wantStart;
    };
    const Case cases[] = {
        {{20, 24}, 60, 10, 17},          {{0, 4}, 60, 10, 0}, {{50, 58}, 60, 12, 48}, {{0, 8}, 10, std::nullopt, 0},
        {{1, 2}, 10.2, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip.lower);
        TrimViewport viewport;
        // An earlier start must leave no trace, above all when the whole ride is shown and the
        // start has to return to 0.
        viewport.setStart(3);
        viewport.fit(c.clip, c.duration);
        EXPECT_EQ(viewport.span(), c.wantSpan);
        EXPECT_DOUBLE_EQ(viewport.start(), c.wantStart);
    }
}

TEST(TrimViewportTest, RevealPagesOnlyWhenOutside) {
    TrimViewport viewport;
    // With the whole ride shown, 80 is visible already and nothing moves.
    viewport.reveal(80, 100);
    EXPECT_FALSE(viewport.span());
    EXPECT_EQ(viewport.start(), 0);

    viewport.setSpan(10);
    viewport.setStart(20);
    viewport.reveal(25, 100);
    EXPECT_EQ(viewport.start(), 20);
    // Paging forward puts the time a tenth into the window, 31 − 1 = 30; paging back puts it nine
    // tenths in, 45 − 9 = 36. The ride's ends limit both: 98.5 becomes 90 and 5 − 9 = −4 becomes
    // 0.
    viewport.reveal(31, 100);
    EXPECT_DOUBLE_EQ(viewport.start(), 30);
    viewport.reveal(99.5, 100);
    EXPECT_DOUBLE_EQ(viewport.start(), 90);
    viewport.reveal(5, 100);
    EXPECT_DOUBLE_EQ(viewport.start(), 0);
    viewport.setStart(50);
    viewport.reveal(45, 100);
    EXPECT_DOUBLE_EQ(viewport.start(), 36);
}

TEST(TrimViewportTest, NotFiniteValuesChangeNothing) {
    TrimViewport viewport;
    viewport.setSpan(20, 50, 100);
    int notices = 0;
    // Connected after the first zoom so that its notices are not counted. NaN is unequal even to
    // itself, so a plain "is it different" test would take it for a change.
    QObject::connect(&viewport, &TrimViewport::changed, [&] { ++notices; });
    viewport.setSpan(nan, 50, 100);
    viewport.setSpan(10, nan, 100);
    viewport.setSpan(10, 50, nan);
    viewport.setSpan(std::optional<double>(nan));
    viewport.setStart(std::numeric_limits<double>::infinity());
    viewport.fit({nan, 4}, 60);
    viewport.reveal(nan, 100);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(viewport.window(100), (ClosedRange{40, 60}));
}

TEST(TrimViewportTest, NotifiesOnlyOnChange) {
    TrimViewport viewport;
    int spans = 0;
    int starts = 0;
    QObject::connect(&viewport, &TrimViewport::changed,
                     [&](TrimViewport::Field field) { (field == TrimViewport::Field::span ? spans : starts) += 1; });
    viewport.setSpan(std::nullopt);
    viewport.setStart(0);
    // The first call changes both fields, the start from 0 to 40. The second finds 50 in the
    // middle of 40 … 60 and arrives at the same start, so it sends nothing.
    viewport.setSpan(20, 50, 100);
    viewport.setSpan(20, 50, 100);
    EXPECT_EQ(spans, 1);
    EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace quarrow::app
