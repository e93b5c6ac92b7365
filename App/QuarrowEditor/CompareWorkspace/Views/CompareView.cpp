/*
 * Builds the compare workspace and keeps it in step with the model. A column holds the ride
 * pickers over either an empty state or the working page, with an inspector beside it and actions
 * for the toolbar. Controls write to `AppModel`, and watches on its fields and on those of
 * `ComparePreview` call the refresh methods, which read the current state afresh instead of being
 * told what changed. Crop mode is kept here, in `cropping_`, and is switched through
 * `setCropping`. The preview, the inspector and the actions must exist before the first refresh,
 * because the refresh methods use them unchecked.
 */
#include "CompareWorkspace/Views/CompareView.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/CompareAlignment.h"
#include "ApplicationModel/NewPostRequest.h"
#include "ApplicationModel/RideItem.h"
#include "CompareWorkspace/ComparePreview.h"
#include "CompareWorkspace/CompareViewRules.h"
#include "CompareWorkspace/Views/MarkingPanel.h"
#include "CompareWorkspace/Views/RidePickers.h"
#include "CompareWorkspace/Views/RiderColor.h"
#include "CompareWorkspace/Views/SpeedChartView.h"
#include "CompareWorkspace/Views/StatusLine.h"
#include "CompareWorkspace/Views/SyncBar.h"
#include "Export/Views/ExportSheet.h"
#include "Inspectors/Views/OverlayInspector.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Support/CropLane.h"
#include "Support/Views/CentredText.h"
#include "Support/Views/Colors.h"
#include "Support/Views/CropBar.h"
#include "Support/Views/CropOverlay.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/InspectorColumn.h"
#include "Support/Views/InspectorVisibility.h"
#include "Support/Views/PreviewArea.h"
#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

constexpr int kMargin = 16;  // the default margin left and right of the rows
constexpr int kInspectorFormHeight = 330;
constexpr int kSpeedChartHeight = 110;
// The widest an empty state's lines run: longer lines are hard to follow from one to the next.
constexpr int kEmptyTextWidth = 440;

// The length is passed along because a string view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A row of the workspace's column with the default margins left and right.
QWidget* padded(QWidget* inner, int top, int bottom, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(kMargin, top, kMargin, bottom);
    layout->addWidget(inner);
    return holder;
}

// A place another part of the workspace fills; empty until it is wired.
QWidget* slot(const QString& name, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    return holder;
}

// Makes a menu with one entry per case of the enum. The case's number is stored as the entry's
// data, so the handlers and the refresh find entries by value and don't depend on their order.
template <class E>
QComboBox* enumMenu(const QString& name, QWidget* parent, const std::function<QString(E)>& label) {
    auto* menu = new QComboBox(parent);
    menu->setObjectName(name);
    for (const auto& entry : enumCases(E{})) menu->addItem(label(entry.value), static_cast<int>(entry.value));
    return menu;
}

}  // namespace

