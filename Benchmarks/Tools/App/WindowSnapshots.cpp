// window-snapshots CAMERA_FILE [--out DIR]
//
// Draws the main window offscreen at 1280 × 760, in the application's dark look, as PNGs to look at by eye:
//   window-empty.png     a new project: the empty state;
//   window-ride.png      the camera's ride imported and selected, with a toast;
//   window-timeline.png  the ride twice on the timeline, in the timeline workspace;
//   window-question.png  the open question over the window (a project with unsaved changes);
//   window-alert.png     the error alert over the window.
// Preferences are kept in memory; nothing is written but the pictures. Run it with QT_QPA_PLATFORM=offscreen
// (it sets that itself, with a screen large enough for the window, when nothing is set).

#include "AppBench.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Project/Ride.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/ContentView.h"
#include "SnapshotFiles.h"
#include "Support/Scheduler.h"
#include "Support/SettingsStore.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using bench::MemoryStore;
using quarrow::tools::save;

// Runs the event loop for a while, so that animations reach their end.
void runFor(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The window with the dialog drawn over it where the window manager would place it: centred near the top.
void saveWithDialog(QWidget& window, QWidget& dialog, const std::filesystem::path& path) {
    QPixmap picture = window.grab();
    const QPixmap over = dialog.grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
    painter.drawPixmap((picture.width() - over.width()) / 2, 80, over);
    painter.end();
    if (!picture.save(QString::fromStdString(path.string()), "PNG"))
        throw std::runtime_error("cannot write " + path.string());
    std::printf("%s\n", path.c_str());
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
        std::fputs("usage: window-snapshots CAMERA_FILE [--out DIR]\n", stderr);
        return 2;
    }
    const QTemporaryDir scratch;
    bench::useOffscreenScreen(scratch.path().toStdString());
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Olvara"));
    Colors::useDarkLook();
    try {
        std::filesystem::create_directories(out);
        TimerScheduler scheduler;
        MemoryStore store;
        AppModel model(scheduler, store);
        model.settings().setProjectsFolder(scratch.path().toStdString());
        MenuCommands commands;
        ContentView window(model, commands, scheduler);
        window.show();
        runFor(300);
        save(window, out / "window-empty.png");

        auto ride = std::make_shared<RideItem>(Ride::load({camera}));
        model.setRides({ride});
        model.setSelectedRideID(ride->id());
        model.showToast("Imported 1 ride");
        runFor(600);
        save(window, out / "window-ride.png");

        TimelineSet::of(model).addToTimeline(ride, false);
        TimelineSet::of(model).addToTimeline(ride, false);
        model.setMode(WorkspaceMode::timeline);
        runFor(600);
        save(window, out / "window-timeline.png");

        window.requestOpen(scratch.path().toStdString() + "/Hills/Hills.json");
        runFor(100);
        if (window.question()) saveWithDialog(window, *window.question(), out / "window-question.png");
        if (window.question()) window.question()->press(2);

        model.setErrorMessage("List.json isn't an Olvara project: the document is not a JSON object");
        runFor(100);
        if (window.errorAlert()) saveWithDialog(window, *window.errorAlert(), out / "window-alert.png");
        model.setErrorMessage(std::nullopt);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "window-snapshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
