/*
 * Builds the timeline workspace: an empty page or an editing column with preview, clip strip and
 * clip editor, beside an inspector, plus the actions for a toolbar. Controls write into the model
 * or the TimelinePreview, whose change notices run the refresh methods, and these push the new
 * state back into the widgets. A finished build and the moving playhead feed the overlays, the
 * strip and the effect inputs. Widgets bound to one clip stay while it is selected and are made
 * anew for another. showEvent starts the preview and its observing, and hideEvent ends the
 * observing.
 */
#include "TimelineWorkspace/Views/TimelineView.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/NewPostRequest.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/Views/ExportSheet.h"
#include "Inspectors/ClipEffect.h"
#include "Inspectors/EffectEdits.h"
#include "Inspectors/Views/EffectSections.h"
#include "Inspectors/Views/OverlaySections.h"
#include "Inspectors/Views/TextLayoutOverlay.h"
#include "Inspectors/Views/TextSections.h"
#include "Inspectors/Views/WidgetLayoutBar.h"
#include "Inspectors/Views/WidgetLayoutOverlay.h"
#include "ProjectFiles/Views/TimelineNameField.h"
#include "ProjectFiles/Views/TimelineSwitcher.h"
#include "RideEditor/EditorOverlays.h"
#include "Support/CropLane.h"
#include "Support/MenuEntry.h"
#include "Support/Views/CentredText.h"
#include "Support/Views/Colors.h"
#include "Support/Views/CropBar.h"
#include "Support/Views/CropOverlay.h"
#include "Support/Views/DeleteAfterEvent.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/InspectorColumn.h"
#include "Support/Views/InspectorVisibility.h"
#include "Support/Views/PreviewArea.h"
#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"
#include "TimelineWorkspace/ClipCardThumb.h"
#include "TimelineWorkspace/TimelineMapping.h"
#include "TimelineWorkspace/TimelinePreview.h"
#include "TimelineWorkspace/TimelineViewRules.h"
#include "TimelineWorkspace/Views/ClipTrimmer.h"
#include "TimelineWorkspace/Views/FadeControl.h"
#include "TimelineWorkspace/Views/MusicSection.h"
#include "TimelineWorkspace/Views/PhotoClipEditor.h"
#include "TimelineWorkspace/Views/TimelineStrip.h"
#include "TimelineWorkspace/Views/TransitionControls.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <initializer_list>

