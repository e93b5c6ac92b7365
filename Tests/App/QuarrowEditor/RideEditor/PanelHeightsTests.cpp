#include "RideEditor/PanelHeights.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarrow::app {
namespace {

using K = DataLaneKind;

TEST(PanelHeights, TheSavedHeightIsKeptWithinWhatTheColumnAllows) {
    struct Case {
        const char* what;
        double saved;
        panel::Limits limits;
        double want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"no lanes, nothing saved: header + 26 + 78", 0, {800, 90, {}, false}, 194},
        {"lanes: their natural height + 84", -1, {800, 90, {K::lean, K::audio}, false}, 90 + 26 + 71 + 84},
        {"the preview keeps 45 % of a small column", 400, {300, 90, {}, false}, 165},
        {"and 160 of a large one", 900, {800, 90, {}, false}, 640},
        {"220 while cropping", 900, {800, 90, {}, true}, 580},
        {"a saved height under the content's minimum is raised", 100, {800, 90, {K::lean}, false}, 90 + 26 + 22 + 84},
        {"a saved height within the limits stays", 300, {800, 90, {}, false}, 300},
        {"when the limits cross the upper one wins", 0, {200, 90, {}, false}, 110},
        {"a saved height that is no number means none chosen", nan, {800, 90, {}, false}, 194},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(panel::panelHeight(c.saved, c.limits), c.want);
    }
}

TEST(PanelHeights, ClampsAndFillHeight) {
    const panel::Limits limits{800, 90, {}, false};
    EXPECT_DOUBLE_EQ(limits.upper(), 640);
    EXPECT_DOUBLE_EQ(limits.lower(), 194);
    EXPECT_DOUBLE_EQ(panel::clampPanel(350, limits), 350);  // a drag up 50 from 300
    EXPECT_DOUBLE_EQ(panel::clampPanel(std::numeric_limits<double>::infinity(), limits), 640);
    EXPECT_DOUBLE_EQ(panel::clampPanel(std::numeric_limits<double>::quiet_NaN(), limits), 194);
    EXPECT_DOUBLE_EQ(panel::stripFillHeight(300, 90), 184);
    EXPECT_DOUBLE_EQ(panel::stripFillHeight(100, 90), 0);
    EXPECT_DOUBLE_EQ(panel::laneRoom({}), 78);
    EXPECT_DOUBLE_EQ(panel::minimumLaneRoom({K::scene}), 14 + 84);
}

}  // namespace
}  // namespace quarrow::app
