// settings-snapshots [--out DIR]
//
// Draws the settings window offscreen, in the application's dark look, as PNGs to look at by eye:
//   settings-default.png  nothing stored and no project file: the defaults;
//   settings-changed.png  long folders, exports in one folder, copies from cards, a saved project;
//   settings-saved.png    the saved project's own exports folder, every import copied.
// Preferences are kept in memory; nothing is written but the pictures. Run it with QT_QPA_PLATFORM=offscreen
// (it sets that itself when nothing is set).

#include "AppBench.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "Platform/Foundation/Json.h"
#include "Shell/Views/SettingsWindow.h"
#include "SnapshotFiles.h"
#include "Support/Desktop.h"
#include "Support/Scheduler.h"
#include "Support/SettingsStore.h"
#include "Support/Views/Colors.h"

#include <QApplication>
#include <QDir>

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

class NoDesktop final : public Desktop {
public:
    void copyText(const std::string&) override {}
    void openUrl(const std::string&) override {}
    void openFile(const std::filesystem::path&) override {}
    void reveal(const std::filesystem::path&) override {}
    void share(const std::filesystem::path&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fputs("usage: settings-snapshots [--out DIR]\n", stderr);
            return 2;
        }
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
        SettingsWindow window(model, desktop, nullptr);
        window.show();
        save(window, out / "settings-default.png");

        const std::filesystem::path home = QDir::homePath().toStdString();
        model.settings().setProjectsFolder(home / "Videos" / "Motorcycle trips of every summer since we started" /
                                           "Projects kept for the long winter evenings");
        model.settings().setExportsFolder(std::filesystem::path("/media/rider/SANDISK EXTREME PRO 1TB") /
                                          "Exports of the Alps tour" / "Every pass with its own folder" / "final");
        model.settings().setExportsPerProject(false);
        model.settings().setImportCopy(ImportCopy::removable);
        model.setProjectURL(model.settings().projectsFolder() / "Stelvio and Gavia in the rain" /
                            "Stelvio and Gavia in the rain.json");
        save(window, out / "settings-changed.png");

        model.settings().setExportsPerProject(true);
        model.settings().setImportCopy(ImportCopy::always);
        save(window, out / "settings-saved.png");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "settings-snapshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
