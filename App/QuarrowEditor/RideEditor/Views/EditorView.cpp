/*
 * Builds the editor of one ride and wires its parts through shared state. Most controls write to
 * the session, the model or the ride item, and observers of those fields push the new values back
 * into the overlays, the strip, the lanes and the toolbar. A finished composition from the live
 * preview refreshes what lies over the picture. The order of construction matters: the player
 * comes before the session, the session before the live preview, and the strip and inspector
 * before the toolbar and mode rules that use them. Coming on screen starts the session's observing
 * and the preview; leaving stops the observing.
 */
#include "RideEditor/Views/EditorView.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "EngineWorkspace/EngineQueue.h"
#include "Export/Views/ExportSheet.h"
#include "Inspectors/Views/BeforeAfterAction.h"
#include "Inspectors/Views/BeforeAfterOverlay.h"
#include "Inspectors/Views/TextLayoutOverlay.h"
#include "Inspectors/Views/WidgetLayoutBar.h"
#include "Inspectors/Views/WidgetLayoutOverlay.h"
#include "RideEditor/EditorExport.h"
#include "RideEditor/EditorOverlays.h"
#include "RideEditor/EditorPreview.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/EditorToolbarRules.h"
#include "RideEditor/Views/DataLanesView.h"
#include "RideEditor/Views/EditorBottomPanel.h"
#include "RideEditor/Views/EditorInspector.h"
#include "RideEditor/Views/PanelResizeHandle.h"
#include "RideEditor/Views/TrimStrip.h"
#include "Support/MenuEntry.h"
#include "Support/Views/CropBar.h"
#include "Support/Views/CropOverlay.h"
#include "Support/Views/InspectorColumn.h"
#include "Support/Views/InspectorVisibility.h"
#include "Support/Views/PlayerView.h"
#include "Support/Views/PreviewArea.h"
#include "Support/Views/QtAudioOutput.h"
#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"

#include <QHideEvent>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace quarrow::app {

