/*
 * Shows a fade's length as a switch with a slider under it, and reports the length the user asks
 * for. Input goes out as secondsChanged and leaves seconds_ alone; setSeconds is what changes it,
 * after which refresh sets both controls from it.
 */
#include "TimelineWorkspace/Views/FadeControl.h"

#include "TimelineWorkspace/FadeControlRules.h"
#include "TimelineWorkspace/TransitionControlsRules.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace quarrow::app {

FadeControl::FadeControl(const QString& title, double standard, QWidget* parent)
    : QWidget(parent), standard_(standard) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    toggle_ = new QCheckBox(title, this);
    column->addWidget(toggle_);
    lengthRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(lengthRow_);
    row->setContentsMargins(0, 0, 0, 0);
    lengthLabel_ = new QLabel(lengthRow_);
    slider_ = new QSlider(Qt::Horizontal, lengthRow_);
    slider_->setRange(fades::sliderTicks(fades::kLengthRange.lower), fades::sliderTicks(fades::kLengthRange.upper));
    slider_->setSingleStep(1);
    slider_->setPageStep(5);
    row->addWidget(lengthLabel_);
    row->addWidget(slider_, 1);
    column->addWidget(lengthRow_);
    // A click has already flipped the box when this runs. The refresh puts it back to what
    // seconds_ says, and it flips for good once the host answers the signal with setSeconds.
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) {
        refresh();  // the switch follows the bound length, never the click alone
        Q_EMIT secondsChanged(fades::switched(on, standard_));
    });
    connect(slider_, &QSlider::valueChanged, this,
            [this](int ticks) { Q_EMIT secondsChanged(fades::secondsOfTicks(ticks)); });
    refresh();
}

void FadeControl::setSeconds(double seconds) {
    seconds_ = seconds;
    refresh();
}

void FadeControl::refresh() {
    const bool on = fades::isOn(seconds_);
    {
        const QSignalBlocker blocker(toggle_);
        toggle_->setChecked(on);
    }
    lengthRow_->setVisible(on);
    lengthLabel_->setText(QString::fromStdString(transitions::lengthLabel(seconds_)));
    // With the fade off, 0 lies below the slider's range, so the slider rests at its lower end.
    // Unblocked, that move could emit secondsChanged and ask for a short fade.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(fades::sliderTicks(seconds_));
}

}  // namespace quarrow::app
