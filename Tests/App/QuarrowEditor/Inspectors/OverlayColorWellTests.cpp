/*
 * Checks how a picked colour's components become an OverlayColor: three or four are read as red,
 * green and blue, one or two as a grey level for all three, none gives orange, and the stored
 * alpha is 1 in each case.
 */
#include "Inspectors/OverlayColorWell.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::app {
namespace {

TEST(OverlayColorWell, APickIsStoredOpaqueAndAPickWithoutComponentsFallsBackToOrange) {
    struct Row {
        std::vector<double> components;
        OverlayColor expected;
    };
    const std::vector<Row> rows = {
        {{0.2, 0.4, 0.6, 0.3}, {0.2, 0.4, 0.6, 1.0}},  // a see-through pick stays opaque
        {{0.2, 0.4, 0.6}, {0.2, 0.4, 0.6, 1.0}},
        {{0.7, 1.0}, {0.7, 0.7, 0.7, 1.0}},  // grey with alpha
        {{0.7}, {0.7, 0.7, 0.7, 1.0}},
        {{}, {1.0, 0.5, 0.0, 1.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.components.size());
        EXPECT_EQ(overlayColor(row.components), row.expected);
    }
}

}  // namespace
}  // namespace quarrow::app
