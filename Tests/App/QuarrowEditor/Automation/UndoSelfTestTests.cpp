/*
 * Runs the undo self-test against a sample model, a fake host and a recording output, and judges
 * it mainly by the lines it prints. Time moves only when a test advances the scheduler, so waits
 * of minutes pass at once and a test can act in the middle of one. The self-test gets past its
 * opening wait only once an undo manager is attached to the model's history, which each test does,
 * delays or omits. What the project holds and whether a field has focus then decide which steps
 * are expected.
 */
#include "Automation/UndoSelfTest.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Automation/RunSleeps.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/FakeAutomationHost.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingOutput.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

/// A model with the window's undo manager bound to its history, and the self-test's surroundings.
struct SelfTest : testing::ModelFixture {
    UndoManager manager;
    testing::FakeAutomationHost host{scheduler};
    testing::RecordingOutput output;
    // Declared before sleeps, which is given its address, so it is destroyed after sleeps.
    QObject context;
    RunSleeps sleeps{scheduler, &context};
    bool done = false;

    // This gives the manager to the host only. The history stays unattached until bind(), which is
    // why a run without bind() still reports "no undo manager".
    SelfTest() { host.manager = &manager; }
    // The manager is a member here while the model is inherited, so the manager is destroyed
    // first. Detaching in the destructor body, when both still exist, keeps the history from
    // pointing at a dead manager.
    ~SelfTest() { UndoTracker::of(model).history().attach(nullptr); }

    void bind() { UndoTracker::of(model).history().attach(&manager); }
    /// A project name field that holds the history back while it is typed in, as the window's input watch does.
    void focusField() {
        host.fieldFocused = true;
        host.onTyping = [this](const std::string&) {
            UndoTracker::of(model).history().hold(UndoHistory<ProjectSnapshot>::Hold::typing);
        };
        host.onEndEditing = [this] {
            UndoTracker::of(model).history().release(UndoHistory<ProjectSnapshot>::Hold::typing);
        };
    }
    void run() {
        UndoSelfTest::run(model, &host, sleeps, output, [this] { done = true; });
        scheduler.advance(300);
    }
    /// Each line after "undo: " that reports a step: its name and its step count.
    std::vector<std::pair<std::string, int>> steps() const {
        // The whole line must match, with "steps" right after the number. A line ending in "(1 new
        // step)" therefore does not count, so leaving the field adds an undo step but no entry
        // here.
        static const std::regex step(R"(undo: (.+) → “.*” \((\d+) steps.*)");
        std::vector<std::pair<std::string, int>> found;
        std::smatch match;
        for (const auto& line : output.lines())
            if (std::regex_match(line, match, step)) found.emplace_back(match[1], std::stoi(match[2]));
        return found;
    }
    std::vector<std::string> tail(std::size_t n) const {
        const auto lines = output.lines();
        // The clamp returns all lines when there are fewer than n: with 3 lines and n = 4 it
        // starts at the first one.
        return {lines.end() - static_cast<long>(std::min(n, lines.size())), lines.end()};
    }
};

TEST(UndoSelfTest, WithoutAnUndoManagerItWaitsFiveSecondsThenSaysSoAndEditsNothing) {
    SelfTest t;
    const auto overlay = t.model.overlay();
    UndoSelfTest::run(t.model, &t.host, t.sleeps, t.output, [&] { t.done = true; });
    // 4.9 s is still inside the wait and 0.2 s more makes 5.1 s, so the two checks stand on either
    // side of the five-second limit.
    t.scheduler.advance(4.9);
    EXPECT_THAT(t.output.entries, IsEmpty());
    t.scheduler.advance(0.2);
    EXPECT_TRUE(t.done);
    EXPECT_EQ(t.output.entries, (std::vector<std::string>{"undo: no undo manager", testing::RecordingOutput::kFlush}));
    EXPECT_EQ(t.model.overlay(), overlay);
    EXPECT_EQ(t.model.timelines().size(), 1u);
}

