/*
 * Checks the arithmetic behind the transport controls: the frame and clock readout, the zoom
 * anchor and limits, the slider's mapping between position and visible span, and the zoom launch
 * option. slide and applyZoom write their result into the TrimViewport handed to them, where an
 * empty span stands for the whole ride.
 */
#include "RideEditor/TransportMath.h"
#include "Support/LaunchArguments.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

TEST(TransportMath, ReadoutCountsFramesOfTheRide) {
    struct Case {
        double time;
        double frameRate;
        std::int64_t frame;
        std::int64_t inSecond;
        const char* clock;
        const char* help;
    };
    // The frame is time × rate, rounded, and the frame in the second counts from the rounded frame
    // of the last whole second. For 3600.5 s, 107906.985 becomes 107907 and second 3600 starts at
    // 107892, leaving 15. Rates of 0 and 1 are replaced by 30. The clock cuts off instead of
    // rounding, so 0.99 s reads 0.9.
    const Case cases[] = {
        {2.5, 30, 75, 15, "0:02.5", "Frame 75 of the ride at 30.00 fps"},
        {2.5, 0, 75, 15, "0:02.5", "Frame 75 of the ride at 30.00 fps"},  // no usable rate
        {2.5, 1, 75, 15, "0:02.5", "Frame 75 of the ride at 30.00 fps"},
        // 29.97: 0.99 s is frame 30 (29.67 rounded), all of it within second 0.
        {0.99, 29.97, 30, 30, "0:00.9", "Frame 30 of the ride at 29.97 fps"},
        // Just after 1 s the second starts at frame 30 (29.97 rounded): never below 0.
        {1.001, 29.97, 30, 0, "0:01.0", "Frame 30 of the ride at 29.97 fps"},
        {3600.5, 29.97, 107907, 15, "1:00:00.5", "Frame 107907 of the ride at 29.97 fps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const auto r = transport::readout(c.time, c.frameRate);
        EXPECT_EQ(r.frame, c.frame);
        EXPECT_EQ(r.frameInSecond, c.inSecond);
        EXPECT_EQ(r.clock, c.clock);
        EXPECT_EQ(r.help, c.help);
    }
    // Values the player never gives must still read as something.
    for (const double wild : {std::numeric_limits<double>::quiet_NaN(), 1e300, -5.0}) {
        // Converting a NaN or an out-of-range double to an integer is undefined in C++, so the
        // value has to be bounded first.
        const auto r = transport::readout(wild, 30);
        EXPECT_GE(r.frameInSecond, 0);
        EXPECT_FALSE(r.clock.empty());
    }
}

TEST(TransportMath, ZoomKeepsThePlayheadWhenVisibleElseTheMiddle) {
    EXPECT_DOUBLE_EQ(transport::zoomAnchor({10, 20}, 12), 12);
    EXPECT_DOUBLE_EQ(transport::zoomAnchor({10, 20}, 20), 20);
    EXPECT_DOUBLE_EQ(transport::zoomAnchor({10, 20}, 25), 15);
    // The limit lies just above the 3 s minimum; with no span the ride's own length is compared.
    EXPECT_FALSE(transport::canZoomIn(3.01, 300));
    EXPECT_TRUE(transport::canZoomIn(3.02, 300));
    EXPECT_FALSE(transport::canZoomIn(std::nullopt, 3.01));  // a short ride shown whole
    EXPECT_TRUE(transport::canZoomIn(std::nullopt, 60));
}

TEST(TransportMath, TheSliderIsLogarithmicFromTheWholeRideToThreeSeconds) {
    // The span is duration × (3 / duration)^position: 300 × 0.01^0.5 = 30. sliderPosition inverts
    // this, and for a 3 s ride that would divide zero by zero, hence the fixed 0.
    EXPECT_DOUBLE_EQ(transport::spanAt(0, 300), 300);
    EXPECT_NEAR(transport::spanAt(1, 300), 3, 1e-9);
    EXPECT_NEAR(transport::spanAt(0.5, 300), 30, 1e-9);
    EXPECT_NEAR(transport::sliderPosition(30, 300), 0.5, 1e-12);
    EXPECT_EQ(transport::sliderPosition(std::nullopt, 300), 0);
    EXPECT_EQ(transport::sliderPosition(3, 3), 0);  // a ride of 3 s or less

    TrimViewport viewport;
    transport::slide(viewport, 0.5, 150, 300);
    ASSERT_TRUE(viewport.span());
    EXPECT_NEAR(*viewport.span(), 30, 1e-9);
    // The viewport still has the 30 s span, so this call must clear it: the computed 298.6 s is
    // near enough to the whole ride.
    transport::slide(viewport, 0.001, 150, 300);
    EXPECT_FALSE(viewport.span()) << "the bottom of the slider shows the whole ride";
    transport::slide(viewport, 0.7, 1, 3);
    EXPECT_FALSE(viewport.span()) << "a 3 s ride does not zoom";
}

TEST(TransportMath, ZoomOptionReadsOnlyTheFirstFiniteValue) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<double> want;
    };
    const Case cases[] = {
        {{"olvara", "--zoom=20"}, 20},
        {{"olvara", "--zoom=abc"}, std::nullopt},
        {{"olvara", "--zoom=nan"}, std::nullopt},
        {{"olvara", "--zoom=inf"}, std::nullopt},
        {{"olvara", "--zoom=-inf"}, std::nullopt},
        {{"olvara", "--zoom=abc", "--zoom=20"}, std::nullopt},  // only the first is looked at
        {{"olvara", "--zoom", "20"}, std::nullopt},             // the joined form only
        {{"olvara"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(transport::zoomOption(LaunchArguments(c.arguments)), c.want);
    }
}

TEST(TransportMath, ZoomOptionStartsAQuarterSpanBeforeIn) {
    struct Case {
        double in;
        double wantStart;
    };
    // The start is In less a quarter of the 20 s span: 30 - 5 = 25, while 3 - 5 is held at 0.
    for (const Case c : {Case{3, 0}, Case{30, 25}}) {
        SCOPED_TRACE(c.in);
        TrimViewport viewport;
        transport::applyZoom(viewport, 20, c.in, 60);
        ASSERT_TRUE(viewport.span());
        EXPECT_DOUBLE_EQ(*viewport.span(), 20);
        EXPECT_DOUBLE_EQ(viewport.start(), c.wantStart);
    }
}

}  // namespace
}  // namespace quarrow::app
