// bench-app-writes: how long the GUI thread goes without turning while the files the rider's work lives in are
// written where another window, another editor, a newer version or the desktop stands in the way, with the
// program's own scheduler and thread pools and a 1 ms timer on the GUI thread.
//
//   bench-app-writes
//       one line per case, in a scratch home with its own settings file and Trash:
//         <case> gui_max_ms=<n> [ms=<n>] said=<yes|no>
//       trash-reading: the file of an analysis undone, to a Trash that refuses it (its "info" folder a file, which
//       refuses root too), until the alert says so; trash-post: Delete Post with that Trash; trash-loose-project:
//       Save of a project outside a folder of its name, the old file to that Trash; gear-correction: a gear
//       corrected in a window whose list followed another window's added gear, until the alert says so;
//       settings-start: the preferences read and the recent list written where a newer version keeps it as
//       objects; projects-folder: a projects folder chosen where a newer version keeps it as an object; logo-opacity:
//       the logo's opacity set where the logo holds a field this version does not read; bike-removal: the bin's
//       answer after another window removed the bike asked about; post-lock-held: a post's edit saved while
//       another editor (a child process) holds its lock, for 2 s of retries, then the lock freed and the post
//       written; post-unchanged: a post shown that its files hold already; post-busy-disk: twenty edits of a post
//       each written while another thread keeps the same disk busy with synced writes, until the last is in its
//       file; quit-retune: a tuning changed 50 ms
//       before the quit, until the quit has let the retune's reading reach its file. ms: the case's own time
//       where it ends by itself. Goal: gui_max ≤ 16 in every case.
#include "AppBench.h"

#include "Measure.h"

#include "App/QuarrowEditor/EngineWorkspace/ScriptedEngineReader.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "EngineWorkspace/EngineEvidenceSlot.h"
#include "EngineWorkspace/EngineTabState.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "ProjectFiles/ProjectSession.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Rides/Analysis/SyntheticOuting.h"
#include "Shell/QuitDecision.h"
#include "Support/KilledChild.h"
#include "Support/Output.h"
#include "Support/Scheduler.h"
#include "Support/SettingsStore.h"
#include "Support/SharedFile.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace quarrow;
using namespace quarrow::app;
namespace fs = std::filesystem;
using base::Json;

/// The scratch home of the run, made before anything reads where the Trash and the preferences lie.
struct Home {
    bench::TemporaryFolder scratch{"bench-app-writes-home"};
    Home() {
        for (const auto& [name, folder] : {std::pair{"HOME", fs::path()},
                                           {"XDG_CONFIG_HOME", fs::path(".config")},
                                           {"XDG_DATA_HOME", fs::path(".local/share")}}) {
            fs::create_directories(scratch.path() / folder);
            ::setenv(name, (scratch.path() / folder).c_str(), 1);
        }
    }
    fs::path data() const { return scratch.path() / ".local/share"; }
};

/// A Trash that refuses every file, for root too: its "info" folder is a file.
void refusingTrash(const Home& home) {
    fs::remove_all(home.data() / "Trash");
    fs::create_directories(home.data() / "Trash" / "files");
    std::ofstream(home.data() / "Trash" / "info");
}

/// The longest gap of the GUI thread while `start` runs and the loop turns until `done` holds, and how long that
/// took.
struct Stall {
    double worst = 0;
    double ms = 0;
};
Stall measured(const std::function<void()>& start, const std::function<bool()>& done) {
    bench::GuiGaps gaps;
    gaps.start();
    const double begun = bench::nowMs();
    start();
    bench::runUntil(done, "the case to end", 60);
    const double ms = bench::nowMs() - begun;
    return {gaps.finish(), ms};
}

void print(const char* name, const Stall& stall, bool said, bool timed = true) {
    std::printf("%s gui_max_ms=%.1f", name, stall.worst);
    if (timed) std::printf(" ms=%.1f", stall.ms);
    std::printf(" said=%s\n", said ? "yes" : "no");
    std::fflush(stdout);
}

/// An application model over a settings file of its own.
struct Window {
    TimerScheduler scheduler;
    FileSettingsStore store;
    AppModel model{scheduler, store};
    explicit Window(const fs::path& settings) : store(settings) {}
};

