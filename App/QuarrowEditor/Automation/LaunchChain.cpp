#include "Automation/LaunchChain.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Automation/AutomationHost.h"
#include "Automation/DumpLines.h"
#include "Automation/GPSLine.h"
#include "Automation/LaunchEngineSteps.h"
#include "Automation/PostSteps.h"
#include "Automation/TestPlacement.h"
#include "Automation/UndoSelfTest.h"
#include "EngineWorkspace/EngineQueue.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Utf8.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/PhotosCopies.h"
#include "ProjectFiles/ProjectSession.h"
#include "PublishWorkspace/PostCreation.h"
#include "PublishWorkspace/PostRenderer.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Render/ImageLook.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "QuarrowKit/Widgets/WidgetKind.h"
#include "RideEditor/ClipAutoAdjust.h"
#include "Support/BackgroundTask.h"
#include "Support/MessageText.h"
#include "Support/Output.h"

#include <QPointer>

#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace quarrow::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTimelineSteps = "Timeline and post steps";
constexpr std::string_view kEngine = "Engine and bikes workspace";
constexpr double kDefaultSnapshotDelay = 6.0;

/// A path option as written: a relative path is taken from the working directory, nothing is trimmed
/// and "~" is not expanded. An empty text names no file (nor can the library make it absolute): none, and
/// its step does what it does without the option, so that a script's unset variable ends nothing.
std::optional<fs::path> pathOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::error_code error;
    fs::path path = fs::absolute(fs::path(text), error);
    if (error) return std::nullopt;
    return path;
}

std::optional<fs::path> pathOf(const std::optional<std::string>& text) { return text ? pathOf(*text) : std::nullopt; }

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
        {13, "--import-as-photos", {}},
        {14, "--music", {}},
        {15, "--logo", {}},
        {16, "--sport", {}},
        {17, "--ftp", {}},
        {18, "--max-hr", {}},
        {19, "--cut-on", {}},
        {20, "--lanes", {}},
        {21, "--inspector", {}},
        {22, "--look", {}},
        {23, "--before-after", {}},
        {24, "--select-ride", {}},
        {25, "--activity-gps", {}},
        {26, "--print-gps", {}},
        {27, "--inspector", {}},
        {28, "--select-text", {}},
        {29, "--test-auto", {}},
        {30, "--test-place", {}},
        {31, "--dump-rides", {}},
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
        byNumber[6] = &LaunchChain::activeTimeline;
        byNumber[7] = &LaunchChain::duplicateTimeline;
        byNumber[8] = &LaunchChain::copyMedia;
        byNumber[9] = &LaunchChain::newPosts;
        byNumber[10] = &LaunchChain::switchBack;
        byNumber[11] = &LaunchChain::renderPost;
        byNumber[12] = &LaunchChain::checkRenders;
        byNumber[13] = &LaunchChain::importAsPhotos;
        byNumber[14] = &LaunchChain::music;
        byNumber[15] = &LaunchChain::logo;
        byNumber[16] = &LaunchChain::sport;
        byNumber[17] = &LaunchChain::ftp;
        byNumber[18] = &LaunchChain::maxHeartRate;
        byNumber[19] = &LaunchChain::cutOn;
        byNumber[20] = &LaunchChain::lanes;
        byNumber[21] = &LaunchChain::inspectorTab;
        byNumber[22] = &LaunchChain::look;
        byNumber[23] = &LaunchChain::beforeAfter;
        byNumber[24] = &LaunchChain::selectRide;
        byNumber[25] = &LaunchChain::activityGPS;
        byNumber[26] = &LaunchChain::printGPS;
        byNumber[27] = &LaunchChain::textInspector;
        byNumber[28] = &LaunchChain::selectText;
        byNumber[29] = &LaunchChain::testAuto;
        byNumber[30] = &LaunchChain::testPlace;
        byNumber[31] = &LaunchChain::dumpRides;
        byNumber[32] = &LaunchChain::alignData;
        byNumber[33] = &LaunchChain::analyzeEngine;
        byNumber[34] = &LaunchChain::openEngineSheet;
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

