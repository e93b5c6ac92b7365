#include "Inspectors/Views/PhotoTimingControls.h"

#include "Inspectors/PhotoEditing.h"
#include "Support/Views/Colors.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace quarrow::app {

namespace {
constexpr int kSliderScale = 100;  // slider steps per second: fine enough that a drag lands between halves
}

PhotoTimingControls::PhotoTimingControls(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto* title = new QLabel(tr("Show for"), this);
    Colors::dimText(title);
    row->addWidget(title);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("ShowForSlider"));
    slider_->setRange(static_cast<int>(photo::kShortest * kSliderScale),
                      static_cast<int>(photo::kLongest * kSliderScale));
    slider_->setMaximumWidth(260);
    slider_->setMinimumWidth(60);
    row->addWidget(slider_, 1);

    stepper_ = new QDoubleSpinBox(this);
    stepper_->setObjectName(QStringLiteral("ShowForStepper"));
    stepper_->setRange(photo::kShortest, photo::kLongest);
    stepper_->setSingleStep(photo::kStep);
    stepper_->setDecimals(1);
    stepper_->setSuffix(QStringLiteral(" s"));
    stepper_->setKeyboardTracking(false);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(font().pointSizeF());
    stepper_->setFont(digits);
    row->addWidget(stepper_);

    slowZoom_ = new QCheckBox(tr("Slow zoom"), this);
    slowZoom_->setToolTip(QString::fromUtf8(photo::kSlowZoomHelp));
    row->addWidget(slowZoom_);
    row->addStretch(1);

    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        Q_EMIT durationChanged(photo::snappedDuration(static_cast<double>(value) / kSliderScale));
    });
    connect(stepper_, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { Q_EMIT durationChanged(photo::snappedDuration(value)); });
    connect(slowZoom_, &QCheckBox::toggled, this, &PhotoTimingControls::slowZoomChanged);
    setDuration(4);
}

void PhotoTimingControls::setDuration(double seconds) {
    const QSignalBlocker sliderBlocker(slider_);
    const QSignalBlocker stepperBlocker(stepper_);
    slider_->setValue(static_cast<int>(std::lround(seconds * kSliderScale)));
    stepper_->setValue(seconds);
}

void PhotoTimingControls::setSlowZoom(bool on) {
    const QSignalBlocker blocker(slowZoom_);
    slowZoom_->setChecked(on);
}

}  // namespace quarrow::app
