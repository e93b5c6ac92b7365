/*
 * Checks the wording and visibility decisions of the compare workspace through plain function
 * calls, with no widget involved. Mark counts, ride entries and the status line are compared as
 * values, and the last test adds rides to a model one at a time to find where the empty state
 * ends.
 */
#include "CompareWorkspace/CompareViewRules.h"

#include "ApplicationModel/RideItem.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

TEST(CompareViewRulesTest, OneMarkIsSingularZeroAndMoreArePlural) {
    EXPECT_EQ(compare::markCountText(0), "0 marks");
    EXPECT_EQ(compare::markCountText(1), "1 mark");
    EXPECT_EQ(compare::markCountText(2), "2 marks");
    EXPECT_EQ(compare::markCountText(11), "11 marks");
}

// The date is asserted empty first, so the two trailing spaces can only be the separator between
// name and date: it stays even when nothing follows it.
TEST(CompareViewRulesTest, ARideWithoutAStartDateIsItsNameAndTwoSpaces) {
    testing::RideShape shape;
    shape.name = "Morning lap";
    const RideItem item(testing::makeRide(shape));
    ASSERT_EQ(item.dateText(), "");
    EXPECT_EQ(compare::rideEntryText(item), "Morning lap  ");
}

TEST(CompareViewRulesTest, TheStatusLineShowsTheFirstThatApplies) {
    RideAlignment manual;
    manual.method = RideAlignment::Method::manual;
    manual.marks = {SyncMark(3, 3), SyncMark(8, 8)};
    manual.aEnd = 10;
    RideAlignment gps;
    using Kind = compare::StatusContent::Kind;
    struct Row {
        const char* name;
        std::optional<RideAlignment> alignment;
        bool aligning;
        std::optional<std::string> error;
        Kind kind;
        std::string symbol;
    };
    // Rows run from the highest priority to the lowest, each dropping the input that won before:
    // the error beats a running alignment, which beats a finished result, and with none of them
    // the kind is none.
    const std::vector<Row> rows = {
        {"error over all", manual, true, "No GPS telemetry: B has no GPS", Kind::error,
         "exclamationmark.triangle.fill"},
        {"aligning over a result", manual, true, std::nullopt, Kind::aligning, ""},
        {"marks", manual, false, std::nullopt, Kind::aligned, "flag.checkered"},
        {"GPS", gps, false, std::nullopt, Kind::aligned, "location.north.line.fill"},
        {"nothing", std::nullopt, false, std::nullopt, Kind::none, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto content = compare::statusContent(row.alignment, row.aligning, row.error, UnitSystem::imperial);
        EXPECT_EQ(content.kind, row.kind);
        EXPECT_EQ(content.symbol, row.symbol);
        std::string text;
        // The expected text comes from the row itself: an error passes through word for word, a
        // result uses its own summary in the same units, and none leaves the text empty.
        if (row.kind == Kind::error) text = *row.error;
        if (row.kind == Kind::aligning) text = "Aligning by GPS…";  // also for marks
        if (row.kind == Kind::aligned) text = row.alignment->summary(UnitSystem::imperial);
        EXPECT_EQ(content.text, text);
    }
}

TEST(CompareViewRulesTest, TheWorkspaceNeedsTwoRides) {
    testing::ModelFixture f;
    EXPECT_TRUE(compare::showsEmptyState(f.model));
    f.addRide(10);
    EXPECT_TRUE(compare::showsEmptyState(f.model));
    f.addRide(10);
    EXPECT_FALSE(compare::showsEmptyState(f.model));
}

}  // namespace
}  // namespace quarrow::app
