/*
 * Switches a push button in or out of its dialog's default role and recolours it to match.
 */
#include "Support/Views/ReturnButton.h"

#include "Support/Views/Colors.h"

#include <QPalette>
#include <QPushButton>

namespace quarrow::app {

void setTakesReturn(QPushButton& button, bool takes) {
    button.setAutoDefault(false);
    button.setDefault(takes);
    if (!takes) {
        button.setPalette(QPalette());  // its dialog's own again
        return;
    }
    QPalette prominent = button.palette();
    // The disabled group keeps its colours, so a button that cannot be pressed is not filled with
    // the accent.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, Colors::accent(button.palette()));
        prominent.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button.setPalette(prominent);
}

}  // namespace quarrow::app