namespace quarrow::app {

namespace {

// Gives an inspector that was just opened time to be laid out before it is scrolled to the effect
// editor.
constexpr double kEffectEditorWait = 0.35;
constexpr double kSelectClipWait = 2.0;
// Longer than kSelectClipWait, so when the launch options name both a clip and a playhead, the
// playhead's seek comes last and wins.
constexpr double kPlayheadWait = 4.0;
constexpr int kEmptyTextWidth = 420;
// Narrow enough for the column beside the sidebar and the inspector on a screen 800 pixels wide.
constexpr int kEmptyPageMinimum = 200;

QString text(const std::string& s) { return QString::fromStdString(s); }

// A place another part of the workspace fills; empty until it is wired.
QWidget* slot(const QString& name, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    holder->hide();
    return holder;
}

}  // namespace

// The build order matters: buildToolbar() reads the preview made in makeEditingColumn() and
// connects to the inspector made in buildInspector(), and the refresh calls at the end touch
// widgets from all of them.
TimelineView::TimelineView(AppModel& model, LaunchArguments arguments, QWidget* parent)
    : QWidget(parent), model_(model), arguments_(std::move(arguments)) {
    setObjectName(QStringLiteral("TimelineView"));
    setWindowTitle(QStringLiteral("Timeline"));

    splitter_ = workspaceSplitter(this);

    content_ = new QStackedWidget(splitter_);
    content_->setObjectName(QStringLiteral("TimelineContent"));
    // The empty page goes in first and the editing column second, because refreshContent() picks
    // them by index 0 and 1.
    content_->addWidget(makeEmptyState());
    content_->addWidget(makeEditingColumn());

    buildInspector();
    placeWithInspector(*splitter_, content_, inspector_);

    buildToolbar();

    using M = AppModel::Field;
    observe(&model_, {M::timeline, M::timelines, M::activeTimelineID, M::rides, M::photos}, this,
            [this] { refreshContent(); });
    observe(&model_,
            {M::timeline, M::defaultTransition, M::music, M::musicSettings, M::presetID, M::montageMetrics,
             M::timelines, M::activeTimelineID, M::rides, M::photos},
            this, [this] { refreshTimelineSection(); });
    observe(&model_, {M::timeline, M::selectedClipID, M::rides, M::photos}, this, [this] { refreshTextSections(); });
    // While cropping, a newly selected clip is also brought on screen, so that the crop frame lies
    // over a picture of the clip it crops.
    observe(&model_, {M::selectedClipID}, this, [this] {
        if (cropping_) showSelectedClip();
        refreshCrop();
    });
    observe(&model_, {M::timeline, M::selectedClipID, M::rides, M::photos, M::look}, this,
            [this] { refreshClipControls(); });
    // The strip holds its own copy of the schedule, so it needs a new one whenever clips,
    // transitions or music change.
    observe(&model_, {M::timeline, M::defaultTransition, M::music, M::musicSettings}, this,
            [this] { strip_->setTiming(timeline::schedule(model_)); });
    observe(&model_, {M::selectedClipID}, this, [this] { strip_->setSelectedClipID(model_.selectedClipID()); });
    // An effect edit rebuilds the montage: the preview comes back to the ride moment its editor last showed.
    observe(&model_, {M::timeline}, this, [this] {
        // A timeline change that leaves the effects as they were returns early, so a plain trim
        // does not pull the preview back to an old moment.
        auto effects = timeline::clipEffects(model_.timeline());
        if (effects == clipEffects_) return;
        clipEffects_ = std::move(effects);
        preview_->setPendingShow(preview_->lastShown());
    });
    // Without this starting value, the first timeline change in a project that has effects would
    // be taken for an effect edit, even if it was only a trim.
    clipEffects_ = timeline::clipEffects(model_.timeline());
    strip_->setTiming(timeline::schedule(model_));
    strip_->setSelectedClipID(model_.selectedClipID());
    refreshClipControls();
    refreshContent();
    refreshTimelineSection();
    refreshTextSections();
}

// The preview is a child object, deleted by the base class destructor after this class's own
// members are gone, so its observing ends here while they still exist.
TimelineView::~TimelineView() { preview_->stopObserving(); }

QWidget* TimelineView::makeEmptyState() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TimelineEmptyState"));
    page->setMinimumWidth(kEmptyPageMinimum);
    auto* column = new QVBoxLayout(page);
    // This stretch and the equal one at the bottom keep the block centred however tall the page
    // is.
    column->addStretch(1);
    auto* symbol = new QLabel(page);
    symbol->setPixmap(Symbols::icon("film.stack").pixmap(48, 48));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    emptyTitle_ = new CentredText(kEmptyTextWidth, page);
    emptyTitle_->setFont(styledFont(TextStyle::title2));
    column->addWidget(emptyTitle_);
    emptyText_ = new CentredText(kEmptyTextWidth, page);
    column->addWidget(emptyText_);
    auto* goToEdit = new QPushButton(QStringLiteral("Go to Edit"), page);
    goToEdit->setObjectName(QStringLiteral("GoToEdit"));
    goToEdit->setDefault(true);
    connect(goToEdit, &QPushButton::clicked, this, [this] { model_.setMode(WorkspaceMode::edit); });
    column->addWidget(goToEdit, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Stacks preview, mode bars, divider and clip controls from top to bottom, then connects them.
// preview_ has to exist before the wiring, which reads its preset and build state at once.
QWidget* TimelineView::makeEditingColumn() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("TimelineColumn"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    previewArea_ = new PreviewArea(column);
    previewArea_->setObjectName(QStringLiteral("TimelinePreview"));
    auto player = previewArea_->makePlayer();
    preview_ = new TimelinePreview(model_, std::move(player), this);
    stack->addWidget(previewArea_, 1);

    cropOverlay_ = new CropOverlay(previewArea_);
    widgetOverlay_ = new WidgetLayoutOverlay(previewArea_);
    textOverlay_ = new TextLayoutOverlay(previewArea_);
    // The element type is spelled out because the overlays are of three classes, from which no
    // common type can be deduced. They start hidden; refreshOverlays() puts one on the picture
    // when its turn comes.
    for (QWidget* overlay : std::initializer_list<QWidget*>{cropOverlay_, widgetOverlay_, textOverlay_})
        overlay->hide();
    // Both mode bars stay in the layout for good. A hidden widget takes no room there, so the
    // preview gets the space back when a mode ends.
    cropBar_ = new CropBar(this, column);
    cropBar_->hide();
    widgetBar_ = new WidgetLayoutBar(this, column);
    widgetBar_->hide();
    stack->addWidget(cropBar_);
    stack->addWidget(widgetBar_);

    auto* divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    stack->addWidget(divider);

    // The clip strip over the selected clip's trimmer or photo length: scrolls when the column is short.
    auto* controls = new QScrollArea(column);
    controls->setObjectName(QStringLiteral("ClipControls"));
    controls->setWidgetResizable(true);
    controls->setFrameShape(QFrame::NoFrame);
    controls->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* controlsColumn = new QWidget(controls);
    auto* controlsStack = new QVBoxLayout(controlsColumn);
    controlsStack->setContentsMargins(0, 0, 0, 0);
    controlsStack->setSpacing(0);
    strip_ = new TimelineStrip(model_, ClipCardThumb::backgroundLoader(), controlsColumn);
    controlsStack->addWidget(strip_);
    connect(strip_, &TimelineStrip::selectClip, this, [this](const base::Uuid& clipID) {
        // The strip selects without pausing: a playing montage plays on from the clip's start.
        if (const auto start = timeline::selectFromStrip(model_, timeline::schedule(model_), clipID))
            preview_->seek(*start, false);
    });
    clipEditorHolder_ = slot(QStringLiteral("ClipEditor"), controlsColumn);
    // slot() returns its holder hidden; this one is shown from the start, so that a clip editor
    // placed in it later becomes visible.
    clipEditorHolder_->show();
    controlsStack->addWidget(clipEditorHolder_);
    controlsStack->addStretch(1);
    controls->setWidget(controlsColumn);
    stack->addWidget(controls);
    controls_ = controls;
    // The controls take their own height while the preview keeps a useful share; below that they scroll.
    column->installEventFilter(this);
    // The height of the controls depends on two things: a resize of the column changes the room
    // there is, and a layout request from the controls changes what they need. eventFilter()
    // therefore watches both widgets.
    controlsColumn->installEventFilter(this);

    // The preview area shows the spinner only for a first build, the failure over the last picture.
    const auto refreshArea = [this] {
        const base::Size shape = preview_->preset().size();
        previewArea_->setAspect(QSizeF(shape.width, shape.height));
        previewArea_->setBuilding(preview_->showsSpinner());
        previewArea_->setError(preview_->buildError() ? text(*preview_->buildError()) : QString());
    };
    using P = TimelinePreview::Field;
    // The lambda lives on in these observers after the method returns, which is why it captures
    // `this` and nothing local.
    observe(preview_, {P::built, P::building, P::buildError}, previewArea_, refreshArea);
    observe(&model_, {AppModel::Field::presetID}, previewArea_, refreshArea);
    refreshArea();

    // Crops go live into the selected clip's lane; only that lane is offered.
    const auto frame = [this](int laneID, const Framing& framing) {
        // The lane id is the clip's index, as set in refreshCrop(). A change that arrives for a
        // lane other than the selected one is dropped instead of being written to the wrong clip.
        const auto lane = selectedLane();
        if (!lane || static_cast<int>(lane->first) != laneID) return;
        preview_->setFraming(lane->first, lane->second, framing);
    };
    connect(cropOverlay_, &CropOverlay::framingChanged, this, frame);
    connect(cropBar_, &CropBar::framingChanged, this, frame);
    connect(cropBar_, &CropBar::done, this, [this] { setCropping(false); });

    // Overlay and bar do not talk to each other: each writes to the model, and the observer of the
    // overlay field below hands the new config to both, so they agree.
    const auto writeOverlay = [this](const OverlayConfig& config) { model_.setOverlay(config); };
    connect(widgetOverlay_, &WidgetLayoutOverlay::configChanged, this, writeOverlay);
    connect(widgetBar_, &WidgetLayoutBar::configChanged, this, writeOverlay);
    connect(widgetBar_, &WidgetLayoutBar::done, this, [this] { setMovingWidgets(false); });

    connect(textOverlay_, &TextLayoutOverlay::selectRequested, this, [this](const base::Uuid& id) {
        timeline::selectText(model_, timeline::schedule(model_), preview_->playhead(), id);
        // Opens the inspector, where the text's editor is. An action that is already checked sends
        // no signal, so an open inspector is left as it is.
        inspectorShown_->setChecked(true);
    });
    connect(textOverlay_, &TextLayoutOverlay::moveRequested, this,
            [this](const base::Uuid& id, const TextPlacement& placement) {
                // Only the placement is replaced, inside the model's current title, so a drag on
                // the picture cannot bring back older wording or styling.
                TimelineSet::of(model_).updateText(id, [&](TextOverlay& title) { title.placement = placement; });
            });

    using M = AppModel::Field;
    // A new build brings new lanes, a new widget area and a new text layer. The overlays get their
    // data first, and refreshOverlays() then decides which of them is shown.
    observe(preview_, {P::built}, this, [this] {
        refreshCrop();
        refreshWidgetOverlay();
        // Without a build the layer is cleared, so the overlay does not go on showing texts of a
        // composition that is no longer current.
        textOverlay_->setLayer(preview_->built() ? preview_->built()->texts : nullptr);
        refreshOverlays();
    });
    observe(preview_, {P::texts}, this, [this] { textOverlay_->refresh(); });
    // Runs as the playhead moves, so it does only what depends on time; the widget layout is
    // worked out just while widgets are being moved.
    observe(preview_, {P::playhead}, this, [this] {
        textOverlay_->setTime(preview_->playhead());
        if (movingWidgets_) refreshWidgetOverlay();
        strip_->setPlayhead(preview_->playhead());
        refreshClipPlayhead();
    });
    observe(&model_, {M::selectedTextID}, this, [this] { textOverlay_->setSelected(model_.selectedTextID()); });
    // The crop is refreshed too because its lane is drawn in the overlay's accent colour.
    observe(&model_, {M::overlay}, this, [this] {
        refreshCrop();
        widgetOverlay_->setConfig(model_.overlay());
        widgetBar_->setConfig(model_.overlay());
    });
    // An edit may change the selected clip's framing or add the first text, and another preset
    // changes the frame's shape, so both the crop lane and the choice of overlay are worked out
    // again.
    observe(&model_, {M::timeline, M::presetID}, this, [this] {
        refreshCrop();
        refreshOverlays();
    });
    // Sets the starting state directly, without waiting for a first change in the model.
    widgetOverlay_->setConfig(model_.overlay());
    widgetBar_->setConfig(model_.overlay());
    textOverlay_->setSelected(model_.selectedTextID());
    return column;
}

void TimelineView::buildInspector() {
    inspector_ = new GroupedForm(splitter_);
    inspector_->setObjectName(QStringLiteral("TimelineInspector"));

    auto* timeline = new FormSection(QStringLiteral("Timeline"));
    timeline->addRow(new TimelineNameField(model_, timeline));
    length_ = new QLabel(timeline);
    length_->setObjectName(QStringLiteral("TimelineLength"));
    // Digits of one width, so that the row keeps still while the length changes.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(length_->font().pointSizeF());
    length_->setFont(digits);
    timeline->addRow(QStringLiteral("Length"), length_);
    metrics_ = new QComboBox(timeline);
    metrics_->setObjectName(QStringLiteral("TimelineMetrics"));
    for (const auto& choice : enumCases(MontageMetrics{}))
        metrics_->addItem(text(std::string(choice.title)), static_cast<int>(choice.value));
    // activated is sent only for a choice made by the user, so setCurrentIndex() in
    // refreshTimelineSection() does not come back here as an edit. The enum value travels as item
    // data, so the order of the entries does not matter.
    connect(metrics_, &QComboBox::activated, this, [this](int index) {
        const auto value = static_cast<MontageMetrics>(metrics_->itemData(index).toInt());
        if (model_.montageMetrics() != value) model_.setMontageMetrics(value);
    });
    timeline->addRow(QStringLiteral("Timer & distance"), metrics_);
    warning_ = new QLabel(timeline);
    warning_->setObjectName(QStringLiteral("TimelineLengthWarning"));
    warning_->setWordWrap(true);
    warning_->setStyleSheet(QStringLiteral("color: %1").arg(Colors::yellow().name()));
    timeline->addRow(warning_);
    inspector_->addSection(timeline);

    auto* transitions = new FormSection(QStringLiteral("Transitions"));
    auto* transition = new TransitionControls(transitions);
    transition->setTransition(model_.defaultTransition());
    // The comparison breaks a loop: the observer below sets the control from the model, and a
    // signal sent in answer finds both equal and writes nothing.
    connect(transition, &TransitionControls::transitionChanged, this, [this](const ClipTransition& value) {
        if (model_.defaultTransition() != value) model_.setDefaultTransition(value);
    });
    observe(&model_, {AppModel::Field::defaultTransition}, transition,
            [this, transition] { transition->setTransition(model_.defaultTransition()); });
    transitions->addRow(transition);
    ownTransitionsRow_ = new QWidget(transitions);
    auto* row = new QHBoxLayout(ownTransitionsRow_);
    row->setContentsMargins(0, 0, 0, 0);
    ownTransitions_ = new QLabel(ownTransitionsRow_);
    ownTransitions_->setObjectName(QStringLiteral("OwnTransitions"));
    ownTransitions_->setFont(styledFont(TextStyle::caption));
    ownTransitions_->setWordWrap(true);
    row->addWidget(ownTransitions_, 1);
    auto* useForAll = new QPushButton(QStringLiteral("Use for All"), ownTransitionsRow_);
    useForAll->setObjectName(QStringLiteral("UseForAll"));
    useForAll->setToolTip(QStringLiteral("Give every cut this transition"));
    connect(useForAll, &QPushButton::clicked, this, [this] { TimelineSet::of(model_).resetTransitions(); });
    row->addWidget(useForAll);
    transitions->addRow(ownTransitionsRow_);
    transitions->footer()->setText(
        QStringLiteral("For every cut. Click the button between two clips to give that cut its own."));
    inspector_->addSection(transitions);

    // The empty holder keeps the effects' place in the form while refreshClipControls() swaps the
    // sections inside it. The text holder below does the same for refreshTextSections().
    effectsHolder_ = new QWidget(inspector_);
    effectsHolder_->setObjectName(QStringLiteral("ClipEffects"));
    auto* effectsColumn = new QVBoxLayout(effectsHolder_);
    effectsColumn->setContentsMargins(0, 0, 0, 0);
    inspector_->addSection(effectsHolder_);

    textHolder_ = new QWidget(inspector_);
    textHolder_->setObjectName(QStringLiteral("ClipTexts"));
    auto* textColumn = new QVBoxLayout(textHolder_);
    textColumn->setContentsMargins(0, 0, 0, 0);
    inspector_->addSection(textHolder_);

    auto* ends = new FormSection(QStringLiteral("Start and End"));
    auto* fadeUp = new FadeControl(QStringLiteral("Fade up from black"), 1.0, ends);
    auto* fadeOut = new FadeControl(QStringLiteral("Fade out to black"), 1.5, ends);
    connect(fadeUp, &FadeControl::secondsChanged, this, [this](double seconds) {
        if (model_.startFade() != seconds) model_.setStartFade(seconds);
    });
    connect(fadeOut, &FadeControl::secondsChanged, this, [this](double seconds) {
        if (model_.endFade() != seconds) model_.setEndFade(seconds);
    });
    const auto refreshFades = [this, fadeUp, fadeOut] {
        fadeUp->setSeconds(model_.startFade());
        fadeOut->setSeconds(model_.endFade());
    };
    // The section serves as the observer's context because the lambda holds bare pointers to the
    // two controls inside it.
    observe(&model_, {AppModel::Field::startFade, AppModel::Field::endFade}, ends, refreshFades);
    refreshFades();
    ends->addRow(fadeUp);
    ends->addRow(fadeOut);
    inspector_->addSection(ends);

    auto* music = new MusicSection(model_, inspector_);
    connect(music, &MusicSection::chooseMusic, this, &TimelineView::chooseMusic);
    inspector_->addSection(music);

    overlayRides_ = timelineRides(model_);
    overlaySections_ = new OverlaySections(model_, false, overlayRides_, inspector_);
    inspector_->addSection(overlaySections_);
    // Most timeline edits (a trim, an effect dragged) keep its rides; the sections redraw their swatches for each.
    observe(&model_, {AppModel::Field::timeline, AppModel::Field::rides}, overlaySections_, [this] {
        auto rides = timelineRides(model_);
        if (rides == overlayRides_) return;
        // The list is copied before the next line moves it into the sections; the copy is what the
        // next change is compared with.
        overlayRides_ = rides;
        overlaySections_->setRides(std::move(rides));
    });
}

void TimelineView::buildToolbar() {
    auto* switcher = new QWidgetAction(this);
    switcher->setObjectName(QStringLiteral("TimelineSwitcherAction"));
    switcher->setDefaultWidget(new TimelineSwitcher(model_));
    switcher_ = switcher;

    crop_ = new QAction(Symbols::icon("crop"), QStringLiteral("Crop"), this);
    crop_->setObjectName(QStringLiteral("CropAction"));
    crop_->setCheckable(true);
    // triggered comes from a click or trigger(), not from setChecked(), so the setChecked() call
    // in setCropping() does not lead back here.
    connect(crop_, &QAction::triggered, this, [this](bool on) { setCropping(on); });
    const auto refreshCropHelp = [this] {
        crop_->setToolTip(QStringLiteral("Choose which part of the selected clip fills the %1 frame (C)")
                              .arg(text(preview_->preset().name)));
    };
    // The tooltip names the preset, so it is written again whenever the preset changes.
    observe(&model_, {AppModel::Field::presetID}, this, refreshCropHelp);
    refreshCropHelp();

    widgets_ = new QAction(Symbols::icon("square.on.square.dashed"), QStringLiteral("Widgets"), this);
    widgets_->setObjectName(QStringLiteral("WidgetsAction"));
    widgets_->setCheckable(true);
    widgets_->setToolTip(QStringLiteral("Move widgets around the frame (W)"));
    connect(widgets_, &QAction::triggered, this, [this](bool on) { setMovingWidgets(on); });
    // The keys trigger the toolbar actions instead of calling the setters, so a key and a click
    // take the same path and the button's checked state follows both.
    connect(new ShortcutAction(QKeySequence(Qt::Key_C), this, this), &QAction::triggered, crop_, &QAction::trigger);
    connect(new ShortcutAction(QKeySequence(Qt::Key_W), this, this), &QAction::triggered, widgets_, &QAction::trigger);

    export_ = new QAction(Symbols::icon("square.and.arrow.up"), QStringLiteral("Export"), this);
    export_->setObjectName(QStringLiteral("ExportAction"));
    connect(export_, &QAction::triggered, this,
            [this] { openExportSheet(this, model_, timelineExport(model_))->setRemake(timelineRemake(model_)); });

    publish_ = new QAction(Symbols::icon("paperplane"), QStringLiteral("Publish"), this);
    publish_->setObjectName(QStringLiteral("PublishAction"));
    publish_->setToolTip(QStringLiteral("Make posts of this video for YouTube, Instagram, Facebook or Strava"));
    // The request carries the id of the timeline that is active at the click, so switching
    // timelines afterwards does not change what it refers to.
    connect(publish_, &QAction::triggered, this, [this] {
        NewPostRequest request;
        request.source = PublishPost::Source::timeline();
        request.timelineID = model_.activeTimelineID();
        model_.setNewPostRequest(std::move(request));
    });

    inspectorShown_ = new InspectorVisibility(this, QStringLiteral("Settings"));
    inspectorShown_->setObjectName(QStringLiteral("InspectorAction"));
    connect(inspectorShown_, &QAction::toggled, inspector_, &QWidget::setVisible);
    // The connection above covers later changes only; this applies the state the action already
    // has.
    inspector_->setVisible(inspectorShown_->shown());
}

QList<QAction*> TimelineView::toolbarActions() const {
    return {switcher_, crop_, widgets_, export_, publish_, inspectorShown_};
}

// Chooses the page and enables the actions by whether the timeline has clips. Both texts of the
// empty page are kept current even while it is hidden, so it is ready when the last clip goes.
void TimelineView::refreshContent() {
    const bool clips = !model_.timeline().empty();
    content_->setCurrentIndex(clips ? 1 : 0);
    emptyTitle_->setText(text(emptyStateTitle(model_)));
    emptyText_->setText(text(emptyStateDescription(model_)));
    crop_->setEnabled(clips);
    widgets_->setEnabled(clips);
    export_->setEnabled(clips);
    publish_->setEnabled(clips);
    // Both modes need a clip to work on, and their actions were just disabled, so they are ended
    // here. Each call returns at once if its mode is already off.
    if (!clips) {
        setCropping(false);
        setMovingWidgets(false);
    }
}

void TimelineView::refreshTimelineSection() {
    const double length = timelineTiming(model_).duration;
    length_->setText(text(lengthText(length, model_.timeline().size())));
    // findData gives -1 for a value without an entry, which leaves the box blank instead of
    // showing a wrong choice.
    const int metric = metrics_->findData(static_cast<int>(model_.montageMetrics()));
    if (metrics_->currentIndex() != metric) metrics_->setCurrentIndex(metric);
    const auto warning = lengthWarning(preview_->preset(), length);
    warning_->setText(warning ? QStringLiteral("⚠ ") + text(*warning) : QString());
    warning_->setVisible(warning.has_value());
    const auto own = ownTransitionsText(TimelineSet::of(model_).customTransitionCount(), model_.timeline().size());
    ownTransitions_->setText(own ? text(*own) : QString());
    // The whole row is hidden, not just the label, so that the Use for All button goes along with
    // its text.
    ownTransitionsRow_->setVisible(own.has_value());
}

// An empty optional equals no id, so without a selection the loop runs through and returns
// nothing.
std::optional<std::size_t> TimelineView::selectedIndex() const {
    const auto& clips = model_.timeline();
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].id == model_.selectedClipID()) return i;
    return std::nullopt;
}

