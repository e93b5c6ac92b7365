/*
 * Draws a combo box in two steps, the frame from the style's own option and then the label with
 * its text already shortened. The same shortened text, compared with the full choice, decides
 * whether a tooltip is set, so it is refreshed on a new choice and on a resize.
 */
#include "Support/Views/ElidingMenu.h"

#include "Support/Views/MeasuredText.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace quarrow::app {

ElidingMenu::ElidingMenu(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentTextChanged, this, [this] { updateTip(); });
}

int ElidingMenu::textWidth() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // An icon takes its width and 4 pixels more: a field of 120 with a 16-pixel icon leaves 120 -
    // 20 - 2 = 98 for text.
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    // The style draws the text a pixel in from either side of its field.
    return field.width() - icon - 2;
}

QString ElidingMenu::shownText() const { return elidedText(fontMetrics(), currentText(), Qt::ElideRight, textWidth()); }

void ElidingMenu::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidingMenu::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    updateTip();
}

void ElidingMenu::updateTip() { setToolTip(shownText() != currentText() ? currentText() : QString()); }

}  // namespace quarrow::app
