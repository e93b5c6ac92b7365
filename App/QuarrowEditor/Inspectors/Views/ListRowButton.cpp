/*
 * Draws a one-line list row with a symbol at the left, a caption at the right and the title in the
 * space between. showRow stores what to show and asks for a repaint, and paintEvent lays
 * everything out afresh from the stored values and the current size, leaving the symbol to
 * paintSymbol.
 */
#include "Inspectors/Views/ListRowButton.h"

#include "Support/Views/Colors.h"
#include "Support/Views/MeasuredText.h"
#include "Support/Views/Typography.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quarrow::app {

ListRowButton::ListRowButton(const QString& objectName, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(objectName);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint on enter and leave, which the hover fill in paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A font 20 pixels high gives a row of 30; the floor of 16 keeps small fonts at 26.
QSize ListRowButton::sizeHint() const { return {120, std::max(fontMetrics().height(), 16) + 10}; }

QSize ListRowButton::minimumSizeHint() const { return {60, sizeHint().height()}; }

void ListRowButton::showRow(const Row& row) {
    // An unchanged row costs no repaint. A change only in what paintSymbol draws isn't noticed
    // here.
    if (text() == row.title && caption_ == row.caption && selected_ == row.selected &&
        placeholder_ == row.placeholder && opacity_ == row.opacity)
        return;
    setText(row.title);
    setAccessibleName(row.title);
    caption_ = row.caption;
    selected_ = row.selected;
    placeholder_ = row.placeholder;
    opacity_ = row.opacity;
    update();
}

void ListRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Qt::transparent;
    // Selection wins over pressed and hover, so a selected row looks the same in all three.
    if (selected_) {
        fill = Colors::accent(palette());
        fill.setAlphaF(0.15f);
    } else if (isDown() || underMouse()) {
        fill = Colors::primary(palette());
        fill.setAlphaF(isDown() ? 0.10f : 0.05f);
    }
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(box, 5, 5);
        painter.fillPath(path, fill);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Colors::accent(palette()), 1.5));
        // The ring runs 1 pixel inside the edge; its 1.5 pixel pen reaches 0.75 outwards and isn't
        // clipped.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }

    // Set only now, so a faded row keeps its fill and focus ring at full strength.
    painter.setOpacity(opacity_);
    const int margin = 6;
    const int symbolBox = 18;
    const int symbolSide = 14;
    paintSymbol(painter,
                QRect(margin + (symbolBox - symbolSide) / 2, (height() - symbolSide) / 2, symbolSide, symbolSide));

    const QFont captionFont = monospacedDigits(styledFont(TextStyle::caption, font()));
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(caption_);
    const QRect captionRect(width() - margin - captionWidth, 0, captionWidth, height());
    painter.setFont(captionFont);
    painter.setPen(Colors::secondary(palette()));
    painter.drawText(captionRect, Qt::AlignVCenter | Qt::AlignRight, caption_);

    const int titleLeft = margin + symbolBox + 6;
    // At width 200 with a caption of 40, the caption starts at 154 and the title gets 154 - 8 - 30
    // = 116. The floor of 0 covers rows too narrow for both.
    const QRect titleRect(titleLeft, 0, std::max(0, captionRect.left() - 8 - titleLeft), height());
    painter.setFont(font());
    painter.setPen(placeholder_ ? Colors::secondary(palette()) : Colors::primary(palette()));
    // One line: a line break in a title read from a file shows as a space.
    QString line = measurableText(text());
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                     elidedText(fontMetrics(), line, Qt::ElideRight, titleRect.width()));
}

}  // namespace quarrow::app
