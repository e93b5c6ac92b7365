#pragma once

#include "Inspectors/OverlayEdits.h"
#include "QuarrowKit/Widgets/WidgetKind.h"

#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace quarrow::app {

class AppModel;
class EngineReadingNote;
class FormSection;
class LogoSection;
class RideItem;
class SpotMenu;

/// The sections that edit the working overlay and output format of the active timeline, in order: Output,
/// the widget sections of the mode, Style, then the logo. Single-ride mode offers every widget of a ride
/// with its spot menu and the rider, motion and engine settings; compare mode offers the widgets of a
/// two-ride comparison and the two rider colours. `rides` are the rides the engine rows talk about.
///
/// Holds no state of its own: every control shows the model after each change and writes back at once. A
/// column of sections meant for a `GroupedForm`. GUI thread only.
class OverlaySections final : public QWidget {
    Q_OBJECT
public:
    OverlaySections(AppModel& model, bool compare, std::vector<std::shared_ptr<RideItem>> rides,
                    QWidget* parent = nullptr);

    bool isCompare() const { return compare_; }
    /// The rides change with the host's selection (the timeline's rides, say).
    void setRides(std::vector<std::shared_ptr<RideItem>> rides);

    // The controls, for hosts and tests.
    QComboBox* formatPicker() const { return format_; }
    QLabel* formatCaption() const { return formatCaption_; }
    QLabel* timelineCaption() const { return timelineCaption_; }
    QToolButton* presetButton() const { return preset_; }
    /// The switch of a widget the mode offers; null for one it does not.
    QCheckBox* widgetSwitch(WidgetKind kind) const;
    /// Null in compare mode.
    SpotMenu* spotMenu(WidgetKind kind) const;
    QComboBox* tracePicker() const { return trace_; }
    QPushButton* resetPositionsButton() const { return resetPositions_; }
    QLineEdit* numberField(OverlayNumber field) const;
    EngineReadingNote* engineNote() const { return note_; }
    QComboBox* unitsPicker() const { return units_; }
    QComboBox* mapPicker() const { return map_; }
    QSlider* sizeSlider() const { return size_; }
    QCheckBox* averageIncludesStops() const { return stops_; }
    QToolButton* accentWell() const { return accent_; }
    QToolButton* riderBWell() const { return riderB_; }
    QCheckBox* autoGaugeRange() const { return autoGauge_; }
    QLabel* fullScaleLabel() const { return fullScale_; }
    QToolButton* gaugeStepper(bool up) const { return up ? gaugeUp_ : gaugeDown_; }

private:
    struct WidgetRow {
        QCheckBox* toggle = nullptr;
        SpotMenu* spot = nullptr;
    };

    void buildOutput();
    void buildCompareWidgets();
    void buildSingleWidgets();
    void buildStyle();
    void addWidgetRows(FormSection* section, const std::vector<WidgetKind>& kinds);
    QLineEdit* addNumberField(OverlayNumber field, const QString& prompt);
    void pickColor(bool riderB);
    void refresh();
    void refreshNumber(OverlayNumber field, bool force);
    void watchRides();

    AppModel& model_;
    bool compare_;
    std::vector<std::shared_ptr<RideItem>> rides_;
    std::vector<QMetaObject::Connection> rideWatches_;

    QComboBox* format_ = nullptr;
    QLabel* formatCaption_ = nullptr;
    QWidget* timelineRow_ = nullptr;
    QLabel* timelineCaption_ = nullptr;
    FormSection* outputSection_ = nullptr;
    QToolButton* preset_ = nullptr;
    std::map<WidgetKind, WidgetRow> widgetRows_;
    FormSection* widgetsSection_ = nullptr;
    QComboBox* trace_ = nullptr;
    QPushButton* resetPositions_ = nullptr;
    std::map<OverlayNumber, QLineEdit*> numbers_;
    FormSection* engineSection_ = nullptr;
    EngineReadingNote* note_ = nullptr;
    QComboBox* units_ = nullptr;
    QComboBox* map_ = nullptr;
    QSlider* size_ = nullptr;
    QCheckBox* stops_ = nullptr;
    QToolButton* accent_ = nullptr;
    QToolButton* riderB_ = nullptr;
    QCheckBox* autoGauge_ = nullptr;
    QWidget* fullScaleRow_ = nullptr;
    QLabel* fullScale_ = nullptr;
    QToolButton* gaugeDown_ = nullptr;
    QToolButton* gaugeUp_ = nullptr;
    FormSection* styleSection_ = nullptr;
    LogoSection* logo_ = nullptr;
};

}  // namespace quarrow::app