std::optional<fs::path> LaunchChain::newProjectFile(const Run& run) {
    const auto name = run.arguments.value("--new-project");
    if (!name) return std::nullopt;
    const std::string safe = AppSettings::safeName(*name);
    const fs::path folder = model_.settings().projectsFolder();
    const fs::path file = folder / safe / (safe + ".json");
    // A project of that name is someone's work and stays as it is; the one an earlier run of this process
    // made is saved over again, as every run that starts when the window shows again does.
    std::error_code ignored;
    if (!madeProjects_.contains(file) && fs::exists(fs::symlink_status(file, ignored))) {
        model_.setError("Couldn't make the project", "There's already a project called \u201c" + isolatedName(safe) +
                                                         "\u201d in " + homeAbbreviated(folder) +
                                                         ". Pick another name.");
        // The alert waits for a person; a scripted run sees only its output.
        output_.line("new-project: not made: there's already a project at " + file.string());
        output_.flush();
        return std::nullopt;
    }
    return file;
}

void LaunchChain::newProject(Run& run, Next next) {
    const auto file = newProjectFile(run);
    if (auto name = run.arguments.value("--new-project"); name && file) {
        const std::string safe = AppSettings::safeName(*name);
        ProjectSession::of(model_).saveProject(model_.settings().projectsFolder() / safe / (safe + ".json"));
    }
    // Only a save that went through makes the file this process's own.
    if (file && model_.projectURL() == *file) madeProjects_.insert(*file);
    next();
}

void LaunchChain::importFiles(Run& run, Next next) {
    const auto value = run.arguments.pathValue("--import");
    if (!value) return next();
    std::vector<fs::path> urls;
    for (const auto& piece : LaunchArguments::splitList(*value))
        if (auto path = pathOf(piece)) urls.push_back(std::move(*path));
    for (const auto& extra : run.arguments.following("--import"))
        if (auto path = pathOf(extra)) urls.push_back(std::move(*path));
    const bool later = run.arguments.present("--import-later");
    QPointer<LaunchChain> self(this);
    run.sleeps.sleep(later ? 3.0 : 0.0, [self, urls = std::move(urls), next = std::move(next)]() mutable {
        if (!self) return;
        MediaLibrary::of(self->model_).importURLs(std::move(urls), true, std::move(next));
    });
}

void LaunchChain::startProjectRename(Run& run, Next next) {
    if (!run.arguments.present("--start-project-rename")) return next();
    model_.setRenamingProject(true);
    run.sleeps.sleep(1.0, std::move(next));
}

void LaunchChain::openProject(Run& run, Next next) {
    auto file = pathOf(run.arguments.pathValue("--open"));
    if (!file) return next();
    host_.openProject(std::move(*file), std::move(next));
}

void LaunchChain::renameProject(Run& run, Next next) {
    const auto name = run.arguments.value("--rename-project");
    if (!name) return next();
    ProjectSession::of(model_).renameProject(*name, [next = std::move(next)](bool) { next(); });
}

void LaunchChain::activeTimeline(Run& run, Next next) {
    if (const auto text = run.arguments.value("--active-timeline"))
        if (const auto id = findTimeline(model_.timelines(), *text, TimelineLookup::nameThenPosition))
            TimelineSet::of(model_).switchTimeline(*id);
    next();
}

void LaunchChain::duplicateTimeline(Run& run, Next next) {
    if (const auto name = run.arguments.value("--duplicate-timeline")) {
        auto& timelines = TimelineSet::of(model_);
        timelines.duplicateTimeline(model_.activeTimelineID());
        // The copy is active now; a blank name leaves it the one the copy was given.
        timelines.renameTimeline(model_.activeTimelineID(), *name);
    }
    next();
}

void LaunchChain::copyMedia(Run& run, Next next) {
    if (!run.arguments.present("--copy-media")) return next();
    MediaLibrary::of(model_).copyMediaIntoProject(std::move(next));
}

void LaunchChain::newPosts(Run& run, Next next) {
    if (const auto pieces = run.arguments.list("--new-posts")) {
        auto& store = PostStore::of(model_);
        store.loadPosts();
        // Without a project file nothing is made: creation itself refuses, as the New Post sheet's would.
        const std::string name = ProjectSession::of(model_).projectName().value_or("");
        createPosts(model_, platformsNamed(*pieces), defaultPostSource(model_), name, model_.activeTimelineID());
    }
    next();
}

