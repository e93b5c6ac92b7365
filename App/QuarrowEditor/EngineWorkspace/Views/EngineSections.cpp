/*
 * Draws the five parts of a ride's engine tab, from the offer to analyze down to the list of
 * fixes. Each part is built once with its signals tied, and its refresh then writes the analysis
 * and the tab's tuning and profile into the controls. Edits go the other way: a control changes
 * the shared tab state, and the controls follow when the owner refreshes them. Rows that vary in
 * number are thrown away and rebuilt, so pointers to them last only until the next refresh.
 * Setting a control from refresh must not count as an edit.
 */
#include "EngineWorkspace/Views/EngineSections.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/EngineChartScales.h"
#include "EngineWorkspace/EngineSheetRules.h"
#include "EngineWorkspace/EngineTabEdits.h"
#include "EngineWorkspace/EngineTabState.h"
#include "EngineWorkspace/EngineTabTexts.h"
#include "EngineWorkspace/Views/GearChart.h"
#include "EngineWorkspace/Views/GearSpectrumChart.h"
#include "QuarrowKit/Core/Ordinal.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FittingRow.h"
#include "Support/Views/Popover.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Wraps by default because the panel never scrolls sideways; callers that lay out one-line rows
// pass false.
QLabel* label(const QString& text, TextStyle style, QWidget* parent, bool secondary = false, bool wrap = true) {
    auto* l = new QLabel(text, parent);
    l->setFont(styledFont(style));
    l->setWordWrap(wrap);
    if (secondary) Colors::dimText(l);
    return l;
}

QLabel* title(const QString& text, QWidget* parent) {
    auto* l = label(text, TextStyle::subheadline, parent);
    QFont font = l->font();
    font.setWeight(QFont::DemiBold);
    l->setFont(font);
    return l;
}

void setColor(QLabel* l, const QColor& color) {
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
}

// A label beside its symbol, in one row that shows and hides with the label.
QWidget* symbolRow(QLabel* text, QLabel* symbol, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    // Both labels move into the row, so callers hide text->parentWidget() rather than the label:
    // hiding the label alone would leave its symbol standing.
    symbol->setParent(row);
    symbol->setFixedWidth(14);
    text->setParent(row);
    h->addWidget(symbol, 0, Qt::AlignTop);
    h->addWidget(text, 1);
    return row;
}

void setSymbol(QLabel* symbol, std::string_view name, const QColor& color) {
    symbol->setPixmap(Symbols::tinted(name, color).pixmap(12, 12));
}

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Empties a layout whose entries are single widgets, as the rows in this code are; a nested
// layout's widgets would not be reached. Widgets go through deleteLater so that a row outlives a
// signal of its own that is still being handled.
void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
}

// Numbers typed in the user's locale without grouping: 12000, not 12,000.
QLocale plainLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Writes the fewest digits that read back as the same value, with the locale's decimal sign: 1250
// gives 1250, and 1250.5 gives 1250.5 or 1250,5.
QString plainNumber(double value) { return plainLocale().toString(value, 'f', QLocale::FloatingPointShortest); }

