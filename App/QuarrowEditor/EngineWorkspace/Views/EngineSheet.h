#pragma once

#include "ApplicationModel/EngineJob.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/EngineProfile.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace quarrow::app {

class AddBikeSheet;
class AppModel;
class BikeEditorSheet;
class LaunchArguments;

/// The Analyze Engine Sound sheet of one request: the rides, the bike they were filmed on (chosen among
/// `choices()`; Edit… and New… save to the user's bikes), whether the gears will be named, how many rides
/// have the camera's GPS and how long reading takes. Analyze hands the request's rides, as asked, and the
/// chosen bike to `start` and closes; Cancel (Escape) closes. The sheet itself saves nothing of the reading.
///
/// When made it chooses the bike of the first ride's earlier reading, else the project's, else the first
/// choice, then reads "--add-bike" (opens the catalog picker) and "--edit-bike=NAME" (the editor on the
/// choice of that name). Redraws when the saved bikes, the project's bike or the rides change. GUI thread
/// only.
class EngineSheet final : public QDialog {
    Q_OBJECT
public:
    /// The bikes offered, in order.
    using Choices = std::function<std::vector<EngineProfile>()>;
    /// Queues the readings of these rides with this bike.
    using Start = std::function<void(const std::vector<base::Uuid>& rides, const EngineProfile& bike)>;

    EngineSheet(AppModel& model, EngineSheetRequest request, Choices choices, Start start,
                const LaunchArguments& arguments, QWidget* parent);

    const std::optional<base::Uuid>& bikeID() const { return bikeID_; }
    /// The chosen bike among the choices, absent when the chosen id is no longer offered.
    std::optional<EngineProfile> bike() const;
    /// Chooses the bike with this id, as the picker does.
    void choose(const std::optional<base::Uuid>& id);

    QLabel* ridesLabel() const { return rides_; }
    QComboBox* bikePicker() const { return picker_; }
    QPushButton* analyzeButton() const { return analyze_; }
    QPushButton* editButton() const { return edit_; }
    QWidget* bikeGrid() const { return grid_; }
    QLabel* estimateLabel() const { return estimate_; }
    QLabel* gpsLabel() const { return gps_; }
    BikeEditorSheet* editorSheet() const;
    AddBikeSheet* addSheet() const;

    /// Edit…: the editor on the chosen bike.
    void editBike(const EngineProfile& bike);
    /// Add Bike… and New…: the catalog picker.
    void addBike();
    /// Analyze: starts the readings when a bike is chosen, then closes in every case.
    void analyze();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    EngineSheetRequest request_;
    Choices choices_;
    Start start_;
    std::optional<base::Uuid> bikeID_;
    QPointer<BikeEditorSheet> editing_;
    QPointer<AddBikeSheet> adding_;
    // The launch options' sheets, opened once this sheet is on screen.
    bool pendingAdd_ = false;
    std::optional<EngineProfile> pendingEdit_;
    bool shown_ = false;

    QLabel* rides_;
    QLabel* noSound_;
    QWidget* empty_;
    QWidget* pickerRow_;
    QComboBox* picker_;
    QPushButton* edit_;
    QWidget* grid_;
    QLabel* engine_;
    QLabel* gears_;
    QLabel* gps_;
    QLabel* estimate_;
    QPushButton* analyze_;
};

}  // namespace quarrow::app
