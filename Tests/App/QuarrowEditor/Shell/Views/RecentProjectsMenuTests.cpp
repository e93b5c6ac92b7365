#include "Shell/Views/RecentProjectsMenu.h"

#include "ApplicationModel/AppSettings.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Shell/MenuCommands.h"
#include "Support/MemorySettingsStore.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace quarrow::app {
namespace {

using Path = std::filesystem::path;

QStringList titles(QMenu& menu) {
    Q_EMIT menu.aboutToShow();
    QStringList result;
    for (QAction* action : menu.actions())
        result << (action->isSeparator() ? QStringLiteral("—")
                                         : action->text() + (action->isEnabled() ? "" : " (off)"));
    return result;
}

TEST(RecentProjectsMenu, ListsTheProjectsThatExistWhenShownAndClears) {
    const Path home = QDir::homePath().toStdString();
    const Path a = home / "A" / "Trip" / "Trip.json";
    const Path b = home / "B" / "Trip.json";
    const Path gone = home / "C" / "Gone.json";
    for (const auto& file : {a, b, gone}) {
        std::filesystem::create_directories(file.parent_path());
        base::writeFileAtomically(file, "{}");
    }
    testing::MemorySettingsStore store;
    AppSettings settings(store);
    settings.setRecentProjects({a, gone, b});
    MenuCommands commands;
    QSignalSpy opened(&commands, &MenuCommands::openRecentProject);
    RecentProjectsMenu menu(settings, commands);
    EXPECT_EQ(menu.title(), "Open Recent");

    std::filesystem::remove(gone);
    EXPECT_EQ(titles(menu), (QStringList{"Trip — ~/A", "Trip — ~/B", "—", "Clear Menu"}));
    menu.actions()[1]->trigger();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<Path>(), b);

    std::filesystem::remove(a);
    EXPECT_EQ(titles(menu), (QStringList{"Trip", "—", "Clear Menu"}));
    menu.actions().back()->trigger();
    EXPECT_TRUE(settings.recentProjects().empty());
    EXPECT_EQ(titles(menu), (QStringList{"Clear Menu (off)"}));
}

}  // namespace
}  // namespace quarrow::app
