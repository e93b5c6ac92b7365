#include "Shell/Views/RecentProjectsMenu.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "Shell/MenuCommands.h"

namespace quarrow::app {

RecentProjectsMenu::RecentProjectsMenu(AppSettings& settings, MenuCommands& commands, QWidget* parent)
    : QMenu(QStringLiteral("Open Recent"), parent), settings_(settings), commands_(commands) {
    connect(this, &QMenu::aboutToShow, this, &RecentProjectsMenu::fill);
    fill();
}

void RecentProjectsMenu::fill() {
    clear();
    const auto recents = settings_.existingRecents();
    for (const auto& url : recents) {
        // Project names are plain text: an "&" in one is no mnemonic.
        QString title = QString::fromStdString(AppModel::recentTitle(url, recents));
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        addAction(title, this, [this, url] { Q_EMIT commands_.openRecentProject(url); });
    }
    if (!recents.empty()) addSeparator();
    QAction* clearMenu = addAction(QStringLiteral("Clear Menu"), this, [this] { settings_.setRecentProjects({}); });
    clearMenu->setEnabled(!recents.empty());
}

}  // namespace quarrow::app
