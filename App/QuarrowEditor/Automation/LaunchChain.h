#pragma once

#include "Automation/RunSleeps.h"
#include "Support/LaunchArguments.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace quarrow::app {

class AppModel;
class AutomationHost;
class RideItem;
class Output;
class Scheduler;

/// One row of the chain: the step's number, the option that switches it on (the first, where several
/// do), and the later build step that gives it behaviour (empty for the steps built here). The rows stand
/// in their final order already, so a step added later cannot change where the others run.
struct ChainStep {
    int number;
    std::string_view option;
    std::string_view laterStep;
};

/// The forty steps in the order every run takes them.
const std::vector<ChainStep>& chainTable();

/// The launch-argument automation: a run goes through the chain's steps one at a time on the GUI thread,
/// each switched on by its option, and waits where a step sleeps (on the `Scheduler`) or awaits a model
/// operation. No step stops the run; "--new-project" says when it refuses to replace a project this
/// process did not make, in an alert and on the output, the other steps report no error of their own. An empty
/// path names no file: its step does what it does without the option, but "--snapshot" still ends the run,
/// printing "snapshot: not written: no file is named" in place of its picture's line. The window starts
/// a run each time it is shown and cancels it when hidden; a cancelled run still performs every remaining step, its
/// sleeps ending at once. GUI thread only; the model, host, scheduler and output must outlive it.
class LaunchChain final : public QObject {
    Q_OBJECT
public:
    LaunchChain(AppModel& model, AutomationHost& host, Scheduler& scheduler, Output& output, QObject* parent = nullptr);
    ~LaunchChain() override;

    /// Starts a run from step 1 over `arguments`; `finished` is called when it ends (after step 39 without
    /// a snapshot path, else after step 40). A run still under way is cancelled first.
    void start(LaunchArguments arguments, std::function<void()> finished = {});
    /// Ends every remaining sleep of the run under way at once; its steps still run.
    void cancel();

private:
    struct Run;
    using Next = std::function<void()>;
    void runStep(std::shared_ptr<Run> run, std::size_t index);

    void newProject(Run& run, Next next);
    /// The file "--new-project" saves, or nothing when the option is absent or the file holds a project this
    /// process did not make (said in `errorMessage` and in a flushed line "new-project: not made: …").
    std::optional<std::filesystem::path> newProjectFile(const Run& run);
    void importFiles(Run& run, Next next);
    void startProjectRename(Run& run, Next next);
    void openProject(Run& run, Next next);
    void renameProject(Run& run, Next next);
    void activeTimeline(Run& run, Next next);
    void duplicateTimeline(Run& run, Next next);
    void copyMedia(Run& run, Next next);
    void newPosts(Run& run, Next next);
    void switchBack(Run& run, Next next);
    void renderPost(Run& run, Next next);
    void checkRenders(Run& run, Next next);
    void importAsPhotos(Run& run, Next next);
    void music(Run& run, Next next);
    void logo(Run& run, Next next);
    void sport(Run& run, Next next);
    void ftp(Run& run, Next next);
    void maxHeartRate(Run& run, Next next);
    void cutOn(Run& run, Next next);
    void lanes(Run& run, Next next);
    void inspectorTab(Run& run, Next next);
    void look(Run& run, Next next);
    void beforeAfter(Run& run, Next next);
    void selectRide(Run& run, Next next);
    void activityGPS(Run& run, Next next);
    void printGPS(Run& run, Next next);
    void textInspector(Run& run, Next next);
    void selectText(Run& run, Next next);
    /// The first ride whose effective ride bears exactly that name (canonically equivalent forms equal).
    std::shared_ptr<RideItem> rideNamed(const std::string& name) const;
    void testAuto(Run& run, Next next);
    void testPlace(Run& run, Next next);
    /// The placing dump: a line per clip with its link and clock, then one per activity.
    void printPlacements();
    void dumpRides(Run& run, Next next);
    void alignData(Run& run, Next next);
    /// "--analyze-engine[=FILE]": the selected ride read with the file's bike, else the first bike choice.
    void analyzeEngine(Run& run, Next next);
    void openEngineSheet(Run& run, Next next);
    void openSettings(Run& run, Next next);
    void chooseWorkspace(Run& run, Next next);
    void saveAs(Run& run, Next next);
    void tryUndo(Run& run, Next next);
    void snapshot(Run& run, Next next);
    void quit(Run& run, Next next);

    AppModel& model_;
    AutomationHost& host_;
    Scheduler& scheduler_;
    Output& output_;
    std::shared_ptr<Run> current_;
    /// The project files "--new-project" saved in this process.
    std::set<std::filesystem::path> madeProjects_;
};

}  // namespace quarrow::app
