#pragma once

#include "Shell/FileFactsCache.h"
#include "Shell/SidebarContent.h"
#include "Shell/Views/SidebarItemModel.h"
#include "Support/BackgroundTask.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QToolButton;
class QTreeView;

namespace quarrow::app {

class AppModel;
class Desktop;
class DropTarget;
class GPSChooser;
class GPSPopoverLaunch;
class MenuCommands;
class SidebarDelegate;

/// The sidebar column of the main window: a small tool row with the Import and Project menus, the project
/// header pinned above the list, and the list of everything the project holds (timelines, rides, data,
/// photos, music, exports) with the progress rows of running work. Which sections and rows show, their
/// texts and menus, are decided headless (`sidebarRows`, `rideMenu`, …); this widget lays them out, keeps
/// the list's selection bound to `AppModel::listSelection`, opens and closes file lists, takes dropped media
/// anywhere over the column (`DropTarget`), and lists the exports folder on `interactiveWork` whenever its
/// `ExportsKey` changes. File sizes, dates and volumes come from a `FileFactsCache`, so painting reads no
/// disk. GUI thread only; the model, the commands and the desktop must outlive it.
class RideList final : public QWidget {
    Q_OBJECT
public:
    RideList(AppModel& model, MenuCommands& commands, Desktop& desktop, QWidget* parent = nullptr);
    ~RideList() override;

    /// The list and its rows, brought up to date first.
    QTreeView& list() {
        flush();
        return *list_;
    }
    const SidebarItemModel& rows() {
        flush();
        return items_;
    }
    QToolButton& importButton() { return *importButton_; }
    QToolButton& projectButton() { return *projectButton_; }
    DropTarget& dropTarget() { return *dropTarget_; }
    /// The exports listed last.
    const std::vector<std::filesystem::path>& exports() const { return exports_; }
    /// The key of the last exports listing that was started.
    const std::optional<ExportsKey>& exportsKey() const { return exportsKey_; }
    /// Whether every file list is forced open ("--expand-files", read from the process's arguments when
    /// made); tests may switch it.
    void setExpandAll(bool value);
    /// The clip whose GPS chooser "--gps-popover=" opens (read from the process's arguments when made);
    /// tests may set it before the list is shown.
    void setGPSPopoverName(std::optional<std::string> name);
    /// Opens the GPS chooser of a ride under its badge, as a click on the badge does.
    void openGPSChooser(const base::Uuid& ride);
    /// The GPS chooser on screen, if any.
    GPSChooser* gpsChooser() const;

    /// Opens or closes an item's file list, or folds a timeline's posts, as its chevron does.
    void toggle(const QModelIndex& index);
    /// The context menu of a row, as the list shows it on a right click.
    std::vector<MenuEntry> menuFor(const QModelIndex& index);
    /// What a click on a row does (timelines, posts and "New Timeline"; other rows select).
    void activate(const QModelIndex& index);
    /// The help text at a point of the list's viewport: the chevron's "Show files" or "Hide files", the stop
    /// button's, the timeline dots', else the row's own.
    QString helpAt(const QPoint& point) const;

Q_SIGNALS:
    /// The Import button itself or "Files…": the window opens its media importer.
    void importRequested();
    /// "Project Settings…": the window opens the settings.
    void settingsRequested();
    /// "3 kept · Show": the window shows what the project keeps.
    void keptMediaRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void rebuildSoon() { rebuildSoon_.start(); }
    /// Makes a rebuild asked for this turn now.
    void flush() {
        if (rebuildSoon_.isActive()) rebuild();
    }
    void watchItems();
    void applyExpansion();
    void showSelection();
    void listExports();
    void stopProgress(const SidebarRow& row);
    void showMenu(const QPoint& position);
    /// Tells the "--gps-popover" option which chooser badges are on screen.
    void reportGPSBadges();

    AppModel& model_;
    MenuCommands& commands_;
    Desktop& desktop_;
    SidebarItemModel items_;
    QTreeView* list_ = nullptr;
    SidebarDelegate* delegate_ = nullptr;
    QToolButton* importButton_ = nullptr;
    QToolButton* projectButton_ = nullptr;
    DropTarget* dropTarget_ = nullptr;
    FileFactsCache facts_;
    QTimer spinner_;
    // Changes come in bursts (an open's pictures, a timeline's dozen fields): one rebuild per turn of the loop.
    QTimer rebuildSoon_;

    std::set<base::Uuid> expanded_;   // items whose file list the user opened
    std::set<base::Uuid> collapsed_;  // timelines whose posts the user folded
    bool expandAll_ = false;
    bool applying_ = false;  // the list is being opened or selected to match the state
    std::vector<std::filesystem::path> exports_;
    std::optional<ExportsKey> exportsKey_;
    TaskHandle exportsTask_;
    std::uint64_t exportsGeneration_ = 0;
    std::vector<QMetaObject::Connection> itemWatches_;
    GPSPopoverLaunch* gpsLaunch_ = nullptr;
    QPointer<GPSChooser> gpsChooser_;
};

}  // namespace quarrow::app
