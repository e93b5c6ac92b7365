#pragma once

#include <QObject>

#include <filesystem>

namespace quarrow::app {

/// The requests that menus and a few views broadcast to the main window, one signal per request: the menus
/// have no window of their own to act on, so they ask, and the window turns each request into a model
/// operation, a file chooser or a question. Made once, before the window. GUI thread only.
class MenuCommands : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void newProject();
    void openProject();
    void openRecentProject(std::filesystem::path url);
    void importRides();
    void importFromPhotos();
    void saveProject();
    void saveProjectAs();
    void chooseMusic();
    /// Project ▸ Kept Media…, the open's alert's button and the sidebar's row.
    void showKeptMedia();
};

}  // namespace quarrow::app
