/*
 * Gives a button its yellow look through three channels: font, palette and style sheet.
 */
#include "RideEditor/Views/YellowButtonStyle.h"

#include "Support/Views/Typography.h"

#include <QAbstractButton>
#include <QPalette>

namespace quarrow::app {

// 0.8 of 255 is 204, the green value written out in the style sheet below; the two must change
// together.
QColor trimYellow() { return QColor::fromRgbF(1, 0.8f, 0); }

QColor yellowButtonText() { return Qt::black; }

void applyYellowButtonStyle(QAbstractButton& button) {
    QFont font = styledFont(TextStyle::callout, button.font());
    font.setWeight(QFont::DemiBold);
    button.setFont(font);
    QPalette palette = button.palette();
    for (const auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(role, yellowButtonText());
    button.setPalette(palette);
    // Alpha 191 of 255 is about 75 %, which lightens the pressed button.
    button.setStyleSheet(
        "QAbstractButton { color: black; background: rgb(255, 204, 0); border: none; border-radius: 6px;"
        " padding: 4px 14px; }"
        "QAbstractButton:pressed { background: rgba(255, 204, 0, 191); }");
}

}  // namespace quarrow::app
