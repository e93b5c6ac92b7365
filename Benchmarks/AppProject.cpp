// bench-app-project: the application model's project files, import and undo, with the program's own scheduler
// and thread pools, while a 1 ms timer on the GUI thread tells how long that thread went without turning.
//
//   bench-app-project
//       a generated project in a scratch folder with its media (100 rides of 5 minutes, 200 photos, an
//       activity, a song; 10 timelines of 60 clips, 500 titles spread over the rides) and an hour of footage
//       in five camera chapters; the media are made once per build tree (its fixture cache). Lines:
//         open rides=<n> photos=<n> clips=<n> ms=<n> gui_max_ms=<n>
//         save ms=<n> gui_max_ms=<n>
//         reopen rides=<n> ms=<n> gui_max_ms=<n>
//         signature ms=<median>
//         undo snapshot_ms=<median> name_ms=<median> restore_ms=<median>
//         import minutes=60 chapters=5 ms=<n> gui_max_ms=<n>
//       open: the project file read and decoded on a worker, then opened, until the open is done; save: the
//       opened project written again where it lies, as Save writes it; reopen: the file that save wrote opened
//       again in the same model;
//       signature: one `isEdited` after a change (the model takes the signature once per change); undo: a
//       snapshot, the name of the step that adding a clip makes, and the restore that takes it back; import:
//       the five chapters into the opened project (no copies) until it is done, nothing is being imported
//       and the new ride has its picture. gui_max: the longest the GUI thread went between two ticks of its
//       timer during that work. Goals: gui_max ≤ 16, signature ≤ 3, snapshot + name + restore ≤ 8, the
//       hour in ≤ 2000.
//   bench-app-project [--save] PROJECT.json...
//       each project file opened (and with --save saved again, where it lies: a file outside a folder of its
//       own name is not saved, since a save would move it there):
//         <file> rides=<n> photos=<n> activities=<n> timelines=<n> clips=<n> titles=<n> edited=<bool> ms=<n>
//         <file> message: <the model's error message>      when the open (or save) left one
//   bench-app-project --import FILE... [--]
//       the files imported into a new project saved in a scratch folder, with the preference to copy
//       every imported file into the project:
//         import rides=<n> photos=<n> activities=<n>
//         ride <name> chapters=<n> inside=<bool> link=<activity file>:<method>:<offset>|-     for each ride
//       The files after --import run up to "--" or the next option.
#include "AppBench.h"

#include "AppBenchProject.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Measure.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/StoredEnum.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "ProjectOpening.h"
#include "Support/BackgroundTask.h"
#include "Support/Scheduler.h"
#include "Support/SettingsStore.h"
#include "Support/UndoManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using namespace quarrow::bench;
namespace fs = std::filesystem;

/// A model as the program makes one, with the window's undo manager attached.
struct Session {
    explicit Session(base::Json preferences = base::Json::object()) : store(std::move(preferences)) {
        UndoTracker::of(model).history().attach(&undoManager);
    }
    ~Session() { UndoTracker::of(model).history().attach(nullptr); }

    TimerScheduler scheduler;
    MemoryStore store;
    UndoManager undoManager;
    AppModel model{scheduler, store};
};

std::string text(bool value) { return value ? "true" : "false"; }

/// Every timeline's content, the active one packed from the working fields.
std::vector<ProjectTimeline> allTimelines(const AppModel& model) {
    std::vector<ProjectTimeline> result;
    for (const auto& entry : model.timelines())
        if (auto timeline = TimelineSet::of(model).timelineState(entry.id)) result.push_back(std::move(*timeline));
    return result;
}

std::size_t clipCount(const AppModel& model) {
    std::size_t clips = 0;
    for (const auto& timeline : allTimelines(model)) clips += timeline.clips.size();
    return clips;
}

std::size_t titleCount(const AppModel& model) {
    std::size_t titles = 0;
    for (const auto& timeline : allTimelines(model))
        for (const auto& [item, list] : timeline.texts) titles += list.size();
    return titles;
}

