#pragma once

#include "Support/LaunchArguments.h"
#include "Support/Views/WorkspaceToolbar.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QComboBox;
class QSplitter;
class QStackedWidget;

namespace quarrow::app {

class AppModel;
class ComparePreview;
class CropBar;
class CropOverlay;
class InspectorVisibility;
class MarkingPanel;
class PreviewArea;
class RidePickers;
class SpeedChartView;
class StatusLine;
class SyncBar;

/// The Compare workspace: ride A and ride B of one trail in one picture, side by side or stacked.
///
/// Under the ride pickers it shows "Import two rides" until the project has two, then the sync bar, the
/// comparison's preview (or the mark editor in its place while marking two different rides by hand and not
/// cropping), the status line of the alignment and, for ride A, the section chooser over its speed chart.
/// The inspector column holds the comparison's settings over the widget sections in comparison mode. Its
/// toolbar crops each half (C), exports, asks for posts and shows or hides the inspector; the first three
/// wait for an alignment, and Export for one made for the pair as it is now. The player pauses when cropping begins,
/// when the mark editor shows and when the workspace leaves the screen.
///
/// The window makes one while the compare workspace shows and deletes it when it leaves, so its state
/// starts fresh each time. On screen it reads the launch options "--crop" and "--test-live-crop". GUI
/// thread only.
class CompareView final : public QWidget, public WorkspaceToolbar {
    Q_OBJECT
public:
    /// Seconds between two looks for a built comparison, and how many looks, before the launch options act.
    static constexpr double kLaunchWaitStep = 0.25;
    static constexpr int kLaunchWaits = 40;
    /// Seconds after that until "--test-live-crop" crops ride A's half.
    static constexpr double kLiveCropWait = 2.0;

    explicit CompareView(AppModel& model, LaunchArguments arguments = LaunchArguments::fromApplication(),
                         QWidget* parent = nullptr);
    ~CompareView() override;

    /// Crop, Export, Publish and Settings, in toolbar order.
    QList<QAction*> toolbarActions() const override;
    QAction* cropAction() const { return crop_; }
    QAction* exportAction() const { return export_; }
    QAction* publishAction() const { return publish_; }
    InspectorVisibility* inspectorAction() const { return inspectorShown_; }

    ComparePreview& preview() const { return *preview_; }
    PreviewArea* previewArea() const { return previewArea_; }
    CropOverlay* cropOverlay() const { return cropOverlay_; }
    CropBar* cropBar() const { return cropBar_; }
    QStackedWidget* content() const { return content_; }
    /// The preview's page or the mark editor's.
    QStackedWidget* body() const { return body_; }
    /// Where the mark editor goes; shown in the preview's place.
    QWidget* markEditorSlot() const { return markEditorSlot_; }
    /// Where ride A's speed chart goes, 110 points high.
    QWidget* speedChartSlot() const { return speedChartSlot_; }
    QWidget* sectionChooser() const { return sectionChooser_; }
    StatusLine* statusLine() const { return statusLine_; }
    QWidget* inspector() const { return inspector_; }

    bool cropping() const { return cropping_; }
    /// Crop mode; turning it on pauses the player.
    void setCropping(bool on);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeEmptyState();
    QWidget* makeWorkspace();
    void buildInspector();
    void buildToolbar();
    void refreshContent();
    void refreshBody();
    void refreshPreviewArea();
    void refreshStatus();
    void refreshCrop();
    void refreshToolbar();
    void refreshSection();
    void refreshSpeedChart();
    void applyLaunchOptions(int waited);

    AppModel& model_;
    LaunchArguments arguments_;
    ComparePreview* preview_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QStackedWidget* content_ = nullptr;
    RidePickers* pickers_ = nullptr;
    SyncBar* syncBar_ = nullptr;
    QStackedWidget* body_ = nullptr;
    PreviewArea* previewArea_ = nullptr;
    CropOverlay* cropOverlay_ = nullptr;
    CropBar* cropBar_ = nullptr;
    QWidget* markEditorSlot_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    QWidget* sectionChooser_ = nullptr;
    QLabel* sectionCaption_ = nullptr;
    QWidget* speedChartSlot_ = nullptr;
    SpeedChartView* speedChart_ = nullptr;
    MarkingPanel* markingPanel_ = nullptr;
    std::vector<QMetaObject::Connection> rideAWatches_;  // ride A's In–Out and speed, for the chart
    QWidget* inspector_ = nullptr;

    QAction* crop_ = nullptr;
    QAction* export_ = nullptr;
    QAction* publish_ = nullptr;
    InspectorVisibility* inspectorShown_ = nullptr;

    bool cropping_ = false;
    bool launched_ = false;
};

}  // namespace quarrow::app
