/*
 * Lays out the editor for one photo: a preview with crop and before/after overlays, a panel of
 * play, add and timing controls under it, and an inspector with two tabs. Controls send their
 * changes to the `PhotoPreview`, the photo item or the app model, and the subscriptions made in
 * the constructor carry the results back to the widgets, mostly through the refresh methods. The
 * build order matters, because later parts use objects made by earlier ones. The preview is
 * started when the view is shown and stopped when it is hidden.
 */
#include "Inspectors/Views/PhotoEditorView.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Inspectors/PhotoEditing.h"
#include "Inspectors/PhotoPreview.h"
#include "Inspectors/Views/AdjustPanel.h"
#include "Inspectors/Views/BeforeAfterAction.h"
#include "Inspectors/Views/BeforeAfterOverlay.h"
#include "Inspectors/Views/PhotoTimingControls.h"
#include "Support/Views/BarButton.h"
#include "Support/Views/Colors.h"
#include "Support/Views/CropBar.h"
#include "Support/Views/CropOverlay.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/EntryMenu.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/InspectorColumn.h"
#include "Support/Views/InspectorVisibility.h"
#include "Support/Views/PreviewArea.h"
#include "Support/Views/SegmentedPicker.h"
#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace quarrow::app {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

QString tabTitle(PhotoEditorView::Tab tab) {
    return tab == PhotoEditorView::Tab::photo ? QStringLiteral("Photo") : QStringLiteral("Adjust");
}

}  // namespace

PhotoEditorView::PhotoEditorView(AppModel& model, std::shared_ptr<PhotoItem> item, OtherTimelines otherTimelines,
                                 QWidget* parent)
    : QWidget(parent), model_(model), item_(std::move(item)), otherTimelines_(std::move(otherTimelines)) {
    splitter_ = workspaceSplitter(this);

    // The column goes first, as it creates `preview_` and the crop widgets that the subscriptions
    // below use. The toolbar goes last, because it ties an action to `inspector_`.
    QWidget* column = buildColumn();
    inspector_ = buildInspector();
    placeWithInspector(*splitter_, column, inspector_);

    buildToolbar();

    using P = PhotoPreview::Field;
    observe(preview_, {P::built, P::building, P::buildError}, this, [this] {
        refreshPreviewArea();
        refreshOverlays();
    });
    // Cropping can also end from the crop bar, so the toolbar action has to follow the preview.
    // `setChecked` sends `toggled` but not `triggered`, so it does not call `setCropping` a second
    // time.
    observe(preview_, {P::cropping}, this, [this] {
        crop_->setChecked(preview_->cropping());
        refreshOverlays();
    });
    observe(preview_, {P::playing}, this,
            [this] { play_->setIcon(Symbols::icon(preview_->playing() ? "pause.fill" : "play.fill")); });
    observe(&model_, {AppModel::Field::beforeAfter}, this, [this] { refreshOverlays(); });
    observe(&model_, {AppModel::Field::presetID, AppModel::Field::timelines, AppModel::Field::activeTimelineID}, this,
            [this] {
                refreshPreviewArea();
                refreshTexts();
            });
    observe(item_.get(), {PhotoItem::Field::duration, PhotoItem::Field::slowZoom}, this, [this] {
        timing_->setDuration(item_->duration());
        timing_->setSlowZoom(item_->slowZoom());
    });
    // Both crop views get the same lanes, so a change made in one shows in the other. Which
    // overlays are in place does not depend on the framings, so a full `refreshOverlays()` is not
    // needed.
    observe(item_.get(), {PhotoItem::Field::framings}, this, [this] {
        const auto lanes = preview_->cropLanes();
        cropOverlay_->setLanes(lanes);
        cropBar_->setLanes(lanes);
    });
    // The build methods leave the area's aspect, the note and the toolbar's add title unset; these
    // calls give them their first values.
    refreshPreviewArea();
    refreshOverlays();
    refreshTexts();
    setWindowTitle(text(item_->photo()->name()));
}

PhotoEditorView::~PhotoEditorView() = default;

