#pragma once

#include "Shell/ProjectHeaderState.h"
#include "Shell/ProjectMenuItems.h"

#include <QWidget>

#include <cstdint>
#include <filesystem>

class QLabel;
class QMenu;
class QToolButton;

namespace quarrow::app {

class AppModel;
class ElidedLabel;
class ProjectNameField;

/// The box at the top of the project sidebar: the project's name (renamed in place), whether it is saved,
/// its folder, the Save button, and the project menu as an options button and as the box's context menu.
/// It also asks "Copy Media into Project?" while the model holds a media summary.
///
/// What it shows is `ProjectHeaderState`, read again at once when the project's file or saved state
/// changes, and once edits of the project rest otherwise (0.3 s), since the unsaved test encodes the whole
/// project. Requests that leave the model (a new project, the settings window, showing the file) are
/// signals for the window to wire. GUI thread only.
class ProjectHeader final : public QWidget {
    Q_OBJECT
public:
    explicit ProjectHeader(AppModel& model, QWidget* parent = nullptr);

    const ProjectHeaderState& state() const { return state_; }
    /// The project menu, filled each time it is about to show.
    QMenu* projectMenu() const { return menu_; }
    ProjectNameField* nameField() const { return nameField_; }
    QToolButton* saveButton() const { return save_; }
    /// The line under the name: how the project stands, or while the name is edited what renaming does.
    ElidedLabel* statusLabel() const { return status_; }

Q_SIGNALS:
    /// "New Project": the window asks about unsaved changes first.
    void newProjectRequested();
    /// "Project Settings…".
    void settingsRequested();
    void keptMediaRequested();
    /// "Show in Folder": the project file, to be shown selected in the file manager.
    void revealRequested(const std::filesystem::path& file);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void scheduleRefresh();
    void refreshWhenSettled();
    void refresh();
    void fillMenu();
    void updateMenuStates();
    void act(ProjectMenuItem::Action action);
    void showStatus();
    void applyColors();

    AppModel& model_;
    ProjectHeaderState state_;
    bool refreshQueued_ = false;
    std::uint64_t edits_ = 0;  // only the last edit's wait refreshes

    QLabel* symbol_;
    ProjectNameField* nameField_;
    QWidget* dot_;
    ElidedLabel* status_;
    ElidedLabel* folder_;
    QToolButton* save_;
    QToolButton* options_;
    QMenu* menu_;
};

}  // namespace quarrow::app