// Has three outcomes: without footage the sections are removed, for the same clip and source item
// they are updated in place, and otherwise they are built anew. Updating in place matters because
// the sections' own edits lead back here, and new widgets would interrupt them.
void TimelineView::refreshTextSections() {
    // The sections belong to one clip's source; another clip or source makes them anew.
    const auto index = selectedIndex();
    std::optional<base::Uuid> clipID;
    std::optional<base::Uuid> source;
    if (index) {
        clipID = model_.timeline()[*index].id;
        source = model_.timeline()[*index].sourceID;
    }
    const MontageTiming timing = timelineTiming(model_);
    const auto footage = [this, index, timing]() -> std::optional<TextFootage> {
        // The index is checked against the timing as well, since starts and durations are read
        // with it below.
        if (!index || *index >= timing.starts.size()) return std::nullopt;
        const TimelineClip& clip = model_.timeline()[*index];
        const double s = timing.starts[*index];
        const double d = timing.durations[*index];
        // Texts on a ride are placed in the ride's own time, so the range is the trimmed part and
        // the playhead is converted to a ride moment.
        if (const auto ride = model_.item(clip.sourceID)) {
            return TextFootage{ClosedRange{clip.start, clip.end},
                               timeline::playheadRideTime(model_, timing, *index, preview_->playhead()),
                               ride->ride()->duration()};
        }
        if (model_.photo(clip.sourceID)) {
            // A photo has no time of its own, so its texts count from the start of its clip. For a
            // photo shown from 12 for a length of 5, a playhead at 14 gives the range 0 to 5 and
            // the moment 2, while a playhead at 18 lies outside and gives no moment.
            const double t = preview_->playhead();
            const bool inside = s <= t && t <= s + d;
            return TextFootage{ClosedRange{0, d}, inside ? std::optional<double>(t - s) : std::nullopt, d};
        }
        return std::nullopt;
    }();
    if (!footage) {
        deleteAfterEvent(texts_);
        texts_ = nullptr;
        textsClip_.reset();
        return;
    }
    // The titles live on the source's item, which tells its own edits (a keystroke in the editor renames its row).
    const auto ride = model_.item(source);
    const auto photo = ride ? nullptr : model_.photo(source);
    const std::shared_ptr<const QObject> item = ride ? std::shared_ptr<const QObject>(ride) : photo;
    // The item is compared as an object, not just by id, because the sections are connected to
    // that very object. It is held weakly, so this view does not keep a removed item alive; once
    // expired it locks to null and does not match a live one.
    if (texts_ && textsClip_ == clipID && textsItem_.lock() == item) {
        texts_->setFootage(*footage);
        texts_->refresh();
        return;
    }
    deleteAfterEvent(texts_);
    textsClip_ = clipID;
    textsItem_ = item;
    // Reads and writes look the source up by id each time, so the binding holds no item, and a
    // write after the source is gone does nothing. The early return for a ride keeps the moved
    // texts from being used a second time for a photo.
    TextsBinding binding{[this, source] { return model_.texts(source); },
                         [this, source](std::vector<TextOverlay> texts) {
                             if (auto item = model_.item(source)) return item->setTexts(std::move(texts));
                             if (auto photo = model_.photo(source)) photo->setTexts(std::move(texts));
                         }};
    // The clip is found again by id at each call, since an index stored now could point at another
    // clip after a reorder.
    const auto show = [this, clipID](const TextOverlay& title) {
        const auto at = clipIndex(clipID);
        if (!at) return;
        if (const auto time = timeline::textShowTime(model_, timeline::schedule(model_), *at, title))
            preview_->seek(*time);
    };
    texts_ = new TextSections(model_, std::move(binding), *footage,
                              ride ? QStringLiteral("clip") : QStringLiteral("photo"), show, textHolder_);
    textHolder_->layout()->addWidget(texts_);
    // Captures the sections made here and not the member, which may by then be null or point at
    // newer ones.
    const auto refresh = [sections = texts_] { sections->refresh(); };
    if (ride) observe(ride.get(), {RideItem::Field::texts}, texts_, refresh);
    if (photo) observe(photo.get(), {PhotoItem::Field::texts}, texts_, refresh);
}

