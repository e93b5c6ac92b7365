#pragma once

#include "Shell/MainWindowRules.h"
#include "Support/UndoManager.h"
#include "Support/Views/Alert.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QFileDialog;
class QMenu;
class QSplitter;
class QToolBar;

namespace quarrow::app {

class AppModel;
class BlockedCloseWatch;
class DetailStack;
class MenuCommands;
class ModePicker;
class ProjectOpener;
class QtDesktop;
class RideList;
class Scheduler;
class SettingsWindow;
class SheetPresenter;
class TimelinePrompts;
class ToastOverlay;
class UndoInput;

/// The main window: the sidebar beside the workspace that the model's mode chooses, the workspace switch
/// in the toolbar, the menu bar, and every window-wide request of the program. The menus and a few views
/// broadcast their requests through `MenuCommands`, which this window turns into model operations, file
/// choosers and questions; the model asks for sheets and alerts through its request fields, which this
/// window presents and clears when they close. It owns the window's undo stack, to which it attaches the
/// project's history, and the input watcher that keeps typing and drags in one step.
///
/// One per process; the model, the commands and the scheduler must outlive it. GUI thread only.
class ContentView final : public QMainWindow {
    Q_OBJECT
public:
    ContentView(AppModel& model, MenuCommands& commands, Scheduler& scheduler, QWidget* parent = nullptr);
    ~ContentView() override;

    AppModel& model() const { return model_; }
    UndoManager& undoManager() { return undoManager_; }

    /// Asks to open a project file: at once, after the unsaved-changes question, or not at all when it is
    /// the open project unchanged.
    void requestOpen(const std::filesystem::path& url);
    /// Opens without asking (the automation's "--open"); `done(true)` once open, `done(false)` when refused.
    void openProject(const std::filesystem::path& url, std::function<void(bool)> done = {});
    /// New Project, asking first when unsaved content would be lost.
    void newProject();
    /// Opens the window's file chooser for `kind`.
    void showImporter(ImportKind kind);
    /// Opens the settings window, or raises it when it is open.
    void openSettings();
    /// Kept Media: the one sheet of what the project keeps, raised when asked again.
    void showKeptMedia();
    QDialog* keptMediaSheet() const;
    /// The settings window while it exists, shown or not.
    QWidget* settingsWindow() const;
    /// The ordinary quit request (File ▸ Quit, the close button, the automation), which `handler` answers;
    /// without one the application quits at once.
    void requestQuit();
    void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

    /// The question on screen ("Open …?", "Start a new project?"), the error alert, the file chooser of a
    /// kind: null when none shows.
    Alert* question() const { return question_; }
    QDialog* errorAlert() const;
    QFileDialog* fileChooser(ImportKind kind) const;
    /// The file the open question asks about.
    const std::optional<std::filesystem::path>& pendingOpen() const { return pendingOpen_; }
    /// What the workspace column hosts now.
    QWidget* workspace() const;
    ModePicker* modePicker() const { return modePicker_; }
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }
    /// The File menu's "Open Recent" submenu, which the recent-projects menu fills.
    QMenu* openRecentMenu() const { return openRecentMenu_; }
    /// What hears the window manager's close while a sheet blocks the window.
    BlockedCloseWatch* blockedCloseWatch() const { return blockedClose_; }

Q_SIGNALS:
    /// Shown or hidden by the program, not by the window system (minimising, restoring, switching desktops).
    void shownByProgram();
    void hiddenByProgram();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout, workspace, title and toast (ContentView.cpp).
    void buildLayout();
    void refreshWorkspace();
    void refreshTitle();
    void refreshEditedMark();
    void refreshEditedMarkWhenSettled();
    void presentRequests();
    /// The window the model's alerts go over: the settings window while it is the active one, else this.
    QWidget* alertWindow();
    /// The size it opens at on its screen, and the sidebar's share of it.
    void sizeForScreen();
    // Menus (ContentViewMenus.cpp).
    void buildMenus();
    void refreshUndoActions();
    void fillTimelineMenu(QMenu* menu);
    // Flows (ContentViewFlows.cpp).
    void connectCommands();
    void askToOpen(const std::filesystem::path& url);
    void answerOpen(const std::filesystem::path& url, QuestionButton::Answer answer);
    void chosen(ImportKind kind, std::vector<std::filesystem::path> urls);
    QWidget* makeWorkspace(const HostedWorkspace& hosted);

    AppModel& model_;
    MenuCommands& commands_;
    Scheduler& scheduler_;
    UndoManager undoManager_;  // before the history is attached, after it is detached
    UndoManaging::ObserverID undoObserver_ = 0;
    UndoInput* undoInput_ = nullptr;
    ProjectOpener* opener_ = nullptr;

    QSplitter* splitter_ = nullptr;
    QtDesktop* desktop_ = nullptr;
    RideList* sidebar_ = nullptr;
    TimelinePrompts* timelinePrompts_ = nullptr;
    DetailStack* detail_ = nullptr;
    ToastOverlay* toast_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    ModePicker* modePicker_ = nullptr;
    std::optional<HostedWorkspace> hosted_;
    bool shown_ = false;                               // once by the program
    std::uint64_t edits_ = 0;                          // only the last edit's wait refreshes the title's mark
    std::vector<QPointer<QAction>> workspaceActions_;  // the shown workspace's, in the toolbar

    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QMenu* openRecentMenu_ = nullptr;
    BlockedCloseWatch* blockedClose_ = nullptr;

    std::vector<SheetPresenter*> presenters_;
    SheetPresenter* errorPresenter_ = nullptr;
    QPointer<Alert> question_;
    std::optional<std::filesystem::path> pendingOpen_;
    ImportKind importKind_ = ImportKind::media;
    std::map<ImportKind, QPointer<QFileDialog>> choosers_;
    std::function<void()> quitHandler_;
    QPointer<SettingsWindow> settingsWindow_;
    QPointer<QDialog> keptMediaSheet_;
};

}  // namespace quarrow::app
