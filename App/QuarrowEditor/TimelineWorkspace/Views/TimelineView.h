#pragma once

#include "Inspectors/EffectEdits.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Render/ClipEffects.h"
#include "QuarrowKit/Rides/Composition/LaneGeometry.h"
#include "Support/LaunchArguments.h"
#include "Support/Views/WorkspaceToolbar.h"

#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QComboBox;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;

namespace quarrow::app {

class AppModel;
class EffectSections;
class TimelineStrip;
class CropBar;
class CropOverlay;
class FormSection;
class GroupedForm;
class InspectorVisibility;
class OverlaySections;
class PreviewArea;
class RideItem;
class TextLayoutOverlay;
class TextSections;
class TimelinePreview;
class WidgetLayoutBar;
class WidgetLayoutOverlay;

/// The Timeline workspace: the montage of the active timeline in a preview of its own, the clip controls
/// under it, and an inspector column with the settings of the whole timeline and of the selected clip. Its
/// toolbar switches timelines, toggles the crop and widget-moving modes (C, W), exports and asks for posts.
/// With no clip on the timeline it shows how to add some instead of the editing column.
///
/// The window makes one while the timeline workspace shows and deletes it when it leaves, so its state
/// (player, modes, scroll requests) starts fresh each time. On screen it follows the playhead and reads the
/// launch options "--move-widgets", "--select-clip=", "--select-effect=" and "--playhead="; their delayed
/// seeks end with the view. GUI thread only.
class TimelineView final : public QWidget, public WorkspaceToolbar {
    Q_OBJECT
public:
    explicit TimelineView(AppModel& model, LaunchArguments arguments = LaunchArguments::fromApplication(),
                          QWidget* parent = nullptr);
    ~TimelineView() override;

    TimelinePreview& preview() const { return *preview_; }
    PreviewArea* previewArea() const { return previewArea_; }

    /// The switcher, Crop, Widgets, Export, Publish and Settings, in toolbar order.
    QList<QAction*> toolbarActions() const override;
    QAction* cropAction() const { return crop_; }
    QAction* widgetsAction() const { return widgets_; }
    QAction* exportAction() const { return export_; }
    QAction* publishAction() const { return publish_; }
    InspectorVisibility* inspectorAction() const { return inspectorShown_; }

    bool cropping() const { return cropping_; }
    bool movingWidgets() const { return movingWidgets_; }
    /// Crop mode: shows the selected clip and ends widget mode.
    void setCropping(bool on);
    /// Widget mode: pauses and ends crop mode.
    void setMovingWidgets(bool on);

    /// Asks for the effect editor at the top of the inspector: the inspector shows, and 0.35 s later the
    /// section named "effect-editor" is scrolled to, each request after its own wait.
    void requestEffectEditor();

    QStackedWidget* content() const { return content_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyText() const { return emptyText_; }
    QLabel* lengthLabel() const { return length_; }
    QLabel* lengthWarningLabel() const { return warning_; }
    QLabel* ownTransitionsLabel() const { return ownTransitions_; }
    GroupedForm* inspector() const { return inspector_; }
    TimelineStrip* strip() const { return strip_; }
    /// The selected clip's trimmer (a ride clip) or show-time editor (a photo clip); null without one.
    QWidget* clipEditor() const { return clipEditor_; }
    /// The selected ride clip's effects list and editor; null for a photo clip or none.
    EffectSections* effectSections() const { return effects_; }
    /// The selected clip's text titles; null without a selected clip.
    TextSections* textSections() const { return texts_; }

Q_SIGNALS:
    /// The music section asks for a song; the window opens its chooser.
    void chooseMusic();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeEmptyState();
    QWidget* makeEditingColumn();
    void buildInspector();
    void buildToolbar();
    void refreshContent();
    void refreshTimelineSection();
    void refreshTextSections();
    void refreshOverlays();
    void refreshCrop();
    void refreshWidgetOverlay();
    void applyLaunchOptions();
    /// The selected clip's index and its lane in the built montage.
    std::optional<std::pair<std::size_t, LaneGeometry>> selectedLane() const;
    void showSelectedClip();
    std::optional<std::size_t> selectedIndex() const;
    std::optional<std::size_t> clipIndex(const std::optional<base::Uuid>& clipID) const;
    /// The selected clip's trimmer or show-time editor and its effect list, made anew for another clip.
    void refreshClipControls();
    /// The playhead's ride time to the trimmer and the effect list.
    void refreshClipPlayhead();
    EffectInputs effectInputs() const;

    AppModel& model_;
    LaunchArguments arguments_;
    TimelinePreview* preview_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    PreviewArea* previewArea_ = nullptr;
    CropOverlay* cropOverlay_ = nullptr;
    CropBar* cropBar_ = nullptr;
    WidgetLayoutOverlay* widgetOverlay_ = nullptr;
    WidgetLayoutBar* widgetBar_ = nullptr;
    TextLayoutOverlay* textOverlay_ = nullptr;

    GroupedForm* inspector_ = nullptr;
    QLabel* length_ = nullptr;
    QComboBox* metrics_ = nullptr;
    QLabel* warning_ = nullptr;
    QWidget* ownTransitionsRow_ = nullptr;
    QLabel* ownTransitions_ = nullptr;
    QWidget* textHolder_ = nullptr;
    TextSections* texts_ = nullptr;
    std::optional<base::Uuid> textsClip_;     // the clip the text sections were made for
    std::weak_ptr<const QObject> textsItem_;  // the ride or photo item that holds its titles
    OverlaySections* overlaySections_ = nullptr;
    std::vector<std::shared_ptr<RideItem>> overlayRides_;  // the rides the overlay sections were given
    TimelineStrip* strip_ = nullptr;
    QScrollArea* controls_ = nullptr;
    QWidget* clipEditorHolder_ = nullptr;
    QWidget* clipEditor_ = nullptr;
    QWidget* effectsHolder_ = nullptr;
    EffectSections* effects_ = nullptr;
    std::optional<base::Uuid> controlsClip_;  // the clip the trimmer and the effect list were made for
    std::optional<base::Uuid> controlsSource_;
    EffectInputs lastEffectInputs_;
    std::vector<ClipEffects> clipEffects_;  // every clip's effects, to notice an effect edit

    QAction* switcher_ = nullptr;
    QAction* crop_ = nullptr;
    QAction* widgets_ = nullptr;
    QAction* export_ = nullptr;
    QAction* publish_ = nullptr;
    InspectorVisibility* inspectorShown_ = nullptr;

    bool cropping_ = false;
    bool movingWidgets_ = false;
};

}  // namespace quarrow::app