void LaunchChain::switchBack(Run& run, Next next) {
    if (const auto text = run.arguments.value("--switch-back"))
        if (const auto id = findTimeline(model_.timelines(), *text, TimelineLookup::name))
            TimelineSet::of(model_).switchTimeline(*id);
    next();
}

void LaunchChain::renderPost(Run& run, Next next) {
    // The list as it stands, not reloaded; the render goes on in a task of the renderer's own.
    if (run.arguments.prefixPresent("--render-post"))
        if (const auto id = postToRender(model_.posts(), run.arguments.value("--render-post")))
            PostRenderer::of(model_).renderVideo(*id);
    next();
}

void LaunchChain::checkRenders(Run& run, Next next) {
    if (run.arguments.present("--check-renders")) {
        PostStore::of(model_).loadPosts();
        const auto& timelines = TimelineSet::of(model_);
        const auto& renderer = PostRenderer::of(model_);
        // Copied: the lines read the posts as loaded now. Left in the buffer, as the step flushes nothing.
        const auto posts = model_.posts();
        for (const auto& post : posts) {
            const auto id = timelines.timelineID(post);
            std::string name = "?";
            for (const auto& timeline : model_.timelines())
                if (timeline.id == id) {
                    name = timeline.name;
                    break;
                }
            output_.line(postCheckLine(post, name, renderer.sourceFingerprint(post)));
        }
    }
    next();
}

void LaunchChain::importAsPhotos(Run& run, Next next) {
    auto file = pathOf(run.arguments.pathValue("--import-as-photos"));
    if (!file) return next();
    // Counted as a Photos copy, so that quitting waits for it as for the window's own.
    model_.setPhotosCopying(model_.photosCopying() + 1);
    QPointer<LaunchChain> self(this);
    AppModel& model = model_;
    startTask(
        WorkPool::longWork, &model_,
        [file = std::move(*file), folder = MediaLibrary::photosCopiesFolder()](std::stop_token stop) {
            return PhotosCopies::keep(file, true, folder, {}, stop);
        },
        [&model, self, next = std::move(next)](TaskResult<fs::path> result) mutable {
            model.setPhotosCopying(model.photosCopying() - 1);
            if (!self) return;
            // A file that cannot be kept is passed over without a word; the run goes on.
            if (!result.ok()) return next();
            MediaLibrary::of(model).importURLs({result.value()}, true, std::move(next));
        });
}

void LaunchChain::music(Run& run, Next next) {
    auto file = pathOf(run.arguments.pathValue("--music"));
    if (!file) return next();
    // The model reports a song it cannot load itself; the run goes on either way.
    TimelineSet::of(model_).setMusic(std::move(*file), std::nullopt, std::move(next));
}

void LaunchChain::logo(Run& run, Next next) {
    // Bytes that are not UTF-8 text are passed over: the project file could not hold them.
    if (auto path = run.arguments.pathValue("--logo"); path && base::isValidUtf8(*path)) {
        // Kept as written, and put into this overlay only: the remembered logo of new projects stays.
        LogoOverlay logo;
        logo.path = *path;
        logo.bookmark = std::nullopt;
        logo.position = LogoOverlay::Position::topLeft;
        logo.size = 0.18;
        logo.opacity = 1.0;
        auto overlay = model_.overlay();
        overlay.logo = std::move(logo);
        model_.setOverlay(std::move(overlay));
    }
    next();
}

void LaunchChain::sport(Run& run, Next next) {
    const auto word = run.arguments.value("--sport");
    if (const auto preset = word ? base::fromStoredText<WidgetPreset>(*word) : std::nullopt) {
        auto overlay = model_.overlay();
        overlay.widgets = widgets(*preset);
        model_.setOverlay(std::move(overlay));
    }
    next();
}

void LaunchChain::ftp(Run& run, Next next) {
    // Only finite numbers: the project file cannot hold infinity or NaN, so one would fail every save.
    if (const auto watts = run.arguments.decimal("--ftp"); watts && std::isfinite(*watts)) {
        auto overlay = model_.overlay();
        overlay.ftp = *watts;
        model_.setOverlay(std::move(overlay));
    }
    next();
}

