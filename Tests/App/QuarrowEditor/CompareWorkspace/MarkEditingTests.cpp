#include "CompareWorkspace/MarkEditing.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/ComparePair.h"
#include "ApplicationModel/UndoTracker.h"
#include "CompareWorkspace/MarkPlayback.h"
#include "Platform/Media/FrameStepper.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;
using Times = std::vector<std::pair<double, double>>;

Times times(const std::vector<SyncMark>& marks) {
    Times pairs;
    for (const auto& mark : marks) pairs.emplace_back(mark.a, mark.b);
    return pairs;
}

std::vector<SyncMark> marksAt(const Times& pairs) {
    std::vector<SyncMark> marks;
    for (const auto& [a, b] : pairs) marks.emplace_back(a, b);
    return marks;
}

/// A pair of rides with its history bound to a real undo manager.
struct MarkedPair : ModelFixture {
    UndoManager manager;
    MarkedPair() {
        UndoTracker::of(model).history().attach(&manager);
        model.setCompareAID(addRide(120)->id());
        model.setCompareBID(addRide(120)->id());
        model.setNameA("Ana");
        settle();
    }
    ~MarkedPair() { UndoTracker::of(model).history().attach(nullptr); }
    void settle() { scheduler.advance(0.3); }
    void undo() { UndoTracker::of(model).history().undo(); }
    void redo() { UndoTracker::of(model).history().redo(); }
};

