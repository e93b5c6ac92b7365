#pragma once

#include "EngineWorkspace/BikeEditing.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quarrow::app {

class FormSection;
template <class T>
class SegmentedPicker;

/// The form that sets up one bike: name, engine, RPM range, the gearing typed as four texts, how it
/// differs from the catalog bike it came from, and the gears learned from rides. It edits its own copy
/// (`bike()`), told by `changed`; the gearing texts are the form's, so a field that does not read yet
/// keeps what was typed while the bike goes without gearing. Nothing here writes the saved bikes.
/// GUI thread only.
class BikeEditor final : public QWidget {
    Q_OBJECT
public:
    BikeEditor(EngineProfile bike, UnitSystem units, QWidget* parent = nullptr);

    const EngineProfile& bike() const { return state_.bike; }
    const bikes::BikeEditorState& state() const { return state_; }

    QLineEdit* nameField() const { return name_; }
    QLineEdit* idleField() const { return idle_; }
    QLineEdit* maxField() const { return max_; }
    QCheckBox* knowsGearingSwitch() const { return knowsGearing_; }
    QLineEdit* gearsField() const { return gears_; }
    QLineEdit* primaryField() const { return primary_; }
    QLineEdit* finalField() const { return final_; }
    QLineEdit* tireField() const { return tire_; }
    QLabel* preview() const { return preview_; }
    QPushButton* resetButton() const { return reset_; }

Q_SIGNALS:
    void changed();

private:
    QWidget* makeStockSection();
    QWidget* makeEngineSection();
    QWidget* makeGearingSection();
    QWidget* makeLearnedSection();
    QLineEdit* gearingField(FormSection* section, const QString& title, const QString& prompt, BikeCatalog::Part part);
    QLineEdit* rpmField(double value, int width, const QString& title);
    void textsEdited();
    void fillGearingTexts();
    void edited();
    void refresh();
    void refreshLearned();

    bikes::BikeEditorState state_;
    UnitSystem units_;

    FormSection* stock_ = nullptr;
    QLabel* stockTitle_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLineEdit* name_ = nullptr;
    SegmentedPicker<EngineProfile::Cycle>* cycle_ = nullptr;
    QLabel* cylinders_ = nullptr;
    QToolButton* fewer_ = nullptr;
    QToolButton* more_ = nullptr;
    QLineEdit* idle_ = nullptr;
    QLineEdit* max_ = nullptr;
    QCheckBox* knowsGearing_ = nullptr;
    FormSection* gearing_ = nullptr;
    QLineEdit* gears_ = nullptr;
    QLineEdit* primary_ = nullptr;
    QLineEdit* final_ = nullptr;
    QLineEdit* tire_ = nullptr;
    QLabel* preview_ = nullptr;
    std::vector<std::pair<BikeCatalog::Part, QLabel*>> notes_;
    FormSection* learned_ = nullptr;
    QComboBox* gearCount_ = nullptr;
    QWidget* learnedRows_ = nullptr;
};

/// The bike editor in a sheet of its own, 500 × 600, with Cancel (Escape) and Save or Add Bike (Return),
/// which is enabled for a named bike idling at 200 RPM or more with a top above twice the idle. The
/// confirmed bike, its name trimmed, goes to `onSave`; Cancel hands back nothing.
class BikeEditorSheet final : public QDialog {
    Q_OBJECT
public:
    BikeEditorSheet(EngineProfile bike, UnitSystem units, bool isNew, std::function<void(EngineProfile)> onSave,
                    QWidget* parent);

    BikeEditor* editor() const { return editor_; }
    QPushButton* confirmButton() const { return confirm_; }
    /// Save or Add Bike, when enabled.
    void confirm();

private:
    BikeEditor* editor_;
    QPushButton* confirm_;
    std::function<void(EngineProfile)> onSave_;
};

}  // namespace quarrow::app
