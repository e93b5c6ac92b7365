#pragma once

#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace quarrow::app {

class BikeEditor;
class LaunchArguments;

/// Adds a bike in two steps, 520 × 600: the catalog list (searched by make, model or year, grouped by make;
/// a double-click or Next takes the selected bike, Set Up by Hand… starts from nothing), then the bike
/// editor on a fresh draft, with Back to the list as it was left and Add Bike (Return), which hands the
/// bike, its name trimmed, to `onAdd` and closes. Cancel (Escape) hands back nothing. Stores nothing itself.
///
/// When made it reads "--bike-search=" (the search text) and "--add-bike=" (a catalog id to start the
/// editor on; an unknown id changes nothing). GUI thread only.
class AddBikeSheet final : public QDialog {
    Q_OBJECT
public:
    AddBikeSheet(UnitSystem units, std::function<void(EngineProfile)> onAdd, const LaunchArguments& arguments,
                 QWidget* parent);

    QLineEdit* searchField() const { return search_; }
    QTreeView* list() const { return list_; }
    /// The catalog id of the selected row; kept while the search changes.
    const std::optional<std::string>& selection() const { return selection_; }
    /// The editor step's form, while it shows.
    BikeEditor* editor() const { return editor_; }
    QLabel* emptyText() const { return empty_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* addButton() const { return add_; }

    /// Selects the catalog bike's row (when listed) and remembers its id, as a click does.
    void select(const std::string& catalogID);
    /// Next, or a double-click: the editor on a new bike made from the selected catalog bike.
    void takeSelected();
    /// Set Up by Hand….
    void setUpByHand();
    /// Back to the list, with its search and selection as they were.
    void back();
    /// Add Bike, when the draft can be saved.
    void add();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeCatalogStep();
    QWidget* makeEditorStep();
    void showDraft(EngineProfile draft);
    void fillList();
    void selectionChanged();

    UnitSystem units_;
    std::function<void(EngineProfile)> onAdd_;
    std::optional<std::string> selection_;

    QStackedWidget* steps_;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QTreeView* list_ = nullptr;
    QStandardItemModel* rows_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* next_ = nullptr;
    QWidget* editorStep_ = nullptr;
    BikeEditor* editor_ = nullptr;
    QPushButton* add_ = nullptr;
};

}  // namespace quarrow::app