// The two modes exclude each other: switching one on switches the other off. Only the switching on
// calls across, so the calls end after one step.
void TimelineView::setCropping(bool on) {
    if (cropping_ == on) return;
    cropping_ = on;
    // Keeps the button right when the mode ends by another way, such as the bar's done signal or
    // the last clip being removed.
    crop_->setChecked(on);
    if (on) {
        showSelectedClip();
        setMovingWidgets(false);
    }
    refreshCrop();
    refreshOverlays();
}

void TimelineView::setMovingWidgets(bool on) {
    if (movingWidgets_ == on) return;
    movingWidgets_ = on;
    widgets_->setChecked(on);
    if (on) {
        // Cropping pauses through showSelectedClip(), which also seeks; here the preview stays at
        // its moment and is only paused, so the widgets keep still under the pointer.
        if (preview_->player()) preview_->player()->pause();
        setCropping(false);
    }
    // While the mode is off, playhead moves do not reach the widget overlay, so it is brought up
    // to the current moment before it is shown.
    refreshWidgetOverlay();
    refreshOverlays();
}

std::optional<std::pair<std::size_t, LaneGeometry>> TimelineView::selectedLane() const {
    const auto lane = timeline::selectedLane(model_, preview_->built().get());
    if (!lane) return std::nullopt;
    return std::pair{lane->index, lane->lane};
}