std::shared_ptr<RideItem> addRide(AppModel& model, const quarrow::testing::SyntheticOuting& outing) {
    auto ride = std::make_shared<RideItem>(outing.ride(quarrow::testing::ClipRecording::at(0, 300)));
    model.setRides({ride});
    return ride;
}

void trashCases(const Home& home) {
    const quarrow::testing::SyntheticOuting outing(300, 7);
    {
        const bench::TemporaryFolder scratch("bench-app-writes");
        Window w(scratch.path() / "settings.json");
        const auto ride = addRide(w.model, outing);
        w.model.setProjectURL(scratch.path() / "Trip" / "Trip.json");
        const fs::path file = scratch.path() / "Trip" / "analysis" / "reading.engine.json";
        fs::create_directories(file.parent_path());
        base::writeFileAtomically(file, "{}");
        refusingTrash(home);
        const auto stall = measured([&] { ReadingFiles::of(w.model).trash(ride->ride()->name(), file); },
                                    [&] { return w.model.errorMessage().has_value(); });
        print("trash-reading", stall, w.model.errorMessage().has_value());
    }
    {
        const bench::TemporaryFolder scratch("bench-app-writes");
        Window w(scratch.path() / "settings.json");
        w.model.settings().setProjectsFolder(scratch.path());
        w.model.setProjectURL(scratch.path() / "Trip" / "Trip.json");
        PublishPost post("Day 1", PublishPlatform::youtube, PublishPost::Source::timeline());
        w.model.setPosts({post});
        auto& store = PostStore::of(w.model);
        store.writePost(post);
        refusingTrash(home);
        const auto stall =
            measured([&] { store.deletePost(post.id); }, [&] { return w.model.errorMessage().has_value(); });
        print("trash-post", stall, w.model.errorMessage().has_value());
    }
    {
        const bench::TemporaryFolder scratch("bench-app-writes");
        Window w(scratch.path() / "settings.json");
        addRide(w.model, outing);
        const fs::path loose = scratch.path() / "Trip.json";
        ProjectDocument().write(loose);
        w.model.setProjectURL(loose);
        refusingTrash(home);
        const auto stall = measured([&] { ProjectSession::of(w.model).saveCurrent(); },
                                    [&] { return w.model.errorMessage().has_value(); });
        print("trash-loose-project", stall, w.model.errorMessage().has_value());
    }
    fs::remove_all(home.data() / "Trash");
}

EngineProfile geared() {
    EngineProfile bike;
    bike.id = base::Uuid::random();
    bike.name = "Husky";
    bike.idleRPM = 1500;
    bike.maxRPM = 9000;
    EngineProfile::Gearing gearing;
    for (const auto& [driving, driven] : {std::pair{14, 32}, {17, 29}, {19, 25}, {21, 23}, {23, 22}})
        gearing.gears.push_back(EngineProfile::Teeth::pair(driving, driven));
    gearing.primary = EngineProfile::Teeth::pair(26, 72);
    gearing.finalDrive = EngineProfile::Teeth::pair(14, 50);
    gearing.tireCircumference = 2.14;
    bike.gearing = gearing;
    return bike;
}

