// bottom-panel-snapshots CAMERA_FILE [--out DIR]
//
// Draws the ride editor's bottom panel offscreen, in the application's dark look, as PNGs to look at by eye.
// The panel is the editor's own, with its trim strip and data lanes wired as the editor wires them, the
// sensors read from the file, the clip 5–20 s on the timeline, the playhead at 12 s and the strip zoomed to
// 30 s, in a column 900 pixels tall with the inspector hidden:
//   bottom-panel-<width>.png   every lane kind at the height that fits the content, in columns 1280, 760 and
//                              460 pixels wide (the lanes scroll under the ruler where the panel has no room);
//   bottom-panel-<height>.png  lean, audio and scene in a column 1000 wide, at the height that fits the
//                              content ("fit"), dragged to 440 and dragged as small as it goes ("least").
// Preferences are kept in memory; nothing is written but the pictures. Run it with QT_QPA_PLATFORM=offscreen
// (it sets that itself when nothing is set).

#include "AppBench.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Project/Ride.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/Views/EditorBottomPanel.h"
#include "RideEditor/Views/EditorView.h"
#include "SnapshotFiles.h"
#include "Support/LaunchArguments.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"
#include "Support/Views/InspectorVisibility.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using bench::MemoryStore;
using quarrow::tools::save;

void runFor(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path camera;
    std::filesystem::path out = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (!arg.starts_with("--") && camera.empty()) {
            camera = arg;
        } else {
            camera.clear();
            break;
        }
    }
    if (camera.empty()) {
        std::fputs("usage: bottom-panel-snapshots CAMERA_FILE [--out DIR]\n", stderr);
        return 2;
    }
    const QTemporaryDir scratch;
    bench::useOffscreenScreen(scratch.path().toStdString());
    QApplication application(argc, argv);
    Colors::useDarkLook();
    try {
        std::filesystem::create_directories(out);
        TimerScheduler scheduler;
        MemoryStore store;
        AppModel model(scheduler, store);
        model.settings().setProjectsFolder(scratch.path().toStdString());
        auto item = std::make_shared<RideItem>(Ride::load({camera}));
        model.setRides({item});
        std::set<DataLaneKind> every;
        for (const auto& entry : enumCases(DataLaneKind{})) every.insert(entry.value);
        model.setVisibleLanes(every);
        bool read = false;
        item->loadSensors([&] { read = true; });
        const QDeadlineTimer deadline(60'000);
        while (!read && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!read) throw std::runtime_error("the sensors of " + camera.string() + " were not read within a minute");

        item->setClip(5, 20);
        TimelineSet::of(model).addToTimeline(item, false);

        EditorView editor(model, item, LaunchArguments({"bottom-panel-snapshots"}));
        editor.inspectorAction()->setChecked(false);
        editor.resize(1280, 900);
        editor.show();
        runFor(300);
        EditorSession& session = editor.session();
        session.setPlayhead(12);
        session.viewport().setSpan(30, 12, session.duration());
        EditorBottomPanel& panel = *editor.bottomPanel();
        for (const int width : {1280, 760, 460}) {
            editor.resize(width, 900);
            runFor(200);
            save(panel, out / ("bottom-panel-" + std::to_string(width) + ".png"));
        }

        model.setVisibleLanes({DataLaneKind::lean, DataLaneKind::audio, DataLaneKind::scene});
        editor.resize(1000, 900);
        for (const auto& [name, height] : {std::pair<std::string, double>{"fit", 0}, {"440", 440}, {"least", 1}}) {
            model.settings().setEditorPanelHeight(height);
            runFor(200);
            save(panel, out / ("bottom-panel-" + name + ".png"));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bottom-panel-snapshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
