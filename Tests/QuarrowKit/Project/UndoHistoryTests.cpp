#include "QuarrowKit/Project/UndoHistory.h"

#include "UndoFakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace quarrow {
namespace {

using namespace std::chrono_literals;
using Field = detail::UndoHistoryCore::Field;
using Hold = detail::UndoHistoryCore::Hold;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A toy model: a value and a text are undoable; the selection is carried, never restored.
struct Snapshot {
    int value = 0;
    std::string text;
    int selection = 0;
    bool operator==(const Snapshot&) const = default;
};

class UndoHistoryTest : public ::testing::Test {
protected:
    UndoHistoryTest() {
        history = std::make_unique<UndoHistory<Snapshot>>(
            timer, 300ms, [this] { return model; },
            [this](const Snapshot& snapshot) { change([&](Snapshot& s) { s = snapshot; }); },
            [](const Snapshot& a, const Snapshot& b) { return a.value == b.value && a.text == b.text; },
            [](const Snapshot& old, const Snapshot& now) { return old.value != now.value ? "Set Value" : "Edit Text"; },
            [](Snapshot& old, const Snapshot& now) { old.selection = now.selection; });
    }

    // Every change of the model is announced to the history, as the application's change signals do.
    void change(const std::function<void(Snapshot&)>& edit) {
        edit(model);
        history->noteChange();
    }
    void setValue(int value) {
        change([&](Snapshot& s) { s.value = value; });
    }

    // The state after an edit, after undoing it and after redoing it.
    void expectSteps(int edited, int before, const std::string& name) {
        EXPECT_EQ(model.value, edited);
        EXPECT_TRUE(history->canUndo());
        EXPECT_EQ(history->undoActionName(), name);
        history->undo();
        EXPECT_EQ(model.value, before);
        EXPECT_TRUE(history->canRedo());
        EXPECT_EQ(history->redoActionName(), name);
        history->redo();
        EXPECT_EQ(model.value, edited);
        EXPECT_EQ(history->undoActionName(), name);
        EXPECT_FALSE(history->canRedo());
    }