QWidget* PhotoEditorView::buildColumn() {
    auto* column = new QWidget(splitter_);
    column->setObjectName(QStringLiteral("PhotoEditorColumn"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    area_ = new PreviewArea(column);
    area_->setObjectName(QStringLiteral("PhotoPreview"));
    // The area makes the player that the preview drives, so it has to exist before the preview.
    auto player = area_->makePlayer();
    preview_ = new PhotoPreview(model_, item_, std::move(player), this);
    stack->addWidget(area_, 1);

    // Made once; the area holds the ones the mode calls for.
    cropOverlay_ = new CropOverlay(area_);
    divider_ = new BeforeAfterOverlay(area_);
    cropOverlay_->hide();
    divider_->hide();
    // The divider takes its first position from the preview; from then on it leads, and
    // `splitChanged` passes its moves to the preview.
    divider_->setSplit(preview_->split());
    cropBar_ = new CropBar(this, column);
    cropBar_->hide();
    stack->addWidget(cropBar_);
    // One handler serves both crop views. The lane number is dropped, since the preview's
    // `setFraming` takes a framing alone.
    const auto frame = [this](int, const Framing& framing) { preview_->setFraming(framing); };
    connect(cropOverlay_, &CropOverlay::framingChanged, this, frame);
    connect(cropBar_, &CropBar::framingChanged, this, frame);
    // Clearing the flag is enough: the observer of `cropping` then hides the bar, takes the crop
    // frame away and unchecks the toolbar action.
    connect(cropBar_, &CropBar::done, this, [this] { preview_->setCropping(false); });
    connect(divider_, &BeforeAfterOverlay::splitChanged, this, [this](double x) { preview_->setSplit(x); });

    auto* line = new QFrame(column);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    stack->addWidget(line);
    stack->addWidget(buildBottomPanel(column));
    return column;
}

QWidget* PhotoEditorView::buildBottomPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("PhotoBottomPanel"));
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(14, 12, 14, 12);
    rows->setSpacing(10);

    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    play_ = bars::iconButton("play.fill", 18, QString::fromUtf8(photo::kPlayHelp), panel);
    play_->setObjectName(QStringLiteral("PlayButton"));
    bars::bindKeys(play_, QKeySequence(Qt::Key_Space), this);
    connect(play_, &QToolButton::clicked, this, [this] { preview_->togglePlay(); });
    first->addWidget(play_);

    auto* name = new ElidedLabel(Qt::ElideRight, panel);
    name->setFont(styledFont(TextStyle::headline));
    name->setText(text(item_->photo()->name()));
    // The summary beside the name gives way first, and then the name, so that the buttons keep their width in a
    // column too narrow for all of it.
    first->addWidget(name, 0);
    auto* summary = new ElidedLabel(Qt::ElideRight, panel);
    summary->setObjectName(QStringLiteral("PhotoSummary"));
    summary->setText(text(item_->summary()));
    // `Ignored` lets the summary shrink to nothing, while its stretch of 1 against the name's 0
    // gives it the spare width when there is some.
    summary->setSizePolicy(QSizePolicy::Ignored, summary->sizePolicy().verticalPolicy());
    Colors::dimText(summary);
    first->addWidget(summary, 1);

    auto* add = new QPushButton(Symbols::icon("plus.rectangle.on.rectangle"), QString(), panel);
    add->setObjectName(QStringLiteral("AddButton"));
    add->setDefault(true);
    // A click does not move the keyboard focus to the button, though Tab still reaches it.
    add->setFocusPolicy(Qt::TabFocus);
    // `this->` is needed because the local button hides the method of the same name.
    connect(add, &QPushButton::clicked, this, [this] { this->add(); });
    first->addWidget(add);
    otherTimelinesMenu_ = new QMenu(panel);
    // Filled anew each time it is about to open, so the entries match the timelines of that
    // moment.
    connect(otherTimelinesMenu_, &QMenu::aboutToShow, this, [this] { fillOtherTimelines(); });
    otherTimelinesButton_ = new QToolButton(panel);
    otherTimelinesButton_->setObjectName(QStringLiteral("OtherTimelinesButton"));
    otherTimelinesButton_->setIcon(Symbols::icon("chevron.down"));
    otherTimelinesButton_->setToolTip(QStringLiteral("Add to another timeline"));
    otherTimelinesButton_->setMenu(otherTimelinesMenu_);
    otherTimelinesButton_->setPopupMode(QToolButton::InstantPopup);
    otherTimelinesButton_->setFocusPolicy(Qt::TabFocus);
    first->addWidget(otherTimelinesButton_);
    rows->addLayout(first);

    // The title follows the timelines; the button keeps its text in step with the toolbar's.
    const auto refreshAdd = [this, add] { add->setText(text(TimelineSet::of(model_).addToTimelineTitle())); };
    // The button is passed as the context because the callback holds a pointer to it.
    observe(&model_, {AppModel::Field::timelines, AppModel::Field::activeTimelineID}, add, refreshAdd);
    refreshAdd();

    timing_ = new PhotoTimingControls(panel);
    // The values go in before the signals are connected, so filling the controls does not write to
    // the item.
    timing_->setDuration(item_->duration());
    timing_->setSlowZoom(item_->slowZoom());
    connect(timing_, &PhotoTimingControls::durationChanged, this, [this](double seconds) {
        // The item's observer sets this control in turn; comparing first keeps such an echo from
        // being written to the item again.
        if (item_->duration() != seconds) item_->setDuration(seconds);
    });
    connect(timing_, &PhotoTimingControls::slowZoomChanged, this, [this](bool on) { item_->setSlowZoom(on); });
    rows->addWidget(timing_);
    return panel;
}

