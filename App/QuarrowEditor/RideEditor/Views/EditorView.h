#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Support/LaunchArguments.h"
#include "Support/Views/WorkspaceToolbar.h"

#include <QWidget>

#include <memory>

class QMenu;
class QSplitter;

namespace quarrow::app {

class AppModel;
class BeforeAfterOverlay;
class CropBar;
class CropOverlay;
class DataLanesView;
class EditorBottomPanel;
class EditorInspector;
class EditorPreview;
class PreviewArea;
class TrimStrip;
class EditorSession;
class InspectorVisibility;
class PlayerView;
class RideItem;
class TextLayoutOverlay;
class WidgetLayoutBar;
class WidgetLayoutOverlay;

/// The Edit workspace of one ride: the preview over the bottom panel, the inspector column beside them,
/// and its toolbar (crop and widget-moving modes, the Lanes menu, the inspector toggle). The window makes
/// one per selected ride and deletes it when the ride or the workspace changes, so nothing of its state
/// carries over. It owns the ride's `EditorSession` (the preview player, the playhead, the modes), watches
/// the playhead while it is on screen and pauses when it leaves; its window title is the ride's name.
///
/// Over the preview it lays the crop overlay while cropping, the widget overlay while moving widgets, and
/// otherwise the before/after divider and the text boxes; the crop bar or the widget bar sits under the
/// preview in those modes. Trim mode and those two modes exclude each other, so the one Return action on
/// screen is the Done of the mode's bar or the strip's Trim.
///
/// Launch option read each time it comes on screen: "--move-widgets" starts widget-moving mode. GUI thread
/// only.
class EditorView final : public QWidget, public WorkspaceToolbar {
    Q_OBJECT
public:
    EditorView(AppModel& model, std::shared_ptr<RideItem> item,
               LaunchArguments arguments = LaunchArguments::fromApplication(), QWidget* parent = nullptr);
    ~EditorView() override;

    EditorSession& session() const { return *session_; }
    EditorInspector* inspector() const { return inspector_; }
    PlayerView* playerView() const { return playerView_; }
    PreviewArea* previewArea() const { return preview_; }
    EditorPreview& preview() const { return *livePreview_; }
    EditorBottomPanel* bottomPanel() const { return panel_; }
    TrimStrip* trimStrip() const { return strip_; }
    CropOverlay* cropOverlay() const { return cropOverlay_; }
    CropBar* cropBar() const { return cropBar_; }
    WidgetLayoutOverlay* widgetOverlay() const { return widgetOverlay_; }
    WidgetLayoutBar* widgetBar() const { return widgetBar_; }
    TextLayoutOverlay* textOverlay() const { return textOverlay_; }
    BeforeAfterOverlay* divider() const { return divider_; }

    /// Crop, Widgets, before/after, Export, Publish, Lanes and Inspector, in toolbar order.
    QList<QAction*> toolbarActions() const override;
    QAction* cropAction() const { return crop_; }
    QAction* widgetsAction() const { return widgets_; }
    QAction* lanesAction() const { return lanes_; }
    QAction* exportAction() const { return export_; }
    QAction* publishAction() const { return publish_; }
    QMenu* lanesMenu() const { return lanesMenu_; }
    InspectorVisibility* inspectorAction() const { return inspectorShown_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The trim strip with its lanes, wired to the session and the model.
    TrimStrip* makeStrip();
    void buildToolbar();
    void buildLanesMenu();
    void refreshLanes();
    void refreshEngineItem();
    void refreshTitle();
    /// The overlays and the bars under the preview, made with the preview and fed from each composition.
    void buildOverlays(QWidget* column);
    /// Lays on the picture, and puts under it, what the modes and the composition call for.
    void refreshOverlays();
    void refreshCrop();
    void refreshWidgetOverlay();
    void refreshTextOverlay();
    /// Trim mode and the crop and widget modes exclude each other, so one Return action is on at a time.
    void keepModesApart();
    /// Switches the inspector to `tab` (written only when it differs) and shows it.
    void showInspector(EditorInspectorTab tab);

    AppModel& model_;
    std::shared_ptr<RideItem> item_;
    LaunchArguments arguments_;
    PreviewArea* preview_ = nullptr;
    PlayerView* playerView_ = nullptr;
    EditorPreview* livePreview_ = nullptr;
    EditorBottomPanel* panel_ = nullptr;
    TrimStrip* strip_ = nullptr;
    DataLanesView* lanesView_ = nullptr;
    EditorSession* session_ = nullptr;
    QSplitter* splitter_ = nullptr;
    EditorInspector* inspector_ = nullptr;
    CropOverlay* cropOverlay_ = nullptr;
    CropBar* cropBar_ = nullptr;
    WidgetLayoutOverlay* widgetOverlay_ = nullptr;
    WidgetLayoutBar* widgetBar_ = nullptr;
    TextLayoutOverlay* textOverlay_ = nullptr;
    BeforeAfterOverlay* divider_ = nullptr;

    QAction* crop_ = nullptr;
    QAction* widgets_ = nullptr;
    QAction* beforeAfter_ = nullptr;
    QAction* export_ = nullptr;
    QAction* publish_ = nullptr;
    QAction* lanes_ = nullptr;
    QMenu* lanesMenu_ = nullptr;
    QAction* engineItem_ = nullptr;
    InspectorVisibility* inspectorShown_ = nullptr;
};

/// Shows the ride editor's preview in `area`: the export preset's shape, its spinner (only while a first
/// composition is built) and its build error, kept up to date for as long as both live.
void followPreview(PreviewArea& area, EditorPreview& preview);

}  // namespace quarrow::app
