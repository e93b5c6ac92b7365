#pragma once

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quarrow::app {

class AppModel;
class Desktop;
class ElidedLabel;
class PathLines;

/// The settings window: the preferences that say where projects and exports go and when imports are
/// copied, edited in place. There is no OK or Apply: every control assigns its preference at once, and the
/// window keeps no copy of them, so it redraws from the model's `AppSettings` and project file whenever one
/// changes (a project saved while it is open, another view choosing a folder).
///
/// A top-level window of its own (Qt::Window), not modal, 580 wide and as high as its content; made by the
/// main window, its parent, which raises the same one when asked again and takes it along when it goes.
/// The model and the desktop must outlive it. GUI thread only.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    /// The folder the folder chooser picks.
    enum class Target { projects, exports };

    SettingsWindow(AppModel& model, Desktop& desktop, QWidget* parent);

    /// Choose…: opens the folder chooser, window-modal over this window, in the folder now chosen for
    /// `target`. A chosen folder is assigned; a cancelled choice changes nothing. Nothing while one is open.
    void chooseFolder(Target target);
    /// The folder chooser while it is open, and what it picks for.
    QFileDialog* folderChooser() const;
    std::optional<Target> choosing() const { return choosing_; }
    /// The row's arrow: makes the folder when it is missing, then shows it in the file manager.
    void showFolder(Target target);

protected:
    /// Escape and Ctrl+W close the window, as its Done button does, from whichever of its fields has focus.
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct FolderRow {
        ElidedLabel* path;
        QList<QWidget*> widgets;  // every widget of the row, shown and hidden together
    };
    FolderRow addFolderRow(QVBoxLayout* section, Target target);
    void chosen(Target target, const std::filesystem::path& folder);
    void refresh();
    void fitHeight();

    AppModel& model_;
    Desktop& desktop_;
    std::optional<Target> choosing_;
    QPointer<QFileDialog> chooser_;

    FolderRow projects_;
    QCheckBox* perProject_;
    FolderRow exports_;
    PathLines* example_;
    QLabel* untitledCaption_;
    QButtonGroup* importChoices_;
    QLabel* importNote_;
    QPushButton* restoreDefaults_;
};

}  // namespace quarrow::app