QWidget* PhotoEditorView::buildInspector() {
    auto* inspector = new QWidget(splitter_);
    inspector->setObjectName(QStringLiteral("PhotoInspector"));
    auto* layout = new QVBoxLayout(inspector);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(8);

    auto* picker =
        new SegmentedPicker<Tab>(QStringLiteral("Inspector"), {Tab::photo, Tab::adjust}, tabTitle, inspector);
    picker->titleLabel()->hide();
    picker->setValue(tab_);
    // `showTab` turns the page but does not touch the picker, so both have to be set here.
    picker->onChoose([this, picker](const Tab& tab) {
        picker->setValue(tab);
        showTab(tab);
    });
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(12, 0, 12, 0);
    pickerRow->addWidget(picker);
    layout->addLayout(pickerRow);

    tabs_ = new QStackedWidget(inspector);
    // The order of the pages is fixed by `showTab`, which takes the photo tab as index 0 and the
    // adjust tab as index 1.
    tabs_->addWidget(buildPhotoTab());
    tabs_->addWidget(buildAdjustTab(inspector));
    layout->addWidget(tabs_, 1);
    return inspector;
}

// Describes the photo to `AdjustPanel` through callbacks: reading and writing its adjustments,
// loading a poster and measuring an automatic adjustment.
QWidget* PhotoEditorView::buildAdjustTab(QWidget* parent) {
    AdjustPanel::Inputs inputs;
    // The callbacks hold the item by shared pointer, so it stays alive for as long as they do.
    inputs.own = {[item = item_] { return item->adjust(); },
                  [item = item_](ImageAdjustments adjust) { item->setAdjust(std::move(adjust)); }};
    inputs.noun = QStringLiteral("photo");
    inputs.sourceID = item_->id();
    inputs.poster = [poster = photo::posterOperation(item_->photo())](std::stop_token stop) {
        // An operation that yields no value is passed on as a null poster.
        return poster(stop).value_or(nullptr);
    };
    // A photo has no gravity, speed or tilt facts: no footage.
    inputs.autoAdjust = [this, measure = photo::autoOperation(item_->photo())](
                            std::function<void(std::optional<ImageAdjustments>)> done) {
        // Hands the measuring to a worker pool and reports through `done`. A failed task and a
        // measurement without a result both arrive as an empty optional, so the receiver cannot
        // tell them apart.
        startTask(WorkPool::interactiveWork, this, measure,
                  [done = std::move(done)](TaskResult<std::optional<ImageAdjustments>> result) {
                      done(result.ok() ? result.value() : std::nullopt);
                  });
    };
    auto* panel = new AdjustPanel(model_, std::move(inputs), parent);
    observe(item_.get(), {PhotoItem::Field::adjust}, panel, [panel] { panel->refresh(); });
    return panel;
}