    Snapshot model;
    testing::ManualTimer timer;
    testing::FakeUndoManager manager;
    std::unique_ptr<UndoHistory<Snapshot>> history;
};

TEST_F(UndoHistoryTest, EditsWithinTheSettleTimeMakeOneStep) {
    history->attach(&manager);
    setValue(1);
    timer.advance(0.1);
    setValue(2);
    timer.advance(0.1);
    setValue(3);
    timer.advance(0.29);
    EXPECT_EQ(manager.undoCount(), 0u);
    timer.advance(0.02);  // 0.3 s after the last edit
    EXPECT_EQ(manager.undoCount(), 1u);
    expectSteps(3, 0, "Set Value");
    timer.advance(5);  // the writes of undo and redo are no new steps
    EXPECT_EQ(manager.undoCount(), 1u);
    EXPECT_EQ(manager.redoCount(), 0u);
}

TEST_F(UndoHistoryTest, UndoBeforeTheEditSettlesRecordsItFirst) {
    history->attach(&manager);
    setValue(5);
    history->undo();
    EXPECT_EQ(model.value, 0);
    EXPECT_TRUE(history->canRedo());
    EXPECT_FALSE(history->canUndo());
    history->redo();
    EXPECT_EQ(model.value, 5);
    timer.advance(1);
    EXPECT_EQ(manager.undoCount(), 1u);
    expectSteps(5, 0, "Set Value");
}

TEST_F(UndoHistoryTest, ANewEditEmptiesTheRedoStack) {
    history->attach(&manager);
    setValue(1);
    timer.advance(1);
    history->undo();
    change([](Snapshot& s) { s.text = "new"; });
    history->redo();  // records the edit first, so there is nothing left to redo
    EXPECT_EQ(model.value, 0);
    EXPECT_EQ(model.text, "new");
    EXPECT_FALSE(history->canRedo());
    EXPECT_EQ(history->undoActionName(), "Edit Text");
}

TEST_F(UndoHistoryTest, CarriedPartsAreNeverStepsAndNeverRestored) {
    history->attach(&manager);
    change([](Snapshot& s) { s.selection = 4; });
    timer.advance(1);
    EXPECT_EQ(manager.undoCount(), 0u);

    change([](Snapshot& s) {
        s.value = 7;
        s.selection = 9;
    });
    timer.advance(1);
    history->undo();
    EXPECT_EQ(model.value, 0);
    EXPECT_EQ(model.selection, 9);
    history->redo();
    EXPECT_EQ(model.value, 7);
    EXPECT_EQ(model.selection, 9);
}

TEST_F(UndoHistoryTest, ADragIsOneStepHoweverLongItLasts) {
    history->attach(&manager);
    history->hold(Hold::pointer);
    for (int i = 1; i <= 20; ++i) {
        setValue(i);
        timer.advance(0.5);
    }
    EXPECT_EQ(manager.undoCount(), 0u);
    history->release(Hold::pointer);
    timer.advance(0.29);
    EXPECT_EQ(manager.undoCount(), 0u);
    timer.advance(0.02);
    EXPECT_EQ(manager.undoCount(), 1u);
    expectSteps(20, 0, "Set Value");
}

TEST_F(UndoHistoryTest, FlushRecordsAtOnceUnlessThePointerIsDown) {
    history->attach(&manager);
    history->hold(Hold::typing);
    change([](Snapshot& s) { s.text = "Ridge"; });
    history->flush();
    EXPECT_EQ(manager.undoCount(), 1u);
    EXPECT_EQ(history->undoActionName(), "Edit Text");

    history->hold(Hold::pointer);
    history->hold(Hold::typing);
    setValue(2);
    history->flush();
    timer.advance(1);
    EXPECT_EQ(manager.undoCount(), 1u);
    history->release(Hold::typing);  // already gone with the flush: schedules nothing
    EXPECT_EQ(timer.waiting(), 0u);
    history->release(Hold::pointer);
    timer.advance(0.3);
    EXPECT_EQ(manager.undoCount(), 2u);
    expectSteps(2, 0, "Set Value");
}

TEST_F(UndoHistoryTest, NestedWorkIsOneStep) {
    history->attach(&manager);
    history->beginWork();
    history->beginWork();
    setValue(1);
    history->endWork();
    timer.advance(1);
    setValue(2);
    timer.advance(1);
    EXPECT_EQ(manager.undoCount(), 0u);
    history->endWork();
    timer.advance(0.3);
    EXPECT_EQ(manager.undoCount(), 1u);
    history->endWork();  // more ends than begins: nothing
    EXPECT_EQ(timer.waiting(), 0u);
    expectSteps(2, 0, "Set Value");

    // Work that is still open is held even when the settle time passes again.
    history->beginWork();
    setValue(3);
    timer.advance(1);
    EXPECT_EQ(manager.undoCount(), 1u);
    history->endWork();
    timer.advance(0.3);
    expectSteps(3, 2, "Set Value");
}

// A reset (a project opened while earlier work is still open) must leave no bracket unheld: the work open
// across it holds on, and work begun after it holds too, until the outermost end.
TEST_F(UndoHistoryTest, WorkOpenAcrossAResetStaysHeldAndWorkBegunAfterItHolds) {
    history->attach(&manager);
    history->beginWork();
    history->reset();
    setValue(1);
    timer.advance(1);
    EXPECT_EQ(manager.undoCount(), 0u) << "the work open across the reset holds";
    history->beginWork();
    setValue(2);
    history->endWork();
    timer.advance(1);
    EXPECT_EQ(manager.undoCount(), 0u);
    history->endWork();
    timer.advance(0.3);
    expectSteps(2, 0, "Set Value");
}

// Undo during work takes back what the work changed so far, as one step; the work's end then records only what
// changes after the undo, so work that lands nothing leaves Redo offered.
TEST_F(UndoHistoryTest, UndoDuringWorkTakesBackItsEditsSoFarAndItsEndRecordsOnlyLaterOnes) {
    history->attach(&manager);
    setValue(1);
    timer.advance(0.3);
    for (const bool editAfter : {false, true}) {
        SCOPED_TRACE(editAfter ? "an edit after the undo" : "nothing after the undo");
        history->beginWork();
        setValue(2);
        history->undo();
        EXPECT_EQ(model.value, 1);
        EXPECT_EQ(history->redoActionName(), "Set Value");
        if (editAfter) change([](Snapshot& s) { s.text = "later"; });
        timer.advance(1);
        EXPECT_EQ(manager.undoCount(), 1u) << "held while the work is open";
        history->endWork();
        timer.advance(0.3);
        EXPECT_EQ(manager.undoCount(), editAfter ? 2u : 1u);
        EXPECT_EQ(history->canRedo(), !editAfter);
    }
}

TEST_F(UndoHistoryTest, EditsBeforeAttachingAreNoSteps) {
    setValue(4);
    timer.advance(1);
    history->undo();
    EXPECT_EQ(model.value, 4);
    EXPECT_EQ(timer.waiting(), 0u);

    history->attach(&manager);  // the current state is the base
    EXPECT_FALSE(history->canUndo());
    setValue(6);
    timer.advance(0.3);
    expectSteps(6, 4, "Set Value");
}

TEST_F(UndoHistoryTest, AttachingTheSameManagerAgainDoesNotStartOver) {
    history->attach(&manager);
    setValue(1);
    history->attach(&manager);
    timer.advance(0.3);
    EXPECT_EQ(manager.undoCount(), 1u);
}

TEST_F(UndoHistoryTest, ObservableStateNotifiesOnlyChanges) {
    std::vector<Field> changes;
    history->setOnChange([&](Field field) { changes.push_back(field); });
    history->attach(&manager);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(history->canUndo());
    EXPECT_EQ(history->undoActionName(), "");

    setValue(1);
    timer.advance(0.3);
    EXPECT_THAT(changes, ElementsAre(Field::canUndo, Field::undoActionName));
    changes.clear();
    history->refresh();
    EXPECT_TRUE(changes.empty());
    history->undo();
    EXPECT_THAT(changes,
                UnorderedElementsAre(Field::canUndo, Field::canRedo, Field::undoActionName, Field::redoActionName));
}

TEST_F(UndoHistoryTest, ItsStepsLeaveWithItFromTheManager) {
    history->attach(&manager);
    setValue(1);
    timer.advance(0.3);
    EXPECT_EQ(manager.observerCount(), 1u);

    testing::FakeUndoManager other;
    history->attach(&other);
    EXPECT_EQ(manager.undoCount(), 0u);
    EXPECT_EQ(manager.observerCount(), 0u);
    EXPECT_FALSE(history->canUndo());
    setValue(2);
    timer.advance(0.3);
    EXPECT_EQ(other.undoCount(), 1u);

    setValue(3);
    history.reset();  // a pending commit dies with the history
    EXPECT_EQ(other.undoCount(), 0u);
    EXPECT_EQ(other.observerCount(), 0u);
    EXPECT_EQ(timer.waiting(), 0u);
}

TEST_F(UndoHistoryTest, WithoutAManagerChangesAreAbsorbed) {
    history->attach(&manager);
    history->attach(nullptr);
    setValue(1);
    timer.advance(0.3);
    history->undo();
    EXPECT_EQ(model.value, 1);
    history->attach(&manager);
    setValue(2);
    timer.advance(0.3);
    expectSteps(2, 1, "Set Value");
}

}  // namespace
}  // namespace quarrow