void settingsCases() {
    {
        const bench::TemporaryFolder scratch("bench-app-writes");
        const fs::path file = scratch.path() / "settings.json";
        base::writeFileAtomically(file, Json{{"bikes", {geared().toJson()}}}.dump());
        Window w(file);
        FileSettingsStore other(file);
        const EngineProfile opened = w.model.settings().bikes().at(0);
        other.change([](Json& object) {
            object["bikes"][0]["gearing"]["gears"].push_back(EngineProfile::Teeth::pair(25, 21).toJson());
        });
        other.waitUntilWrittenForTesting();
        bench::runUntil([&] { return w.model.settings().bikes().at(0).gearing->gears.size() == 6; }, "the list");
        auto corrected = opened;
        corrected.gearing->gears.at(2) = EngineProfile::Teeth::pair(20, 25);
        const auto stall = measured([&] { w.model.settings().saveBikeChanges(opened, corrected); },
                                    [&] { return w.model.errorMessage().has_value(); });
        print("gear-correction", stall, w.model.errorMessage().has_value());
    }
    const auto started = [](const char* name, const Json& stored, const std::function<void(Window&)>& act) {
        const bench::TemporaryFolder scratch("bench-app-writes");
        const fs::path file = scratch.path() / "settings.json";
        base::writeFileAtomically(file, stored.dump());
        std::unique_ptr<Window> window;
        bool written = false;
        const auto stall = measured(
            [&] {
                window = std::make_unique<Window>(file);
                if (act) act(*window);
                window->model.settings().whenStored([&] { written = true; });
            },
            [&] { return written; });
        QCoreApplication::processEvents();
        print(name, stall, window->model.errorMessage().has_value());
    };
    started("settings-start",
            Json::parse(R"({"recentProjectPaths":{"r1":{"path":"/rides/Alps.json"}},"recentProjectBookmarks":{}})"),
            {});
    started("projects-folder", Json::parse(R"({"projectsFolderPath":{"path":"/rides","volume":"Card"}})"),
            [](Window& w) { w.model.settings().setProjectsFolder("/srv/rides"); });
    started("logo-opacity",
            Json::parse(R"({"logo":{"path":"/logos/club.png","position":"topLeft","size":0.18,"opacity":1.0,)"
                        R"("tint":"#ff0000"}})"),
            [](Window& w) {
                auto logo = *w.model.overlay().logo;
                logo.opacity = 0.5;
                w.model.setLogo(logo, true);
            });
    {
        const bench::TemporaryFolder scratch("bench-app-writes");
        const fs::path file = scratch.path() / "settings.json";
        auto trail = geared();
        trail.name = "Trail";
        auto road = trail;
        road.name = "Road";
        base::writeFileAtomically(file, Json{{"bikes", {trail.toJson(), road.toJson()}}}.dump());
        Window w(file);
        FileSettingsStore other(file);
        const auto asked = w.model.settings().bikes().at(0);
        const auto copy = w.model.settings().copyOf(0);
        other.change([road](Json& object) { object["bikes"] = Json{road.toJson()}; });
        other.waitUntilWrittenForTesting();
        bench::runUntil([&] { return w.model.settings().bikes().size() == 1; }, "the list");
        bool written = false;
        const auto stall = measured(
            [&] {
                w.model.settings().removeBike(asked, copy);
                w.model.settings().whenStored([&] { written = true; });
            },
            [&] { return written; });
        print("bike-removal", stall, w.model.errorMessage().has_value());
    }
}

void postCases() {
    const bench::TemporaryFolder scratch("bench-app-writes");
    Window w(scratch.path() / "settings.json");
    w.model.settings().setProjectsFolder(scratch.path());
    w.model.setProjectURL(scratch.path() / "Trip" / "Trip.json");
    PublishPost post("Day 1", PublishPlatform::youtube, PublishPost::Source::timeline());
    w.model.setPosts({post});
    auto& store = PostStore::of(w.model);
    store.writePost(post);
    const fs::path folder = store.folder(post);
    bench::runUntil([&] { return !store.writingPosts(); }, "the post");
    {
        quarrow::testing::ChildAtWork other([&](const std::function<void()>& holdUntilEnded) {
            SharedFile(folder / "post.json").locked(holdUntilEnded);
        });
        editPost(w.model, post.id, [](PublishPost& edited) { edited.notes = "edited while another writes"; });
        store.scheduleSave(post.id);
        const double until = bench::nowMs() + 2000;
        auto held = measured([] {}, [&] { return bench::nowMs() >= until; });
        other.end();
        const auto landed = measured(
            [] {},
            [&] {
                return base::readFile(folder / "post.json").find("edited while another writes") != std::string::npos;
            });
        held.worst = std::max(held.worst, landed.worst);
        held.ms = landed.ms;
        print("post-lock-held", held, w.model.errorMessage().has_value());
    }
    store.loadPosts();
    const auto stall =
        measured([&] { store.writePost(*postWithID(w.model, post.id)); }, [&] { return !store.writingPosts(); });
    print("post-unchanged", stall, w.model.errorMessage().has_value());

    // Another program writing and syncing a large file on the same disk: each sync of the post's files waits
    // behind its data.
    std::atomic<bool> busy = true;
    std::thread writer([&busy, file = scratch.path() / "busy.bin"] {
        const std::string block(std::size_t{8} << 20, 'x');
        while (busy) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            for (int i = 0; i < 8 && busy; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
            out.close();
            if (const int descriptor = ::open(file.c_str(), O_RDONLY); descriptor >= 0) {
                ::fsync(descriptor);
                ::close(descriptor);
            }
        }
    });
    Stall busyDisk;
    for (int edit = 1; edit <= 20; ++edit) {
        const std::string notes = "edit " + std::to_string(edit) + " on a busy disk";
        const auto stall = measured(
            [&] {
                editPost(w.model, post.id, [&](PublishPost& edited) { edited.notes = notes; });
                store.writePost(*postWithID(w.model, post.id));
            },
            [&] { return base::readFile(folder / "post.json").find(notes) != std::string::npos; });
        busyDisk.worst = std::max(busyDisk.worst, stall.worst);
        busyDisk.ms += stall.ms;
    }
    busy = false;
    writer.join();
    print("post-busy-disk", busyDisk, w.model.errorMessage().has_value());
}

/// A main window that is never asked anything in this run.
class SilentWindow final : public QuitWindow {
public:
    int asked = 0;
    bool windowAvailable() const override { return true; }
    void reopenWindow() override {}
    void bringForward(bool) override {}
    void ask(const QuitQuestion&, std::function<void(int)>) override { ++asked; }
    void pressButton(int) override {}
    std::optional<std::string> quitItemTitle() const override { return "Quit"; }
    void triggerQuitItem() override {}
    void closeWindow() override {}
    void terminate() override {}
};

class NoOutput final : public Output {
public:
    void line(std::string_view) override {}
    void flush() override {}
};

void quitCase() {
    const bench::TemporaryFolder scratch("bench-app-writes");
    Window w(scratch.path() / "settings.json");
    app::testing::ScriptedEngineReader script;
    EngineEvidenceSlot::of(w.model).setReader(script.reader());
    const quarrow::testing::SyntheticOuting outing(300, 7);
    const auto ride = addRide(w.model, outing);
    const auto bike = app::testing::testBike();
    EngineAnalysis stored;
    stored.profile = bike;
    ride->setEngine(std::make_shared<const EngineAnalysis>(stored));
    if (!ProjectSession::of(w.model).saveProject(scratch.path() / "Trip" / "Trip.json"))
        throw std::runtime_error("save");
    w.model.setEngineEvidence(AppModel::Evidence{ride->id(), app::testing::evidenceFor(bike, ride->speedSource())});
    EngineTabState tab(w.model, ride, EngineTabState::modelServices(w.model));
    tab.start();
    bench::runUntil([&] { return tab.ready(); }, "the tab");
    SilentWindow window;
    NoOutput output;
    QuitDecision decision(w.model, window, w.scheduler, output, LaunchArguments({"olvara"}));
    std::optional<bool> quit;
    const auto stall = measured(
        [&] {
            tab.editTuning([](EngineTuning& tuning) { tuning.smoothing = 0.8; });
            const double at = bench::nowMs() + 50;
            bench::runUntil([&] { return bench::nowMs() >= at; }, "the tick");
            if (decision.shouldTerminate([&](bool answer) { quit = answer; }) == QuitDecision::Reply::terminateNow)
                quit = true;
        },
        [&] { return quit.has_value(); });
    const bool written = EngineAnalysis::read(*engineFile(w.model, *ride)).tuning.smoothing == 0.8;
    std::printf("quit-retune gui_max_ms=%.1f ms=%.1f written=%s asked=%d\n", stall.worst, stall.ms,
                written ? "yes" : "no", window.asked);
}

}  // namespace

int main(int argc, char** argv) {
    const Home home;
    QCoreApplication application(argc, argv);
    try {
        trashCases(home);
        settingsCases();
        postCases();
        quitCase();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-app-writes: %s\n", error.what());
        return 1;
    }
    app::WorkPools::stopAll();
    app::WorkPools::waitForDone(60);
    return 0;
}