QWidget* PhotoEditorView::buildPhotoTab() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("PhotoTab"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(12, 4, 12, 12);
    form->setSpacing(12);

    auto* section = new FormSection(QStringLiteral("Photo"), content);
    // The rows are read once, while the view is being built; no observer updates them later.
    for (const photo::InfoRow& row : photo::infoRows(*item_->photo(), item_->dateText())) {
        // A file name is cut in the middle, which keeps its beginning and its extension in sight.
        // The full value is also set as the help.
        auto* value = new ElidedLabel(row.label == "File" ? Qt::ElideMiddle : Qt::ElideRight, section);
        value->setText(text(row.value));
        value->setHelp(text(row.value));
        section->addRow(text(row.label), value);
    }
    form->addWidget(section);

    note_ = new QLabel(content);
    note_->setObjectName(QStringLiteral("PhotoNote"));
    note_->setWordWrap(true);
    note_->setFont(styledFont(TextStyle::callout));
    Colors::dimText(note_);
    form->addWidget(note_);
    form->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

void PhotoEditorView::buildToolbar() {
    crop_ = new QAction(Symbols::icon("crop"), QStringLiteral("Crop"), this);
    crop_->setObjectName(QStringLiteral("CropAction"));
    crop_->setCheckable(true);
    connect(crop_, &QAction::triggered, this, [this](bool on) { preview_->setCropping(on); });
    // The key triggers the toolbar action instead of calling the preview, so key and button take
    // the same path, including the flip of the checked state.
    connect(new ShortcutAction(QKeySequence(Qt::Key_C), this, this), &QAction::triggered, crop_, &QAction::trigger);

    beforeAfter_ = makeBeforeAfterAction(model_, this);

    add_ = new QAction(Symbols::icon("plus.rectangle.on.rectangle"), QString(), this);
    add_->setObjectName(QStringLiteral("AddAction"));
    connect(add_, &QAction::triggered, this, [this] { add(); });
    connect(new ShortcutAction(QKeySequence(Qt::Key_A), this, this), &QAction::triggered, add_, &QAction::trigger);

    inspectorShown_ = new InspectorVisibility(this);
    inspectorShown_->setObjectName(QStringLiteral("InspectorAction"));
    connect(inspectorShown_, &QAction::toggled, inspector_, &QWidget::setVisible);
    // `toggled` reports changes, not the state at the start, so the first visibility is set by
    // hand.
    inspector_->setVisible(inspectorShown_->shown());
}

QList<QAction*> PhotoEditorView::toolbarActions() const { return {crop_, beforeAfter_, add_, inspectorShown_}; }

void PhotoEditorView::add() { TimelineSet::of(model_).addToTimeline(item_); }

// Rebuilds the menu from the supplier given to the constructor, passing it a callback that adds
// this photo to the timeline with the chosen id. The menu is cleared before the test, so without a
// supplier it ends up empty.
void PhotoEditorView::fillOtherTimelines() {
    otherTimelinesMenu_->clear();
    if (!otherTimelines_) return;
    fillMenu(*otherTimelinesMenu_,
             otherTimelines_([this](base::Uuid id) { TimelineSet::of(model_).addToTimeline(item_, id); }));
}

void PhotoEditorView::refreshPreviewArea() {
    const base::Size shape = preview_->aspect();
    area_->setAspect(QSizeF(shape.width, shape.height));
    area_->setBuilding(preview_->showsSpinner());
    // With no error an empty text is passed, so the message of an earlier failed build is
    // replaced.
    area_->setError(preview_->buildError() ? text(*preview_->buildError()) : QString());
}

void PhotoEditorView::refreshOverlays() {
    const bool cropping = preview_->cropping();
    // Cropping takes precedence, so at most one of the two overlays is wanted at a time. The
    // model's flag is left alone, and the divider returns when cropping ends.
    const bool divider = model_.beforeAfter() && !cropping;
    const auto lanes = preview_->cropLanes();
    const base::Size render = preview_->cropRenderSize();
    cropOverlay_->setRenderSize(render);
    cropOverlay_->setLanes(lanes);
    cropBar_->setLanes(lanes);
    cropBar_->setVisible(cropping);

    // From the bottom: the divider, then the crop frame.
    const std::pair<QWidget*, bool> stack[] = {{divider_, divider}, {cropOverlay_, cropping}};
    const auto held = area_->overlays();
    bool restack = false;
    // Compares what is wanted with what the area holds, so a call that changes neither overlay
    // returns without taking them out and putting them back. With the divider held and cropping
    // just turned on, both entries differ: the two are removed and the crop frame alone is added.
    for (const auto& [overlay, on] : stack) {
        if (on != (std::ranges::find(held, overlay) != held.end())) restack = true;
    }
    if (!restack) return;
    for (const auto& [overlay, on] : stack) area_->removeOverlay(overlay);
    for (const auto& [overlay, on] : stack) {
        if (on) {
            area_->addOverlay(overlay);
            overlay->show();
        }
    }
}

// Rewords what depends on the preset or the timelines. The bottom panel's add button is not among
// these, since it has a subscription of its own.
void PhotoEditorView::refreshTexts() {
    const std::string preset = photo::presetName(model_);
    crop_->setToolTip(text(photo::cropHelp(preset)));
    note_->setText(text(photo::note(preset)));
    add_->setText(text(TimelineSet::of(model_).addToTimelineTitle()));
    add_->setToolTip(text(photo::addHelp(model_)));
    // With a single timeline there is no other one to add to, so the menu button needs at least
    // two.
    const bool others = model_.timelines().size() >= 2;
    otherTimelinesButton_->setVisible(others);
}

void PhotoEditorView::showTab(Tab tab) {
    tab_ = tab;
    tabs_->setCurrentIndex(tab == Tab::photo ? 0 : 1);
}

void PhotoEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored. It
    // is ignored here and in `hideEvent`, so the preview is neither stopped by minimising nor
    // started again afterwards.
    if (event->spontaneous()) return;
    preview_->start();
}

// The counterpart of `showEvent`: the preview stops when the application itself hides the view,
// for example by turning to another page.
void PhotoEditorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    preview_->stop();
}

}  // namespace quarrow::app