// The order of the steps matters: `makeWorkspace` creates the preview that the watches and the
// toolbar use, and `buildInspector` creates the panel that the splitter and the toolbar's
// inspector action need.
CompareView::CompareView(AppModel& model, LaunchArguments arguments, QWidget* parent)
    : QWidget(parent), model_(model), arguments_(std::move(arguments)) {
    setObjectName(QStringLiteral("CompareView"));
    setWindowTitle(QStringLiteral("Compare"));

    splitter_ = workspaceSplitter(this);

    auto* column = new QWidget(splitter_);
    column->setObjectName(QStringLiteral("CompareColumn"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    pickers_ = new RidePickers(model_, column);
    stack->addWidget(padded(pickers_, 8, 8, column));
    auto* divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    stack->addWidget(divider);
    content_ = new QStackedWidget(column);
    content_->setObjectName(QStringLiteral("CompareContent"));
    // `refreshContent` picks these pages by index, so the empty state must stay at 0 and the
    // workspace at 1.
    content_->addWidget(makeEmptyState());
    content_->addWidget(makeWorkspace());
    stack->addWidget(content_, 1);

    buildInspector();
    placeWithInspector(*splitter_, column, inspector_);
    buildToolbar();

    using M = AppModel::Field;
    // Each list names the fields its refresh method depends on. When a refresh method starts
    // reading another field, that field belongs in its list, or the widgets keep showing the old
    // value.
    observe(&model_, {M::rides}, this, [this] { refreshContent(); });
    observe(&model_, {M::compareSync, M::compareMarking, M::compareAID, M::compareBID, M::rides}, this,
            [this] { refreshBody(); });
    observe(&model_, {M::compareSync, M::compareMarking, M::overlay}, this, [this] { refreshStatus(); });
    observe(&model_, {M::compareAID, M::compareSync, M::rides}, this, [this] { refreshSection(); });
    // A change of ride A or of the sync method is not listed here, because `refreshSection`
    // watches those and ends by refreshing the chart.
    observe(&model_, {M::overlay, M::syncMarksByPair, M::compareBID}, this, [this] { refreshSpeedChart(); });
    observe(&model_, {M::presetID}, this, [this] { refreshPreviewArea(); });
    observe(&model_, {M::framingsByPair, M::nameA, M::nameB, M::overlay, M::compareAID, M::compareBID}, this,
            [this] { refreshCrop(); });
    using P = ComparePreview::Field;
    observe(preview_, {P::alignment, P::alignError, P::aligning, P::alignmentCurrent, P::built, P::buildError}, this,
            [this] {
                refreshPreviewArea();
                refreshStatus();
                refreshToolbar();
            });
    observe(preview_, {P::built}, this, [this] { refreshCrop(); });
    // Fills the widgets for the first time. The chart is filled through `refreshSection`, and the
    // crop widgets start hidden, so neither has a call of its own.
    refreshContent();
    refreshBody();
    refreshPreviewArea();
    refreshStatus();
    refreshSection();
    refreshToolbar();
}

CompareView::~CompareView() {
    // The player can be absent, here and wherever else it is paused, so it is tested first.
    if (preview_->player()) preview_->player()->pause();
}

// The equal stretches above and below keep the symbol and the two texts in the middle of the page.
// The page is made without a parent, as the stacked widget it is added to takes it over.
QWidget* CompareView::makeEmptyState() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("CompareEmptyState"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(40, 0, 40, 0);
    column->addStretch(1);
    auto* symbol = new QLabel(page);
    symbol->setPixmap(Symbols::icon("rectangle.split.2x1").pixmap(48, 48));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = new CentredText(QString::fromUtf8(compare::kEmptyTitle), kEmptyTextWidth, page);
    title->setObjectName(QStringLiteral("CompareEmptyTitle"));
    title->setFont(styledFont(TextStyle::title2));
    column->addWidget(title);
    auto* description = new CentredText(QString::fromUtf8(compare::kEmptyText), kEmptyTextWidth, page);
    description->setObjectName(QStringLiteral("CompareEmptyText"));
    Colors::dimText(description);
    column->addWidget(description);
    column->addStretch(1);
    return page;
}

// Lays out the working page from top to bottom: sync bar, preview or mark editor, status line and
// the section chooser of ride A. The stretch of 1 on the body gives it the height the other rows
// leave over.
QWidget* CompareView::makeWorkspace() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("CompareWorkspace"));
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    syncBar_ = new SyncBar(model_, page);
    stack->addWidget(padded(syncBar_, 6, 6, page));

    body_ = new QStackedWidget(page);
    body_->setObjectName(QStringLiteral("CompareBody"));
    auto* previewPage = new QWidget(body_);
    auto* previewColumn = new QVBoxLayout(previewPage);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(0);
    previewArea_ = new PreviewArea(previewPage);
    previewArea_->setObjectName(QStringLiteral("ComparePreview"));
    // The preview area comes first because it makes the player that the preview is given.
    preview_ = new ComparePreview(model_, previewArea_->makePlayer(), this);
    previewColumn->addWidget(previewArea_, 1);
    // Starts hidden under the preview area; `refreshCrop` adds it as an overlay once there is a
    // picture to crop.
    cropOverlay_ = new CropOverlay(previewArea_);
    cropOverlay_->hide();
    cropBar_ = new CropBar(this, previewPage);
    cropBar_->hide();
    previewColumn->addWidget(cropBar_);
    // This page must be added first, since `refreshBody` returns to the preview by asking for
    // widget 0.
    body_->addWidget(previewPage);
    // The mark editor is made while it shows (its players hold decoders) and given each new pair of rides.
    markEditorSlot_ = slot(QStringLiteral("MarkEditorSlot"), body_);
    body_->addWidget(markEditorSlot_);
    stack->addWidget(body_, 1);

    statusLine_ = new StatusLine(page);
    stack->addWidget(padded(statusLine_, 8, 0, page));

    sectionChooser_ = new QWidget(page);
    sectionChooser_->setObjectName(QStringLiteral("SectionChooser"));
    auto* section = new QVBoxLayout(sectionChooser_);
    section->setContentsMargins(kMargin, 0, kMargin, 12);
    section->setSpacing(4);
    sectionCaption_ = new QLabel(sectionChooser_);
    sectionCaption_->setObjectName(QStringLiteral("SectionCaption"));
    sectionCaption_->setFont(styledFont(TextStyle::caption));
    sectionCaption_->setWordWrap(true);
    Colors::dimText(sectionCaption_);
    section->addWidget(sectionCaption_);
    // Ride A's speed, where its In–Out is picked: the chart writes a committed selection to the ride's clip.
    speedChartSlot_ = slot(QStringLiteral("SpeedChartSlot"), sectionChooser_);
    speedChartSlot_->setFixedHeight(kSpeedChartHeight);
    speedChart_ = new SpeedChartView(speedChartSlot_);
    speedChartSlot_->layout()->addWidget(speedChart_);
    speedChart_->setOnClipChange([this](ClosedRange range) {
        // Ride A is looked up when the selection is committed, so the range goes to the ride
        // chosen at that moment, and nothing happens when there is none.
        if (const auto a = model_.item(model_.compareAID())) a->setClip(range.lower, range.upper);
    });
    section->addWidget(speedChartSlot_);
    stack->addWidget(sectionChooser_);

    // The overlay and the bar report through the same function, so a framing reaches the preview
    // the same way from both.
    const auto frame = [this](int laneID, const Framing& framing) { preview_->setFraming(laneID, framing); };
    connect(cropOverlay_, &CropOverlay::framingChanged, this, frame);
    connect(cropBar_, &CropBar::framingChanged, this, frame);
    // Goes through `setCropping` so that the toolbar button, the body and the overlay leave crop
    // mode together.
    connect(cropBar_, &CropBar::done, this, [this] { setCropping(false); });
    return page;
}

