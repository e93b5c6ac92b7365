// export-sheet-snapshots CAMERA_FILE [--out DIR]
//
// Draws the export sheet offscreen, in the application's dark look, as PNGs to look at by eye, exporting the
// camera file's first two seconds for real:
//   export-sheet-idle.png     just opened on the square preset;
//   export-sheet-warning.png  a 200 s video with the Shorts preset: the length warning;
//   export-sheet-running.png  a third of the way through, with the time left;
//   export-sheet-written.png  the written file with Show in Folder and Share…;
//   export-sheet-failed.png   an exports folder that cannot be made, and the exporter's message.
// The videos go to DIR/exports; preferences are kept in memory. Run it with QT_QPA_PLATFORM=offscreen (it
// sets that itself when nothing is set).

#include "AppBench.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "Export/Views/ExportSheet.h"
#include "RideEditor/EditorExport.h"
#include "SnapshotFiles.h"
#include "Support/Desktop.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"

#include <QApplication>
#include <QEventLoop>

#include <algorithm>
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
using bench::MemoryStore;
using quarrow::tools::save;

class NoDesktop final : public Desktop {
public:
    void copyText(const std::string&) override {}
    void openUrl(const std::string&) override {}
    void openFile(const std::filesystem::path&) override {}
    void reveal(const std::filesystem::path&) override {}
    void share(const std::filesystem::path&) override {}
};

void until(const std::function<bool()>& condition) {
    while (!condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = ".";
    std::filesystem::path camera;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (camera.empty() && !arg.starts_with("--")) {
            camera = arg;
        } else {
            camera.clear();
            break;
        }
    }
    if (camera.empty()) {
        std::fputs("usage: export-sheet-snapshots CAMERA_FILE [--out DIR]\n", stderr);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Olvara"));
    Colors::useDarkLook();
    try {
        std::filesystem::create_directories(out);
        TimerScheduler scheduler;
        MemoryStore store;
        NoDesktop desktop;
        AppModel model(scheduler, store);
        model.settings().setExportsPerProject(false);
        model.settings().setExportsFolder(std::filesystem::absolute(out) / "exports");
        model.setPresetID("instagram-square");
        auto item = std::make_shared<RideItem>(Ride::load({camera}));
        item->setClipStart(0);
        item->setClipEnd(std::min(2.0, item->ride()->duration()));
        QWidget window;
        window.resize(1000, 900);
        window.show();

        auto* sheet = openExportSheet(&window, model, clipExport(model, *item), &desktop);
        save(*sheet, out / "export-sheet-idle.png");
        sheet->start();
        until([&] { return sheet->progress() >= 0.33 || !sheet->isExporting(); });
        save(*sheet, out / "export-sheet-running.png");
        until([&] { return !sheet->isExporting(); });
        save(*sheet, out / "export-sheet-written.png");
        sheet->done(0);

        ExportSubject longer = clipExport(model, *item);
        longer.title = "Stelvio, Gavia and the long way home \u00b7 clip 0:00\u20133:20";
        longer.duration = 200;
        sheet = openExportSheet(&window, model, longer, &desktop);
        sheet->choose("youtube-shorts");
        save(*sheet, out / "export-sheet-warning.png");
        sheet->done(0);

        std::ofstream(out / "a file") << "";
        model.settings().setExportsFolder(std::filesystem::absolute(out) / "a file" / "exports");
        sheet = openExportSheet(&window, model, clipExport(model, *item), &desktop);
        sheet->start();
        until([&] { return !sheet->isExporting(); });
        save(*sheet, out / "export-sheet-failed.png");
        sheet->done(0);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "export-sheet-snapshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
