/*
 * Builds the sheet that places a clip on an activity and keeps it in step with an
 * AlignSheetController. Most controls hand the controller a small function that edits its
 * AlignState; its changed signal then calls refresh, which writes the state back into the widgets.
 * The widgets are thus a picture of the state, and refresh blocks the signals of those it sets, or
 * showing a value would count as an edit. All widgets must exist before the first refresh, and
 * loading waits until the sheet is first shown. With no ride there is no controller, and little
 * but the title, Cancel and Done remains.
 */
#include "ActivitiesWorkspace/Views/AlignSheet.h"

#include "ActivitiesWorkspace/AlignSheetController.h"
#include "ActivitiesWorkspace/Views/AlignCharts.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/DateWithSeconds.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "Support/Observable.h"
#include "Support/Views/Colors.h"
#include "Support/Views/EntryMenu.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quarrow::app {

namespace {

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// Writes the colour for a style sheet with its opacity, which QColor::name() leaves out by
// default. The number keeps its decimal point in every locale, because a plain %4 isn't localised.
QString rgba(const QColor& color, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha, 0, 'f', 2);
}

void tint(QWidget* widget, const QColor& color) {
    QPalette shade = widget->palette();
    shade.setColor(QPalette::WindowText, color);
    shade.setColor(QPalette::Text, color);
    widget->setPalette(shade);
}

QLabel* caption(QWidget* parent, bool wrap = false) {
    auto* label = new QLabel(parent);
    label->setFont(styledFont(TextStyle::caption));
    label->setWordWrap(wrap);
    tint(label, Colors::secondary(parent->palette()));
    return label;
}

// The margins are set to zero because some of these layouts become the top layout of a widget,
// such as body_ or gpsChoice_, where the style's own margins would push the content out of line
// with the rest.
QVBoxLayout* column(int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

/// A capsule of the curve's colour before its title, laid straight into the legend's row so that a new title
/// resizes the row at once.
void addLegendEntry(QHBoxLayout* legend, const QColor& color, QLabel* title, QWidget* parent) {
    auto* entry = row(4);
    auto* swatch = new QFrame(parent);
    swatch->setFixedSize(14, 3);
    swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(color.name()));
    entry->addWidget(swatch, 0, Qt::AlignVCenter);
    entry->addWidget(title);
    legend->addLayout(entry);
}

}  // namespace