// Callbacks that outlive an edit keep a clip's id and ask here for its position when they run; the
// result is empty once the clip is gone.
std::optional<std::size_t> TimelineView::clipIndex(const std::optional<base::Uuid>& clipID) const {
    if (!clipID) return std::nullopt;
    const auto& clips = model_.timeline();
    const auto found = std::ranges::find(clips, *clipID, &TimelineClip::id);
    if (found == clips.end()) return std::nullopt;
    return static_cast<std::size_t>(found - clips.begin());
}

// Keeps the editor below the strip and the effect sections matched to the selected clip. It runs
// on each edit of the timeline, so it has to tell an edit of the same clip, which only refreshes,
// from a change of clip, which rebuilds.
void TimelineView::refreshClipControls() {
    const auto index = selectedIndex();
    std::optional<base::Uuid> clipID;
    std::optional<base::Uuid> source;
    if (index) {
        clipID = model_.timeline()[*index].id;
        source = model_.timeline()[*index].sourceID;
    }
    // Two empty ids also count as the same, so repeated calls without a selection rebuild nothing.
    const bool sameClip = controlsClip_ == clipID && controlsSource_ == source;
    if (!sameClip) {
        // Another clip or source: its trimmer or show-time editor and its effect list are made anew. The old
        // ones go once the event is over: their own Remove button may be what took their clip away.
        deleteAfterEvent(std::exchange(clipEditor_, nullptr));
        // exchange empties the member in the same step, so nothing reaches the old sections while
        // they wait to be deleted, and a clip that gets no effect sections is left with null.
        deleteAfterEvent(std::exchange(effects_, nullptr));
        controlsClip_ = clipID;
        controlsSource_ = source;
        if (clipID && source) {
            if (auto ride = model_.item(*source)) {
                auto* trimmer = new ClipTrimmer(model_, ride, *clipID, clipEditorHolder_);
                connect(trimmer, &ClipTrimmer::openInspectorRequested, this, [this] { requestEffectEditor(); });
                clipEditor_ = trimmer;
                const base::Uuid id = *clipID;
                // Effects are read from and written to the model by clip id at each call. A clip
                // that is gone reads as having no effects and takes no writes.
                EffectsBinding binding{[this, id]() -> ClipEffects {
                                           const auto at = clipIndex(id);
                                           return at ? model_.timeline()[*at].effects : ClipEffects{};
                                       },
                                       [this, id](ClipEffects effects) {
                                           // A copy of the whole timeline is changed and handed
                                           // back, so the edit passes through setTimeline() like
                                           // other changes and reaches the observers of the
                                           // timeline.
                                           auto clips = model_.timeline();
                                           const auto found = std::ranges::find(clips, id, &TimelineClip::id);
                                           if (found == clips.end()) return;
                                           found->effects = std::move(effects);
                                           model_.setTimeline(std::move(clips));
                                       }};
                // The effect editor shows a ride moment: it is noted so a rebuild its edit causes comes back to it.
                const auto showMoment = [this, id](double rideTime) {
                    // The effects observer set up in the constructor takes this moment as the
                    // pending show, so it has to be noted before the edit that sets off the
                    // rebuild.
                    preview_->setLastShown(ClipMoment{id, rideTime});
                    const auto at = clipIndex(id);
                    if (!at) return;
                    if (const auto time = timeline::showRideTime(model_, timeline::schedule(model_), *at, rideTime))
                        preview_->seek(*time);
                };
                effects_ = new EffectSections(model_, std::move(binding), effectInputs(), showMoment, effectsHolder_);
                effectsHolder_->layout()->addWidget(effects_);
            } else if (auto photo = model_.photo(*source)) {
                clipEditor_ = new PhotoClipEditor(model_, photo, *clipID, clipEditorHolder_);
            }
            if (clipEditor_) {
                // Shown at once at the column's width, the header picks its row or column layout before the
                // column is laid out: else the preview is laid out and repainted twice, first around a
                // header of two rows.
                clipEditor_->resize(clipEditorHolder_->width(), clipEditor_->sizeHint().height());
                clipEditorHolder_->layout()->addWidget(clipEditor_);
                clipEditor_->show();
            }
        }
    } else if (effects_) {
        // The sections stay and only take new values, so dragging an effect control survives the
        // timeline changes it causes.
        effects_->setInputs(effectInputs());
        effects_->refresh();
    }
    // A photo clip gets a length editor but no effect sections, so the holder is hidden and leaves
    // no gap in the form.
    effectsHolder_->setVisible(effects_ != nullptr);
    refreshClipPlayhead();
}

