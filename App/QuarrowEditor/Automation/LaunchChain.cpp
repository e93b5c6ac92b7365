#include "Automation/LaunchChain.h"

#include "ApplicationModel/AppModel.h"
#include "Automation/AutomationHost.h"
#include "Automation/UndoSelfTest.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Support/Output.h"

#include <QPointer>

#include <cmath>
#include <filesystem>
#include <string>

namespace quarrow::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTimelineSteps = "Timeline and post steps";
constexpr std::string_view kMediaSteps = "Media, overlay and selection steps";
constexpr std::string_view kDumps = "Diagnostic dumps";
constexpr std::string_view kEngine = "Engine and bikes workspace";
constexpr double kDefaultSnapshotDelay = 6.0;

/// A path option as written: a relative path is taken from the working directory, nothing is trimmed
/// and "~" is not expanded.
fs::path pathOf(const std::string& text) { return fs::absolute(fs::path(text)); }

}  // namespace

const std::vector<ChainStep>& chainTable() {
    static const std::vector<ChainStep> table = {
        {1, "--new-project", {}},
        {2, "--import", {}},
        {3, "--start-project-rename", {}},
        {4, "--open", {}},
        {5, "--rename-project", {}},
        {6, "--active-timeline", kTimelineSteps},
        {7, "--duplicate-timeline", kTimelineSteps},
        {8, "--copy-media", kTimelineSteps},
        {9, "--new-posts", kTimelineSteps},
        {10, "--switch-back", kTimelineSteps},
        {11, "--render-post", kTimelineSteps},
        {12, "--check-renders", kTimelineSteps},
        {13, "--import-as-photos", kMediaSteps},
        {14, "--music", kMediaSteps},
        {15, "--logo", kMediaSteps},
        {16, "--sport", kMediaSteps},
        {17, "--ftp", kMediaSteps},
        {18, "--max-hr", kMediaSteps},
        {19, "--cut-on", kMediaSteps},
        {20, "--lanes", kMediaSteps},
        {21, "--inspector", kMediaSteps},
        {22, "--look", kMediaSteps},
        {23, "--before-after", kMediaSteps},
        {24, "--select-ride", kMediaSteps},
        {25, "--activity-gps", kMediaSteps},
        {26, "--print-gps", kMediaSteps},
        {27, "--inspector", kMediaSteps},
        {28, "--select-text", kMediaSteps},
        {29, "--test-auto", kDumps},
        {30, "--test-place", kDumps},
        {31, "--dump-rides", kDumps},
        {32, "--align-data", {}},
        {33, "--analyze-engine", kEngine},
        {34, "--engine-sheet", kEngine},
        {35, "--settings", {}},
        {36, "--compare", {}},
        {37, "--save-as", {}},
        {38, "--try-undo", {}},
        {39, "--snapshot", {}},
        {40, "--quit", {}},
    };
    return table;
}

struct LaunchChain::Run {
    Run(LaunchArguments arguments, Scheduler& scheduler, QObject* context, std::function<void()> finished)
        : arguments(std::move(arguments)), sleeps(scheduler, context), finished(std::move(finished)) {}
    LaunchArguments arguments;
    RunSleeps sleeps;
    std::function<void()> finished;
    bool snapshotTaken = false;
};

LaunchChain::LaunchChain(AppModel& model, AutomationHost& host, Scheduler& scheduler, Output& output, QObject* parent)
    : QObject(parent), model_(model), host_(host), scheduler_(scheduler), output_(output) {}

LaunchChain::~LaunchChain() = default;

void LaunchChain::start(LaunchArguments arguments, std::function<void()> finished) {
    cancel();
    current_ = std::make_shared<Run>(std::move(arguments), scheduler_, this, std::move(finished));
    runStep(current_, 0);
}

void LaunchChain::cancel() {
    if (current_) current_->sleeps.cancel();
}

void LaunchChain::runStep(std::shared_ptr<Run> run, std::size_t index) {
    using Action = void (LaunchChain::*)(Run&, Next);
    // Indexed by step number; the rows of later build steps have none and are passed over.
    static const std::vector<Action> actions = [] {
        std::vector<Action> byNumber(chainTable().size() + 1, nullptr);
        byNumber[1] = &LaunchChain::newProject;
        byNumber[2] = &LaunchChain::importFiles;
        byNumber[3] = &LaunchChain::startProjectRename;
        byNumber[4] = &LaunchChain::openProject;
        byNumber[5] = &LaunchChain::renameProject;
        // TODO(Timeline and post steps): steps 6 to 12.
        // TODO(Media, overlay and selection steps): steps 13 to 28.
        // TODO(Diagnostic dumps): steps 29 to 31, the 6 s sleep of "--dump-rides" included.
        byNumber[32] = &LaunchChain::alignData;
        // TODO(Engine and bikes workspace): steps 33 ("--analyze-engine") and 34 ("--engine-sheet").
        byNumber[35] = &LaunchChain::openSettings;
        byNumber[36] = &LaunchChain::chooseWorkspace;
        byNumber[37] = &LaunchChain::saveAs;
        byNumber[38] = &LaunchChain::tryUndo;
        byNumber[39] = &LaunchChain::snapshot;
        byNumber[40] = &LaunchChain::quit;
        return byNumber;
    }();
    const auto& table = chainTable();
    while (index < table.size() && !actions[table[index].number]) ++index;
    if (index == table.size()) {
        if (current_ == run) current_.reset();
        if (run->finished) run->finished();
        return;
    }
    QPointer<LaunchChain> self(this);
    (this->*actions[table[index].number])(*run, [self, run, index] {
        if (self) self->runStep(run, index + 1);
    });
}

