#include "Shell/Views/RecentProjectsMenu.h"

#include "ApplicationModel/AppSettings.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/MenuCommands.h"
#include "Support/Observable.h"

namespace quarrow::app {

RecentProjectsMenu::RecentProjectsMenu(AppSettings& settings, MenuCommands& commands, QWidget* parent)
    : QMenu(QStringLiteral("Open Recent"), parent), settings_(settings), commands_(commands) {
    connect(this, &QMenu::aboutToShow, this, [this] {
        fill();
        // Another editor may have saved a project since: the list is read again off this thread, and the
        // open menu refills when that brings a change.
        settings_.rereadRecents();
    });
    observe(&settings_, {AppSettings::Field::recentProjects}, this, [this] {
        if (isVisible()) fill();
    });
    fill();
}

void RecentProjectsMenu::fill() {
    clear();
    const auto recents = settings_.existingRecents();
    for (const auto& url : recents) {
        // Project names are plain text: an "&" in one is no mnemonic.
        QString title = QString::fromStdString(ProjectSession::recentTitle(url, recents));
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        addAction(title, this, [this, url] { Q_EMIT commands_.openRecentProject(url); });
    }
    if (!recents.empty()) addSeparator();
    QAction* clearMenu = addAction(QStringLiteral("Clear Menu"), this, [this] { settings_.setRecentProjects({}); });
    clearMenu->setEnabled(!recents.empty());
}

}  // namespace quarrow::app
