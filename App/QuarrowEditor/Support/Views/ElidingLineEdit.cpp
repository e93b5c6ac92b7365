#include "Support/Views/ElidingLineEdit.h"

#include "Support/Views/MeasuredText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

// QLineEdit's own margins around its line of text, inside the style's contents rectangle.
constexpr int kHorizontalMargin = 2;

}  // namespace

ElidingLineEdit::ElidingLineEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { updateTip(); });
}

QRect ElidingLineEdit::lineRect() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const QFontMetrics metrics = fontMetrics();
    const int height = std::max(metrics.boundingRect(measurableText(text())).height(), metrics.height());
    // Centred as QLineEdit centres its line, so that the shortened text sits where the whole one would.
    return {contents.x() + kHorizontalMargin, contents.y() + (contents.height() - height + 1) / 2,
            contents.width() - 2 * kHorizontalMargin, height};
}

bool ElidingLineEdit::shortened() const {
    if (hasFocus() || text().isEmpty() || echoMode() != QLineEdit::Normal) return false;
    // As QLineEdit measures its line: the text's natural width and a pixel for the cursor.
    const int used = static_cast<int>(std::lround(QFontMetricsF(font()).horizontalAdvance(measurableText(text())))) + 1;
    return used > lineRect().width();
}

QString ElidingLineEdit::shownText() const {
    if (!shortened()) return text();
    return elidedText(fontMetrics(), text(), Qt::ElideRight, lineRect().width());
}

void ElidingLineEdit::setHelp(const QString& help) {
    help_ = help;
    updateTip();
}

void ElidingLineEdit::paintEvent(QPaintEvent* event) {
    // A hint is set without a signal; the paint that follows it brings the tooltip up to date.
    updateTip();
    if (!shortened()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect line = lineRect();
    const QString shown = shownText();
    // Placed as QLineEdit places a line that fits, by the field's alignment.
    const int used = static_cast<int>(std::lround(QFontMetricsF(font()).horizontalAdvance(shown))) + 1;
    int x = line.left();
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignRight) {
        x = line.left() + line.width() - used - 1;
    } else if (horizontal & Qt::AlignHCenter) {
        x = line.left() - (used - line.width()) / 2;
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QPoint(x, line.top() + fontMetrics().ascent()), shown);
}

void ElidingLineEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    updateTip();
}

void ElidingLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    updateTip();
    update();
}

void ElidingLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    updateTip();
    update();
}

void ElidingLineEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateTip();
}

void ElidingLineEdit::updateTip() {
    QString tip = help_;
    if (shortened()) {
        tip = measurableText(text());
        if (!help_.isEmpty()) tip += QLatin1Char('\n') + help_;
    } else if (text().isEmpty() && !placeholderText().isEmpty() &&
               fontMetrics().horizontalAdvance(measurableText(placeholderText())) > lineRect().width()) {
        // QLineEdit shortens a hint too long for it with "…" itself.
        tip = measurableText(placeholderText());
    }
    if (toolTip() != tip) setToolTip(tip);
}

}  // namespace quarrow::app
