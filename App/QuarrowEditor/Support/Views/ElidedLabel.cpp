/*
 * Draws one line of text cut to the widget's current width. What is shown is not stored: painting
 * and the tooltip both work it out afresh from the text, elide mode, font and width. So a change
 * of text, font or width has to refresh the tooltip, and a change of text or font also has to
 * announce new size hints.
 */
#include "Support/Views/ElidedLabel.h"

#include "Support/Views/MeasuredText.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace quarrow::app {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    updateTip();
    update();
}

QString ElidedLabel::shownText() const { return elidedText(fontMetrics(), text_, mode_, width()); }

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(measurableText(text_, mode_)), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Room for three ellipses is the floor, but a text narrower than that asks only for its own
    // width, so short labels reserve no empty space.
    return {std::min(metrics.horizontalAdvance(measurableText(text_, mode_)),
                     metrics.horizontalAdvance(QStringLiteral("…")) * 3),
            metrics.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateTip();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateTip();
    }
}

void ElidedLabel::setHelp(const QString& help) {
    help_ = help;
    updateTip();
}

void ElidedLabel::updateTip() {
    // Comparing with the drawn text makes the tooltip depend on the width, which is why resizing
    // refreshes it too.
    const bool shortened = shownText() != text_;
    const QString full = measurableText(text_, mode_);
    if (help_.isEmpty()) {
        setToolTip(shortened ? full : QString());
    } else {
        setToolTip(shortened ? full + QLatin1Char('\n') + help_ : help_);
    }
}

}  // namespace quarrow::app