// Collects what the effect sections need to know about the clip: its range, the playhead in ride
// time and the blur to start from. Without a clip the default inputs are returned.
EffectInputs TimelineView::effectInputs() const {
    EffectInputs inputs;
    const auto index = clipIndex(controlsClip_);
    if (!index) return inputs;
    const TimelineClip& clip = model_.timeline()[*index];
    // The upper end is held at or above the lower one: a clip from 8 to 5 gives the empty range 8
    // to 8 instead of a reversed one.
    inputs.clip = ClosedRange{clip.start, std::max(clip.start, clip.end)};
    inputs.playhead = timeline::playheadRideTime(model_, timeline::schedule(model_), *index, preview_->playhead());
    if (const auto ride = model_.item(clip.sourceID)) {
        // A new blur starts from what the ride already shows, the model's look combined with the
        // ride's own adjustments. Dividing by 100 turns a setting of 40 into 0.4.
        const ImageAdjustments look = model_.look().combined(ride->adjust());
        inputs.blurStart = EdgeBlur(0, look.speedBlurX / 100, look.speedBlurY / 100, 0, look.speedBlurBottom / 100, 0);
    }
    return inputs;
}

void TimelineView::refreshClipPlayhead() {
    const auto index = clipIndex(controlsClip_);
    const auto rideTime =
        index ? timeline::playheadRideTime(model_, timeline::schedule(model_), *index, preview_->playhead())
              : std::nullopt;
    // qobject_cast gives null both for a photo's editor and for no editor, so the moment goes only
    // to a trimmer.
    if (auto* trimmer = qobject_cast<ClipTrimmer*>(clipEditor_)) trimmer->setPlayhead(rideTime);
    if (effects_) {
        const EffectInputs inputs = effectInputs();
        // This runs as the playhead moves, so the sections get new inputs only when something
        // differs from the last ones.
        if (inputs != lastEffectInputs_) {
            lastEffectInputs_ = inputs;
            effects_->setInputs(inputs);
        }
    }
}