// Gives nothing for empty text, for text that is not a number and for infinity or NaN, so callers
// have one failure to handle. The locale option above affects writing only: 12,000 typed in an
// English locale still reads as 12000.
std::optional<double> readPlainNumber(const QString& text) {
    bool ok = false;
    const double value = plainLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

// MARK: Not read

EngineNotReadSection::EngineNotReadSection(EngineSectionContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    auto* layout = column(this, 10);
    layout->addWidget(label(QStringLiteral("Engine sound not analyzed"), TextStyle::headline, this));
    about_ = label(QStringLiteral("Reads RPM from the exhaust's pitch, and with GPS speed works out the gear. "
                                  "Takes a few seconds, then shows as lanes under the filmstrip."),
                   TextStyle::callout, this, true);
    layout->addWidget(about_);
    noSound_ = label(
        QString::fromUtf8(engineSheet::kNoSoundTrack.data(), static_cast<qsizetype>(engineSheet::kNoSoundTrack.size())),
        TextStyle::callout, this);
    noSound_->setObjectName(QStringLiteral("EngineNoSound"));
    layout->addWidget(noSound_);
    analyze_ = new QPushButton(QStringLiteral("Analyze Engine Sound…"), this);
    // The Maximum policy keeps the button at the width of its text instead of letting the column
    // stretch it.
    analyze_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(analyze_);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progressLabel_ = label(QStringLiteral("Reading engine sound…"), TextStyle::caption, this);
    layout->addWidget(progressLabel_);
    layout->addWidget(progress_);
    // The callback takes a list of rides; this tab passes just its own. The analyze button stays
    // usable without a callback but then does nothing.
    connect(analyze_, &QPushButton::clicked, this, [this] {
        if (context_.askToAnalyze) context_.askToAnalyze({context_.state->item()});
    });
}

// Looks for this ride among the model's engine jobs by id. While a job exists the button is
// disabled, so the ride cannot be queued again from here, and the progress bar takes its values
// from that job.
void EngineNotReadSection::refresh() {
    const auto& jobs = context_.state->model().engineJobs();
    const auto job = std::find_if(jobs.begin(), jobs.end(),
                                  [&](const EngineJob& j) { return j.id == context_.state->item()->id(); });
    const bool queued = job != jobs.end();
    // Nothing to offer for a video without sound: the tab says so where the button would be.
    const bool sound = !engineSheet::filmedWithoutSound(*context_.state->item()->ride());
    about_->setVisible(sound);
    noSound_->setVisible(!sound);
    analyze_->setVisible(sound);
    analyze_->setEnabled(!queued && sound);
    progress_->setVisible(queued);
    progressLabel_->setVisible(queued);
    // The job is read only when one was found, since the iterator is otherwise at the end. The
    // fraction is clamped first and then scaled to the bar's range: 0.256 becomes 256, and 1.2
    // becomes 1000.
    if (queued) progress_->setValue(static_cast<int>(std::lround(std::clamp(job->progress, 0.0, 1.0) * 1000)));
}

// MARK: Header

EngineHeaderSection::EngineHeaderSection(EngineSectionContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    auto* layout = column(this, 6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = label({}, TextStyle::headline, this);
    description_ = label({}, TextStyle::caption, this, true);
    names->addWidget(name_);
    names->addWidget(description_);
    top->addLayout(names, 1);
    auto* again = new QPushButton(QStringLiteral("Analyze Again…"), this);
    again->setToolTip(QStringLiteral("Read the sound again, for another bike or after changing its engine settings"));
    top->addWidget(again, 0, Qt::AlignTop);
    layout->addLayout(top);
    shares_ = label({}, TextStyle::caption, this, true);
    // Digits of equal width keep the line from shifting sideways when the shares change.
    shares_->setFont(monospacedDigits(shares_->font()));
    layout->addWidget(shares_);
    loadingLabel_ = label({}, TextStyle::caption, this);
    loading_ = new QProgressBar(this);
    loading_->setRange(0, 100);
    loading_->setTextVisible(false);
    working_ = new QProgressBar(this);
    // An empty range makes Qt draw a busy bar without a value, as a re-tune reports no progress
    // here.
    working_->setRange(0, 0);
    working_->setTextVisible(false);
    working_->setMaximumWidth(60);
    working_->setMaximumHeight(6);
    layout->addWidget(loadingLabel_);
    layout->addWidget(loading_);
    layout->addWidget(working_);
    connect(again, &QPushButton::clicked, this, [this] {
        if (context_.askToAnalyze) context_.askToAnalyze({context_.state->item()});
    });
}

// Name and description come from the profile stored in the analysis, which is the bike the reading
// belongs to; the profile being edited in the tab state is not read here.
void EngineHeaderSection::refresh(const EngineAnalysis& engine) {
    name_->setText(q(engine.profile.name));
    description_->setText(q(engine.profile.engineDescription()));
    shares_->setText(q(sharesText(engine.summary())));
    // The model holds one load at a time, as a ride id and a fraction, so the id is compared
    // before showing it: another ride's load must not move this bar.
    const auto& loading = context_.state->model().evidenceLoading();
    const bool reading = loading && loading->first == context_.state->item()->id();
    loading_->setVisible(reading);
    loadingLabel_->setVisible(reading);
    if (reading) {
        loading_->setValue(static_cast<int>(std::lround(std::clamp(loading->second, 0.0, 1.0) * 100)));
        loadingLabel_->setText(q(evidenceProgressText(loading->second)));
    }
    // Loading takes precedence, so at most one of the two bars is visible.
    working_->setVisible(!reading && context_.state->working());
}

// MARK: Gear lines

EngineGearsSection::EngineGearsSection(EngineSectionContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    auto* layout = column(this, 6);
    layout->addWidget(title(QStringLiteral("Gears"), this));
    speedNote_ = label({}, TextStyle::caption2, this, true);
    auto* speedSymbol = new QLabel(this);
    setSymbol(speedSymbol, "location", Colors::secondary());
    layout->addWidget(symbolRow(speedNote_, speedSymbol, this));
    noLines_ = label({}, TextStyle::caption, this, true);
    layout->addWidget(noLines_);
    linesPart_ = new QWidget(this);
    auto* part = column(linesPart_, 6);
    chart_ = new GearChart(linesPart_);
    spectrum_ = new GearSpectrumChart(linesPart_);
    part->addWidget(chart_);
    part->addWidget(spectrum_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    part->addLayout(rows_);
    fit_ = label({}, TextStyle::caption, linesPart_);
    fitSymbol_ = new QLabel(linesPart_);
    part->addWidget(symbolRow(fit_, fitSymbol_, linesPart_));
    explanation_ = label({}, TextStyle::caption2, linesPart_, true);
    part->addWidget(explanation_);
    save_ = new QPushButton(QStringLiteral("Save Gears to Bike"), linesPart_);
    save_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    part->addWidget(save_);
    layout->addWidget(linesPart_);
    // Reads the analysis at the moment of the click rather than the one last drawn. The profile is
    // worked on as a copy and then set back, so whatever the save changes in it reaches the tab as
    // well.
    connect(save_, &QPushButton::clicked, this, [this] {
        const auto engine = context_.state->item()->engine();
        if (!engine) return;
        auto profile = context_.state->profile();
        saveGearsToBike(context_.state->model(), *engine,
                        context_.bikeChoices ? context_.bikeChoices() : std::vector<EngineProfile>{}, profile);
        context_.state->setProfile(std::move(profile));
    });
}

// Builds the spectrum chart's inputs whole each time, both for a refresh and for a mere playhead
// move, so nothing from an earlier analysis can linger in them.
void EngineGearsSection::spectrumInputs(const std::shared_ptr<const EngineAnalysis>& engine) {
    GearSpectrumChart::Inputs inputs;
    inputs.engine = engine;
    inputs.hidden = context_.state->tuning().hiddenLines;
    inputs.units = context_.state->model().overlay().units;
    inputs.playhead = context_.playhead ? context_.playhead() : 0;
    inputs.gearCount = spectrumGearCount(*engine);
    // Without this callback the chart has no pin action, so nothing can be pinned before the state
    // is ready. The callback holds the analysis it was made with, because a line number has
    // meaning only within that analysis and the ride may have a newer one by the time of the
    // click.
    if (context_.state->ready()) {
        inputs.onPin = [this, engine](int line, int gear) {
            context_.state->editTuning([&](EngineTuning& tuning) { addSpectrumPin(tuning, *engine, line, gear); });
        };
    }
    inputs.onJump = context_.seek;
    spectrum_->setInputs(std::move(inputs));
}

// The position passed in is not used: spectrumInputs asks the playhead callback itself. Nothing is
// done while the lines are hidden, as the next refresh that shows them sets the inputs anyway.
void EngineGearsSection::setPlayhead(double) {
    if (shown_ && linesPart_->isVisible()) spectrumInputs(shown_);
}

// Works from the outside in: the speed note first, then the reason there are no lines, and only if
// there are lines the charts, rows, fit and Save button. The analysis is remembered for playhead
// moves that come between refreshes.
void EngineGearsSection::refresh(const std::shared_ptr<const EngineAnalysis>& engine) {
    shown_ = engine;
    if (!engine) return;
    AppModel& model = context_.state->model();
    const UnitSystem units = model.overlay().units;
    const auto note = speedText(*engine, speedNoteInputs(model, *context_.state->item()));
    speedNote_->parentWidget()->setVisible(note.has_value());
    if (note) speedNote_->setText(q(*note));

    const bool hadSpeed = engine->hadSpeed();
    // A gear line is a ratio of RPM to road speed, so without speed none can be shown. The two
    // empty cases get different texts below: no speed at all, or speed but too few clear readings.
    const bool showLines = hadSpeed && !engine->lines.empty();
    noLines_->setVisible(!showLines);
    linesPart_->setVisible(showLines);
    if (!hadSpeed) {
        noLines_->setText(q(noSpeedText(!model.activities().empty(), context_.state->item()->activityHasGPS())));
    } else if (!showLines) {
        noLines_->setText(QStringLiteral("No gears found: too few clear readings while moving."));
    }
    // Leaves the charts and rows as they last were; they sit in the hidden part and are set again
    // before it next shows lines.
    if (!showLines) return;

    const auto& hidden = context_.state->tuning().hiddenLines;
    chart_->setInputs(engine, hidden, units);
    spectrumInputs(engine);

    clearLayout(rows_);
    // The boxes belong to the rows just given up for deletion, so their pointers are dropped
    // together with them.
    boxes_.clear();
    for (size_t i = 0; i < engine->lines.size(); ++i) {
        const GearLine& line = engine->lines[i];
        const int index = static_cast<int>(i);
        auto* row = new QWidget(linesPart_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* box = new QCheckBox(row);
        // Set before the signal is connected, so filling in the row does not count as an edit by
        // the rider.
        box->setChecked(!isHiddenRatio(hidden, line.rpmPerMps));
        box->setEnabled(context_.state->ready());
        const double ratio = line.rpmPerMps;
        // The line is identified by its ratio and not its index, since hidden lines are kept in
        // the tuning as ratios while an index holds only for one analysis. The box means shown and
        // the tuning stores hidden, hence the negation.
        connect(box, &QCheckBox::toggled, this, [this, ratio](bool on) {
            context_.state->editTuning([&](EngineTuning& tuning) { app::setHidden(tuning, ratio, !on); });
        });
        boxes_.push_back(box);
        h->addWidget(box);
        auto* dot = new QLabel(row);
        // The pixmap is sized in device pixels and painted in logical ones: at a ratio of 2 it
        // holds 16 × 16 pixels, and the 8 × 8 circle below fills it sharply.
        QPixmap pixmap(8 * devicePixelRatio(), 8 * devicePixelRatio());
        pixmap.setDevicePixelRatio(devicePixelRatio());
        pixmap.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished before the pixmap is
            // handed to the label.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(GearChart::color(engine->gearNumber(index)));
            painter.drawEllipse(QRectF(0, 0, 8, 8));
        }
        dot->setPixmap(pixmap);
        h->addWidget(dot);
        h->addWidget(label(q(gearName(*engine, index)), TextStyle::caption, row, false, false));
        h->addWidget(label(q(ratioText(line.rpmPerMps, units)), TextStyle::caption, row, true, false));
        h->addStretch(1);
        if (line.pinned && line.offset) {
            auto* pin = new QLabel(row);
            pin->setPixmap(Symbols::tinted("pin.fill", Colors::secondary()).pixmap(10, 10));
            pin->setToolTip(QStringLiteral("Pinned: Gear Here Is…"));
            h->addWidget(pin);
        }
        h->addWidget(label(q(lineNote(*engine, line)), TextStyle::caption, row, true, false));
        rows_->addWidget(row);
    }

    const auto fit = engine->gearFit();
    fit_->parentWidget()->setVisible(fit.has_value());
    if (fit) {
        // Only a shifted fit or no fit gets the warning triangle in orange; any other kind gets
        // the quiet check mark.
        const bool warn = fit->kind == GearFit::Kind::shifted || fit->kind == GearFit::Kind::noFit;
        fit_->setText(q(fit->text()));
        setSymbol(fitSymbol_, warn ? "exclamationmark.triangle" : "checkmark.circle",
                  warn ? Colors::orange() : Colors::secondary());
    }
    explanation_->setText(q(gearsExplanation(*engine)));
    // Saving needs both an editable state and a ride that taught something; either one missing
    // disables the button.
    save_->setEnabled(context_.state->ready() && engine->learnedRide().has_value());
    save_->setToolTip(q(saveGearsHelp(*engine)));
}

// MARK: Settings

EngineSettingsSection::EngineSettingsSection(EngineSectionContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    // Set on the section so that controls below without a font of their own inherit it.
    setFont(styledFont(TextStyle::callout));
    auto* layout = column(this, 10);
    layout->addWidget(title(QStringLiteral("Reading"), this));

    rangeRow_ = new QWidget(this);
    auto* range = new QHBoxLayout(rangeRow_);
    range->setContentsMargins(0, 0, 0, 0);
    range->setSpacing(4);
    range->addWidget(label(QStringLiteral("RPM range"), TextStyle::caption, rangeRow_, false, false));
    range->addStretch(1);
    idle_ = new QLineEdit(rangeRow_);
    idle_->setObjectName(QStringLiteral("Idle"));
    idle_->setPlaceholderText(QStringLiteral("Idle"));
    idle_->setFixedWidth(56);
    idle_->setAlignment(Qt::AlignRight);
    max_ = new QLineEdit(rangeRow_);
    max_->setObjectName(QStringLiteral("Max"));
    max_->setPlaceholderText(QStringLiteral("Max"));
    max_->setFixedWidth(62);
    max_->setAlignment(Qt::AlignRight);
    range->addWidget(idle_);
    range->addWidget(new QLabel(QStringLiteral("–"), rangeRow_));
    range->addWidget(max_);
    layout->addWidget(rangeRow_);
    // Waits for Return or loss of focus: checking at each key would try 1, 12 and 120 on the way
    // to 1200.
    connect(idle_, &QLineEdit::editingFinished, this, [this] { rangeTyped(idle_, true); });
    connect(max_, &QLineEdit::editingFinished, this, [this] { rangeTyped(max_, false); });

    layout->addWidget(sliderBlock(QStringLiteral("Responsive"), QStringLiteral("Smooth"),
                                  QStringLiteral("How quickly the RPM may change. Smooth rides over brief "
                                                 "misreadings; responsive follows fast blips."),
                                  0));
    layout->addWidget(sliderBlock(QStringLiteral("Sound"), QStringLiteral("Gears"),
                                  QStringLiteral("When the sound and the gear lines disagree, which wins. Gears fixes "
                                                 "readings at double the real RPM."),
                                  1));
    layout->addWidget(sliderBlock(QStringLiteral("Clearest"), QStringLiteral("More readings"),
                                  QStringLiteral("How clearly the engine must be heard to count. More readings fills "
                                                 "more of the ride but trusts weaker sound."),
                                  2));
    fill_ = checkRow(QStringLiteral("Fill in from gear and speed where it's hard to hear"), layout);
    talking_ = checkRow(QStringLiteral("Leave out people talking"), layout);
    // toggled also fires when code sets the box, which is why refresh blocks the signals of both
    // boxes.
    connect(fill_, &QCheckBox::toggled, this,
            [this](bool on) { context_.state->editTuning([on](EngineTuning& t) { t.fillFromGears = on; }); });
    connect(talking_, &QCheckBox::toggled, this,
            [this](bool on) { context_.state->editTuning([on](EngineTuning& t) { t.leaveOutTalking = on; }); });
    restore_ = new QPushButton(QStringLiteral("Restore Defaults"), this);
    restore_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(restore_);
    // Tuning and profile are worked on as copies, so the state is changed only after
    // restoreDefaults has finished with both.
    connect(restore_, &QPushButton::clicked, this, [this] {
        EngineTuning tuning = context_.state->tuning();
        auto profile = context_.state->profile();
        restoreDefaults(tuning, profile, context_.bikeChoices ? context_.bikeChoices() : std::vector<EngineProfile>{});
        context_.state->setProfile(std::move(profile));
        context_.state->setTuning(std::move(tuning));
    });
}

QCheckBox* EngineSettingsSection::checkRow(const QString& text, QVBoxLayout* layout) {
    // A check box's own text never wraps; the inspector is narrow, so the text is a wrapping label beside it
    // that toggles the box when clicked.
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto* box = new QCheckBox(row);
    box->setAccessibleName(text);
    auto* caption = new QLabel(text, row);
    caption->setWordWrap(true);
    caption->installEventFilter(this);
    // The event filter finds the box through this property, so the name must be the same in both
    // places. The pointer is stored as QObject* because the filter reads that type back and casts
    // it.
    caption->setProperty("toggles", QVariant::fromValue(static_cast<QObject*>(box)));
    h->addWidget(box, 0, Qt::AlignTop);
    h->addWidget(caption, 1);
    layout->addWidget(row);
    return box;
}

// Makes a caption behave like its check box: the toggle sends the same signal as a click on the
// box, so the edit takes the same path. Objects without the property give a null cast and fall
// through to the base class.
bool EngineSettingsSection::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (auto* box = qobject_cast<QCheckBox*>(watched->property("toggles").value<QObject*>())) {
            // toggle() would change a disabled box too, so that is checked here. The release is
            // consumed either way.
            if (box->isEnabled()) box->toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The index ties a slider to its tuning value: 0 is smoothing, 1 is gearTrust and 2 is readings.
// The values array in refresh must keep the same order. The low text names the end that writes 0
// and the high text the end that writes 1.
QWidget* EngineSettingsSection::sliderBlock(const QString& low, const QString& high, const QString& help, int index) {
    auto* block = new QWidget(this);
    block->setToolTip(help);
    auto* layout = column(block, 2);
    auto* slider = new QSlider(Qt::Horizontal, block);
    // Fine enough to read as continuous; the value written is the fraction.
    slider->setRange(0, 1000);
    sliders_[index] = slider;
    layout->addWidget(slider);
    auto* ends = new QHBoxLayout;
    ends->addWidget(label(low, TextStyle::caption2, block, true, false));
    ends->addStretch(1);
    ends->addWidget(label(high, TextStyle::caption2, block, true, false));
    layout->addLayout(ends);
    // Position 250 writes 0.25. The signal comes during a drag as well, so the tuning follows the
    // slider continuously.
    connect(slider, &QSlider::valueChanged, this, [this, index](int value) {
        const double fraction = value / 1000.0;
        context_.state->editTuning([&](EngineTuning& t) {
            (index == 0 ? t.smoothing : index == 1 ? t.gearTrust : t.readings) = fraction;
        });
    });
    return block;
}

// Unreadable text and a number that withRange turns down end up in the same branch, so the field
// never keeps a value the profile does not have. Without a profile there is no range to change.
void EngineSettingsSection::rangeTyped(QLineEdit* field, bool idle) {
    const auto& profile = context_.state->profile();
    if (!profile) return;
    const auto value = readPlainNumber(field->text());
    const auto changed = value ? withRange(*profile, idle ? RangeEnd::idle : RangeEnd::top, *value) : std::nullopt;
    if (changed) {
        // The field is not rewritten here; refresh puts the profile's number in once the field has
        // lost focus.
        context_.state->setProfile(changed);
    } else {
        // Refused: the field shows the range that stands.
        field->setText(plainNumber(idle ? profile->idleRPM : profile->maxRPM));
    }
}

// Copies profile and tuning into the controls without causing edits. It may run while the rider is
// still typing or dragging, so controls in use keep what they show.
void EngineSettingsSection::refresh(const EngineAnalysis& engine) {
    const auto& profile = context_.state->profile();
    const EngineTuning& tuning = context_.state->tuning();
    rangeRow_->setVisible(profile.has_value());
    if (profile) {
        // A focused field is skipped, or a redraw in the middle of typing would wipe the digits
        // entered so far.
        if (!idle_->hasFocus()) idle_->setText(plainNumber(profile->idleRPM));
        if (!max_->hasFocus()) max_->setText(plainNumber(profile->maxRPM));
    }
    const double values[3] = {tuning.smoothing, tuning.gearTrust, tuning.readings};
    for (int i = 0; i < 3; ++i) {
        // Without the blocker, setValue would send the rounded position back as an edit: 0.3337 is
        // shown at 334 and would be written as 0.334.
        const QSignalBlocker blocker(sliders_[i]);
        // While dragged the slider keeps its own position; the value it wrote is the tuning's.
        if (!sliders_[i]->isSliderDown())
            sliders_[i]->setValue(static_cast<int>(std::lround(std::clamp(values[i], 0.0, 1.0) * 1000)));
    }
    const bool hadSpeed = engine.hadSpeed();
    // Trust in the gears and filling in from them both need speed. Disabling the parent greys the
    // captions along with the control.
    sliders_[1]->parentWidget()->setEnabled(hadSpeed);
    fill_->parentWidget()->setEnabled(hadSpeed);
    {
        // The blockers end with this block, so the boxes send their signals again right after.
        const QSignalBlocker a(fill_);
        const QSignalBlocker b(talking_);
        fill_->setChecked(tuning.fillFromGears);
        talking_->setChecked(tuning.leaveOutTalking);
    }
    restore_->setEnabled(!tuning.hasDefaultSettings());
}

// MARK: Fixes

EngineFixesSection::EngineFixesSection(EngineSectionContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("fixes"));
    auto* layout = column(this, 8);
    layout->addWidget(title(QStringLiteral("Fixes"), this));
    rpmButton_ = new QPushButton(QStringLiteral("RPM Here Is…"), this);
    gearButton_ = new QToolButton(this);
    gearButton_->setText(QStringLiteral("Gear Here Is"));
    gearButton_->setPopupMode(QToolButton::InstantPopup);
    // Starts empty; the entries are made each time the menu is about to open.
    gearButton_->setMenu(new QMenu(gearButton_));
    inOutButton_ = new QToolButton(this);
    inOutButton_->setText(QStringLiteral("In–Out"));
    inOutButton_->setPopupMode(QToolButton::InstantPopup);
    inOutButton_->setMenu(new QMenu(inOutButton_));
    for (QWidget* w : std::initializer_list<QWidget*>{rpmButton_, gearButton_, inOutButton_}) {
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The row, or "RPM Here Is…" and "Gear Here Is" with "In–Out" below when the row does not fit: the
    // shown arrangement takes the three controls over.
    auto* fitting = new FittingRow(this);
    auto* wide = new QWidget;
    auto* narrow = new QWidget;
    auto* wideRow = new QHBoxLayout(wide);
    wideRow->setContentsMargins(0, 0, 0, 0);
    auto* narrowColumn = new QVBoxLayout(narrow);
    narrowColumn->setContentsMargins(0, 0, 0, 0);
    narrowColumn->setSpacing(6);
    auto* narrowRow = new QHBoxLayout;
    narrowColumn->addLayout(narrowRow);
    wideRow->addWidget(rpmButton_);
    wideRow->addWidget(gearButton_);
    wideRow->addWidget(inOutButton_);
    wideRow->addStretch(1);
    // The narrow arrangement gets copies of the controls' places: stand-ins that press the real ones.
    auto* rpmNarrow = new QPushButton(rpmButton_->text(), narrow);
    auto* gearNarrow = new QToolButton(narrow);
    gearNarrow->setText(gearButton_->text());
    gearNarrow->setPopupMode(QToolButton::InstantPopup);
    // Both arrangements open the very same menu, so it is filled in one place. The menu stays
    // owned by the first button, as setMenu does not take ownership.
    gearNarrow->setMenu(gearButton_->menu());
    auto* inOutNarrow = new QToolButton(narrow);
    inOutNarrow->setText(inOutButton_->text());
    inOutNarrow->setPopupMode(QToolButton::InstantPopup);
    inOutNarrow->setMenu(inOutButton_->menu());
    narrowRow->addWidget(rpmNarrow);
    narrowRow->addWidget(gearNarrow);
    narrowRow->addStretch(1);
    narrowColumn->addWidget(inOutNarrow);
    // Goes through the real button's click, so one handler serves both arrangements.
    connect(rpmNarrow, &QPushButton::clicked, rpmButton_, &QPushButton::click);
    narrowGear_ = gearNarrow;
    narrowInOut_ = inOutNarrow;
    fitting->addVariant(wide);
    fitting->addVariant(narrow);
    buttons_ = fitting;
    layout->addWidget(fitting);
    hint_ =
        label(QStringLiteral("Pin the RPM at the playhead where it's wrong (it follows through), say which gear you "
                             "were in (the other gears are numbered from it), or mark a stretch between In and "
                             "Out as no engine or a known gear."),
              TextStyle::caption, this, true);
    layout->addWidget(hint_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    layout->addLayout(rows_);
    note_ = label({}, TextStyle::caption, this);
    setColor(note_, Colors::orange());
    auto* noteSymbol = new QLabel(this);
    setSymbol(noteSymbol, "exclamationmark.triangle", Colors::orange());
    layout->addWidget(symbolRow(note_, noteSymbol, this));
    connect(rpmButton_, &QPushButton::clicked, this, [this] { openPinEditor(); });
    // Opening either menu rebuilds both, from the playhead and the In and Out marks as they are at
    // that moment.
    connect(gearButton_->menu(), &QMenu::aboutToShow, this, [this] { buildMenus(); });
    connect(inOutButton_->menu(), &QMenu::aboutToShow, this, [this] { buildMenus(); });
}

// Reads the labels themselves, so the texts are those on screen since the latest refresh, in row
// order.
std::vector<QString> EngineFixesSection::rowTexts() const {
    std::vector<QString> texts;
    for (const QLabel* l : rowLabels_) texts.push_back(l->text());
    return texts;
}

// Each action carries by value the times, gear and line it was built with, so choosing it applies
// to what the menu showed, even if the playhead, the marks or the analysis change while it is
// open.
void EngineFixesSection::buildMenus() {
    const auto engine = context_.state->item()->engine();
    if (!engine) return;
    const double playhead = context_.playhead ? context_.playhead() : 0;
    const UnitSystem units = context_.state->model().overlay().units;

    QMenu* gears = gearButton_->menu();
    gears->clear();
    // With no gear line at the playhead the menu stays empty; refresh disables the buttons in that
    // case.
    if (const auto line = lineAtPlayhead(*engine, playhead)) {
        gears->addSection(q(gearPinMenuHeader(*engine, *line, playhead, units)));
        // The line is copied because the analysis is held only for the length of this method,
        // while the actions live until the menu is next cleared.
        const GearLine gearLine = engine->lines[static_cast<size_t>(*line)];
        // Gears count from 1, and the last choice is included: with 6 choices the menu runs from
        // 1st to 6th.
        for (int gear = 1; gear <= gearChoices(*engine); ++gear) {
            gears->addAction(q(ordinal(gear)), this, [this, gear, gearLine, playhead] {
                context_.state->editTuning([&](EngineTuning& t) { addGearPin(t, playhead, gear, gearLine); });
            });
        }
    }

    QMenu* inOut = inOutButton_->menu();
    inOut->clear();
    const auto item = context_.state->item();
    const double start = item->clipStart();
    const double end = item->clipEnd();
    // A span with neither gear nor ratio is the one that marks no engine. It needs no speed, so it
    // is offered whether or not gear lines exist.
    inOut->addAction(QStringLiteral("No Engine In–Out"), this, [this, start, end] {
        context_.state->editTuning([&](EngineTuning& t) { addInOutSpan(t, start, end, std::nullopt, std::nullopt); });
    });
    if (engine->hadSpeed() && !engine->lines.empty()) {
        inOut->addSection(QStringLiteral("Gear In–Out"));
        for (size_t i = 0; i < engine->lines.size(); ++i) {
            const int index = static_cast<int>(i);
            // The span gets the gear's number along with the line's ratio, whereas the list index,
            // valid only for this analysis, is not stored.
            const int gear = engine->gearNumber(index);
            const double ratio = engine->lines[i].rpmPerMps;
            inOut->addAction(q(gearName(*engine, index)), this, [this, start, end, gear, ratio] {
                context_.state->editTuning([&](EngineTuning& t) { addInOutSpan(t, start, end, gear, ratio); });
            });
        }
    }
}

// Opens a popover to set the RPM at one moment. The number typed lives in the tab state, not only
// in the field, and becomes a pin in the tuning when confirmed. The playhead is read once, so the
// pin lands at the time in the title even if playback goes on.
void EngineFixesSection::openPinEditor() {
    const auto engine = context_.state->item()->engine();
    if (!engine) return;
    const double playhead = context_.playhead ? context_.playhead() : 0;
    context_.state->setPinRPM(pinEditorStart(*engine, playhead, context_.state->profile()));
    context_.state->setShowPin(true);
    // An earlier editor is deleted before the new one is made, so two can never write the same
    // pending RPM.
    if (editor_) delete editor_.data();
    auto* panel = new Popover(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = column(panel, 10);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(
        label(q("RPM at " + TimeFormat::clock(playhead, true)), TextStyle::headline, panel, false, false));
    auto* field = new QLineEdit(plainNumber(context_.state->pinRPM()), panel);
    field->setObjectName(QStringLiteral("RPM"));
    field->setPlaceholderText(QStringLiteral("RPM"));
    field->setFixedWidth(120);
    layout->addWidget(field);
    auto* help = label(QStringLiteral("Look for the RPM where the sound is clear nearby; the reading goes through this "
                                      "point."),
                       TextStyle::caption, panel, true);
    help->setFixedWidth(220);
    layout->addWidget(help);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    auto* pin = new QPushButton(QStringLiteral("Pin"), panel);
    pin->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(pin);
    layout->addLayout(buttons);
    // Unreadable or empty text counts as 0 RPM, and canPinRPM then decides whether the Pin button
    // is enabled.
    const auto typed = [this, field, pin] {
        const auto value = readPlainNumber(field->text());
        context_.state->setPinRPM(value.value_or(0));
        pin->setEnabled(canPinRPM(context_.state->pinRPM()));
    };
    // Called once by hand: textEdited comes only from the rider's typing, so the button would
    // otherwise not reflect the suggested number.
    typed();
    // Checks again because Return in the field arrives here without passing through the Pin
    // button, disabled or not. The RPM is read before the edit, so the pin has the value last
    // typed.
    const auto add = [this, panel, playhead] {
        if (!canPinRPM(context_.state->pinRPM())) return;
        const double rpm = context_.state->pinRPM();
        context_.state->editTuning([&](EngineTuning& t) { addRPMPin(t, playhead, rpm); });
        panel->close();
    };
    connect(field, &QLineEdit::textEdited, this, typed);
    connect(field, &QLineEdit::returnPressed, this, add);
    connect(pin, &QPushButton::clicked, this, add);
    connect(cancel, &QPushButton::clicked, panel, &QWidget::close);
    // Tied to the popover's closing rather than to the buttons, so Pin and Cancel share one place
    // that clears the flag.
    connect(panel, &Popover::closed, this, [this] { context_.state->setShowPin(false); });
    editor_ = panel;
    panel->popup(rpmButton_);
    // Focus comes after the popover is shown, and the text is selected so that typing replaces the
    // suggestion.
    field->setFocus();
    field->selectAll();
}

// Runs on playhead moves as well as on changes to the reading, since the gear menu depends on the
// line under the playhead. The list of fixes is rebuilt on each of these calls.
void EngineFixesSection::refresh(const std::shared_ptr<const EngineAnalysis>& engine) {
    shown_ = engine;
    if (!engine) return;
    const EngineTuning& tuning = context_.state->tuning();
    const double playhead = context_.playhead ? context_.playhead() : 0;
    const auto line = lineAtPlayhead(*engine, playhead);
    for (QToolButton* button : {gearButton_, narrowGear_}) {
        button->setEnabled(line.has_value());
        button->setToolTip(q(gearPinMenuHelp(*engine, line.has_value())));
    }
    const auto item = context_.state->item();
    const bool inOut = hasInOut(item->clipStart(), item->clipEnd(), item->ride()->duration());
    for (QToolButton* button : {inOutButton_, narrowInOut_}) {
        button->setEnabled(inOut);
        button->setToolTip(inOut ? QStringLiteral("For the stretch between the In and Out marks")
                                 : QStringLiteral("Set In and Out around the stretch first"));
    }
    // The hint explains the three kinds of fix and goes away with the first fix of any kind.
    hint_->setVisible(tuning.pins.empty() && tuning.gearPins.empty() && tuning.spans.empty());

    clearLayout(rows_);
    // Both lists point into the rows just given up, so they are emptied before the new rows fill
    // them in step.
    removes_.clear();
    rowLabels_.clear();
    for (const FixRow& row : fixRows(tuning, *engine)) {
        auto* widget = new QWidget(this);
        auto* h = new QHBoxLayout(widget);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        auto* symbol = new QLabel(widget);
        symbol->setFixedWidth(16);
        symbol->setPixmap(
            Symbols::tinted(row.symbol, row.leftOut ? Colors::orange() : Colors::secondary()).pixmap(12, 12));
        h->addWidget(symbol);
        auto* text = label(q(row.text), TextStyle::caption, widget, row.leftOut, false);
        text->setFont(monospacedDigits(text->font()));
        h->addWidget(text);
        rowLabels_.push_back(text);
        h->addStretch(1);
        auto* remove = new QToolButton(widget);
        remove->setAutoRaise(true);
        remove->setIcon(Symbols::tinted("xmark.circle.fill", Colors::secondary()));
        remove->setToolTip(QStringLiteral("Remove this fix"));
        // A fix is removed by its id and not its row number, so the right one goes even if the
        // list has changed since the row was drawn.
        const base::Uuid id = row.id;
        connect(remove, &QToolButton::clicked, this,
                [this, id] { context_.state->editTuning([&](EngineTuning& t) { removeFix(t, id); }); });
        removes_.push_back(remove);
        h->addWidget(remove);
        rows_->addWidget(widget);
    }
    const bool showNote = gearPinNoteShown(tuning, *engine);
    note_->parentWidget()->setVisible(showNote);
    // The note is dereferenced on the word of gearPinNoteShown, which must therefore be true only
    // when the analysis has one.
    if (showNote) note_->setText(q(*engine->gearPinNote()));
}

}  // namespace quarrow::app
