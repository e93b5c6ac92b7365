/*
 * Drives the Open Recent submenu over settings held in memory and in a file. One test refills the
 * menu by announcing its opening, then removes project files and triggers entries to see which
 * titles, command and cleared list result. The other opens the menu for real while a second store
 * writes the same settings file, and checks that the list is first stale and then refreshed in
 * place.
 */
#include "Shell/Views/RecentProjectsMenu.h"

#include "ApplicationModel/AppSettings.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Shell/MenuCommands.h"
#include "Support/Fixtures.h"
#include "Support/MemorySettingsStore.h"
#include "Support/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace quarrow::app {
namespace {

using Path = std::filesystem::path;

// Emitting aboutToShow by hand makes the menu refill itself without opening a popup, so each call
// reads the list as of that moment.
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
    // All three files exist when the list is set. The third is removed later, so it is the check
    // at showing time that has to drop it.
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
    // Equal names are told apart by folder, with the home folder cut to ~. A folder named like its
    // project is left out: A/Trip/Trip.json gives ~/A, and B/Trip.json gives ~/B.
    EXPECT_EQ(titles(menu), (QStringList{"Trip — ~/A", "Trip — ~/B", "—", "Clear Menu"}));
    menu.actions()[1]->trigger();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<Path>(), b);

    std::filesystem::remove(a);
    // With one Trip left the name is unique, so the folder is no longer added.
    EXPECT_EQ(titles(menu), (QStringList{"Trip", "—", "Clear Menu"}));
    menu.actions().back()->trigger();
    EXPECT_TRUE(settings.recentProjects().empty());
    EXPECT_EQ(titles(menu), (QStringList{"Clear Menu (off)"}));
}

// Reads the entries without announcing an opening, so it sees what the open menu holds and causes
// no refill.
QStringList shownTitles(const QMenu& menu) {
    QStringList result;
    for (QAction* action : menu.actions()) result << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return result;
}

TEST(RecentProjectsMenu, ShowsProjectsAnotherEditorSavedWhileItRan) {
    const quarrow::testing::ScratchDirectory folder;
    const Path settingsFile = folder / "Olvara" / "settings.json";
    const Path mine = folder / "Mine" / "Mine.json";
    const Path theirs = folder / "Theirs" / "Theirs.json";
    for (const auto& file : {mine, theirs}) {
        std::filesystem::create_directories(file.parent_path());
        base::writeFileAtomically(file, "{}");
    }
    // A list of its own, so that no project of the default projects folder is listed as found there.
    std::filesystem::create_directories(settingsFile.parent_path());
    base::writeFileAtomically(settingsFile, R"({"recentProjectPaths": []})");
    FileSettingsStore ourStore(settingsFile);
    AppSettings ours(ourStore);
    ours.noteRecent(mine);
    ourStore.waitUntilWrittenForTesting();
    MenuCommands commands;
    RecentProjectsMenu menu(ours, commands);
    {
        // The other editor starts after ours and saves a project of its own.
        FileSettingsStore theirStore(settingsFile);
        AppSettings other(theirStore);
        other.noteRecent(theirs);
        theirStore.waitUntilWrittenForTesting();
    }
    // popup returns at once, so the test can go on while the menu stays open.
    menu.popup(QPoint(0, 0));
    // Opening never waits for the file: the old list shows until the store has read it again.
    EXPECT_EQ(shownTitles(menu), (QStringList{"Mine", "—", "Clear Menu"}));
    ourStore.waitUntilWrittenForTesting();
    // Delivers what the finished read has queued for this thread. Without it the open menu could
    // still hold the old list.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(shownTitles(menu), (QStringList{"Theirs", "Mine", "—", "Clear Menu"}));
    EXPECT_EQ(ours.recentProjects(), (std::vector<Path>{theirs, mine}));
    menu.hide();
}

}  // namespace
}  // namespace quarrow::app
