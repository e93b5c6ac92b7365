/*
 * Builds the overlay controls as a column of form sections and keeps them in step with the model.
 * The constructor runs the build methods, subscribes to the model and the rides, then calls
 * `refresh()` to fill the controls in. A user's action goes to the model through an edit function;
 * the model's change notice then brings `refresh()` round again. Controls are wired to signals
 * that follow user action, or are set under a `QSignalBlocker`, so that a refresh is not taken for
 * a new edit. Controls that a mode leaves out stay null, and the shared code tests for that.
 */
#include "Inspectors/Views/OverlaySections.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Inspectors/OverlayColorWell.h"
#include "Inspectors/OverlayOutput.h"
#include "Inspectors/OverlayWidgetRows.h"
#include "Inspectors/Views/EngineReadingNote.h"
#include "Inspectors/Views/LogoSection.h"
#include "Inspectors/Views/SpotMenu.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace quarrow::app {

namespace {

// The length goes along with the pointer, since a `string_view` need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Wraps its text, so a long caption grows in height instead of widening the column.
QLabel* captionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(styledFont(TextStyle::caption));
    label->setWordWrap(true);
    Colors::dimText(label);
    return label;
}

// A form row's control pushed to the trailing edge, as a labelled row lays out its content.
QWidget* trailing(std::initializer_list<QWidget*> widgets, int spacing = 6) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // The stretch comes first and takes up the spare width, which packs the widgets together at
    // the far end.
    row->addStretch(1);
    for (QWidget* widget : widgets) row->addWidget(widget, 0, Qt::AlignVCenter);
    return box;
}

// The box carries no text of its own, because the form row shows the title; the accessible name
// tells a screen reader what is being switched.
QCheckBox* miniSwitch(const QString& name) {
    auto* toggle = new QCheckBox;
    toggle->setAccessibleName(name);
    return toggle;
}

// Brings the components into 0 to 1 before Qt sees them: 1.2 becomes 1.0 and -0.1 becomes 0.0. NaN
// is tested separately and read as 0, because `std::clamp` compares false against it and would
// hand it back. Alpha is left at its default, so the result is opaque.
QColor qColor(const OverlayColor& c) {
    const auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(c.r)), static_cast<float>(unit(c.g)),
                            static_cast<float>(unit(c.b)));
}

QIcon swatch(const QColor& color, const QPalette& palette) {
    QPixmap pixmap(QSize(32, 18));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(QPalette::Mid), 1));
    painter.setBrush(color);
    // The half-pixel inset keeps the 1-pixel outline sharp and whole: the rectangle runs from 0.5
    // to 31.5, so its stroke covers 0 to 32, the full width of the pixmap.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 17), 4, 4);
    return QIcon(pixmap);
}

// Starts without an icon; `refresh()` paints the swatch, at the same 32 by 18 size as set here.
QToolButton* colorWell(const QString& name) {
    auto* well = new QToolButton;
    well->setAccessibleName(name);
    well->setIconSize(QSize(32, 18));
    well->setAutoRaise(true);
    return well;
}

QLineEdit* makeNumberField(const QString& prompt) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(prompt);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFixedWidth(70);
    return field;
}

// Selects the entry that carries `data`. `findData` returns -1 when there is none, and index -1
// leaves the box with nothing selected.
void setItemData(QComboBox* box, const QVariant& data) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findData(data));
}

}  // namespace