AlignSheet::AlignSheet(AppModel& model, std::shared_ptr<RideItem> ride, QWidget* parent)
    : QDialog(parent), model_(model), ride_(std::move(ride)) {
    setWindowTitle(QStringLiteral("Align Data"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(740);
    keepOnScreen(*this);
    if (ride_) controller_ = new AlignSheetController(model_, ride_, AlignerCalls::library(), longWorkLaunch(), this);
    build();
    // Connected after build, because refresh writes into the widgets that build makes.
    if (controller_) connect(controller_, &AlignSheetController::changed, this, &AlignSheet::refresh);
    // The picker lists the model's activities, so a change in them has to reach the sheet even
    // when the controller's state stays the same.
    observe(&model_, {AppModel::Field::activities}, this, [this] { refresh(); });
    refresh();
}

AlignSheet::~AlignSheet() = default;

void AlignSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A sheet can get more than one show event, for instance when it is hidden and shown again;
    // loaded_ keeps the later ones from loading a second time.
    if (loaded_ || !controller_) return;
    loaded_ = true;
    controller_->load();
}

// Makes each widget once and connects it, but leaves most texts, values and visibility to refresh.
// The handlers test controller_ because the widgets are built without a ride too.
void AlignSheet::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    // Header: title, clip name, status pill.
    auto* header = row(10);
    QFont titleFont = styledFont(TextStyle::title3);
    titleFont.setBold(true);
    auto* title = new QLabel(QStringLiteral("Align Data"), this);
    title->setFont(titleFont);
    header->addWidget(title);
    name_ = new QLabel(this);
    tint(name_, Colors::secondary(palette()));
    // The name takes all the spare width, which keeps the pill at the right edge.
    header->addWidget(name_, 1);
    pill_ = new QLabel(this);
    QFont pillFont = styledFont(TextStyle::caption);
    pillFont.setWeight(QFont::Medium);
    pill_->setFont(pillFont);
    header->addWidget(pill_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    // Holds everything that makes sense only with an activity, so that refresh can hide it in one
    // call. The footer stays outside, so the sheet can still be closed when there is none.
    body_ = new QWidget(this);
    auto* body = column(14);
    body_->setLayout(body);
    layout->addWidget(body_);
    noActivity_ = new QLabel(QStringLiteral("Import a FIT, GPX or TCX file first."), this);
    tint(noActivity_, Colors::secondary(palette()));
    layout->addWidget(noActivity_);

    // The activity picker.
    auto* pickerRow = row(8);
    pickerRow->addWidget(new QLabel(QStringLiteral("Activity"), body_));
    picker_ = new QComboBox(body_);
    // The box grows with its longest entry; the limit keeps a long activity name from outgrowing
    // the sheet's fixed width.
    picker_->setMaximumWidth(380);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated is sent for a choice by the user and not for a change made in code, so filling the
    // list in refresh chooses nothing.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (!controller_ || index < 0) return;
        if (const auto id = base::Uuid::parse(picker_->itemData(index).toString().toStdString())) {
            controller_->chooseActivity(*id);
        }
    });
    pickerRow->addWidget(picker_);
    pickerRow->addStretch(1);
    body->addLayout(pickerRow);

    // Overview.
    auto* overview = column(4);
    auto* overviewRow = row(8);
    overviewCaption_ = caption(body_);
    overviewRow->addWidget(overviewCaption_);
    overviewRow->addStretch(1);
    overviewDate_ = caption(body_);
    // Digits of equal width keep the date from jittering while a drag changes it.
    overviewDate_->setFont(monospacedDigits(overviewDate_->font()));
    overviewRow->addWidget(overviewDate_);
    overview->addLayout(overviewRow);
    overview_ = new OverviewChart(body_);
    overview_->setCursor(Qt::OpenHandCursor);
    connect(overview_, &OverviewChart::dragChanged, this, [this](double startX, double translationX) {
        const auto activity = controller_ ? controller_->activity() : nullptr;
        if (!activity) return;
        // Read at the time of the drag: during build the chart has not been laid out yet, and the
        // user may since have picked an activity of another length.
        const double width = overview_->width(), span = activity->activity()->duration();
        const double clip = controller_->clipDuration();
        // The function holds these locals by reference, so edit has to run it before it returns.
        controller_->edit([&](AlignState& s) { overviewDrag(s, startX, translationX, width, span, clip); });
    });
    connect(overview_, &OverviewChart::dragEnded, this, [this] {
        if (controller_) controller_->edit([](AlignState& s) { dragEnded(s); });
    });
    overview->addWidget(overview_);
    body->addLayout(overview);

    // Detail.
    auto* detail = column(4);
    auto* legend = row(14);
    cameraLegend_ = caption(body_);
    activityLegend_ = caption(body_);
    addLegendEntry(legend, cameraCurveColor(), cameraLegend_, body_);
    addLegendEntry(legend, activityCurveColor(), activityLegend_, body_);
    legend->addStretch(1);
    auto* hint = new QLabel(QStringLiteral("Drag the green line to fine-tune"), body_);
    hint->setFont(styledFont(TextStyle::caption));
    tint(hint, Colors::tertiary(palette()));
    legend->addWidget(hint);
    detail->addLayout(legend);
    detail_ = new DetailChart(body_);
    detail_->setCursor(Qt::SizeHorCursor);
    connect(detail_, &DetailChart::dragChanged, this, [this](double translationX) {
        if (!controller_) return;
        const double width = detail_->width(), clip = controller_->clipDuration();
        controller_->edit([&](AlignState& s) { detailDrag(s, translationX, width, clip); });
    });
    connect(detail_, &DetailChart::dragEnded, this, [this] {
        if (controller_) controller_->edit([](AlignState& s) { dragEnded(s); });
    });
    detail->addWidget(detail_);
    explanation_ = caption(body_, true);
    detail->addWidget(explanation_);
    body->addLayout(detail);

    // Offset controls: steps, slider, steps; the readout below.
    auto* controls = column(8);
    auto* steps = row(6);
    const auto addStep = [&](double step) {
        auto* button = new QToolButton(body_);
        button->setText(text(stepLabel(step)));
        button->setToolTip(text(stepTooltip(step)));
        button->setFont(monospacedDigits(button->font()));
        // Keeps its own copy of the step, because the click comes long after the loop that passed
        // it in.
        connect(button, &QToolButton::clicked, this, [this, step] {
            if (controller_) controller_->edit([step](AlignState& s) { nudge(s, step); });
        });
        steps->addWidget(button);
    };
    for (const double step : kStepsBefore) addStep(step);
    slider_ = new QSlider(Qt::Horizontal, body_);
    // QSlider holds whole numbers, so it counts in tenths: a value of 125 goes to the state as
    // 12.5. The range and value set in refresh must use the same unit.
    connect(slider_, &QSlider::valueChanged, this, [this](int tenths) {
        if (controller_) controller_->edit([tenths](AlignState& s) { sliderMoved(s, tenths / 10.0); });
    });
    steps->addWidget(slider_, 1);
    for (const double step : kStepsAfter) addStep(step);
    controls->addLayout(steps);
    auto* readoutRow = row(6);
    const QFont callout = monospacedDigits(styledFont(TextStyle::callout));
    readout_ = new QLabel(body_);
    readout_->setFont(callout);
    readoutRow->addWidget(readout_);
    difference_ = new QLabel(body_);
    difference_->setFont(callout);
    tint(difference_, Colors::secondary(palette()));
    readoutRow->addWidget(difference_);
    readoutRow->addStretch(1);
    controls->addLayout(readoutRow);
    body->addLayout(controls);

    // The GPS choice.
    gpsChoice_ = new QWidget(body_);
    auto* gps = column(2);
    gpsChoice_->setLayout(gps);
    gpsToggle_ = new QCheckBox(gpsChoice_);
    // toggled is sent by setChecked as well as by a click, so refresh has to set the box under a
    // QSignalBlocker. The same goes for the clock and also-move boxes below.
    connect(gpsToggle_, &QCheckBox::toggled, this, [this](bool on) {
        if (controller_) controller_->edit([on](AlignState& s) { s.useActivityGPS = on; });
    });
    gps->addWidget(gpsToggle_);
    gpsCaption_ = caption(gpsChoice_, true);
    gps->addWidget(gpsCaption_);
    body->addWidget(gpsChoice_);

    // The clock fix.
    clockFix_ = new QFrame(body_);
    // The name limits the style to this frame. QLabel is a QFrame too, so a plain QFrame rule
    // would also give the caption inside its own background and rounded corners.
    clockFix_->setObjectName(QStringLiteral("ClockFix"));
    clockFix_->setStyleSheet(QStringLiteral("QFrame#ClockFix { background: %1; border-radius: 8px; }")
                                 .arg(rgba(Colors::primary(palette()), 0.05)));
    auto* fix = column(4);
    fix->setContentsMargins(10, 10, 10, 10);
    clockFix_->setLayout(fix);
    clockToggle_ = new QCheckBox(clockFix_);
    connect(clockToggle_, &QCheckBox::toggled, this, [this](bool on) {
        if (controller_) controller_->edit([on](AlignState& s) { s.fixClock = on; });
    });
    fix->addWidget(clockToggle_);
    clockCaption_ = caption(clockFix_, true);
    fix->addWidget(clockCaption_);
    body->addWidget(clockFix_);

    // Footer: the place buttons, the also-move toggle, and the close buttons.
    footer_ = new QWidget(this);
    autoAlign_ = new QPushButton(Symbols::icon("wand.and.stars"), QStringLiteral("Auto-Align"), footer_);
    autoAlign_->setToolTip(QStringLiteral("Use the clocks, then match the camera's data to the activity's"));
    search_ = new QPushButton(Symbols::icon("magnifyingglass"), QStringLiteral("Search Whole Activity"), footer_);
    search_->setToolTip(
        QStringLiteral("Ignore both clocks and find the clip anywhere in the activity by its speed "
                       "or turns (for a camera or device with the wrong date)"));
    connect(autoAlign_, &QPushButton::clicked, this, [this] {
        if (controller_) controller_->place(PlaceMode::automatic);
    });
    connect(search_, &QPushButton::clicked, this, [this] {
        if (controller_) controller_->place(PlaceMode::search);
    });
    spinner_ = new QProgressBar(footer_);
    // A range from 0 to 0 makes the bar a busy indicator without a percentage; refresh shows it
    // while the controller is working.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(40, 8);
    alsoMove_ = new QCheckBox(footer_);
    alsoMove_->setToolTip(text(kAlsoMoveTooltip));
    connect(alsoMove_, &QCheckBox::toggled, this, [this](bool on) {
        if (controller_) controller_->edit([on](AlignState& s) { s.shiftOthers = on; });
    });
    unlink_ = new QPushButton(QStringLiteral("Unlink"), footer_);
    tint(unlink_, Colors::red());
    // A push button draws its title in the ButtonText role, which tint doesn't set.
    QPalette unlinkText = unlink_->palette();
    unlinkText.setColor(QPalette::ButtonText, Colors::red());
    unlink_->setPalette(unlinkText);
    connect(unlink_, &QPushButton::clicked, this, [this] {
        // The sheet closes when the controller calls back, not at the click, and Done works the
        // same way. The callback uses this sheet, so it must not run after the sheet is gone.
        if (controller_) controller_->unlink([this] { accept(); });
    });
    cancel_ = new QPushButton(QStringLiteral("Cancel"), footer_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    done_ = new QPushButton(QStringLiteral("Done"), footer_);
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, [this] {
        if (controller_) {
            controller_->done([this] { accept(); });
        } else {
            // Without a controller there is nothing to store, so Done simply closes the sheet.
            accept();
        }
    });
    // Push buttons in a dialog are auto-default unless told otherwise, and one that has the focus
    // would then take the Enter key from Done.
    for (auto* button : {autoAlign_, search_, unlink_, cancel_}) button->setAutoDefault(false);
    layout->addWidget(footer_);
    arrangeFooter();
}