void LaunchChain::maxHeartRate(Run& run, Next next) {
    if (const auto beats = run.arguments.decimal("--max-hr"); beats && std::isfinite(*beats)) {
        auto overlay = model_.overlay();
        overlay.maxHeartRate = *beats;
        model_.setOverlay(std::move(overlay));
    }
    next();
}

void LaunchChain::cutOn(Run& run, Next next) {
    const auto word = run.arguments.value("--cut-on");
    if (const auto snap = word ? base::fromStoredText<BeatSnap>(*word) : std::nullopt) {
        auto settings = model_.musicSettings();
        settings.snap = *snap;
        model_.setMusicSettings(settings);
    }
    next();
}

void LaunchChain::lanes(Run& run, Next next) {
    if (const auto value = run.arguments.value("--lanes")) {
        std::set<DataLaneKind> kinds;
        if (*value == "all") {
            for (const auto kind : base::allCases<DataLaneKind>()) kinds.insert(kind);
        } else {
            for (const auto& piece : LaunchArguments::splitList(*value))
                if (const auto kind = base::fromStoredText<DataLaneKind>(piece)) kinds.insert(*kind);
        }
        // Even an empty set is stored: a list that names no lane hides them all.
        model_.setVisibleLanes(std::move(kinds));
    }
    next();
}

void LaunchChain::inspectorTab(Run& run, Next next) {
    // The words are the option's own, not the tabs' stored texts; "text" waits for its own step.
    const std::pair<std::string_view, EditorInspectorTab> words[] = {{"data", EditorInspectorTab::data},
                                                                     {"adjust", EditorInspectorTab::adjust},
                                                                     {"engine", EditorInspectorTab::engine}};
    const auto value = run.arguments.value("--inspector");
    for (const auto& [word, tab] : words) {
        if (value != word) continue;
        model_.setEditorInspectorTab(tab);
        host_.showEditorInspector();
        break;
    }
    next();
}

void LaunchChain::look(Run& run, Next next) {
    const auto name = run.arguments.value("--look");
    if (const auto found = name ? ImageLook::named(*name) : std::nullopt) model_.setLook(found->adjustments);
    next();
}

void LaunchChain::beforeAfter(Run& run, Next next) {
    if (run.arguments.present("--before-after")) model_.setBeforeAfter(true);
    next();
}

std::shared_ptr<RideItem> LaunchChain::rideNamed(const std::string& name) const {
    const std::string wanted = base::canonicallyComposed(name);
    for (const auto& item : model_.rides())
        if (base::canonicallyComposed(item->ride()->name()) == wanted) return item;
    return nullptr;
}

void LaunchChain::selectRide(Run& run, Next next) {
    if (const auto name = run.arguments.value("--select-ride"))
        if (const auto ride = rideNamed(*name)) model_.setListSelection(ride->id());
    next();
}

void LaunchChain::activityGPS(Run& run, Next next) {
    for (const auto& name : LaunchArguments::splitList(run.arguments.value("--activity-gps").value_or("")))
        if (const auto ride = rideNamed(name)) ActivityLinks::of(model_).useActivityGPS(ride, true);
    next();
}

void LaunchChain::printGPS(Run& run, Next next) {
    if (run.arguments.present("--print-gps")) {
        // The list is copied: a line built never changes it, but the items are read as they are now.
        const auto rides = model_.rides();
        for (const auto& item : rides) output_.line(gpsLine(*item));
        output_.flush();
    }
    next();
}

void LaunchChain::textInspector(Run& run, Next next) {
    if (run.arguments.value("--inspector") == "text") {
        model_.setEditorInspectorTab(EditorInspectorTab::text);
        host_.showEditorInspector();
    }
    next();
}

void LaunchChain::selectText(Run& run, Next next) {
    if (run.arguments.present("--select-text")) {
        // Stored order, not time order; none clears an earlier selection.
        const auto ride = model_.selectedRide();
        AppModel::OptionalId text;
        if (ride && !ride->texts().empty()) text = ride->texts().front().id;
        model_.setSelectedTextID(text);
    }
    next();
}

