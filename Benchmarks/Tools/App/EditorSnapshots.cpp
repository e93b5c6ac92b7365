// editor-snapshots CAMERA_FILE [--out DIR]
//
// Draws the ride editor offscreen, in the application's dark look, as PNGs to look at by eye:
//   editor-data.png     the editor of the camera file with its inspector on the Data tab, the streams read,
//                       the playhead at 5 s;
//   sensor-data.png     that inspector alone, at its narrowest and at its widest;
//   lanes-menu.png      the Lanes menu open, with a few lanes shown;
//   sensor-badges.png   the ride's sensor badges, with titles and as icons only.
// Run it with QT_QPA_PLATFORM=offscreen (it sets that itself when nothing is set); QT_SCALE_FACTOR=2 draws at
// twice the size. Nothing is written but the PNGs and a scratch folder under the temporary folder.

#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/RideItem.h"
#include "ProjectFiles/MediaLibrary.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/Views/EditorInspector.h"
#include "RideEditor/Views/EditorView.h"
#include "RideEditor/Views/SensorBadges.h"
#include "RideEditor/Views/SensorInspector.h"
#include "SnapshotFiles.h"
#include "Support/Scheduler.h"
#include "Support/SettingsStore.h"
#include "Support/Views/Colors.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

void run(const fs::path& camera, const fs::path& out) {
    QTemporaryDir scratch;
    if (!scratch.isValid()) throw std::runtime_error("cannot make a scratch folder");
    const fs::path root = scratch.path().toStdString();
    TimerScheduler scheduler;
    FileSettingsStore store(root / "settings.json");
    AppModel model(scheduler, store);
    bool imported = false;
    MediaLibrary::of(model).importURLs({camera}, false, [&] { imported = true; });
    waitUntil([&] { return imported; }, "the import");
    if (model.rides().empty()) throw std::runtime_error("no ride was imported from " + camera.string());
    const auto item = model.rides().front();

    model.setEditorInspectorTab(EditorInspectorTab::data);
    model.setVisibleLanes({DataLaneKind::lean, DataLaneKind::audio, DataLaneKind::rpm});
    EditorView editor(model, item, LaunchArguments({"editor-snapshots"}));
    editor.resize(1000, 640);
    editor.show();
    waitUntil([&] { return item->sensors() != nullptr; }, "the sensor streams");
    editor.session().goTo(5);
    save(editor, out / "editor-data.png");

    // The inspector at its two widths, side by side.
    SensorInspector& inspector = *editor.inspector()->sensorInspector();
    QPixmap both(QSize(260 + 12 + 380, 640) * editor.devicePixelRatioF());
    both.setDevicePixelRatio(editor.devicePixelRatioF());
    both.fill(Qt::black);
    {
        QPainter painter(&both);
        int x = 0;
        for (const int width : {260, 380}) {
            editor.inspector()->setFixedWidth(width);
            settle();
            painter.drawPixmap(x, 0, inspector.grab());
            x += width + 12;
        }
    }
    save(both, out / "sensor-data.png");

    QMenu* menu = editor.lanesMenu();
    menu->popup(editor.mapToGlobal(QPoint(40, 40)));
    save(*menu, out / "lanes-menu.png");
    menu->hide();

    QWidget badges;
    auto* column = new QVBoxLayout(&badges);
    column->addWidget(new SensorBadges(item->ride(), true, false, &badges));
    column->addWidget(new SensorBadges(item->ride(), true, true, &badges));
    badges.show();
    save(badges, out / "sensor-badges.png");
}

}  // namespace

int main(int argc, char** argv) {
    return tools::snapshotMain(argc, argv, "editor-snapshots", "CAMERA_FILE", 1, 0,
                               [](const auto& files, const auto& out) { run(files.back(), out); });
}
