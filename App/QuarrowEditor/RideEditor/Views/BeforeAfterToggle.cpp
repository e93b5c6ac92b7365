/*
 * Keeps a checkable button and one model flag in step: a toggle writes the flag, and a change of
 * the flag runs refresh(), which sets the check mark.
 */
#include "RideEditor/Views/BeforeAfterToggle.h"

#include "ApplicationModel/AppModel.h"
#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"

#include <QSignalBlocker>

namespace quarrow::app {

BeforeAfterToggle::BeforeAfterToggle(AppModel& model, QWidget* window, QWidget* parent)
    : QToolButton(parent), model_(model) {
    setCheckable(true);
    setText(tr("Before/After"));
    setIcon(Symbols::icon("rectangle.split.2x1"));
    setToolTip(tr("Compare with the original picture: drag the divider (\\)"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::TabFocus);
    ShortcutAction::clicking(QKeySequence(Qt::Key_Backslash), this, window);
    connect(this, &QToolButton::toggled, this, [this](bool on) {
        if (model_.beforeAfter() != on) model_.setBeforeAfter(on);
    });
    observe(&model_, {AppModel::Field::beforeAfter}, this, [this] { refresh(); });
    // Takes over the flag's present value, which may already be on.
    refresh();
}

void BeforeAfterToggle::refresh() {
    // Without the blocker setChecked would emit toggled, and an update from the model would run
    // the handler that writes to it.
    const QSignalBlocker blocker(this);
    setChecked(model_.beforeAfter());
}

}  // namespace quarrow::app