// Adding a mark: refused within 0.05 s of a stored one in ride A only, else stored in order and numbered by
// its place; checked after the edit, after undo and after redo.
TEST(MarkEditing, AddsAMarkUnlessRideAHasOneWithinAFiftiethOfASecondAndNumbersItByItsPlace) {
    struct Row {
        const char* name;
        Times before;
        double a, b;
        std::optional<int> number;
        std::string toast;
        Times after;
    };
    const std::string refused = "There's already a mark at this point in Ana";
    const std::vector<Row> rows = {
        {"first", {}, 3, 4, 1, "Start mark set", {{3, 4}}},
        {"0.049 s after", {{0, 0}}, 0.049, 5, std::nullopt, refused, {{0, 0}}},
        {"0.049 s before", {{10, 10}}, 9.951, 5, std::nullopt, refused, {{10, 10}}},
        {"exactly 0.05 s after", {{0, 0}}, 0.05, 5, 2, "Mark 2 added", {{0, 0}, {0.05, 5}}},
        {"same time in B", {{10, 12}}, 10.2, 12, 2, "Mark 2 added", {{10, 12}, {10.2, 12}}},
        {"near only in B", {{10, 12}}, 30, 12.01, 2, "Mark 2 added", {{10, 12}, {30, 12.01}}},
        {"between", {{10, 12}, {20, 22}}, 15, 1, 2, "Mark 2 added", {{10, 12}, {15, 1}, {20, 22}}},
        {"before the start", {{10, 12}, {20, 22}}, 5, 30, 1, "Start mark set", {{5, 30}, {10, 12}, {20, 22}}},
        {"last", {{10, 12}, {20, 22}}, 40, 41, 3, "Mark 3 added", {{10, 12}, {20, 22}, {40, 41}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MarkedPair p;
        p.model.setCompareMarks(marksAt(row.before));
        p.settle();
        const auto steps = p.manager.undoCount();

        EXPECT_EQ(addMark(p.model, row.a, row.b), row.number);
        EXPECT_EQ(p.model.toast(), row.toast);
        EXPECT_EQ(times(p.model.compareMarks()), row.after);
        p.settle();
        if (!row.number) {
            EXPECT_EQ(p.manager.undoCount(), steps);  // nothing was stored
            continue;
        }
        ASSERT_EQ(p.manager.undoCount(), steps + 1);
        p.undo();
        EXPECT_EQ(times(p.model.compareMarks()), row.before);
        p.redo();
        EXPECT_EQ(times(p.model.compareMarks()), row.after);
    }
}

TEST(MarkEditing, TheToastClearsItselfTwoSecondsLater) {
    MarkedPair p;
    addMark(p.model, 3, 4);
    p.scheduler.advance(1.9);
    EXPECT_EQ(p.model.toast(), "Start mark set");
    p.scheduler.advance(0.2);
    EXPECT_EQ(p.model.toast(), std::nullopt);
}

// Deleting a mark leaves the others in order: the next one becomes the start; the last one gone brings
// back the first texts.
TEST(MarkEditing, DeletingAMarkRenumbersTheRestThroughUndoAndRedo) {
    MarkedPair p;
    p.model.setCompareMarks(marksAt({{5, 6}, {10, 12}, {20, 22}}));
    p.settle();
    const std::vector<SyncMark> before = p.model.compareMarks();

    deleteMark(p.model, before[0].id);
    EXPECT_EQ(times(p.model.compareMarks()), (Times{{10, 12}, {20, 22}}));
    EXPECT_EQ(p.model.compareMarks()[0].id, before[1].id);  // the old Mark 2 is now the start
    p.settle();
    p.undo();
    EXPECT_EQ(times(p.model.compareMarks()), (Times{{5, 6}, {10, 12}, {20, 22}}));
    p.redo();
    EXPECT_EQ(times(p.model.compareMarks()), (Times{{10, 12}, {20, 22}}));

    deleteMark(p.model, base::Uuid::random());  // no such mark
    EXPECT_EQ(times(p.model.compareMarks()), (Times{{10, 12}, {20, 22}}));
    for (const SyncMark& mark : p.model.compareMarks()) deleteMark(p.model, mark.id);
    EXPECT_THAT(p.model.compareMarks(), ::testing::IsEmpty());
    EXPECT_EQ(addMarkTitle(p.model.compareMarks().size()), "Add Start Mark");
}

// With only ride A chosen the marks belong to the pair (A, none); the swap mirrors them to (none, A), and the
// spacing rule then reads the mirrored times in ride A.
TEST(MarkEditing, MarksOfAPairWithOnlyRideAFollowTheSwapMirrored) {
    ModelFixture f;
    f.model.setCompareAID(f.addRide(60)->id());
    ASSERT_EQ(addMark(f.model, 3, 5), 1);
    ASSERT_EQ(addMark(f.model, 8, 9), 2);

    swapCompareRides(f.model);
    EXPECT_FALSE(f.model.compareAID());
    EXPECT_EQ(times(f.model.compareMarks()), (Times{{5, 3}, {9, 8}}));
    EXPECT_EQ(addMark(f.model, 5.03, 20), std::nullopt);
    EXPECT_EQ(addMark(f.model, 3.02, 20), 1);
    EXPECT_EQ(times(f.model.compareMarks()), (Times{{3.02, 20}, {5, 3}, {9, 8}}));

    swapCompareRides(f.model);
    EXPECT_EQ(times(f.model.compareMarks()), (Times{{3, 5}, {8, 9}, {20, 3.02}}));
}

TEST(MarkEditing, PlayersOpenAtTheLatestMarkElseAtAsInPointAndTheStartOfB) {
    EXPECT_EQ(markEditorStartA({}, 12.5), 12.5);
    EXPECT_EQ(markEditorStartB({}), 0);
    // Sorted by the model: the last is the latest in ride A, whatever its time in B.
    const auto marks = marksAt({{3, 40}, {8, 9}});
    EXPECT_EQ(markEditorStartA(marks, 12.5), 8);
    EXPECT_EQ(markEditorStartB(marks), 9);
}

TEST(MarkEditing, Texts) {
    EXPECT_EQ(addMarkTitle(0), "Add Start Mark");
    EXPECT_EQ(addMarkTitle(1), "Add Checkpoint");
    EXPECT_THAT(markHint(0), ::testing::StartsWith("Scrub both videos to the same spot"));
    EXPECT_THAT(markHint(2), ::testing::StartsWith("Add checkpoints further along the trail"));
    EXPECT_EQ(markChipTitle(0), "Start");
    EXPECT_EQ(markChipTitle(1), "Mark 2");
    EXPECT_EQ(markChipTitle(9), "Mark 10");
    EXPECT_EQ(markChipTimes(SyncMark(12.4, 15)), "A 0:12.4 ↔ B 0:15.0");
    EXPECT_EQ(markChipTimes(SyncMark(65.3, 3725.05)), "A 1:05.3 ↔ B 1:02:05.0");
}

TEST(MarkEditing, BackOneSecondStopsAtZeroAndTimesThatAreNotFiniteCountAsZero) {
    struct Row {
        double at, back;
    };
    for (const Row row : {Row{0.4, 0}, Row{0, 0}, Row{1, 0}, Row{5.25, 4.25}}) {
        SCOPED_TRACE(row.at);
        EXPECT_DOUBLE_EQ(backOneSecond(row.at), row.back);
    }
    EXPECT_EQ(reportedSeconds(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(reportedSeconds(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(reportedSeconds(7.5), 7.5);
}

TEST(MarkPlayback, RenderSizeKeepsTheShapeWithinTheLongSideAndEvenSides) {
    struct Row {
        base::Size display, render;
    };
    const std::vector<Row> rows = {
        {{3840, 2160}, {1280, 720}}, {{1080, 1920}, {720, 1280}}, {{2704, 1520}, {1280, 720}},
        {{640, 480}, {640, 480}},    {{641, 361}, {642, 362}},    {{0, 0}, {2, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.display.width << " × " << row.display.height);
        EXPECT_EQ(markPlayerRenderSize(row.display), row.render);
    }
}

// The player's item is the whole ride on the grid of its frame rate, with a picture of the ride's shape.
TEST(MarkPlayback, PlaysTheWholeRideOnItsOwnFrameGrid) {
    const auto ride = Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
    const media::PlayerItem item = markPlayerItem(ride);
    ASSERT_TRUE(item.composition && item.videoComposition);
    EXPECT_NEAR(item.end().seconds(), ride->duration(), 0.001);
    EXPECT_NEAR(1 / item.videoComposition->frameDuration.seconds(), ride->frameRate(), 0.01);
    const base::Size render = markPlayerRenderSize(ride->displaySize());
    EXPECT_EQ(item.videoComposition->renderSize.width, render.width);
    EXPECT_EQ(item.videoComposition->renderSize.height, render.height);

    // A step lands on the next picture of the 29.97 fps source, exactly.
    media::FrameStepper stepper(item.composition, item.videoComposition);
    const media::MediaTime frame(1001, 30000);
    EXPECT_EQ(stepper.step(media::MediaTime(), 1), frame);
    EXPECT_EQ(stepper.step(frame * 100, -1), frame * 99);
}

}  // namespace
}  // namespace quarrow::app