void AlignSheet::arrangeFooter() {
    // One row when everything shown fits the sheet's width; else the place buttons, the toggle and the close
    // buttons on rows of their own.
    const QWidget* parts[] = {autoAlign_, search_, spinner_, alsoMove_, unlink_, cancel_, done_};
    int wanted = 0, shown = 0;
    for (const QWidget* part : parts) {
        // Asks isHidden rather than isVisible: before the sheet is on screen none of its parts is
        // visible, though those not hidden will be.
        if (part->isHidden()) continue;
        wanted += part->sizeHint().width();
        ++shown;
    }
    // Adds the gaps of 10 between the parts, one fewer than there are parts. Five parts of 650 in
    // total need 690 and fit the 700 that a sheet of 740 leaves between its margins of 20; six
    // parts of 655 need 705 and go on several rows.
    wanted += 10 * std::max(shown - 1, 0);
    const bool oneRow = wanted <= width() - 40;
    // Refresh comes here on each change, so an arrangement that still holds is kept. The test for
    // a layout lets the first call through whatever footerInOneRow_ says.
    if (footer_->layout() && oneRow == footerInOneRow_) return;
    footerInOneRow_ = oneRow;
    // A widget takes a new layout only once the old one is deleted. The buttons survive this,
    // since they are children of footer_ and not of the layout.
    delete footer_->layout();
    if (oneRow) {
        auto* line = row(10);
        line->addWidget(autoAlign_);
        line->addWidget(search_);
        line->addWidget(spinner_, 0, Qt::AlignVCenter);
        line->addWidget(alsoMove_);
        line->addStretch(1);
        line->addWidget(unlink_);
        line->addWidget(cancel_);
        line->addWidget(done_);
        footer_->setLayout(line);
        return;
    }
    auto* rows = column(12);
    auto* place = row(16);
    place->addWidget(autoAlign_);
    place->addWidget(search_);
    place->addWidget(spinner_, 0, Qt::AlignVCenter);
    place->addStretch(1);
    rows->addLayout(place);
    rows->addWidget(alsoMove_);
    auto* close = row(16);
    close->addStretch(1);
    close->addWidget(unlink_);
    close->addWidget(cancel_);
    close->addWidget(done_);
    rows->addLayout(close);
    footer_->setLayout(rows);
}

