#pragma once

#include <QMenu>

namespace quarrow::app {

class AppSettings;
class MenuCommands;

/// "Open Recent": the recent project files that still exist, most recent first, each titled by its name
/// (with its folder when another listed project has the same name), then "Clear Menu". Filled again each
/// time it is about to show, so it lists files as they are then. Choosing a project posts
/// `MenuCommands::openRecentProject`; the window opens it. GUI thread only.
class RecentProjectsMenu final : public QMenu {
    Q_OBJECT
public:
    RecentProjectsMenu(AppSettings& settings, MenuCommands& commands, QWidget* parent = nullptr);

    /// Rebuilds the entries from the preferences; runs before each showing.
    void fill();

private:
    AppSettings& settings_;
    MenuCommands& commands_;
};

}  // namespace quarrow::app
