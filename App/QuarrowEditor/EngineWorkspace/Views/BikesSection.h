#pragma once

#include <QGroupBox>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quarrow::app {

class AppModel;
class AddBikeSheet;
class BikeEditorSheet;

/// The settings window's "Bikes" section: each saved bike with its one-line summary, Edit… (the bike
/// editor sheet; saving the project's bike updates the project's bike too) and a remove button that acts
/// at once, then Add Bike… (the catalog picker; the new bike goes last). Every change writes the whole list
/// of bikes at once through the model's settings, which keep bikes another process saved meanwhile. Redraws
/// when the saved bikes change. GUI thread only.
class BikesSection final : public QGroupBox {
    Q_OBJECT
public:
    BikesSection(AppModel& model, QWidget* parent);

    /// Edit…: the editor sheet on the saved bike at `index`, window-modal over the settings window.
    void edit(std::size_t index);
    /// The trash button: removes the saved bike at `index`.
    void remove(std::size_t index);
    /// Add Bike….
    void addBike();

    BikeEditorSheet* editorSheet() const;
    AddBikeSheet* addSheet() const;

private:
    void refresh();

    AppModel& model_;
    QVBoxLayout* rows_;
    QPointer<BikeEditorSheet> editing_;
    QPointer<AddBikeSheet> adding_;
};

}  // namespace quarrow::app
