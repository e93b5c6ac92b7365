#pragma once

#include "Platform/Foundation/Uuid.h"
#include "Support/MenuEntry.h"
#include "Support/Views/WorkspaceToolbar.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace quarrow::app {

class AppModel;
class BeforeAfterOverlay;
class CropBar;
class CropOverlay;
class FormSection;
class InspectorVisibility;
class PhotoItem;
class PhotoPreview;
class PhotoTimingControls;
class PreviewArea;

/// The Edit workspace of one photo: its preview as it will play on a timeline over a bottom panel (play,
/// name and summary, Add, the show time and slow zoom), the inspector column with the Photo and Adjust
/// tabs, and its toolbar (Crop, Before/After, Add, the inspector toggle). The window makes one per selected
/// photo and deletes it when the photo or the workspace changes, so nothing of its state carries over. It
/// owns the photo's player and `PhotoPreview`; it pauses when it leaves the screen. Its window title is the
/// photo's name.
///
/// Keys while it is on screen: Space plays or pauses, C crops, A adds, backslash switches before/after.
/// GUI thread only.
class PhotoEditorView final : public QWidget, public WorkspaceToolbar {
    Q_OBJECT
public:
    enum class Tab { photo, adjust };

    /// "Add to <name>" entries for the timelines other than the active one, each calling the function it is
    /// given with that timeline's id; the host provides them.
    using OtherTimelines = std::function<std::vector<MenuEntry>(const std::function<void(base::Uuid)>&)>;

    PhotoEditorView(AppModel& model, std::shared_ptr<PhotoItem> item, OtherTimelines otherTimelines,
                    QWidget* parent = nullptr);
    ~PhotoEditorView() override;

    QList<QAction*> toolbarActions() const override;

    PhotoPreview& preview() const { return *preview_; }
    PreviewArea* previewArea() const { return area_; }
    Tab tab() const { return tab_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildColumn();
    QWidget* buildBottomPanel(QWidget* parent);
    QWidget* buildInspector();
    QWidget* buildPhotoTab();
    QWidget* buildAdjustTab(QWidget* parent);
    void buildToolbar();
    void add();
    void fillOtherTimelines();
    void refreshPreviewArea();
    void refreshOverlays();
    void refreshTexts();
    void showTab(Tab tab);

    AppModel& model_;
    std::shared_ptr<PhotoItem> item_;
    OtherTimelines otherTimelines_;
    PhotoPreview* preview_ = nullptr;
    Tab tab_ = Tab::photo;

    QSplitter* splitter_ = nullptr;
    PreviewArea* area_ = nullptr;
    CropOverlay* cropOverlay_ = nullptr;
    BeforeAfterOverlay* divider_ = nullptr;
    CropBar* cropBar_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* otherTimelinesButton_ = nullptr;
    QMenu* otherTimelinesMenu_ = nullptr;
    PhotoTimingControls* timing_ = nullptr;
    QWidget* inspector_ = nullptr;
    QStackedWidget* tabs_ = nullptr;
    QLabel* note_ = nullptr;

    QAction* crop_ = nullptr;
    QAction* beforeAfter_ = nullptr;
    QAction* add_ = nullptr;
    InspectorVisibility* inspectorShown_ = nullptr;
};

}  // namespace quarrow::app