void AlignSheet::refreshSeries() {
    const auto& s = controller_->state();
    // Refresh runs on each step of a drag, but the series are copied only when the signal is
    // another object. The reference and the kind are handed over along with it, so a change to
    // either reaches the chart only together with a new signal.
    if (s.signal.get() == shownSignal_) return;
    shownSignal_ = s.signal.get();
    const auto* camera = cameraSeries(s);
    detail_->setSeries(camera ? std::optional(*camera) : std::nullopt, s.reference, s.kind);
}

// Brings every widget in line with the state. It runs often, so costly parts such as the list and
// the series are renewed only when they differ. The order matters at the end: visibility first,
// then the footer, then the height.
void AlignSheet::refresh() {
    if (!controller_) {
        body_->hide();
        noActivity_->hide();
        for (auto* widget : std::initializer_list<QWidget*>{pill_, autoAlign_, search_, spinner_, alsoMove_, unlink_})
            widget->hide();
        return;
    }
    const AlignState& s = controller_->state();
    const auto activity = controller_->activity();

    name_->setText(text(ride_->ride()->name()));
    const QColor tone = pillTone(s) == PillTone::orange ? Colors::orange() : Colors::green();
    pill_->setText(text(statusText(s)));
    // The radius is half the pill's height, which is the text plus 3 px of padding above and
    // below: a text 14 high gives (14 + 6) / 2 = 10, so the ends are half circles.
    pill_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 3px 8px; }")
                             .arg(tone.name(), rgba(tone, 0.18))
                             .arg((pill_->fontMetrics().height() + 6) / 2));

    body_->setVisible(activity != nullptr);
    noActivity_->setVisible(activity == nullptr);
    if (activity) {
        const Activity& recording = *activity->activity();
        {
            const QSignalBlocker blocker(picker_);
            const auto& activities = model_.activities();
            // The list is filled again only when the number of activities, an id or a name
            // differs, so a drag doesn't rebuild it at each step. The loop stops as soon as same
            // is false, which also keeps activities[i] in range when the counts differ.
            bool same = picker_->count() == static_cast<int>(activities.size());
            for (int i = 0; same && i < picker_->count(); ++i) {
                same = picker_->itemData(i).toString().toStdString() == activities[i]->id().text() &&
                       picker_->itemText(i) == text(activities[i]->activity()->name);
            }
            if (!same) {
                picker_->clear();
                for (const auto& item : activities) {
                    picker_->addItem(text(item->activity()->name), text(item->id().text()));
                }
            }
            // An activity that isn't in the list gives an index of -1, which leaves the box
            // without a selection.
            picker_->setCurrentIndex(picker_->findData(text(activity->id().text())));
        }
        overviewCaption_->setText(text(overviewCaption(recording.duration())));
        // The offset is in seconds from the activity's start: a start of 10:00:00 and an offset of
        // 90 show 10:01:30.
        overviewDate_->setText(text(base::localizedDateWithSeconds(recording.start + s.offset)));
        overview_->setActivity(activity->activity());
        overview_->setClips(controller_->overviewClips());

        // The extension comes with its dot, so ".fit" becomes "FIT" in the legend, while a file
        // without one passes an empty text.
        std::string extension = activity->url().extension().string();
        if (!extension.empty()) extension.erase(0, 1);
        // The characters go through unsigned char because std::toupper is undefined for negative
        // values, which bytes outside ASCII have where char is signed.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        cameraLegend_->setText(text(cameraLegend(s.kind)));
        activityLegend_->setText(text(activityLegend(s.kind, extension)));
        refreshSeries();
        detail_->setPlace(s.offset, controller_->clipDuration());
        const auto line = explanation(s);
        explanation_->setVisible(line.has_value());
        if (line) {
            explanation_->setText(text(line->text));
            tint(explanation_, line->warning ? Colors::orange() : Colors::secondary(palette()));
        }

        {
            // The state can hold an offset finer than the slider's tenths. Without the blocker,
            // 12.34 would at best be set as 123 and come back through sliderMoved as 12.3, merely
            // by being shown.
            const QSignalBlocker blocker(slider_);
            const auto range = slider(s);
            slider_->setRange(range.minimum, range.maximum);
            slider_->setValue(range.value);
        }
        readout_->setText(text(readoutText(s.offset)));
        const auto difference = clockDifferenceText(s);
        difference_->setVisible(difference.has_value());
        if (difference) difference_->setText(text(*difference));

        // An activity without positions has no GPS to offer, so the whole choice goes. Otherwise
        // choice.toggle can hide the box alone and leave the caption to explain why.
        gpsChoice_->setVisible(recording.hasPosition());
        const auto& series = ride_->cameraRide()->series();
        const auto choice =
            gpsChoice(series && series->isValid(), activity->url().filename().string(), ride_->cameraGPSShare());
        gpsToggle_->setVisible(choice.toggle);
        {
            const QSignalBlocker blocker(gpsToggle_);
            gpsToggle_->setText(literalTitle(text(choice.label)));  // it names the activity file
            gpsToggle_->setChecked(s.useActivityGPS);
        }
        gpsCaption_->setText(text(choice.caption));

        // With no texts the frame is hidden and keeps its old ones, which are replaced before it
        // shows again.
        const auto fixTexts = clockFix(s, controller_->clockFacts(*activity));
        clockFix_->setVisible(fixTexts.has_value());
        if (fixTexts) {
            const QSignalBlocker blocker(clockToggle_);
            clockToggle_->setText(text(fixTexts->toggle));
            clockToggle_->setChecked(s.fixClock);
            clockCaption_->setText(text(fixTexts->caption));
        }
    }

    // Both place buttons are off while the controller works, so a second run can't be started from
    // here on top of the first.
    autoAlign_->setEnabled(!s.working && activity);
    search_->setEnabled(!s.working && activity);
    spinner_->setVisible(s.working);
    const auto alsoMove = alsoMoveText(s, controller_->others().size(), ride_->hasGPSClock());
    alsoMove_->setVisible(alsoMove.has_value());
    if (alsoMove) {
        const QSignalBlocker blocker(alsoMove_);
        alsoMove_->setText(text(*alsoMove));
        alsoMove_->setChecked(s.shiftOthers);
    }
    unlink_->setVisible(ride_->link().has_value());
    // Done needs a chosen activity; without one, Cancel is still there to leave by.
    done_->setEnabled(s.activityID.has_value());
    // Comes after every change of visibility above, since it measures the parts that are shown,
    // and before the height is taken, since the number of footer rows changes it.
    arrangeFooter();
    // Parts come and go with the state (the clock fix, the notes): the height follows, the width stays.
    // Laid out now, so that a changed text is never drawn in the width of the one before.
    layout()->activate();
    // Captions that wrap make the height depend on the width, so the layout is asked for the
    // height at the sheet's own width where it supports that.
    const int needed =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->totalSizeHint().height();
    // The height is limited to the room on the screen, so a need of 900 with room for 800 gives
    // 800. An unchanged height causes no resize.
    if (const int height = std::min(needed, roomOnScreen(*this).height()); height != this->height())
        resize(width(), height);
}

}  // namespace quarrow::app
