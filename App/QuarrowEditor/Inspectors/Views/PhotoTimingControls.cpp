/*
 * Lays out a photo's timing editors and moves the zoom check box between two rows as the width
 * changes. User edits leave through the signals, durations first passing photo::snappedDuration;
 * values come in through the setters, which block the child widgets' signals so nothing echoes
 * back. An edit on the slider does not move the stepper, or the reverse: the two agree again once
 * the host calls setDuration with the new value.
 */
#include "Inspectors/Views/PhotoTimingControls.h"

#include "Inspectors/PhotoEditing.h"
#include "Support/Views/Colors.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include <cmath>

namespace quarrow::app {

namespace {
constexpr int kSliderScale = 100;  // slider steps per second: fine enough that a drag lands between halves
constexpr int kSpacing = 10;
// Used both as the slider's real minimum and in the width sums below, so the wrap decision matches
// what the layout can fit.
constexpr int kSliderMinimum = 60;
}  // namespace

PhotoTimingControls::PhotoTimingControls(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    row_ = new QHBoxLayout;
    row_->setSpacing(kSpacing);
    second_ = new QHBoxLayout;
    second_->setSpacing(kSpacing);
    column->addLayout(row_);
    column->addLayout(second_);
    QHBoxLayout* row = row_;

    auto* title = new QLabel(tr("Show for"), this);
    Colors::dimText(title);
    title_ = title;
    row->addWidget(title);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("ShowForSlider"));
    slider_->setRange(static_cast<int>(photo::kShortest * kSliderScale),
                      static_cast<int>(photo::kLongest * kSliderScale));
    slider_->setMaximumWidth(260);
    slider_->setMinimumWidth(kSliderMinimum);
    row->addWidget(slider_, 1);

    stepper_ = new QDoubleSpinBox(this);
    stepper_->setObjectName(QStringLiteral("ShowForStepper"));
    stepper_->setRange(photo::kShortest, photo::kLongest);
    stepper_->setSingleStep(photo::kStep);
    stepper_->setDecimals(1);
    stepper_->setSuffix(QStringLiteral(" s"));
    // Without this, typing 12 would report 1 on the way and the host would store it.
    stepper_->setKeyboardTracking(false);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(font().pointSizeF());
    stepper_->setFont(digits);
    row->addWidget(stepper_);

    slowZoom_ = new QCheckBox(tr("Slow zoom"), this);
    slowZoom_->setToolTip(QString::fromUtf8(photo::kSlowZoomHelp));
    row->addWidget(slowZoom_);
    row->addStretch(1);
    second_->addStretch(1);

    // The slider counts in hundredths, so position 437 goes to the snapping as 4.37 s.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        Q_EMIT durationChanged(photo::snappedDuration(static_cast<double>(value) / kSliderScale));
    });
    connect(stepper_, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { Q_EMIT durationChanged(photo::snappedDuration(value)); });
    connect(slowZoom_, &QCheckBox::toggled, this, &PhotoTimingControls::slowZoomChanged);
    setDuration(4);
}

int PhotoTimingControls::oneLineWidth() const {
    // Four items stand on the single line, hence three gaps.
    return title_->sizeHint().width() + kSliderMinimum + stepper_->sizeHint().width() + slowZoom_->sizeHint().width() +
           3 * kSpacing;
}

QSize PhotoTimingControls::minimumSizeHint() const {
    // Narrow enough for the wrapped form, so a tight column wraps the row instead of cutting it off.
    const int first = title_->sizeHint().width() + kSliderMinimum + stepper_->sizeHint().width() + 2 * kSpacing;
    return {std::max(first, slowZoom_->sizeHint().width()), QWidget::minimumSizeHint().height()};
}

void PhotoTimingControls::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(event->size().width());
}

void PhotoTimingControls::place(int width) {
    const bool wrap = width < oneLineWidth();
    // Acts only when the form flips, so a resize within one form leaves the layouts alone.
    if (wrap == wrapped_) return;
    wrapped_ = wrap;
    // The check box sits in just one of the rows; removing it from the other does nothing, so both
    // can be asked.
    row_->removeWidget(slowZoom_);
    second_->removeWidget(slowZoom_);
    if (wrap) {
        second_->insertWidget(0, slowZoom_);
    } else {
        // Index 3 follows the title, slider and stepper and precedes the trailing stretch; adding
        // a widget to the row shifts it.
        row_->insertWidget(3, slowZoom_);
    }
    updateGeometry();
}

void PhotoTimingControls::setDuration(double seconds) {
    const QSignalBlocker sliderBlocker(slider_);
    const QSignalBlocker stepperBlocker(stepper_);
    // Rounding matters: 4.35 * 100 comes out just under 435 in floating point, and a plain cast
    // would give 434.
    slider_->setValue(static_cast<int>(std::lround(seconds * kSliderScale)));
    stepper_->setValue(seconds);
}

void PhotoTimingControls::setSlowZoom(bool on) {
    const QSignalBlocker blocker(slowZoom_);
    slowZoom_->setChecked(on);
}

}  // namespace quarrow::app
