/*
 * Checks how tall the panel under the preview may be and how much of that height reaches the strip
 * inside it. Limits holds the column's height, the header's height, the visible lanes and whether
 * cropping is on. From these come a lower bound, set by the content, and an upper one, set by what
 * the preview must keep. The saved height is fitted between the two, and the strip's height is
 * then worked out from the panel's.
 */
#include "RideEditor/PanelHeights.h"

#include "RideEditor/LaneLayout.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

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
    // Under the header: the strip's 20 of headroom, its row and ruler (78), the lanes with 6 above them, 12
    // below.
    const Case cases[] = {
        {"no lanes, nothing saved: header + 20 + 78 + 12", 0, {800, 90, {}, false}, 200},
        {"lanes: their natural height + 84", -1, {800, 90, {K::lean, K::audio}, false}, 90 + 32 + 71 + 84},
        {"the preview keeps 45 % of a small column", 400, {300, 90, {}, false}, 165},
        {"and 160 of a large one", 900, {800, 90, {}, false}, 640},
        {"220 while cropping", 900, {800, 90, {}, true}, 580},
        {"a saved height under the content's minimum is raised", 100, {800, 90, {K::lean}, false}, 90 + 32 + 22 + 84},
        {"a saved height within the limits stays", 300, {800, 90, {}, false}, 300},
        {"when the limits cross the upper one wins", 0, {200, 90, {}, false}, 110},
        {"a saved height that is no number means none chosen", nan, {800, 90, {}, false}, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The upper bound is the column less the smaller of 45 % and 160: a column of 300 leaves
        // 300 - 135 = 165, one of 800 leaves 640. The lower bound is applied first and the upper
        // last, so a column of 200 gives 110 although the content needs 200.
        EXPECT_DOUBLE_EQ(panel::panelHeight(c.saved, c.limits), c.want);
    }
}

// The height the content asks for leaves the strip exactly its row, ruler and lanes at their natural
// heights, and the least height their minimum: nothing cut, nothing left over.
TEST(PanelHeights, TheContentHeightLeavesTheStripItsWholeColumn) {
    const std::vector<K> stacks[] = {{}, {K::lean, K::audio}, {K::scene, K::lean, K::gear}, {K::sounds}};
    for (const auto& kinds : stacks) {
        SCOPED_TRACE(kinds.size());
        // The column is tall enough that the upper bound never cuts the content's height here.
        const panel::Limits limits{2000, 104, kinds, false};
        const double fill = panel::stripFillHeight(panel::panelHeight(0, limits), limits.header);
        const double least = panel::stripFillHeight(limits.lower(), limits.header);
        // Without lanes the 6 above them is dropped too, so the strip is just its row and ruler,
        // and there is no lane height to compare.
        if (kinds.empty()) {
            EXPECT_DOUBLE_EQ(fill, strip::kRowAndRuler);
            EXPECT_DOUBLE_EQ(least, strip::kRowAndRuler);
        } else {
            EXPECT_EQ(strip::lanesHeight(fill), lanes::naturalHeight(kinds));
            EXPECT_EQ(strip::lanesHeight(least), lanes::minimumHeight(kinds));
        }
    }
}

TEST(PanelHeights, ClampsAndFillHeight) {
    const panel::Limits limits{800, 90, {}, false};
    EXPECT_DOUBLE_EQ(limits.upper(), 640);
    EXPECT_DOUBLE_EQ(limits.lower(), 200);
    EXPECT_DOUBLE_EQ(panel::clampPanel(350, limits), 350);  // a drag up 50 from 300
    EXPECT_DOUBLE_EQ(panel::clampPanel(std::numeric_limits<double>::infinity(), limits), 640);
    // Infinity still has a direction and ends at the upper bound; NaN has none and falls to the
    // lower one.
    EXPECT_DOUBLE_EQ(panel::clampPanel(std::numeric_limits<double>::quiet_NaN(), limits), 200);
    // The header and the 20 + 12 around the strip come off: 440 - 90 - 32 = 318. For a panel of
    // 100 that would be -22, held at 0.
    EXPECT_DOUBLE_EQ(panel::stripFillHeight(440, 90), 318);
    EXPECT_DOUBLE_EQ(panel::stripFillHeight(100, 90), 0);
    EXPECT_DOUBLE_EQ(panel::laneRoom({}), 78);
    EXPECT_DOUBLE_EQ(panel::minimumLaneRoom({K::scene}), 14 + 84);
}

}  // namespace
}  // namespace quarrow::app
