#pragma once

#include <QGroupBox>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quarrow::app {

class AppModel;
class AddBikeSheet;
class Alert;
class BikeEditorSheet;

/// The settings window's "Bikes" section: each saved bike with its one-line summary, Edit… (the bike
/// editor sheet; saving the project's bike updates the project's bike too) and a remove button that asks
/// first, the bike kept unless the rider says Remove (the window has no undo, and its learned gears go with
/// it), then Add Bike… (the catalog picker; the new bike goes last). Each change is written through the
/// model's settings, which keep what another process changed meanwhile; the list redraws when the saved
/// bikes change, another editor's changes too. A bike a newer version changed beyond what this one reads is
/// listed with what it reads and cannot be edited here. GUI thread only.
class BikesSection final : public QGroupBox {
    Q_OBJECT
public:
    BikesSection(AppModel& model, QWidget* parent);

    /// Edit…: the editor sheet on the saved bike at `index`, window-modal over the settings window.
    void edit(std::size_t index);
    /// The trash button: asks whether to remove the saved bike at `index`, window-modal over the settings
    /// window; Return and Escape keep it.
    void remove(std::size_t index);
    /// Add Bike….
    void addBike();

    BikeEditorSheet* editorSheet() const;
    AddBikeSheet* addSheet() const;
    Alert* removeQuestion() const;

private:
    void refresh();

    AppModel& model_;
    QVBoxLayout* rows_;
    QPointer<BikeEditorSheet> editing_;
    QPointer<AddBikeSheet> adding_;
    QPointer<Alert> removing_;
};

}  // namespace quarrow::app
