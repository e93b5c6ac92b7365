#pragma once

#include "ApplicationModel/ModelRecords.h"

#include <QWidget>

class QStackedWidget;

namespace quarrow::app {

class EditorSession;
class SensorInspector;
template <class T>
class SegmentedPicker;

/// The ride editor's inspector column: a tab switch over the panels of the ride being edited (widgets,
/// texts, picture settings, the engine reading, all sensor data). The tab is the model's
/// `editorInspectorTab`, so it stays the same from ride to ride and workspace to workspace. GUI thread only.
class EditorInspector final : public QWidget {
    Q_OBJECT
public:
    explicit EditorInspector(EditorSession& session, QWidget* parent = nullptr);

    SegmentedPicker<EditorInspectorTab>* tabs() const { return tabs_; }
    /// The panel of a tab, and the one showing.
    QWidget* panel(EditorInspectorTab tab) const;
    QWidget* currentPanel() const;
    SensorInspector* sensorInspector() const { return sensors_; }

private:
    QWidget* makeTextPanel();
    QWidget* makeAdjustPanel();
    QWidget* makeEnginePanel();
    void refresh();

    EditorSession& session_;
    SegmentedPicker<EditorInspectorTab>* tabs_;
    QStackedWidget* panels_;
    SensorInspector* sensors_;
};

}  // namespace quarrow::app
