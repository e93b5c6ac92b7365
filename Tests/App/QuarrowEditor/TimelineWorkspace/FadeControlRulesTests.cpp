/*
 * Checks the arithmetic between a fade length in seconds and the slider's whole ticks, then sends
 * its results through a project's start and end fade, where StripProject also checks undo and
 * redo.
 */
#include "TimelineWorkspace/FadeControlRules.h"

#include "StripEditing.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using testing::StripProject;
using testing::TimelineState;

TEST(FadeControl, SliderPositionsAreTenthsWithinItsRange) {
    const struct {
        double seconds;
        int ticks;
        double back;
    } rows[] = {{1.5, 15, 1.5}, {0.2, 2, 0.2}, {4.0, 40, 4.0}, {0, 2, 0.2}, {9, 40, 4.0}, {1.26, 13, 1.3}};
    // Lengths outside the range come back changed: 0 s becomes tick 2 and 0.2 s, 9 s becomes tick
    // 40 and 4.0 s. 1.26 s is 12.6 ticks, so it rounds to 13 and returns as 1.3.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(fades::sliderTicks(row.seconds), row.ticks);
        EXPECT_EQ(fades::secondsOfTicks(row.ticks), row.back) << "exactly the tenth, for the stored value";
    }
}

TEST(FadeControl, SwitchingSetsTheStandardLengthOrNoneAsOneFadeStep) {
    StripProject p;
    p.addClips(2);
    p.expectEdit([&] { p.model.setStartFade(fades::switched(true, 1.0)); }, "Change Fade",
                 [](const TimelineState& s) {
                     EXPECT_EQ(s.startFade, 1.0);
                     EXPECT_TRUE(fades::isOn(s.startFade));
                 });
    p.expectEdit([&] { p.model.setEndFade(fades::secondsOfTicks(fades::sliderTicks(2.5))); }, "Change Fade",
                 [](const TimelineState& s) { EXPECT_EQ(s.endFade, 2.5); });
    p.expectEdit([&] { p.model.setStartFade(fades::switched(false, 1.0)); }, "Change Fade",
                 [](const TimelineState& s) {
                     // Off has no flag of its own in the state; it is a stored length of zero.
                     EXPECT_EQ(s.startFade, 0);
                     EXPECT_FALSE(fades::isOn(s.startFade));
                 });
}

}  // namespace
}  // namespace quarrow::app
