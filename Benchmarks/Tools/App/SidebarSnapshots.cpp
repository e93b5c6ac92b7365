// sidebar-snapshots FIXTURES_DIR [--out DIR]
//
// Draws the sidebar column offscreen, in the application's dark look, as PNGs to look at by eye:
//   sidebar.png         a project of the camera ride, two photos, an activity, a song, three timelines (the
//                       second with a post) and two exports, with a media copy and a telemetry read running,
//                       every file list open, the ride selected;
//   sidebar-narrow.png  the same at the split view's narrowest sidebar width;
//   sidebar-empty.png   a new, empty project.
// FIXTURES_DIR is the shared fixtures folder (camera/, photos/, activities/, music/). Run it with
// QT_QPA_PLATFORM=offscreen (it sets that itself when nothing is set). Nothing is written but the PNGs and a
// scratch folder under the temporary folder, removed at the end.

#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ProjectFiles/MediaLibrary.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/RideList.h"
#include "SnapshotFiles.h"
#include "Support/Scheduler.h"
#include "Support/SettingsStore.h"
#include "Support/Views/Colors.h"
#include "Support/Views/QtDesktop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using quarrow::tools::save;
using quarrow::tools::waitUntil;
namespace fs = std::filesystem;

void settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void writeFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(1'234'567, 'x');
}

void run(const fs::path& fixtures, const fs::path& out) {
    QTemporaryDir scratch;
    if (!scratch.isValid()) throw std::runtime_error("cannot make a scratch folder");
    const fs::path root = scratch.path().toStdString();
    TimerScheduler scheduler;
    FileSettingsStore store(root / "settings.json");
    QtDesktop desktop;
    MenuCommands commands;

    {
        AppModel empty(scheduler, store);
        empty.settings().setProjectsFolder(root / "Projects");
        RideList list(empty, commands, desktop);
        list.resize(280, 360);
        list.show();
        save(list, out / "sidebar-empty.png");
    }

    AppModel model(scheduler, store);
    model.settings().setProjectsFolder(root / "Projects");
    model.setProjectURL(root / "Projects/Coast Road/Coast Road.json");
    bool imported = false;
    MediaLibrary::of(model).importURLs(
        {fixtures / "camera/max-heromode.mp4", fixtures / "photos/Canon_40D.jpg", fixtures / "photos/portrait_6.jpg",
         fixtures / "activities/gpx/korita-zbevnica.gpx", fixtures / "music/vibe-ace.m4a"},
        false, [&] { imported = true; });
    waitUntil([&] { return imported; }, "the import");
    waitUntil([&] { return !model.rides().empty() && model.rides()[0]->thumbnail(); }, "the ride's thumbnail");
    if (model.errorMessage()) std::printf("import said: %s\n", model.errorMessage()->c_str());

    TimelineSet::of(model).addToTimeline(model.rides()[0], false);
    TimelineSet::of(model).newTimeline();
    TimelineSet::of(model).renameTimeline(model.activeTimelineID(), "Shorts");
    model.setPresetID("youtube-shorts");
    TimelineSet::of(model).addToTimeline(model.rides()[0], false);
    if (!model.photos().empty()) TimelineSet::of(model).addToTimeline(model.photos()[0]);
    PublishPost post("Coast road", PublishPlatform::youtubeShorts, PublishPost::Source::timeline());
    post.timelineID = model.activeTimelineID();
    model.setPosts({post});
    TimelineSet::of(model).newTimeline();
    TimelineSet::of(model).switchTimeline(model.timelines()[0].id);

    const fs::path exports = root / "Projects/Coast Road/exports";
    writeFile(exports / "Coast Road.mp4");
    writeFile(exports / "Coast Road frame.png");
    model.setExportsRevision(model.exportsRevision() + 1);

    model.setCopyStatus(CopyStatus{"GX020001.MP4", 2, 3, 0.424});
    model.setImporting(1);
    model.setListSelection(model.rides()[0]->id());

    RideList list(model, commands, desktop);
    list.setExpandAll(true);
    list.resize(280, 1000);
    list.show();
    waitUntil([&] { return list.exports().size() == 2; }, "the exports listing");
    settle();
    save(list, out / "sidebar.png");
    list.resize(240, 1000);
    save(list, out / "sidebar-narrow.png");
}

}  // namespace

int main(int argc, char** argv) {
    return tools::snapshotMain(argc, argv, "sidebar-snapshots", "FIXTURES_DIR", 1, 0,
                               [](const auto& files, const auto& out) { run(files.back(), out); });
}