/// The median of the runs after the first, which warms up.
double median(std::vector<double> times) {
    times.erase(times.begin());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void measureGenerated() {
    const bench::TemporaryFolder folder("bench-app-project");
    const GeneratedMedia media = generate(folder.path());
    Session session;
    AppModel& model = session.model;
    GuiGaps gaps;

    gaps.start();
    const double openMs = openFile(model, media.projectFile);
    const double openGui = gaps.finish();
    if (model.errorMessage()) throw std::runtime_error("the open said: " + *model.errorMessage());
    std::printf("%s\n", base::formatted("open rides=%zu photos=%zu clips=%zu ms=%.0f gui_max_ms=%.1f",
                                        model.rides().size(), model.photos().size(), clipCount(model), openMs, openGui)
                            .c_str());
    std::fflush(stdout);
    waitForPools("the open's pictures");

    gaps.start();
    const double saveStart = nowMs();
    if (!ProjectSession::of(model).saveProject(media.projectFile))
        throw std::runtime_error("the save said: " + model.errorMessage().value_or("nothing"));
    const double saveMs = nowMs() - saveStart;
    const double saveGui = gaps.finish();
    std::printf("%s\n", base::formatted("save ms=%.0f gui_max_ms=%.1f", saveMs, saveGui).c_str());
    std::fflush(stdout);

    // The project as this version saves it, opened again: what the file notes of its media is checked against them.
    gaps.start();
    const double reopenMs = openFile(model, media.projectFile);
    const double reopenGui = gaps.finish();
    if (model.errorMessage()) throw std::runtime_error("the reopen said: " + *model.errorMessage());
    std::printf(
        "%s\n",
        base::formatted("reopen rides=%zu ms=%.0f gui_max_ms=%.1f", model.rides().size(), reopenMs, reopenGui).c_str());
    std::fflush(stdout);
    waitForPools("the reopen's pictures");

    // The model takes the signature again on the first read after any change: each run follows a change
    // that leaves the document as it was.
    std::vector<double> signatureMs;
    int edited = 0;
    for (int run = 0; run < 12; ++run) {
        // Which workspace shows is no part of the document, so the change is one that the file holds.
        const double fade = model.startFade();
        model.setStartFade(fade + 1);
        model.setStartFade(fade);
        const double start = nowMs();
        edited += ProjectSession::of(model).isEdited() ? 1 : 0;
        signatureMs.push_back(nowMs() - start);
    }
    std::printf("%s\n", base::formatted("signature ms=%.2f", median(signatureMs)).c_str());
    std::fflush(stdout);
    if (edited != 0) std::fprintf(stderr, "bench-app-project: the opened project reads as edited\n");

    // One change as the user makes them: a clip added to the active timeline, named, then taken back.
    std::vector<double> snapshotMs;
    std::vector<double> nameMs;
    std::vector<double> restoreMs;
    std::string name;
    for (int run = 0; run < 12; ++run) {
        double start = nowMs();
        const ProjectSnapshot before = UndoTracker::of(model).undoSnapshot();
        snapshotMs.push_back(nowMs() - start);
        TimelineSet::of(model).addToTimeline(model.rides()[static_cast<std::size_t>(run)], false);
        const ProjectSnapshot after = UndoTracker::of(model).undoSnapshot();
        start = nowMs();
        name = ProjectSnapshot::name(before, after);
        nameMs.push_back(nowMs() - start);
        start = nowMs();
        UndoTracker::of(model).restore(before);
        restoreMs.push_back(nowMs() - start);
        if (!(UndoTracker::of(model).undoSnapshot() == before))
            throw std::runtime_error("the restore did not put the project back");
    }
    std::printf("%s\n", base::formatted("undo snapshot_ms=%.2f name_ms=%.3f restore_ms=%.2f", median(snapshotMs),
                                        median(nameMs), median(restoreMs))
                            .c_str());
    std::fflush(stdout);
    if (name != "Add Clip")
        std::fprintf(stderr, "bench-app-project: the added clip's step is named \"%s\"\n", name.c_str());
    UndoTracker::of(session.model).history().reset();

    const std::size_t ridesBefore = model.rides().size();
    bool done = false;
    gaps.start();
    const double start = nowMs();
    MediaLibrary::of(model).importURLs(media.chapters, false, [&] { done = true; });
    runUntil(
        [&] {
            return done && model.importing() == 0 && model.rides().size() > ridesBefore &&
                   model.rides().back()->thumbnail() != nullptr;
        },
        "the import of the hour");
    const double importMs = nowMs() - start;
    const double importGui = gaps.finish();
    const auto& hour = *model.rides().back();
    if (hour.cameraRide()->chapters().size() != kChapters)
        throw std::runtime_error("the hour came in as " + std::to_string(hour.cameraRide()->chapters().size()) +
                                 " chapters");
    std::printf("%s\n", base::formatted("import minutes=%.0f chapters=%zu ms=%.0f gui_max_ms=%.1f",
                                        hour.cameraRide()->duration() / 60, hour.cameraRide()->chapters().size(),
                                        importMs, importGui)
                            .c_str());
    if (!hour.link()) std::fprintf(stderr, "bench-app-project: the hour was not linked to the activity\n");
    std::fflush(stdout);
    waitForPools("the import's last work");
}

// ── Project files given ─────────────────────────────────────────────────────────────────────────────────

bool describeProject(const fs::path& file, bool save) {
    try {
        Session session;
        AppModel& model = session.model;
        const double ms = openFile(model, file);
        std::printf("%s\n", base::formatted("%s rides=%zu photos=%zu activities=%zu timelines=%zu clips=%zu "
                                            "titles=%zu edited=%s ms=%.0f",
                                            file.string().c_str(), model.rides().size(), model.photos().size(),
                                            model.activities().size(), model.timelines().size(), clipCount(model),
                                            titleCount(model), text(ProjectSession::of(model).isEdited()).c_str(), ms)
                                .c_str());
        if (model.errorMessage()) std::printf("%s message: %s\n", file.string().c_str(), model.errorMessage()->c_str());
        model.setErrorMessage(std::nullopt);
        if (save) {
            const fs::path home = model.settings().projectFolder(file) / file.filename();
            if (fs::absolute(home).lexically_normal() != fs::absolute(file).lexically_normal()) {
                std::printf("%s message: not saved, since saving would move it to %s\n", file.string().c_str(),
                            home.string().c_str());
            } else if (!ProjectSession::of(model).saveProject(file) && model.errorMessage()) {
                std::printf("%s message: %s\n", file.string().c_str(), model.errorMessage()->c_str());
            }
        }
        std::fflush(stdout);
        waitForPools("the work of " + file.string());
        return true;
    } catch (const std::exception& error) {
        const std::string prefix = file.string() + ": ";
        const std::string what = error.what();
        std::printf("%s\n", (what.starts_with(prefix) ? what : prefix + what).c_str());
        std::fflush(stdout);
        return false;
    }
}

// ── Files imported ──────────────────────────────────────────────────────────────────────────────────────

bool isInside(const fs::path& file, const fs::path& folder) {
    const fs::path f = fs::absolute(file).lexically_normal();
    const fs::path d = fs::absolute(folder).lexically_normal();
    return std::mismatch(d.begin(), d.end(), f.begin(), f.end()).first == d.end();
}

void importFiles(const std::vector<fs::path>& files) {
    const bench::TemporaryFolder folder("bench-app-project-import");
    Session session(base::Json{{"importCopy", "always"}, {"projectsFolderPath", folder.path().string()}});
    AppModel& model = session.model;
    if (!ProjectSession::of(model).saveProject(folder.path() / "Imported.json"))
        throw std::runtime_error(model.errorMessage().value_or("cannot save the new project"));
    bool done = false;
    MediaLibrary::of(model).importURLs(files, true, [&] { done = true; });
    runUntil([&] { return done && model.importing() == 0; }, "the import");
    waitForPools("the import's last work");

    std::printf("import rides=%zu photos=%zu activities=%zu\n", model.rides().size(), model.photos().size(),
                model.activities().size());
    const fs::path projectFolder = model.settings().projectFolder(model.projectURL());
    for (const auto& ride : model.rides()) {
        const auto urls = ride->cameraRide()->urls();
        const bool inside = !urls.empty() && std::all_of(urls.begin(), urls.end(), [&](const fs::path& url) {
            return isInside(url, projectFolder);
        });
        std::string link = "-";
        if (const auto& data = ride->link()) {
            const auto activity = model.activity(data->activityID);
            link =
                base::formatted("%s:%s:%.2f", activity ? activity->url().filename().string().c_str() : "?",
                                std::string(base::storedText(data->alignment.method)).c_str(), data->alignment.offset);
        }
        std::printf("ride %s chapters=%zu inside=%s link=%s\n", ride->cameraRide()->name().c_str(),
                    ride->cameraRide()->chapters().size(), text(inside).c_str(), link.c_str());
    }
    if (model.errorMessage()) std::printf("import message: %s\n", model.errorMessage()->c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int status = 0;
    try {
        std::vector<fs::path> imports;
        std::vector<fs::path> projects;
        bool importing = false;
        bool save = false;
        for (int i = 1; i < argc; ++i) {
            const std::string_view argument = argv[i];
            if (argument == "--import") {
                importing = true;
            } else if (argument == "--save") {
                save = true;
                importing = false;
            } else if (argument == "--") {
                importing = false;
            } else if (argument.starts_with("--")) {
                std::fprintf(stderr, "usage: bench-app-project [--import FILE... [--]] [--save] [PROJECT.json...]\n");
                return 2;
            } else {
                (importing ? imports : projects).emplace_back(argument);
            }
        }
        if (argc < 2) {
            measureGenerated();
        } else {
            if (!imports.empty()) importFiles(imports);
            for (const auto& project : projects)
                if (!describeProject(project, save)) status = 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-app-project: %s\n", error.what());
        status = 1;
    }
    WorkPools::stopAll();
    if (!WorkPools::waitForDone(5)) std::fprintf(stderr, "bench-app-project: work still running at the end\n");
    return status;
}