OverlaySections::OverlaySections(AppModel& model, bool compare, std::vector<std::shared_ptr<RideItem>> rides,
                                 QWidget* parent)
    : QWidget(parent), model_(model), compare_(compare), rides_(std::move(rides)) {
    setObjectName(QStringLiteral("OverlaySections"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The build methods append their sections through `layout()`, so the column must exist before
    // them, and the order of these calls is the order on screen.
    buildOutput();
    if (compare_) {
        buildCompareWidgets();
    } else {
        buildSingleWidgets();
    }
    buildStyle();
    logo_ = new LogoSection(model_, this);
    column->addWidget(logo_);

    // Besides the overlay, the format and the two timeline fields feed the captions in the Output
    // section. The subscription follows the build because `refresh()` uses controls such as
    // `format_` and `units_` without a null test.
    observe(&model_,
            {AppModel::Field::overlay, AppModel::Field::presetID, AppModel::Field::timelines,
             AppModel::Field::activeTimelineID},
            this, [this] { refresh(); });
    watchRides();
    // Until this first pass the switches are off and the number fields empty, whatever the overlay
    // holds.
    refresh();
}

// `rides_` has to be replaced first, since the steps after it read the member. The note is handed
// the new list separately, and is null in compare mode.
void OverlaySections::setRides(std::vector<std::shared_ptr<RideItem>> rides) {
    rides_ = std::move(rides);
    if (note_) note_->setRides(rides_);
    watchRides();
    refresh();
}

// The redline's prompt follows the rides' readings.
void OverlaySections::watchRides() {
    // Without dropping the earlier watches, a ride that stays in the list would gain one more
    // refresh per change with every call to `setRides`.
    for (const auto& watch : rideWatches_) disconnect(watch);
    rideWatches_.clear();
    // Compare mode has no redline field, so nothing it shows depends on a ride's engine reading.
    if (compare_) return;
    for (const auto& ride : rides_) {
        // A null entry is skipped. `observe` gets the bare pointer, while `rides_` keeps a share
        // in the ride's ownership.
        if (ride) rideWatches_.push_back(observe(ride.get(), {RideItem::Field::engine}, this, [this] { refresh(); }));
    }
}

QCheckBox* OverlaySections::widgetSwitch(WidgetKind kind) const {
    const auto found = widgetRows_.find(kind);
    return found == widgetRows_.end() ? nullptr : found->second.toggle;
}

// In compare mode the row is found but its `spot` was never set, so that path gives null as well.
SpotMenu* OverlaySections::spotMenu(WidgetKind kind) const {
    const auto found = widgetRows_.find(kind);
    return found == widgetRows_.end() ? nullptr : found->second.spot;
}

// Gives null for a field that `addNumberField` has not registered. That is the case for all of
// them in compare mode, and `refresh()` uses it to skip the redline there.
QLineEdit* OverlaySections::numberField(OverlayNumber field) const {
    const auto found = numbers_.find(field);
    return found == numbers_.end() ? nullptr : found->second;
}

void OverlaySections::buildOutput() {
    outputSection_ = new FormSection(tr("Output"), this);
    format_ = new QComboBox;
    // As wide as its longest format, which Qt's combo box would cut rather than shorten: where the column
    // cannot hold it beside its label, the row puts it under the label.
    format_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The preset's id travels as item data, so both the handler below and `refresh()` work by id
    // and do not depend on the order of the list.
    for (const ExportPreset& preset : ExportPreset::all()) format_->addItem(qs(preset.title()), qs(preset.id));
    // `activated` is sent when the user picks an entry, not when code calls `setCurrentIndex`, so
    // showing the model's preset does not write it back.
    connect(format_, &QComboBox::activated, this,
            [this](int index) { model_.setPresetID(format_->itemData(index).toString().toStdString()); });
    outputSection_->addRow(tr("Format"), format_);

    formatCaption_ = captionLabel(this);
    outputSection_->addRow(formatCaption_);

    // Icon and caption share one widget, so that `refresh()` can hide them together when there is
    // no timeline caption.
    timelineRow_ = new QWidget;
    auto* row = new QHBoxLayout(timelineRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel;
    // The icon is a square as high as one line of caption text. Aligned to the top, it stays
    // beside the first line when the caption wraps.
    const int side = QFontMetrics(styledFont(TextStyle::caption)).height();
    icon->setPixmap(Symbols::tinted("film.stack", Colors::secondary(palette())).pixmap(side, side));
    row->addWidget(icon, 0, Qt::AlignTop);
    timelineCaption_ = captionLabel(timelineRow_);
    row->addWidget(timelineCaption_, 1);
    outputSection_->addRow(timelineRow_);
    layout()->addWidget(outputSection_);
}

// Makes a row per kind and files it in `widgetRows_`, where `refresh()` and the accessors look it
// up. A kind must not be passed twice, in one call or across calls: the second row would take the
// place of the first in the map, and the first would stay on screen without being refreshed.
void OverlaySections::addWidgetRows(FormSection* section, const std::vector<WidgetKind>& kinds) {
    for (const WidgetKind kind : kinds) {
        const QString title = qs(base::title(kind));
        WidgetRow row;
        row.toggle = miniSwitch(title);
        // `clicked` does not fire for `setChecked`, so a refresh cannot switch a widget. `kind` is
        // captured by value, as the connection outlives the loop.
        connect(row.toggle, &QCheckBox::clicked, this, [this, kind](bool on) { setWidgetShown(model_, kind, on); });
        if (compare_) {
            section->addRow(title, trailing({row.toggle}));
        } else {
            row.spot = new SpotMenu(model_, kind);
            // Dimmed while the widget is off, yet still usable: a hidden widget can be placed too.
            row.spot->setGraphicsEffect(new QGraphicsOpacityEffect(row.spot));
            section->addRow(title, trailing({row.spot, row.toggle}, 10));
        }
        widgetRows_[kind] = row;
    }
}

void OverlaySections::buildCompareWidgets() {
    auto* section = new FormSection(tr("Widgets"), this);
    addWidgetRows(section, std::vector<WidgetKind>(kCompareWidgetKinds.begin(), kCompareWidgetKinds.end()));
    layout()->addWidget(section);
}

// The text goes to the model when editing ends, on Return or when the focus leaves, and not at
// each keystroke. The 1 and 18 on the way to 180 therefore never reach the overlay.
QLineEdit* OverlaySections::addNumberField(OverlayNumber field, const QString& prompt) {
    QLineEdit* edit = makeNumberField(prompt);
    connect(edit, &QLineEdit::editingFinished, this, [this, field, edit] {
        enterNumber(model_, field, edit->text().toStdString());
        // The field shows what was kept: nothing for a redline below 500, the old value for text that is no
        // number, the locale's form of a number.
        refreshNumber(field, true);
    });
    // `refreshNumber` finds the field through this map, so an unregistered field would be neither
    // filled nor corrected after an entry.
    numbers_[field] = edit;
    return edit;
}

// Adds the four sections of single-ride mode. Which kinds a section offers comes from
// `widgetRows(...)`, the free function, not from `widgetRows_`, the map of rows built so far.
void OverlaySections::buildSingleWidgets() {
    // Widgets, with the ready-made sets in the header.
    widgetsSection_ = new FormSection(tr("Widgets"), this);
    widgetsSection_->header()->addStretch(1);
    preset_ = new QToolButton;
    preset_->setText(tr("Preset"));
    preset_->setAutoRaise(true);
    preset_->setPopupMode(QToolButton::InstantPopup);
    // The chevron after the text stands for the menu; the style's own arrow would sit over the text.
    preset_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    preset_->setIcon(Symbols::icon("chevron.down"));
    preset_->setIconSize(QSize(10, 10));
    preset_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A tool button puts its icon before the text; the right-to-left direction swaps the two and
    // moves the chevron behind the word.
    preset_->setLayoutDirection(Qt::RightToLeft);
    preset_->setToolTip(tr("Turn on a ready-made set of widgets for cycling or motorcycling"));
    auto* presets = new QMenu(preset_);
    for (const WidgetPreset preset : base::allCases<WidgetPreset>()) {
        presets->addAction(qs(base::title(preset)), this, [this, preset] { applyWidgetPreset(model_, preset); });
    }
    // `setMenu` does not take ownership. The menu is freed with the button because it was
    // constructed as its child.
    preset_->setMenu(presets);
    widgetsSection_->header()->addWidget(preset_);
    addWidgetRows(widgetsSection_, widgetRows(WidgetSection::widgets));

    trace_ = new QComboBox;
    trace_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const TraceChannel channel : base::allCases<TraceChannel>()) {
        // The channel is stored as an int, and `refresh()` must look it up as an int too, since
        // `findData` compares the stored variants.
        trace_->addItem(qs(base::title(channel)), static_cast<int>(channel));
    }
    trace_->setToolTip(
        tr("The data trace draws this over the clip, with its low and high. Power, heart rate and "
           "cadence need an activity file; lean and G-force come from the camera."));
    connect(trace_, &QComboBox::activated, this, [this](int index) {
        const auto channel = static_cast<TraceChannel>(trace_->itemData(index).toInt());
        edit(model_, &AppModel::overlay, &AppModel::setOverlay, [&](OverlayConfig& o) { o.traceChannel = channel; });
    });
    widgetsSection_->addRow(tr("Data trace plots"), trace_);

    widgetsSection_->footer()->setText(
        tr("Choose a spot with the icon next to a widget, or drag widgets in the preview with Widgets (W)."));
    resetPositions_ = new QPushButton(tr("Reset Positions"));
    resetPositions_->setFont(styledFont(TextStyle::caption));
    resetPositions_->setToolTip(tr("Put every widget back in its usual spot"));
    connect(resetPositions_, &QPushButton::clicked, this, [this] { resetWidgetPositions(model_); });
    widgetsSection_->footerRow()->addWidget(resetPositions_, 0, Qt::AlignTop);
    layout()->addWidget(widgetsSection_);

    // Rider data, with the training numbers that colour the zones.
    auto* rider = new FormSection(tr("Rider data"), this);
    addWidgetRows(rider, widgetRows(WidgetSection::riderData));
    // The tool tip sits on the wrapper, yet also shows over the field: a child without a tip of
    // its own passes the event up to its parent.
    QWidget* ftp = trailing({addNumberField(OverlayNumber::ftp, tr("watts"))});
    ftp->setToolTip(tr("Functional threshold power: colours the power widget by training zone"));
    rider->addRow(tr("FTP"), ftp);
    QWidget* heart = trailing({addNumberField(OverlayNumber::maxHeartRate, tr("bpm"))});
    heart->setToolTip(tr("Colours the heart-rate widget by zone"));
    rider->addRow(tr("Max heart rate"), heart);
    rider->footer()->setText(
        tr("From a FIT, GPX or TCX file lined up with the clip; each shows only when the file "
           "has it. Leave FTP and max heart rate empty for no zones."));
    layout()->addWidget(rider);

    auto* motion = new FormSection(tr("Motion"), this);
    addWidgetRows(motion, widgetRows(WidgetSection::motion));
    motion->footer()->setText(
        tr("From the camera's gravity sensor and accelerometer (GoPro). Lean is zeroed to the "
           "ride's average, so a crooked mount reads level."));
    layout()->addWidget(motion);

    engineSection_ = new FormSection(tr("Engine"), this);
    addWidgetRows(engineSection_, widgetRows(WidgetSection::engine));
    auto* rpm = new QLabel(tr("rpm"));
    Colors::dimText(rpm);
    // The prompt starts empty because it depends on the rides; `refresh()` fills it in from
    // `autoRedline(rides_)`.
    QWidget* redline = trailing({addNumberField(OverlayNumber::redline, QString()), rpm}, 4);
    redline->setToolTip(
        tr("Where the tachometer, rev dial and bar dash turn red. Leave it empty for 90% of the "
           "bike's top RPM (Settings ▸ Bikes)."));
    engineSection_->addRow(tr("Redline"), redline);
    note_ = new EngineReadingNote(model_, rides_, this);
    engineSection_->addRow(note_);
    connect(note_, &EngineReadingNote::contentChanged, this, [this] {
        engineSection_->setRowVisible(note_, note_->content().kind != EngineReadingNoteContent::Kind::none);
    });
    // The signal reports later changes; this call sets the row for the content the note already
    // had when it was constructed.
    engineSection_->setRowVisible(note_, note_->content().kind != EngineReadingNoteContent::Kind::none);
    engineSection_->footer()->setText(
        tr("RPM and gear worked out from the engine's sound (Analyze Engine Sound); each shows only on rides that have "
           "a reading. Where wind covered the engine, the RPM comes from the gear and speed and is drawn fainter. The "
           "gear needs GPS speed. The rev dial and bar dash show speed, RPM and gear together."));
    layout()->addWidget(engineSection_);
}

void OverlaySections::buildStyle() {
    styleSection_ = new FormSection(tr("Style"), this);
    // Binds the model's overlay getter and setter, so that a handler states just the field it
    // changes. The handlers capture it by value, because the connections outlive this local
    // variable.
    const auto editOverlay = [this](auto change) { edit(model_, &AppModel::overlay, &AppModel::setOverlay, change); };

    units_ = new QComboBox;
    units_->addItem(tr("mph · mi"), static_cast<int>(UnitSystem::imperial));
    units_->addItem(tr("km/h · km"), static_cast<int>(UnitSystem::metric));
    connect(units_, &QComboBox::activated, this, [this, editOverlay](int index) {
        const auto units = static_cast<UnitSystem>(units_->itemData(index).toInt());
        editOverlay([&](OverlayConfig& o) { o.units = units; });
    });
    styleSection_->addRow(tr("Units"), units_);

    map_ = new QComboBox;
    // Written out by hand, so a style added to `MapStyle` needs an entry here: an overlay using an
    // unlisted style would leave the box with nothing selected.
    const std::array<std::pair<MapStyle, QString>, 4> styles = {{{MapStyle::route, tr("Route only")},
                                                                 {MapStyle::standard, tr("Standard")},
                                                                 {MapStyle::satellite, tr("Satellite")},
                                                                 {MapStyle::hybrid, tr("Hybrid")}}};
    for (const auto& [style, title] : styles) map_->addItem(title, static_cast<int>(style));
    connect(map_, &QComboBox::activated, this, [this, editOverlay](int index) {
        const auto style = static_cast<MapStyle>(map_->itemData(index).toInt());
        editOverlay([&](OverlayConfig& o) { o.mapStyle = style; });
    });
    styleSection_->addRow(tr("Map"), map_);

    // Hundredths of the size factor: fine enough to feel continuous.
    size_ = new QSlider(Qt::Horizontal);
    // Allows factors from 0.6 to 1.6. The range is set before the connection because raising the
    // minimum moves the slider from 0 to 60, which would otherwise write 0.6 into the overlay
    // during the build.
    size_->setRange(60, 160);
    // `valueChanged` covers dragging, wheel and keys alike, but also fires for changes made in
    // code, hence the blocker around `setValue` in `refresh()`. A value of 125 is stored as 1.25.
    connect(size_, &QSlider::valueChanged, this,
            [editOverlay](int value) { editOverlay([&](OverlayConfig& o) { o.scale = value / 100.0; }); });
    styleSection_->addRow(tr("Size"), size_);

    stops_ = miniSwitch(tr("Average includes stops"));
    connect(stops_, &QCheckBox::clicked, this,
            [editOverlay](bool on) { editOverlay([&](OverlayConfig& o) { o.averageIncludesStops = on; }); });
    styleSection_->addRow(tr("Average includes stops"), trailing({stops_}));

    // Rider A's colour is the overlay's accent under another name, so one well serves both modes.
    const QString accentTitle = compare_ ? tr("Rider A color") : tr("Accent color");
    accent_ = colorWell(accentTitle);
    connect(accent_, &QToolButton::clicked, this, [this] { pickColor(false); });
    styleSection_->addRow(accentTitle, trailing({accent_}));
    if (compare_) {
        riderB_ = colorWell(tr("Rider B color"));
        connect(riderB_, &QToolButton::clicked, this, [this] { pickColor(true); });
        styleSection_->addRow(tr("Rider B color"), trailing({riderB_}));
    }

    // On stands for an empty `gaugeMax`. Once a value is set, `refresh()` shows the switch as off
    // and brings up the full-scale row with its two step buttons.
    autoGauge_ = miniSwitch(tr("Auto speedometer range"));
    connect(autoGauge_, &QCheckBox::clicked, this, [this](bool on) { setAutoGaugeRange(model_, on); });
    styleSection_->addRow(tr("Auto speedometer range"), trailing({autoGauge_}));

    fullScaleRow_ = new QWidget;
    auto* row = new QHBoxLayout(fullScaleRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    fullScale_ = new QLabel;
    row->addWidget(fullScale_, 1);
    gaugeDown_ = new QToolButton;
    gaugeDown_->setText(QStringLiteral("−"));
    gaugeDown_->setAccessibleName(tr("Decrement"));
    gaugeUp_ = new QToolButton;
    gaugeUp_->setText(QStringLiteral("+"));
    gaugeUp_->setAccessibleName(tr("Increment"));
    for (QToolButton* step : {gaugeDown_, gaugeUp_}) {
        step->setFixedSize(24, 22);
        row->addWidget(step);
    }
    connect(gaugeDown_, &QToolButton::clicked, this, [this] { stepGaugeMax(model_, false); });
    connect(gaugeUp_, &QToolButton::clicked, this, [this] { stepGaugeMax(model_, true); });
    styleSection_->addRow(fullScaleRow_);
    layout()->addWidget(styleSection_);
}

// Opens the dialog and returns at once. The choice arrives later through `colorSelected`, which is
// sent on acceptance, so cancelling leaves the overlay as it was.
void OverlaySections::pickColor(bool riderB) {
    const OverlayConfig& overlay = model_.overlay();
    // `riderColors` may hold fewer than two entries, in which case the second colour of a default
    // config is used; that default must therefore have two. `shown` is a copy, as the temporary
    // config ends with this statement.
    const OverlayColor shown =
        riderB ? (overlay.riderColors.size() > 1 ? overlay.riderColors[1] : OverlayConfig{}.riderColors[1])
               : overlay.accent;
    auto* dialog = new QColorDialog(qColor(shown), this);
    // No caller waits for the dialog after `open()`, so it has to delete itself; otherwise each
    // click on a well would leave one behind under this widget.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    dialog->setWindowTitle(riderB ? tr("Rider B color") : compare_ ? tr("Rider A color") : tr("Accent color"));
    connect(dialog, &QColorDialog::colorSelected, this, [this, riderB](const QColor& picked) {
        OverlayColor color = overlayColor({});
        if (picked.isValid()) {
            float r = 0, g = 0, b = 0, a = 1;
            picked.toRgb().getRgbF(&r, &g, &b, &a);
            const std::array<double, 4> components = {r, g, b, a};
            color = overlayColor(components);
        }
        if (riderB) {
            setRiderBColor(model_, color);
        } else {
            setAccentColor(model_, color);
        }
    });
    dialog->open();
}

// `force` is for the `editingFinished` handler, where the field still counts as modified by the
// typing that has just ended. `setText` clears that mark, so ordinary refreshes reach the field
// again afterwards.
void OverlaySections::refreshNumber(OverlayNumber field, bool force) {
    QLineEdit* edit = numberField(field);
    if (!edit) return;
    // Never rewrite what the user is typing (text edited since the field was last set); the typing ends in
    // `editingFinished`, which writes and then sets the field.
    if (!force && edit->isModified()) return;
    const QSignalBlocker quiet(edit);
    edit->setText(QString::fromStdString(numberFieldText(numberValue(model_, field))));
}

// Nothing here may write to the model: this runs in answer to its change notices, and a control
// that wrote back would set off another pass.
void OverlaySections::refresh() {
    const OverlayConfig& overlay = model_.overlay();

    setItemData(format_, qs(model_.presetID()));
    // The `app::` prefix is needed because the plain name would find this class's own accessor
    // `formatCaption()`. The same holds for `timelineCaption` and `fullScaleLabel` below.
    formatCaption_->setText(QString::fromStdString(app::formatCaption(model_.presetID())));
    const auto timeline = app::timelineCaption(model_.timelines(), model_.activeTimelineID());
    timelineCaption_->setText(timeline ? QString::fromStdString(*timeline) : QString());
    outputSection_->setRowVisible(timelineRow_, timeline.has_value());

    for (const auto& [kind, row] : widgetRows_) {
        const bool on = overlay.contains(kind);
        const QSignalBlocker quiet(row.toggle);
        row.toggle->setChecked(on);
        // The cast relies on `addWidgetRows` having put an opacity effect on each spot menu;
        // giving one another kind of effect, or none, would break this line.
        if (row.spot) static_cast<QGraphicsOpacityEffect*>(row.spot->graphicsEffect())->setOpacity(on ? 1.0 : 0.35);
    }
    if (trace_) {
        // The picker's row appears while the trace widget is on. Its selection is set even when
        // hidden, so it is right as soon as the row comes up.
        widgetsSection_->setRowVisible(trace_, overlay.contains(WidgetKind::trace));
        setItemData(trace_, static_cast<int>(overlay.traceChannel));
    }
    if (resetPositions_) resetPositions_->setVisible(overlay.hasCustomLayout());
    for (const auto& [field, edit] : numbers_) refreshNumber(field, false);
    // The prompt is updated even while the user types, as it leaves the text and its modified mark
    // alone.
    if (QLineEdit* redline = numberField(OverlayNumber::redline)) {
        redline->setPlaceholderText(QString::fromStdString(autoRedline(rides_)));
    }

    setItemData(units_, static_cast<int>(overlay.units));
    setItemData(map_, static_cast<int>(overlay.mapStyle));
    {
        const QSignalBlocker quiet(size_);
        // Rounding matters here: 1.15 * 100 comes to slightly less than 115 in floating point and
        // would be cut to 114. A scale of 2.0 shows at the slider's end, 160, and the blocker
        // keeps that limited value from replacing the stored one.
        size_->setValue(base::clampedRound<int>(overlay.scale * 100));
    }
    {
        const QSignalBlocker quiet(stops_);
        stops_->setChecked(overlay.averageIncludesStops);
    }
    accent_->setIcon(swatch(qColor(overlay.accent), palette()));
    if (riderB_) {
        // The same fallback as in `pickColor`, so the swatch and the dialog show the same colour
        // when no second one is stored.
        const OverlayColor b = overlay.riderColors.size() > 1 ? overlay.riderColors[1] : OverlayConfig{}.riderColors[1];
        riderB_->setIcon(swatch(qColor(b), palette()));
    }
    {
        const QSignalBlocker quiet(autoGauge_);
        autoGauge_->setChecked(!overlay.gaugeMax);
    }
    styleSection_->setRowVisible(fullScaleRow_, overlay.gaugeMax.has_value());
    // With an automatic range there is no value to show, so the label and buttons keep their last
    // state in the hidden row.
    if (overlay.gaugeMax) {
        fullScale_->setText(QString::fromStdString(app::fullScaleLabel(*overlay.gaugeMax, overlay.units)));
        gaugeDown_->setEnabled(canStepGaugeMax(*overlay.gaugeMax, false));
        gaugeUp_->setEnabled(canStepGaugeMax(*overlay.gaugeMax, true));
    }
}

}  // namespace quarrow::app