void LaunchChain::testAuto(Run& run, Next next) {
    const auto ride = run.arguments.present("--test-auto") ? model_.selectedRide() : nullptr;
    if (!ride) return next();
    QPointer<LaunchChain> self(this);
    autoAdjust(ride, [self, ride, next = std::move(next)](std::optional<ImageAdjustments> proposal) {
        if (!self) return;
        if (proposal) ride->setAdjust(std::move(*proposal));
        const std::string plays = TimelineSet::of(self->model_).adjustments(*ride).summary();
        self->output_.line(autoLine(ride->ride()->name(), ride->adjust().summary(), plays));
        self->output_.flush();
        next();
    });
}

void LaunchChain::testPlace(Run& run, Next next) {
    const auto value = run.arguments.value("--test-place");
    const auto ride = value ? model_.selectedRide() : nullptr;
    if (!ride || model_.activities().empty()) return next();
    const auto activity = model_.activities().front();
    QPointer<LaunchChain> self(this);
    // The signal and the searches read copies taken now; the commit finds the clip and the activity again.
    startTask(
        WorkPool::longWork, this,
        [camera = ride->cameraRide(), correction = ride->clockCorrection(), recording = activity->activity(),
         text = *value](std::stop_token stop) {
            const auto signal = ActivityAligner::signal(*camera, correction);
            return testPlacement(text, signal, *recording, stop);
        },
        [self, ride = std::weak_ptr<RideItem>(ride), activityID = activity->id(),
         next = std::move(next)](TaskResult<std::optional<ActivityAlignment>> result) mutable {
            if (!self) return;
            const auto clip = ride.lock();
            const auto dump = [self, next = std::move(next)] {
                if (self) self->printPlacements();
                next();
            };
            if (!clip || !result.ok() || !result.value()) return dump();
            const bool gpsClock = clip->hasGPSClock();
            ActivityLinks::of(self->model_)
                .commitAlignment(clip, activityID, *result.value(), !gpsClock, gpsClock, {}, dump);
        });
}

void LaunchChain::printPlacements() {
    const auto rides = model_.rides();
    for (const auto& item : rides) output_.line(placedRideLine(placedRideRow(*item)));
    const auto activities = model_.activities();
    for (const auto& item : activities) output_.line(activityLine(*item));
    output_.flush();
}

void LaunchChain::dumpRides(Run& run, Next next) {
    if (!run.arguments.present("--dump-rides")) return next();
    QPointer<LaunchChain> self(this);
    run.sleeps.sleep(6.0, [self, next = std::move(next)] {
        if (self) {
            const auto rides = self->model_.rides();
            for (const auto& item : rides) self->output_.line(rideDumpLine(rideDumpRow(*item)));
            self->output_.line(widgetsLine(self->model_.overlay()));
            self->output_.flush();
        }
        next();
    });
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

void LaunchChain::analyzeEngine(Run& run, Next next) {
    analyzeEngineStep(model_, run.arguments);
    next();
}

void LaunchChain::openEngineSheet(Run& run, Next next) {
    if (run.arguments.present("--engine-sheet")) {
        if (const auto ride = model_.selectedRide()) askToAnalyzeEngine(model_, {ride});
    }
    next();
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
    if (const auto file = pathOf(run.arguments.pathValue("--save-as"))) {
        // An export of the document as saving would write it now; the open project's file and saved state
        // stay. What the window refuses is refused here too, and said, as is a name that leads to no file to
        // replace (a pipe, a device, a folder). A failure to encode or write is dropped, as every step's own
        // file failures are: the run goes on and the missing file is what a script sees.
        try {
            if (const auto refusal = ProjectSession::of(model_).saveCopy(*file))
                output_.line("save-as: not written: " + *refusal);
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
    const auto path = run.arguments.pathValue("--snapshot");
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
        // Without a file the step still ends the run, as a write that fails does.
        if (!file) {
            self->output_.line("snapshot: not written: no file is named");
        } else if (auto line = self->host_.writeSnapshot(*file)) {
            self->output_.line(*line);
        }
        run.snapshotTaken = true;
        next();
    });
}

void LaunchChain::quit(Run& run, Next next) {
    if (run.snapshotTaken && run.arguments.present("--quit")) host_.requestQuit();
    next();
}

}  // namespace quarrow::app