// Pauses and seeks to a moment that shows the selected clip well, away from its edges where a
// transition may cover it. Without a lane or a time range the preview is paused but stays where it
// is.
void TimelineView::showSelectedClip() {
    if (preview_->player()) preview_->player()->pause();
    const auto lane = selectedLane();
    if (!lane || !lane->second.timeRange) return;
    const double lo = lane->second.timeRange->lower;
    const double hi = lane->second.timeRange->upper;
    // Goes to the middle of the clip but at most 1.5 past its start: 10 to 12 gives 11, and 10 to
    // 14 gives 11.5. The outer min stays 0.05 short of the end, which matters only for clips
    // shorter than 0.1: 10 to 10.06 gives 10.01, not 10.03.
    preview_->seek(std::min(lo + std::min((hi - lo) * 0.5, 1.5), hi - 0.05));
}

// Offers the selected clip as the only lane. Without one, both crop widgets get an empty list,
// which clears the lane they had.
void TimelineView::refreshCrop() {
    std::vector<CropLane> lanes;
    if (const auto lane = selectedLane()) {
        const TimelineClip& clip = model_.timeline()[lane->first];
        // The id is the index counted from 0 and the title counts from 1, so lane 0 reads Clip 1.
        // The framing is looked up by the lane's size, so one clip can be cropped differently for
        // frames of different shapes.
        lanes.push_back(CropLane{.id = static_cast<int>(lane->first),
                                 .title = "Clip " + std::to_string(lane->first + 1),
                                 .color = model_.overlay().accent.cgColor(),
                                 .geometry = lane->second,
                                 .framing = clip.framings[lane->second.rect.size()]});
    }
    cropOverlay_->setRenderSize(editoroverlays::cropRenderSize(preview_->built().get(), preview_->preset().size()));
    // The overlay gets its lanes before the next line moves the list into the bar; the other way
    // round it would get an empty one.
    cropOverlay_->setLanes(lanes);
    cropBar_->setLanes(std::move(lanes));
}

