#pragma once

#include <functional>

namespace quarrow::app {

class AppModel;
class AutomationHost;
class Output;
class RunSleeps;

/// The "--try-undo" self-test of the whole-project undo: a fixed series of edits on the open project,
/// each followed by a wait until the history has committed it and an "undo: " line of what the undo
/// manager and the unsaved-changes flag then say; then a typing test in the project-name field, undo all,
/// redo all and undo all, each compared with the project as it was at the start. It only reports: it
/// stops nothing and saves nothing. GUI thread only.
class UndoSelfTest {
public:
    /// Runs the test, sleeping through `sleeps` (a cancelled run goes on without pauses), and calls `done`
    /// at its end. `host` may be null: no window. Model, host, sleeps and output must outlive the run.
    static void run(AppModel& model, AutomationHost* host, RunSleeps& sleeps, Output& output,
                    std::function<void()> done);
};

}  // namespace quarrow::app
