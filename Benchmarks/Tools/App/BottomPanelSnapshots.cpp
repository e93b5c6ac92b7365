// bottom-panel-snapshots CAMERA_FILE [--out DIR]
//
// Draws the ride editor's bottom panel offscreen, in the application's dark look, as PNGs to look at by eye:
//   bottom-panel-<width>.png  the transport and clip bars over the camera's data lanes (every lane kind,
//                             the sensors read from the file), the clip 5–20 s on the timeline, the playhead
//                             at 12 s and the strip zoomed to 30 s, at 1280, 760 and 460 pixels wide.
// The lanes stand where the trim strip goes. Preferences are kept in memory; nothing is written but the
// pictures. Run it with QT_QPA_PLATFORM=offscreen (it sets that itself when nothing is set).

#include "AppBench.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Project/Ride.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/PanelHeights.h"
#include "RideEditor/Views/DataLanesView.h"
#include "RideEditor/Views/EditorBottomPanel.h"
#include "RideEditor/Views/PanelResizeHandle.h"
#include "SnapshotFiles.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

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
        EditorSession session(model, item, nullptr);
        session.setPlayhead(12);
        session.viewport().setSpan(30, 12, session.duration());

        auto* lanes = new DataLanesView;
        lanes->setKinds(session.laneKinds());
        lanes->setLanes(item->lanes());
        lanes->setAccent(QColor(255, 149, 0));
        lanes->setClip(item->clip());
        lanes->setPlayhead(session.playhead());
        lanes->setWindow(session.viewport().window(session.duration()));

        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addStretch(1);
        auto* handle = new PanelResizeHandle(&window);
        auto* panel = new EditorBottomPanel(session, lanes, &window);
        panel->attach(handle);
        column->addWidget(handle);
        column->addWidget(panel);
        for (const int width : {1280, 760, 460}) {
            window.resize(width, 900);
            window.show();
            panel->setTotalHeight(900);
            runFor(200);
            lanes->setWantedHeight(panel->stripFillHeight());
            runFor(100);
            save(*panel, out / ("bottom-panel-" + std::to_string(width) + ".png"));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bottom-panel-snapshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