TEST(UndoSelfTest, AnEmptyProjectMakesFourStepsAndUndoesBackToWhereItWas) {
    SelfTest t;
    // Started by hand instead of through run(), because the manager has to be bound partway
    // through the wait.
    UndoSelfTest::run(t.model, &t.host, t.sleeps, t.output, [&] { t.done = true; });
    t.scheduler.advance(1.05);
    t.bind();  // the window binds its manager during the wait: the test goes on at once
    t.scheduler.advance(300);
    ASSERT_TRUE(t.done);
    const auto lines = t.output.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "undo: the window's undo manager: true");
    EXPECT_EQ(lines[1], "undo: Edit menu: “Undo” Ctrl+Z");
    EXPECT_THAT(t.steps(), ElementsAre(std::pair<std::string, int>{"move a widget", 1},
                                       std::pair<std::string, int>{"drag widgets bigger", 2},
                                       std::pair<std::string, int>{"new timeline", 3},
                                       std::pair<std::string, int>{"rename it", 4}));
    // No field is focused, so the typing part adds no step and the undo covers just the four edits
    // above.
    EXPECT_THAT(t.tail(4),
                ElementsAre("undo: a text field being edited is QLineEdit: false",
                            StartsWith("undo: undid 4 of 4: back as opened true"),
                            StartsWith("undo: redid: as edited true, edited true, open timeline “Undo Test”"),
                            "undo: done: back as opened true"));
    // Every line is flushed at once.
    EXPECT_EQ(t.output.entries.size(), 2 * lines.size());
}

TEST(UndoSelfTest, ARideProjectRunsEveryStepAndTheTypingTestAddsOne) {
    SelfTest t;
    const auto first = t.addRide(60);
    const auto second = t.addRide(60);
    TimelineSet::of(t.model).addToTimeline(first, false);
    TimelineSet::of(t.model).addToTimeline(second, false);
    t.bind();
    // Commits the setup edits first, so that clearing the manager below removes them too. Left
    // pending, they could land as a step during the run and shift the counts, which must start at
    // 1.
    UndoTracker::of(t.model).history().flush();
    t.scheduler.advance(1);
    t.manager.removeAllActions(&UndoTracker::of(t.model).history());
    const auto opened = ProjectSession::of(t.model).signature();
    t.focusField();
    t.run();
    ASSERT_TRUE(t.done);

    const auto steps = t.steps();
    // Must stop the test on a mismatch, since the loop below indexes names, which has 19 entries,
    // by the position in steps.
    ASSERT_EQ(steps.size(), 19u);
    const char* names[] = {"move a widget",         "drag widgets bigger", "trim clip 1",
                           "add slow motion",       "slow it more",        "add a freeze frame",
                           "add a punch-in",        "add a speed rush",    "aim the rush",
                           "delete the last clip",  "add a text",          "move In",
                           "brighten the clip",     "lock the horizon",    "speed blur always on",
                           "keep the bottom sharp", "new timeline",        "rename it",
                           "remove a ride"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(steps[i].first, names[i]);
        EXPECT_EQ(steps[i].second, static_cast<int>(i) + 1);  // each edit is exactly one step
    }
    // The 19 edits and the one step made on leaving the field give 20 to undo. While the field is
    // being typed in, the hold keeps the count unchanged.
    EXPECT_THAT(t.tail(6), ElementsAre("undo: a text field being edited is QLineEdit: true",
                                       "undo: while typing: 0 new steps", StartsWith("undo: left the field → “"),
                                       StartsWith("undo: undid 20 of 20: back as opened true"),
                                       StartsWith("undo: redid: as edited true"), "undo: done: back as opened true"));
    // The first of the last four lines is the third of the six above, the one about leaving the
    // field.
    EXPECT_THAT(t.tail(4)[0], ::testing::EndsWith("(1 new step)"));
    EXPECT_THAT(t.host.whats(), ElementsAre("type x", "delete", "type y", "delete", "end editing"));
    EXPECT_EQ(ProjectSession::of(t.model).signature(), opened);
}

TEST(UndoSelfTest, APhotoFirstClipIsTrimmedButGetsNoEffects) {
    SelfTest t;
    TimelineSet::of(t.model).addToTimeline(t.addPhoto(4));
    t.bind();
    // With this off the first line reports false, yet the steps still run, because the manager is
    // attached to the history.
    t.host.window = false;
    t.run();
    ASSERT_TRUE(t.done);
    std::vector<std::string> names;
    for (const auto& [name, count] : t.steps()) names.push_back(name);
    EXPECT_THAT(names, ElementsAre("move a widget", "drag widgets bigger", "trim clip 1", "new timeline", "rename it"));
    EXPECT_EQ(t.output.lines().front(), "undo: the window's undo manager: false");
    EXPECT_THAT(t.output.lines(), ::testing::Contains(StartsWith("undo: undid 5 of 5: back as opened true")));
}

}  // namespace
}  // namespace quarrow::app