namespace {

// Reads the bytes as UTF-8, as `QString::fromStdString` does.
QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

EditorView::EditorView(AppModel& model, std::shared_ptr<RideItem> item, LaunchArguments arguments, QWidget* parent)
    : QWidget(parent), model_(model), item_(std::move(item)), arguments_(std::move(arguments)) {
    setObjectName(QStringLiteral("EditorView"));

    splitter_ = workspaceSplitter(this);

    auto* column = new QWidget(splitter_);
    column->setObjectName(QStringLiteral("EditorColumn"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The preview area comes first because the player's options need the frame sink of its player
    // view.
    preview_ = new PreviewArea(column);
    preview_->setObjectName(QStringLiteral("EditorPreview"));
    playerView_ = preview_->playerView();
    media::Player::Options options;
    options.frameSink = playerView_->frameSink();
    options.clock = media::PlaybackClock::steady();
    // The audio output is built on the same clock the player gets, so the clock must be set before
    // this line.
    options.audioOutput = makeAudioOutput(options.clock);
    auto player = std::make_shared<media::Player>(std::move(options));
    // The preview area and the session share one player: this call gets a copy of the pointer and
    // the session takes the original by move.
    preview_->setPlayer(player);
    session_ = new EditorSession(model_, item_, std::move(player), this);
    livePreview_ = new EditorPreview(*session_, this);
    followPreview(*preview_, *livePreview_);
    stack->addWidget(preview_, 1);
    // Needs the session and the live preview, whose fields it observes and reads at once.
    buildOverlays(column);
    stack->addWidget(cropBar_);
    stack->addWidget(widgetBar_);

    auto* handle = new PanelResizeHandle(column);
    stack->addWidget(handle);
    // `makeStrip()` runs as an argument, so `strip_` is set before the panel is constructed and
    // `panel_` is still null while the strip is being wired.
    panel_ = new EditorBottomPanel(*session_, makeStrip(), column);
    panel_->attach(handle);
    // The strip fills what the panel leaves it: the row grows, or the lanes take the rest.
    connect(panel_, &EditorBottomPanel::stripFillHeightChanged, strip_,
            [this](double height) { strip_->setFillHeight(height); });
    // The signal reports later changes only, so the first height is fetched by hand.
    strip_->setFillHeight(panel_->stripFillHeight());
    stack->addWidget(panel_);
    // Installed once `panel_` exists, since `eventFilter()` dereferences it on a resize.
    column->installEventFilter(this);

    inspector_ = new EditorInspector(*session_, splitter_);
    placeWithInspector(*splitter_, column, inspector_);

    // The toolbar connects to `inspector_` and the mode rules connect to `strip_`, so both must
    // have been made by now. The overlays are laid out last, from the modes as they then stand.
    buildToolbar();
    keepModesApart();
    refreshOverlays();
    // The panel works out the clip actions and the strip offers them; this copies the current set
    // across, now and after each change.
    const auto refreshClipActions = [this] { strip_->setClipActions(panel_->clipActions()); };
    connect(panel_, &EditorBottomPanel::clipActionsChanged, this, refreshClipActions);
    refreshClipActions();
    // Checking the action is enough to open the column, because its visibility is connected to
    // `toggled`.
    connect(panel_, &EditorBottomPanel::inspectorWanted, this, [this] { inspectorShown_->setChecked(true); });
    observe(item_.get(), {RideItem::Field::ride}, this, [this] { refreshTitle(); });
    refreshTitle();
}

EditorView::~EditorView() {
    // The session pauses its player; the inspector and bars that read it go first, with the children.
    session_->stopObserving();
}

QList<QAction*> EditorView::toolbarActions() const {
    return {crop_, widgets_, beforeAfter_, export_, publish_, lanes_, inspectorShown_};
}

void EditorView::buildToolbar() {
    crop_ = new QAction(Symbols::icon("crop"), QStringLiteral("Crop"), this);
    crop_->setObjectName(QStringLiteral("CropAction"));
    crop_->setCheckable(true);
    // `triggered` fires for a click or `trigger()` but not for `setChecked()`, so `refreshModes`
    // can update the check mark without writing the mode back to the session.
    connect(crop_, &QAction::triggered, this, [this](bool on) { session_->setCropping(on); });

    widgets_ = new QAction(Symbols::icon("square.on.square.dashed"), QStringLiteral("Widgets"), this);
    widgets_->setObjectName(QStringLiteral("WidgetsAction"));
    widgets_->setCheckable(true);
    widgets_->setToolTip(QStringLiteral("Move widgets around the frame (W)"));
    connect(widgets_, &QAction::triggered, this, [this](bool on) { session_->setMovingWidgets(on); });

    // The session decides which mode is on. A mode may end by its bar's Done or by trimming,
    // without a click here, so both check marks are read back from it.
    const auto refreshModes = [this] {
        crop_->setChecked(session_->cropping());
        widgets_->setChecked(session_->movingWidgets());
    };
    observe(session_, {EditorSession::Field::cropping, EditorSession::Field::movingWidgets}, this, refreshModes);
    const auto refreshCropHelp = [this] { crop_->setToolTip(text(cropHelp(model_.presetID()))); };
    observe(&model_, {AppModel::Field::presetID}, this, refreshCropHelp);
    refreshCropHelp();

    // The single keys work while the editor is on screen, as its toolbar is; typing in a text field
    // keeps them.
    connect(new ShortcutAction(QKeySequence(Qt::Key_C), this, this), &QAction::triggered, crop_, &QAction::trigger);
    // `trigger()` flips a checkable action before emitting `triggered`, so the same key enters the
    // mode and leaves it.
    connect(new ShortcutAction(QKeySequence(Qt::Key_W), this, this), &QAction::triggered, widgets_, &QAction::trigger);

    beforeAfter_ = makeBeforeAfterAction(model_, this);

    // The clip alone goes to the export sheet, with the values of the moment it opens; the sheet is modal
    // and deletes itself when closed.
    export_ = new QAction(Symbols::icon("square.and.arrow.up"), QStringLiteral("Export"), this);
    export_->setObjectName(QStringLiteral("ExportAction"));
    export_->setToolTip(QStringLiteral("Export just this clip for YouTube, Facebook or Instagram"));
    connect(export_, &QAction::triggered, this, [this] { openExportSheet(this, model_, clipExport(model_, *item_)); });
    publish_ = new QAction(Symbols::icon("paperplane"), QStringLiteral("Publish"), this);
    publish_->setObjectName(QStringLiteral("PublishAction"));
    connect(publish_, &QAction::triggered, this, [this] { requestClipPosts(model_, *item_); });
    publish_->setToolTip(QStringLiteral("Make posts of this clip for YouTube, Instagram, Facebook or Strava"));

    lanes_ = new QAction(Symbols::icon("chart.xyaxis.line"), QStringLiteral("Lanes"), this);
    lanes_->setObjectName(QStringLiteral("LanesAction"));
    lanes_->setToolTip(QStringLiteral("Show sensor data from the camera as lanes under the filmstrip"));
    // Creates `lanesMenu_`, so it must run before the menu is set on the action.
    buildLanesMenu();
    lanes_->setMenu(lanesMenu_);

    inspectorShown_ = new InspectorVisibility(this);
    inspectorShown_->setObjectName(QStringLiteral("InspectorAction"));
    // Uses `toggled`, unlike the mode actions, so that a `setChecked()` from `showInspector()` or
    // from the bottom panel moves the column too.
    connect(inspectorShown_, &QAction::toggled, inspector_, &QWidget::setVisible);
    // The connection passes on changes only; this applies the state the action starts with.
    inspector_->setVisible(inspectorShown_->shown());
}

void EditorView::buildOverlays(QWidget* column) {
    // Made once and handed each new composition; the preview area holds the ones its modes call for.
    cropOverlay_ = new CropOverlay(preview_);
    widgetOverlay_ = new WidgetLayoutOverlay(preview_);
    textOverlay_ = new TextLayoutOverlay(preview_);
    divider_ = new BeforeAfterOverlay(preview_);
    // The element type is spelled out because the four pointers have different types and a plain
    // braced list would not deduce one.
    for (QWidget* overlay : std::initializer_list<QWidget*>{cropOverlay_, widgetOverlay_, textOverlay_, divider_})
        overlay->hide();
    cropBar_ = new CropBar(this, column);
    cropBar_->hide();
    widgetBar_ = new WidgetLayoutBar(this, column);
    widgetBar_->hide();

    // Crop changes go live into the composition's lane; the item's framings then feed the lanes back.
    const auto frame = [this](int, const Framing& framing) { livePreview_->setFraming(framing); };
    connect(cropOverlay_, &CropOverlay::framingChanged, this, frame);
    connect(cropBar_, &CropBar::framingChanged, this, frame);
    connect(cropBar_, &CropBar::done, this, [this] { session_->setCropping(false); });

    // The model keeps a new overlay only when it differs; a different one rebuilds the preview.
    const auto writeOverlay = [this](const OverlayConfig& config) { model_.setOverlay(config); };
    // The overlay and its bar edit the same configuration. Either one writes to the model, and the
    // observer of `overlay` hands the result to both, which keeps them equal.
    connect(widgetOverlay_, &WidgetLayoutOverlay::configChanged, this, writeOverlay);
    connect(widgetBar_, &WidgetLayoutBar::configChanged, this, writeOverlay);
    connect(widgetBar_, &WidgetLayoutBar::done, this, [this] { session_->setMovingWidgets(false); });

    connect(textOverlay_, &TextLayoutOverlay::selectRequested, this,
            [this](const base::Uuid& id) { panel_->selectText(id); });
    connect(textOverlay_, &TextLayoutOverlay::moveRequested, this,
            [this](const base::Uuid& id, const TextPlacement& placement) {
                // An empty result means there is nothing to write, so the item's texts are left
                // alone.
                if (auto texts = editoroverlays::placed(item_->texts(), id, placement))
                    item_->setTexts(std::move(*texts));
            });

    // The split makes a round trip: the drag writes it to the session, and the observer of `split`
    // sets it on the divider.
    connect(divider_, &BeforeAfterOverlay::splitChanged, this, [this](double f) { session_->setSplit(f); });

    using P = EditorPreview::Field;
    using S = EditorSession::Field;
    using M = AppModel::Field;
    using I = RideItem::Field;
    // A new composition brings a new render size, widget area and text layer. The overlays are fed
    // these first and laid on the picture after, so none appears with the values of the previous
    // one.
    observe(livePreview_, {P::built}, this, [this] {
        refreshCrop();
        refreshWidgetOverlay();
        refreshTextOverlay();
        refreshOverlays();
    });
    observe(session_, {S::cropping, S::movingWidgets}, this, [this] { refreshOverlays(); });
    observe(&model_, {M::beforeAfter}, this, [this] { refreshOverlays(); });
    observe(session_, {S::split}, this, [this] { divider_->setSplit(session_->split()); });
    // The crop lanes take their accent from the overlay configuration, so they are made again
    // along with the widget overlay and bar.
    observe(&model_, {M::overlay}, this, [this] {
        refreshCrop();
        widgetOverlay_->setConfig(model_.overlay());
        widgetBar_->setConfig(model_.overlay());
    });
    observe(&model_, {M::presetID}, this, [this] { refreshCrop(); });
    observe(item_.get(), {I::framings, I::ride}, this, [this] { refreshCrop(); });
    // Whether the text boxes show depends on the item having texts, so adding the first or
    // removing the last can change the stack.
    observe(item_.get(), {I::texts}, this, [this] { refreshOverlays(); });
    // The boxes are read from the layer once the preview has written the titles into it.
    observe(livePreview_, {P::texts}, this, [this] { textOverlay_->refresh(); });
    observe(session_, {S::playhead}, this, [this] { textOverlay_->setTime(session_->playhead()); });
    observe(&model_, {M::selectedTextID}, this, [this] { textOverlay_->setSelected(model_.selectedTextID()); });

    // The observers report changes from here on; these calls hand over the values that already
    // hold. Laying out the overlays is left to the constructor, which does it once the rest is
    // made.
    divider_->setSplit(session_->split());
    widgetOverlay_->setConfig(model_.overlay());
    widgetBar_->setConfig(model_.overlay());
    textOverlay_->setTime(session_->playhead());
    textOverlay_->setSelected(model_.selectedTextID());
    refreshCrop();
    refreshWidgetOverlay();
    refreshTextOverlay();
}

void EditorView::refreshCrop() {
    const BuiltComposition* built = livePreview_->built().get();
    // `built` is null until there is a composition, and both helpers are called with it even then,
    // so they must keep accepting null.
    auto lanes = editoroverlays::cropLanes(built, item_->ride()->name(), model_.overlay().accent, item_->framings());
    cropOverlay_->setRenderSize(editoroverlays::cropRenderSize(built, livePreview_->aspect()));
    // The overlay gets a copy and the bar takes the original, so the move has to stay last.
    cropOverlay_->setLanes(lanes);
    cropBar_->setLanes(std::move(lanes));
}

void EditorView::refreshWidgetOverlay() {
    const BuiltComposition* built = livePreview_->built().get();
    // Without a composition or a widget area the overlay keeps its old contents.
    // `refreshOverlays()` passes the same condition to the rule that decides whether the overlay
    // is shown.
    if (!built || !built->widgetArea) return;
    widgetOverlay_->setRenderSize(built->renderSize);
    widgetOverlay_->setArea(*built->widgetArea);
    widgetOverlay_->setWidgets(built->widgetsAt(0));
}

void EditorView::refreshTextOverlay() {
    const BuiltComposition* built = livePreview_->built().get();
    // With no composition the overlay is given null, so it does not go on holding the layer of an
    // earlier one.
    textOverlay_->setLayer(built ? built->texts : nullptr);
}

void EditorView::refreshOverlays() {
    const BuiltComposition* built = livePreview_->built().get();
    // The choice of overlays and bar is made in one place from the two modes, the before/after
    // setting and what the composition holds; the rest of the method only applies it.
    const auto shown =
        editoroverlays::shown(session_->cropping(), session_->movingWidgets(), model_.beforeAfter(),
                              built && built->widgetArea, editoroverlays::hasTexts(built, item_->texts()));
    // From the bottom: the divider, the crop frame, the widget boxes, the text boxes.
    const std::pair<QWidget*, bool> stack[] = {{divider_, shown.divider},
                                               {cropOverlay_, shown.crop},
                                               {widgetOverlay_, shown.widgets},
                                               {textOverlay_, shown.texts}};
    // A copy of the list, compared with what is wanted before anything is removed.
    const auto held = preview_->overlays();
    bool restack = false;
    // Looks for an overlay that is missing or no longer wanted. If the divider and texts are held
    // and the same two are wanted, nothing is touched, so a refresh that changes nothing does not
    // disturb an overlay in use.
    for (const auto& [overlay, on] : stack) {
        const bool present = std::ranges::find(held, overlay) != held.end();
        if (on != present) restack = true;
    }
    if (restack) {
        // Adding just the missing overlay would put it above the others, so the whole stack is
        // taken off and laid again from the bottom. If texts are held and the divider is turned
        // on, both come off, then the divider goes in, then the texts. This also runs for overlays
        // that are not held, which `removeOverlay()` must accept.
        for (const auto& [overlay, on] : stack) preview_->removeOverlay(overlay);
        for (const auto& [overlay, on] : stack)
            if (on) preview_->addOverlay(overlay);
    }
    // `shown.bar` holds a single value, so the two bars are never made visible together.
    cropBar_->setVisible(shown.bar == editoroverlays::Bar::crop);
    widgetBar_->setVisible(shown.bar == editoroverlays::Bar::widgets);
}

void EditorView::keepModesApart() {
    // Each mode's Return would make the key ambiguous, so neither would answer; the mode entered last wins.
    connect(strip_, &TrimStrip::trimmingChanged, this, [this](bool on) {
        // Only the start of trimming ends the other modes. Clearing them wakes the observer below,
        // which then finds neither mode on and leaves the new trim alone.
        if (!on) return;
        session_->setCropping(false);
        session_->setMovingWidgets(false);
    });
    observe(session_, {EditorSession::Field::cropping, EditorSession::Field::movingWidgets}, this, [this] {
        // The check of `trimming()` keeps an ordinary change of mode from calling `keep()` on a
        // strip that is not being trimmed.
        if ((session_->cropping() || session_->movingWidgets()) && strip_->trimming()) strip_->keep();
    });
}

void EditorView::buildLanesMenu() {
    lanesMenu_ = new QMenu(this);
    lanesMenu_->setObjectName(QStringLiteral("LanesMenu"));
    for (const LaneMenuSection& section : laneMenuSections()) {
        lanesMenu_->addSection(text(section.title));
        for (const DataLaneKind kind : section.kinds) {
            QAction* toggle = lanesMenu_->addAction(text(std::string(base::title(kind))));
            toggle->setCheckable(true);
            // The lane's kind is stored in the action so that `refreshLanes()` can find its state
            // without a second table.
            toggle->setData(static_cast<int>(kind));
            toggle->setToolTip(text(std::string(help(kind))));
            // Starts from the lanes visible at the time of the click, so one toggle changes one
            // lane: with speed shown, turning on another adds it to speed. `triggered` also keeps
            // `refreshLanes()` from writing to the model.
            connect(toggle, &QAction::triggered, this,
                    [this, kind](bool on) { model_.setVisibleLanes(withLane(model_.visibleLanes(), kind, on)); });
        }
    }
    lanesMenu_->setToolTipsVisible(true);
    lanesMenu_->addSeparator();
    // Writes the whole set at once; the check marks follow through the observer of `visibleLanes`.
    lanesMenu_->addAction(QStringLiteral("Show All"), this, [this] { model_.setVisibleLanes(allLanes()); });
    lanesMenu_->addAction(QStringLiteral("Hide All"), this, [this] { model_.setVisibleLanes({}); });
    lanesMenu_->addSeparator();
    lanesMenu_->addAction(QStringLiteral("All Sensor Data…"), this,
                          [this] { showInspector(EditorInspectorTab::data); });
    // Made without a title, which `refreshEngineItem()` supplies below. What a click does is
    // decided at the click: with a reading it opens the engine tab, without one it asks to analyse
    // the ride.
    engineItem_ = lanesMenu_->addAction(QString(), this, [this] {
        if (item_->engine()) return showInspector(EditorInspectorTab::engine);
        askToAnalyzeEngine(model_, {item_});
    });
    engineItem_->setObjectName(QStringLiteral("EngineItem"));

    observe(&model_, {AppModel::Field::visibleLanes}, this, [this] { refreshLanes(); });
    observe(item_.get(), {RideItem::Field::engine}, this, [this] { refreshEngineItem(); });
    refreshLanes();
    refreshEngineItem();
}

void EditorView::refreshLanes() {
    const auto& shown = model_.visibleLanes();
    for (QAction* action : lanesMenu_->actions()) {
        // Section headings, separators and the plain commands share this menu. They carry no data,
        // which would convert to 0 and could be taken for a lane kind, so only checkable actions
        // are handled.
        if (!action->isCheckable()) continue;
        action->setChecked(shown.contains(static_cast<DataLaneKind>(action->data().toInt())));
    }
}

void EditorView::refreshEngineItem() {
    const bool read = item_->engine() != nullptr;
    engineItem_->setText(text(engineMenuTitle(read)));
}

void EditorView::refreshTitle() { setWindowTitle(text(item_->ride()->name())); }

void EditorView::showInspector(EditorInspectorTab tab) {
    if (model_.editorInspectorTab() != tab) model_.setEditorInspectorTab(tab);
    // Done even when the tab already matches, because the column may be hidden.
    inspectorShown_->setChecked(true);
}

void EditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Coming on screen, not the window being restored.
    if (event->spontaneous()) return;
    session_->observe();
    // Runs on each return to the screen, while `hideEvent()` stops only the session, so `start()`
    // has to bear being called again.
    livePreview_->start();
    if (arguments_.present("--move-widgets")) session_->setMovingWidgets(true);
}

bool EditorView::eventFilter(QObject* watched, QEvent* event) {
    // The panel's height rules count the column's whole height, preview and panel together.
    if (event->type() == QEvent::Resize && watched == panel_->parentWidget())
        panel_->setTotalHeight(static_cast<QWidget*>(watched)->height());
    // The resize is only watched, not consumed, so the column still lays out its children.
    return QWidget::eventFilter(watched, event);
}

TrimStrip* EditorView::makeStrip() {
    // The strip and the lanes view are made without a parent and handed on: the strip to the
    // bottom panel by the caller, the lanes view to the strip below.
    strip_ = new TrimStrip(item_, &session_->viewport());
    // The closures capture the session object this reference is bound to, not a local variable, so
    // they stay valid after the method returns for as long as the session lives.
    EditorSession& session = *session_;
    strip_->setOnScrub([&session](double t) { session.goTo(t); });
    strip_->setOnHandleDrag([&session](bool dragging) { session.setHandleDragging(dragging); });
    strip_->setOnUsedTap([this](const base::Uuid& clip) { TimelineSet::of(model_).showInTimeline(clip); });

    lanesView_ = new DataLanesView;
    lanesView_->setOnScrub([&session](double t) { session.goTo(t); });
    strip_->setLanesWidget(lanesView_);
    // The lanes show the same stretch of time as the filmstrip above them, so each change of the
    // strip's window is passed on, and the present one is set by hand.
    connect(strip_, &TrimStrip::windowChanged, lanesView_, &DataLanesView::setWindow);
    lanesView_->setWindow(strip_->window());

    // Strip and lanes are moved in one step so that their playheads stay in line.
    const auto refreshPlayhead = [this] {
        strip_->setPlayhead(session_->playhead());
        lanesView_->setPlayhead(session_->playhead());
    };
    observe(session_, {EditorSession::Field::playhead}, this, refreshPlayhead);
    refreshPlayhead();

    using I = RideItem::Field;
    // Sends the full state on a change to any observed field, so no field needs a path of its own.
    // The model's lanes decide which kinds show, and its overlay is observed for the accent
    // colour.
    const auto refreshLaneData = [this] {
        const auto kinds = session_->laneKinds();
        lanesView_->setKinds(kinds);
        // With no kinds to show the view is hidden, so it takes no room under the filmstrip.
        lanesView_->setVisible(!kinds.empty());
        lanesView_->setLanes(item_->lanes());
        lanesView_->setLoading(item_->sensorsLoading());
        lanesView_->setClip(item_->clip());
        const auto& accent = model_.overlay().accent;
        // Each channel is held to the range 0 to 1 before it becomes a colour: 1.2 turns into 1.0
        // and -0.1 into 0.
        lanesView_->setAccent(QColor::fromRgbF(static_cast<float>(std::clamp(accent.r, 0.0, 1.0)),
                                               static_cast<float>(std::clamp(accent.g, 0.0, 1.0)),
                                               static_cast<float>(std::clamp(accent.b, 0.0, 1.0))));
    };
    observe(item_.get(),
            {I::ride, I::sensors, I::sensorsLoading, I::activityLanes, I::engine, I::clipStart, I::clipEnd}, this,
            refreshLaneData);
    observe(&model_, {AppModel::Field::visibleLanes, AppModel::Field::overlay}, this, refreshLaneData);
    refreshLaneData();

    // Timeline uses and the clip menu follow the timelines; the panel builds the menu's record.
    const auto refreshUses = [this] { strip_->setUses(TimelineSet::of(model_).timelineUses(*item_)); };
    observe(&model_, {AppModel::Field::timeline, AppModel::Field::timelines, AppModel::Field::activeTimelineID}, this,
            refreshUses);
    // The uses are worked out from the item as well as the timelines, so moving a clip edge
    // refreshes them too.
    observe(item_.get(), {I::clipStart, I::clipEnd}, this, refreshUses);
    refreshUses();

    // Titles: the bars show the item's texts and the one selected anywhere; a bar's new times are written
    // to the first text of its id, and the preview follows the edge that moves (the strip scrubs).
    const auto refreshTexts = [this] { strip_->setTexts(item_->texts()); };
    observe(item_.get(), {I::texts}, this, refreshTexts);
    refreshTexts();
    const auto refreshSelectedText = [this] { strip_->setSelectedText(model_.selectedTextID()); };
    observe(&model_, {AppModel::Field::selectedTextID}, this, refreshSelectedText);
    refreshSelectedText();
    // The panel is made after the strip, before any click can reach it.
    strip_->setOnTextSelect([this](const base::Uuid& id) { panel_->selectText(id); });
    // Only the two times change; the rest of the text stays as it was. The strip is not updated
    // here: the write to the item returns to it through the observer of `texts`. An empty result
    // writes nothing.
    strip_->setOnTextRange([this](const base::Uuid& id, ClosedRange range) {
        auto retimed = editoroverlays::withTextChanged(item_->texts(), id, [&](TextOverlay& text) {
            text.start = range.lower;
            text.end = range.upper;
        });
        if (retimed) item_->setTexts(std::move(*retimed));
    });
    return strip_;
}

void EditorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window arrives as a spontaneous event and leaves the session observing; being
    // hidden by the application itself stops it.
    if (event->spontaneous()) return;
    session_->stopObserving();
}

void followPreview(PreviewArea& area, EditorPreview& preview) {
    // Holds plain pointers to both objects. The observer is registered with `area` as its
    // receiver, and `preview` must be alive whenever this runs.
    const auto refresh = [a = &area, p = &preview] {
        const base::Size shape = p->aspect();
        a->setAspect(QSizeF(shape.width, shape.height));
        a->setBuilding(p->showsSpinner());
        // An empty string stands for no error, so a successful build clears the message of a
        // failed one.
        a->setError(p->buildError() ? QString::fromStdString(*p->buildError()) : QString());
    };
    // A new preset changes the key, so the shape is read again as its build is asked for.
    observe(&preview, {EditorPreview::Field::built, EditorPreview::Field::building, EditorPreview::Field::buildError},
            &area, refresh);
    refresh();
}

}  // namespace quarrow::app
