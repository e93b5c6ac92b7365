/*
 * A checkable tool button that passes its own toggled signal on as switched, while setOn() changes
 * the check mark silently.
 */
#include "Support/Views/BeforeAfterToggle.h"

#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"

#include <QSignalBlocker>

namespace quarrow::app {

BeforeAfterToggle::BeforeAfterToggle(QWidget* window, QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setText(tr("Before/After"));
    setIcon(Symbols::icon("rectangle.split.2x1"));
    setToolTip(tr("Compare with the original picture: drag the divider (\\)"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::TabFocus);
    ShortcutAction::clicking(QKeySequence(Qt::Key_Backslash), this, window);
    connect(this, &QToolButton::toggled, this, &BeforeAfterToggle::switched);
}

void BeforeAfterToggle::setOn(bool on) {
    // Without the blocker, showing the model's value would emit switched and make the host write
    // that same value back to the model.
    const QSignalBlocker blocker(this);
    setChecked(on);
}

}  // namespace quarrow::app