void TimelineView::refreshWidgetOverlay() {
    const BuiltComposition* built = preview_->built().get();
    // The overlay keeps its old contents in this case, which does not show, because
    // refreshOverlays() leaves it off the picture without a widget area.
    if (!built || !built->widgetArea) return;
    widgetOverlay_->setRenderSize(built->renderSize);
    widgetOverlay_->setArea(*built->widgetArea);
    widgetOverlay_->setWidgets(layoutWidgets(*built, preview_->playhead()));
}

// Puts at most one overlay on the picture, so that clicks and drags have a single receiver: the
// crop or the widgets in their mode, and the texts only when neither mode is on.
void TimelineView::refreshOverlays() {
    const BuiltComposition* built = preview_->built().get();
    const bool texts = built && built->texts && !timelineTexts(model_).empty();
    const std::pair<QWidget*, bool> stack[] = {{cropOverlay_, cropping_},
                                               {widgetOverlay_, movingWidgets_ && built && built->widgetArea},
                                               {textOverlay_, !cropping_ && !movingWidgets_ && texts}};
    // All are taken off first, so the overlay of a mode just left is gone and one that is already
    // on is not added twice.
    for (const auto& [overlay, on] : stack) previewArea_->removeOverlay(overlay);
    for (const auto& [overlay, on] : stack)
        if (on) previewArea_->addOverlay(overlay);
    // The bars follow the mode alone, not the build, so the button that ends a mode is there even
    // while there is nothing to edit yet.
    cropBar_->setVisible(cropping_);
    widgetBar_->setVisible(movingWidgets_);
}

void TimelineView::requestEffectEditor() {
    inspectorShown_->setChecked(true);
    model_.scheduler().after(kEffectEditorWait, this, [this] {
        // The section is looked up only when the wait is over, since it may be made or removed
        // meanwhile. Its y within the scrolled content is the bar value that brings it to the top:
        // a section at 640 needs 640, and setValue() limits that to the bar's range.
        if (auto* section = inspector_->findChild<QWidget*>(QStringLiteral("effect-editor"));
            section && section->isVisible())
            inspector_->verticalScrollBar()->setValue(section->mapTo(inspector_->widget(), QPoint(0, 0)).y());
    });
}

void TimelineView::applyLaunchOptions() {
    const TimelineLaunchOptions options = timelineLaunchOptions(arguments_);
    if (options.moveWidgets) setMovingWidgets(true);
    if (const auto index = numberedIndex(options.selectClip, model_.timeline().size())) {
        const base::Uuid clipID = model_.timeline()[*index].id;
        model_.setSelectedClipID(clipID);
        // The id is captured, not the index, as clips may be moved or removed during the wait: a
        // moved clip is found at its new place and a removed one is skipped.
        model_.scheduler().after(kSelectClipWait, this, [this, clipID] {
            const auto& clips = model_.timeline();
            const auto found = std::ranges::find(clips, clipID, &TimelineClip::id);
            if (found == clips.end()) return;
            const auto i = static_cast<std::size_t>(found - clips.begin());
            const MontageTiming timing = timelineTiming(model_);
            // Guards the two reads below in case the timing covers fewer clips than the timeline.
            if (i >= timing.starts.size()) return;
            preview_->seek(selectedClipShowTime(timing.starts[i], timing.durations[i]), false);
        });
        const auto all = clipEffects::all(model_.timeline()[*index].effects);
        if (const auto effect = numberedIndex(options.selectEffect, all.size()))
            model_.setSelectedEffectID(all[*effect].id());
    }
    if (options.playhead) {
        model_.scheduler().after(kPlayheadWait, this, [this, seconds = *options.playhead] { preview_->seek(seconds); });
    }
}

// Gives the controls their natural height, up to 11/20 of the column. In a column 800 high the
// limit is 440: controls that need 300 get 300, and those that need 600 get 440 and scroll.
bool TimelineView::eventFilter(QObject* watched, QEvent* event) {
    if (controls_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        const QWidget* column = controls_->parentWidget();
        const int natural = controls_->widget()->sizeHint().height();
        // Multiplied before dividing, since 11 / 20 alone is 0 in whole numbers.
        const int room = column ? column->height() * 11 / 20 : natural;
        const int height = std::max(0, std::min(natural, room));
        // Set only when it differs, because a new minimum makes the layout send another request,
        // which comes back to this filter.
        if (controls_->minimumHeight() != height) controls_->setMinimumHeight(height);
        // They scroll up and down only: the column is never narrower than they are, so that no button of the
        // clip bar is cut off at its edge.
        const int width =
            controls_->widget()->minimumSizeHint().width() + controls_->verticalScrollBar()->sizeHint().width();
        if (controls_->minimumWidth() != width) controls_->setMinimumWidth(width);
    }
    // The base class answers false, so the event goes on to the watched widget, whose own layout
    // depends on it.
    return QWidget::eventFilter(watched, event);
}

void TimelineView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored. Only
    // a show made by the program, such as a switch to this workspace, starts the preview and
    // applies the launch options.
    if (event->spontaneous()) return;
    preview_->start();
    preview_->observe();
    applyLaunchOptions();
}

void TimelineView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window keeps the preview observing, which matches showEvent() not starting it
    // again when the window returns.
    if (event->spontaneous()) return;
    preview_->stopObserving();
}

}  // namespace quarrow::app