void LaunchChain::newProject(Run& run, Next next) {
    if (auto name = run.arguments.value("--new-project")) {
        const std::string safe = AppSettings::safeName(*name);
        model_.saveProject(model_.settings().projectsFolder() / safe / (safe + ".json"));
    }
    next();
}

void LaunchChain::importFiles(Run& run, Next next) {
    const auto value = run.arguments.value("--import");
    if (!value) return next();
    std::vector<fs::path> urls;
    for (const auto& piece : LaunchArguments::splitList(*value)) urls.push_back(pathOf(piece));
    for (const auto& extra : run.arguments.following("--import")) urls.push_back(pathOf(extra));
    const bool later = run.arguments.present("--import-later");
    QPointer<LaunchChain> self(this);
    run.sleeps.sleep(later ? 3.0 : 0.0, [self, urls = std::move(urls), next = std::move(next)]() mutable {
        if (!self) return;
        self->model_.importURLs(std::move(urls), true, std::move(next));
    });
}

void LaunchChain::startProjectRename(Run& run, Next next) {
    if (!run.arguments.present("--start-project-rename")) return next();
    model_.setRenamingProject(true);
    run.sleeps.sleep(1.0, std::move(next));
}

void LaunchChain::openProject(Run& run, Next next) {
    const auto path = run.arguments.value("--open");
    if (!path) return next();
    host_.openProject(pathOf(*path), std::move(next));
}

void LaunchChain::renameProject(Run& run, Next next) {
    const auto name = run.arguments.value("--rename-project");
    if (!name) return next();
    model_.renameProject(*name, [next = std::move(next)](bool) { next(); });
}

void LaunchChain::alignData(Run& run, Next next) {
    if (!run.arguments.present("--align-data")) return next();
    QPointer<LaunchChain> self(this);
    run.sleeps.sleep(2.0, [self, next = std::move(next)] {
        // The selection is read after the sleep: the user may have changed it meanwhile.
        if (self) self->model_.setAlignRideID(self->model_.selectedRideID());
        next();
    });
}

void LaunchChain::openSettings(Run& run, Next next) {
    if (run.arguments.present("--settings")) host_.openSettings();
    next();
}

void LaunchChain::chooseWorkspace(Run& run, Next next) {
    // Tested in this order, so the last one given in it wins whatever the command line's order.
    const std::pair<std::string_view, WorkspaceMode> flags[] = {{"--compare", WorkspaceMode::compare},
                                                                {"--timeline", WorkspaceMode::timeline},
                                                                {"--edit", WorkspaceMode::edit},
                                                                {"--publish", WorkspaceMode::publish}};
    for (const auto& [flag, mode] : flags)
        if (run.arguments.present(flag)) model_.setMode(mode);
    next();
}

void LaunchChain::saveAs(Run& run, Next next) {
    if (auto path = run.arguments.value("--save-as")) {
        // An export of the document as saving would write it now; the open project's file and saved state
        // stay. A failure to encode or write is dropped, as every step's own file failures are: the run
        // goes on and the missing file is what a script sees.
        try {
            base::writeFileAtomically(pathOf(*path), model_.makeDocument(true).encoded());
        } catch (const std::exception&) {
        }
    }
    next();
}

void LaunchChain::tryUndo(Run& run, Next next) {
    if (!run.arguments.present("--try-undo")) return next();
    UndoSelfTest::run(model_, &host_, run.sleeps, output_, std::move(next));
}

void LaunchChain::snapshot(Run& run, Next next) {
    const auto path = run.arguments.value("--snapshot");
    if (!path) {
        // Without a picture the run ends here; "--quit" then quits nothing.
        return next();
    }
    double delay = run.arguments.decimal("--snapshot-delay").value_or(kDefaultSnapshotDelay);
    if (!std::isfinite(delay) || delay < 0) delay = kDefaultSnapshotDelay;
    QPointer<LaunchChain> self(this);
    // `run` outlives the sleep: `next` holds the run.
    run.sleeps.sleep(delay, [self, &run, file = pathOf(*path), next = std::move(next)] {
        if (!self) return;
        if (auto line = self->host_.writeSnapshot(file)) self->output_.line(*line);
        run.snapshotTaken = true;
        next();
    });
}

void LaunchChain::quit(Run& run, Next next) {
    if (run.snapshotTaken && run.arguments.present("--quit")) host_.requestQuit();
    next();
}

}  // namespace quarrow::app