// Builds the comparison form over the overlay inspector. The controls are local: their handlers
// write to the model, and the refresh function at the end, which captures them, brings the model's
// values back.
void CompareView::buildInspector() {
    inspector_ = new QWidget(splitter_);
    inspector_->setObjectName(QStringLiteral("CompareInspector"));
    auto* column = new QVBoxLayout(inspector_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The section is short enough never to scroll: it sits in a plain column with the grouped form's margins.
    auto* form = new QWidget(inspector_);
    form->setObjectName(QStringLiteral("ComparisonForm"));
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(12, 10, 12, 0);
    auto* comparison = new FormSection(QStringLiteral("Comparison"));
    comparison->setObjectName(QStringLiteral("ComparisonSection"));

    auto* mode = enumMenu<CompareMode>(QStringLiteral("CompareMode"), comparison,
                                       [](CompareMode m) { return text(base::title(m)); });
    // `activated` is sent for a user's choice and not when the code sets the index, so the refresh
    // below cannot write back to the model. Choosing the current entry again changes nothing.
    connect(mode, &QComboBox::activated, this, [this, mode](int index) {
        const auto value = static_cast<CompareMode>(mode->itemData(index).toInt());
        if (model_.compareMode() != value) model_.setCompareMode(value);
    });
    comparison->addRow(QStringLiteral("Mode"), mode);
    auto* caption = new QLabel(comparison);
    caption->setObjectName(QStringLiteral("CompareModeCaption"));
    caption->setFont(styledFont(TextStyle::caption));
    caption->setWordWrap(true);
    Colors::dimText(caption);
    comparison->addRow(caption);

    auto* layout = enumMenu<LayoutChoice>(QStringLiteral("CompareLayout"), comparison,
                                          [](LayoutChoice c) { return text(base::title(c)); });
    connect(layout, &QComboBox::activated, this, [this, layout](int index) {
        const auto value = static_cast<LayoutChoice>(layout->itemData(index).toInt());
        if (model_.compareLayout() != value) model_.setCompareLayout(value);
    });
    comparison->addRow(QStringLiteral("Layout"), layout);

    auto* audio = enumMenu<CompareAudio>(QStringLiteral("CompareAudio"), comparison, [](CompareAudio a) {
        switch (a) {
        case CompareAudio::a:
            return QStringLiteral("Ride A");
        case CompareAudio::b:
            return QStringLiteral("Ride B");
        case CompareAudio::none:
            break;
        }
        // Reached for `none`, and it gives the function a result for a value outside the listed
        // cases too.
        return QStringLiteral("None");
    });
    connect(audio, &QComboBox::activated, this, [this, audio](int index) {
        const auto value = static_cast<CompareAudio>(audio->itemData(index).toInt());
        if (model_.compareAudio() != value) model_.setCompareAudio(value);
    });
    comparison->addRow(QStringLiteral("Audio"), audio);

    auto* nameA = new QLineEdit(comparison);
    nameA->setObjectName(QStringLiteral("NameA"));
    // Qt can send `editingFinished` twice for one edit, on Return and again when the field loses
    // focus. The comparison keeps the second from writing the same name again.
    connect(nameA, &QLineEdit::editingFinished, this, [this, nameA] {
        const std::string value = nameA->text().toStdString();
        if (model_.nameA() != value) model_.setNameA(value);
    });
    comparison->addRow(QStringLiteral("Name A"), nameA);
    auto* nameB = new QLineEdit(comparison);
    nameB->setObjectName(QStringLiteral("NameB"));
    connect(nameB, &QLineEdit::editingFinished, this, [this, nameB] {
        const std::string value = nameB->text().toStdString();
        if (model_.nameB() != value) model_.setNameB(value);
    });
    comparison->addRow(QStringLiteral("Name B"), nameB);
    formColumn->addWidget(comparison);
    // The form's height is capped, and the overlay inspector added last has the stretch, so spare
    // height goes to it.
    form->setMaximumHeight(kInspectorFormHeight);
    column->addWidget(form);

    const auto refresh = [this, mode, caption, layout, audio, nameA, nameB] {
        // Selects the entry that carries the value, with the menu's signals held back. `findData`
        // gives -1 for a value without an entry, which leaves nothing selected.
        const auto show = [](QComboBox* menu, int value) {
            const QSignalBlocker blocker(menu);
            menu->setCurrentIndex(menu->findData(value));
        };
        show(mode, static_cast<int>(model_.compareMode()));
        show(layout, static_cast<int>(model_.compareLayout()));
        show(audio, static_cast<int>(model_.compareAudio()));
        caption->setText(QString::fromStdString(compare::modeCaption(model_.compareMode())));
        // A field being typed in keeps its text; it is written when editing ends.
        if (!nameA->hasFocus()) nameA->setText(QString::fromStdString(model_.nameA()));
        if (!nameB->hasFocus()) nameB->setText(QString::fromStdString(model_.nameB()));
    };
    using M = AppModel::Field;
    observe(&model_, {M::compareMode, M::compareLayout, M::compareAudio, M::nameA, M::nameB}, inspector_, refresh);
    refresh();

    column->addWidget(new OverlayInspector(model_, true, {}, inspector_), 1);
}

// Runs after `makeWorkspace` and `buildInspector`, as the actions work on the preview and on the
// inspector panel.
void CompareView::buildToolbar() {
    crop_ = new QAction(Symbols::icon("crop"), QStringLiteral("Crop"), this);
    crop_->setObjectName(QStringLiteral("CropAction"));
    crop_->setCheckable(true);
    crop_->setToolTip(QStringLiteral("Position and zoom each video inside its half of the frame (C)"));
    // `triggered` comes from a click or from `trigger()`, not from `setChecked`, so `setCropping`
    // can set the check mark without being called again.
    connect(crop_, &QAction::triggered, this, [this](bool on) { setCropping(on); });
    // The key triggers the action instead of calling `setCropping`, so the check mark flips and
    // the new state is passed on as with a click.
    connect(new ShortcutAction(QKeySequence(Qt::Key_C), this, this), &QAction::triggered, crop_, &QAction::trigger);

    export_ = new QAction(Symbols::icon("square.and.arrow.up"), QStringLiteral("Export"), this);
    export_->setObjectName(QStringLiteral("ExportAction"));
    connect(export_, &QAction::triggered, this, [this] {
        // The builder holds copies of the values of this moment.
        if (auto subject = preview_->exportSubject()) openExportSheet(this, model_, std::move(*subject));
    });

    publish_ = new QAction(Symbols::icon("paperplane"), QStringLiteral("Publish"), this);
    publish_->setObjectName(QStringLiteral("PublishAction"));
    publish_->setToolTip(QStringLiteral("Make posts of this video for YouTube, Instagram, Facebook or Strava"));
    connect(publish_, &QAction::triggered, this, [this] {
        // Nothing is opened from here: the request, with the comparison as its source, is left on
        // the model.
        NewPostRequest request;
        request.source = PublishPost::Source::compare();
        model_.setNewPostRequest(std::move(request));
    });

    inspectorShown_ = new InspectorVisibility(this, QStringLiteral("Settings"));
    inspectorShown_->setObjectName(QStringLiteral("InspectorAction"));
    connect(inspectorShown_, &QAction::toggled, inspector_, &QWidget::setVisible);
    // `toggled` reports changes only, so the state at the start is applied by hand.
    inspector_->setVisible(inspectorShown_->shown());
}

QList<QAction*> CompareView::toolbarActions() const { return {crop_, export_, publish_, inspectorShown_}; }

void CompareView::refreshContent() { content_->setCurrentIndex(compare::showsEmptyState(model_) ? 0 : 1); }

// Switches between the preview and the mark editor and settles the marking panel's life: made when
// first needed, given the pair again on later calls, and removed when the editor is not to show.
// Crop mode counts here as well, so `setCropping` calls this.
void CompareView::refreshBody() {
    const bool marking = compare::showsMarkEditor(model_, cropping_);
    // Taken before the switch, so that the pause at the end happens on entering the mark editor
    // and not at each refresh while it shows.
    const bool was = body_->currentWidget() == markEditorSlot_;
    const auto pair = marking ? comparePairItems(model_) : std::nullopt;
    if (pair && !markingPanel_) {
        markingPanel_ = new MarkingPanel(model_, pair->a, pair->b, markEditorSlot_);
        markEditorSlot_->layout()->addWidget(markingPanel_);
    } else if (pair) {
        markingPanel_->setRides(pair->a, pair->b);
    } else if (markingPanel_) {
        // The panel disappears at once but is deleted only when control is back in the event loop,
        // because this may run inside a call that the panel itself started. Clearing the pointer
        // makes the next use build a new one.
        markingPanel_->hide();
        markingPanel_->deleteLater();
        markingPanel_ = nullptr;
    }
    body_->setCurrentWidget(marking ? markEditorSlot_ : body_->widget(0));
    if (marking && !was && preview_->player()) preview_->player()->pause();
}

// The area takes its shape from the export preset, not from the rides: a preset of 1920 × 1080
// gives 16:9.
void CompareView::refreshPreviewArea() {
    const ExportPreset preset = preview_->preset();
    previewArea_->setAspect(QSizeF(preset.width, preset.height));
    previewArea_->setBuilding(preview_->building());
    const auto error = preview_->error();
    previewArea_->setError(error ? QString::fromStdString(*error) : QString());
}

void CompareView::refreshStatus() {
    // Outside the mark editor the preview carries the error.
    statusLine_->show(preview_->alignment(), preview_->aligning(),
                      model_.compareMarking() ? preview_->alignError() : std::nullopt, model_.overlay().units);
}

// Shows the section chooser only while ride A exists, and moves the watches on the ride item to
// the ride that is now A.
void CompareView::refreshSection() {
    const auto a = model_.item(model_.compareAID());
    sectionChooser_->setVisible(a != nullptr);
    sectionCaption_->setText(QString::fromStdString(compare::sectionCaption(model_.compareSync())));
    // The former ride A may still be in the project, so its watches are cut first. Otherwise its
    // changes would go on refreshing the chart, and every call here would add another set.
    for (const auto& watch : rideAWatches_) disconnect(watch);
    rideAWatches_.clear();
    if (a) {
        // Covers a new In–Out range as well as speed samples that arrive after the ride was
        // chosen.
        rideAWatches_.push_back(
            observe(a.get(), {RideItem::Field::clipStart, RideItem::Field::clipEnd, RideItem::Field::speedSamples},
                    this, [this] { refreshSpeedChart(); }));
    }
    refreshSpeedChart();
}

// Passes everything the chart draws in one go. Without ride A it returns early and the chart keeps
// its old content, but `refreshSection` has hidden the chooser around it by then.
void CompareView::refreshSpeedChart() {
    const auto a = model_.item(model_.compareAID());
    if (!a) return;
    speedChart_->setSamples(a->speedSamples());
    // An item may have no ride behind it; its length then counts as 0, for which
    // `speedChartTimeDomain` gives an axis of 0 to 1 s.
    speedChart_->setDuration(a->ride() ? a->ride()->duration() : 0);
    speedChart_->setUnits(model_.overlay().units);
    speedChart_->setAccent(riderColor(model_, 0));
    speedChart_->setClip(a->clip());
    std::vector<double> markers;
    // Marks count only with manual sync, and the chart runs on ride A's time: a mark at A 12.4 and
    // B 15.0 is drawn at 12.4. With other methods the empty list is still passed on, so that
    // earlier markers don't stay.
    if (model_.compareSync() == RideAlignment::Method::manual)
        for (const SyncMark& mark : model_.compareMarks()) markers.push_back(mark.a);
    speedChart_->setMarkers(std::move(markers));
}

void CompareView::refreshToolbar() {
    // Crop works on the picture that plays and Publish aligns the pair afresh, so the alignment on show
    // serves them; an export pairs the rides by it, so it waits for the alignment of the pair as it is.
    const bool aligned = preview_->alignment().has_value();
    crop_->setEnabled(aligned);
    export_->setEnabled(aligned && preview_->alignmentCurrent());
    publish_->setEnabled(aligned);
}

// The overlay needs both crop mode and a built composition, while the bar needs crop mode alone.
// When crop mode starts before the build is done, the bar shows first and the overlay follows
// through the watch on `built`.
void CompareView::refreshCrop() {
    const auto& built = preview_->built();
    const auto lanes = preview_->cropLanes();
    const bool overlay = cropping_ && built;
    if (overlay) {
        cropOverlay_->setRenderSize(built->renderSize);
        cropOverlay_->setLanes(lanes);
        // Size and lanes are renewed on every call, but the overlay is added only when it isn't
        // showing yet.
        if (!cropOverlay_->isVisible()) {
            previewArea_->addOverlay(cropOverlay_);
            cropOverlay_->show();
        }
    } else if (cropOverlay_->isVisible() || cropOverlay_->parentWidget() != previewArea_) {
        // `isVisible` is also false while a parent is hidden, so the condition looks at the
        // overlay's parent widget too. That way an overlay placed elsewhere than directly under
        // the preview area is taken out even when it can't be seen.
        previewArea_->removeOverlay(cropOverlay_);
        cropOverlay_->hide();
    }
    cropBar_->setLanes(lanes);
    cropBar_->setVisible(cropping_);
}

// The one place where crop mode changes, whether by the button, the key, the bar's done signal or
// a launch option. A call with the current state does nothing.
void CompareView::setCropping(bool on) {
    if (cropping_ == on) return;
    // Set before the refreshes below, as both of them read it.
    cropping_ = on;
    // The button is already right after a click, but not when the bar or a launch option changes
    // the mode.
    crop_->setChecked(on);
    if (on && preview_->player()) preview_->player()->pause();
    // The body goes first: crop mode closes the mark editor, which brings the preview page back
    // before the overlay is put on it. Leaving crop mode can open the mark editor again but
    // doesn't resume playback.
    refreshBody();
    refreshCrop();
}

// Carries out the crop options given at launch. They need a built picture, so the method calls
// itself again through the scheduler, with `waited` counting the tries. After `kLaunchWaits` of
// them it goes on without one.
void CompareView::applyLaunchOptions(int waited) {
    const bool crop = arguments_.present("--crop");
    const bool liveCrop = arguments_.present("--test-live-crop");
    if (!crop && !liveCrop) return;
    if (!preview_->built() && waited < kLaunchWaits) {
        model_.scheduler().after(kLaunchWaitStep, this, [this, waited] { applyLaunchOptions(waited + 1); });
        return;
    }
    if (crop) setCropping(true);
    if (liveCrop) {
        // Comes after a further wait and uses the same `setFraming` call as the crop overlay, so
        // the framing changes while the preview is already up.
        model_.scheduler().after(kLiveCropWait, this, [this] { preview_->setFraming(0, Framing{1, 0, 1.8}); });
    }
}

// Spontaneous events come from the window system, as when a minimised window is restored, and are
// left alone. The preview is started each time the application shows the view, but the launch
// options are applied only the first time.
void CompareView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    preview_->start();
    if (!launched_) {
        launched_ = true;
        applyLaunchOptions(0);
    }
}

void CompareView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window doesn't pause the video; hiding the view from within the application
    // does.
    if (event->spontaneous()) return;
    if (preview_->player()) preview_->player()->pause();
}

}  // namespace quarrow::app
