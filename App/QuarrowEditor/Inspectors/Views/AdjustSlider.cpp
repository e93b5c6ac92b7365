/*
 * Keeps one adjustment both as a value and as whole ticks of a QSlider. A move by the user goes
 * from the slider's valueChanged through the tick conversion and the snapping into value_, then to
 * the text, then out through valueEdited. setValue goes the other way with the slider's signals
 * blocked, so an owner may answer valueEdited by calling setValue without starting a loop.
 */
#include "Inspectors/Views/AdjustSlider.h"

#include "Inspectors/AdjustEditing.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Support/Views/Colors.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace quarrow::app {
namespace {

// A string_view need not end in a zero, so its length is passed along.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

AdjustSlider::AdjustSlider(ImageAdjustments::Key key, QWidget* parent)
    : QWidget(parent),
      key_(key),
      title_(new QLabel(qText(base::title(key)), this)),
      valueText_(new QLabel(this)),
      slider_(new QSlider(Qt::Horizontal, this)) {
    setObjectName(qText(base::storedText(key)));
    setToolTip(qText(help(key)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(title_);
    row->addStretch(1);
    // Digits of one width, so the value does not shift while it is dragged.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(font().pointSizeF());
    valueText_->setFont(digits);
    valueText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(valueText_);
    column->addLayout(row);
    slider_->setRange(AdjustEditing::lowestTick(key), AdjustEditing::highestTick(key));
    // A page step is a twentieth of the range: 200 ticks give 10. A range under 20 ticks would
    // divide to 0 and make the page keys do nothing, hence the floor of 1.
    slider_->setPageStep(std::max(1, (slider_->maximum() - slider_->minimum()) / 20));
    column->addWidget(slider_);
    // QLabel has no signal for a double-click, so the title's events are read in eventFilter.
    title_->installEventFilter(this);

    // Connected after setRange, which moves the slider itself when 0 lies outside the range; that
    // must not count as an edit.
    connect(slider_, &QSlider::valueChanged, this, [this](int ticks) {
        const double value = AdjustEditing::snapped(key_, AdjustEditing::tickValue(key_, ticks));
        value_ = value;
        showValue();
        Q_EMIT valueEdited(value);
    });
    showValue();
}

void AdjustSlider::setValue(double value) {
    // Kept as given, even between two ticks; only the slider below takes the tick.
    value_ = value;
    // Unblocked, the slider would overwrite value_ with its tick's value and report an edit nobody
    // made.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(AdjustEditing::sliderTicks(key_, value));
    showValue();
}

void AdjustSlider::showValue() {
    valueText_->setText(QString::fromStdString(format(key_, value_)));
    // From the slider's own palette: the label's holds the shade it was given last.
    QPalette palette = valueText_->palette();
    palette.setColor(QPalette::WindowText,
                     value_ != 0 ? Colors::primary(this->palette()) : Colors::secondary(this->palette()));
    valueText_->setPalette(palette);
}

bool AdjustSlider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ && event->type() == QEvent::MouseButtonDblClick) {
        // setValue reports nothing, so the edit is emitted by hand, even when the value was 0
        // already.
        setValue(0);
        Q_EMIT valueEdited(0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quarrow::app
