#include "ActivitiesWorkspace/Views/ActivityTimeSheet.h"

#include "ActivitiesWorkspace/ActivityTimeRules.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "Platform/Foundation/Date.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/Typography.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace quarrow::app {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

void tint(QWidget* widget, const QColor& color) {
    QPalette shade = widget->palette();
    shade.setColor(QPalette::WindowText, color);
    widget->setPalette(shade);
}

// The picker holds the current zone's wall clock as plain fields (in Qt's UTC, which has no changes of its
// own), so that its times follow the same rules as every other local time of the program.
QDateTime wallClock(base::Date date) {
    const base::LocalDateTime clock = base::localTime(date).clock;
    return QDateTime(
        QDate(static_cast<int>(clock.year), static_cast<int>(clock.month), static_cast<int>(clock.day)),
        QTime(static_cast<int>(clock.hour), static_cast<int>(clock.minute), static_cast<int>(clock.second)), Qt::UTC);
}

// In the hour that a change back to winter time repeats, the clocks are read at `offset` where they are shown
// at it: a minute picked keeps the occurrence the start is on, and either can be reached.
std::optional<base::Date> instantOf(const QDateTime& picked, int offset) {
    const QDate date = picked.date();
    const QTime time = picked.time();
    return base::dateInTimeZone({date.year(), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                 static_cast<unsigned>(time.hour()), static_cast<unsigned>(time.minute()),
                                 static_cast<unsigned>(time.second())},
                                {}, offset);
}

}  // namespace

ActivityTimeSheet::ActivityTimeSheet(AppModel& model, std::shared_ptr<ActivityItem> item, QWidget* parent)
    : QDialog(parent), model_(model), item_(std::move(item)), shift_(item_->timeShift()) {
    setWindowTitle(QStringLiteral("Adjust Activity Time"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    keepOnScreen(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    QFont titleFont = styledFont(TextStyle::title3);
    titleFont.setBold(true);
    auto* title = new QLabel(QStringLiteral("Adjust Activity Time"), this);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* explanation = new QLabel(
        text("If the device or app recorded the wrong date or time zone, set when " + item_->activity()->name +
             " really started. Clips are lined up again (ones placed by hand stay put)."),
        this);
    explanation->setWordWrap(true);
    tint(explanation, Colors::secondary(palette()));
    layout->addWidget(explanation);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    pickerRow->addWidget(new QLabel(QStringLiteral("Started"), this));
    picker_ = new QDateTimeEdit(this);
    picker_->setTimeSpec(Qt::UTC);
    picker_->setCalendarPopup(true);
    // The locale's short date with hours and minutes: seconds belong to the shift buttons.
    picker_->setDisplayFormat(locale().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm"));
    connect(picker_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& picked) {
        const auto instant = instantOf(picked, base::localTime(this->start()).offsetSeconds);
        if (!instant) return;
        const base::Date start = pickedStart(this->start(), *instant);
        setShift(timeShift(start, item_->original()->start));
    });
    pickerRow->addWidget(picker_);
    pickerRow->addStretch(1);
    layout->addLayout(pickerRow);

    auto* shiftRow = new QHBoxLayout;
    shiftRow->setSpacing(6);
    auto* shiftTitle = new QLabel(QStringLiteral("Shift"), this);
    tint(shiftTitle, Colors::secondary(palette()));
    shiftRow->addWidget(shiftTitle);
    for (std::size_t i = 0; i < kTimeShiftSteps.size(); ++i) {
        const double step = kTimeShiftSteps[i];
        // Tool buttons: eight push buttons of the style's least width would not fit the sheet.
        auto* button = new QToolButton(this);
        button->setText(text(timeShiftLabel(step)));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFont(monospacedDigits(button->font()));
        // Steps are seconds between instants, so a day is 86,400 s even across a change of the clocks.
        connect(button, &QToolButton::clicked, this, [this, step] { setShift(shift_ + step); });
        shiftButtons_[i] = button;
        shiftRow->addWidget(button);
    }
    shiftRow->addStretch(1);
    layout->addLayout(shiftRow);

    auto* recordedRow = new QHBoxLayout;
    recordedRow->setSpacing(4);
    const QFont callout = monospacedDigits(styledFont(TextStyle::callout));
    auto* recorded = new QLabel(text(recordedAsText(item_->original()->start)), this);
    recorded->setFont(callout);
    recordedRow->addWidget(recorded);
    shiftText_ = new QLabel(this);
    shiftText_->setFont(callout);
    tint(shiftText_, Colors::secondary(palette()));
    recordedRow->addWidget(shiftText_);
    recordedRow->addStretch(1);
    layout->addLayout(recordedRow);

    auto* buttons = new QHBoxLayout;
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    reset_->setAutoDefault(false);
    connect(reset_, &QPushButton::clicked, this, [this] { setShift(0); });
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    apply_->setDefault(true);
    connect(apply_, &QPushButton::clicked, this, &ActivityTimeSheet::apply);
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    layout->addLayout(buttons);

    refresh();
}

base::Date ActivityTimeSheet::start() const { return item_->original()->start + shift_; }

void ActivityTimeSheet::setShift(double shift) {
    shift_ = shift;
    refresh();
}

void ActivityTimeSheet::refresh() {
    {
        const QSignalBlocker blocker(picker_);
        picker_->setDateTime(wallClock(start()));
    }
    const double value = shift();
    const auto shown = timeShiftText(value);
    shiftText_->setText(shown ? text(*shown) : QString());
    shiftText_->setVisible(shown.has_value());
    reset_->setEnabled(timeShiftShown(value));
}

void ActivityTimeSheet::apply() {
    // The model's re-dating outlives the sheet, which closes at once.
    ActivityLinks::of(model_).setTimeShift(item_, shift());
    accept();
}

}  // namespace quarrow::app
