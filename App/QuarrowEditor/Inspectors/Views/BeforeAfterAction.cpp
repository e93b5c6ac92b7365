/*
 * Joins the switch and the model's flag by a signal one way and an observer the other.
 */
#include "Inspectors/Views/BeforeAfterAction.h"

#include "ApplicationModel/AppModel.h"
#include "Support/Views/BeforeAfterToggle.h"

#include <QWidgetAction>

namespace quarrow::app {

QWidgetAction* makeBeforeAfterAction(AppModel& model, QWidget* owner) {
    auto* toggle = new BeforeAfterToggle(owner);
    QObject::connect(toggle, &BeforeAfterToggle::switched, owner, [&model](bool on) {
        // Ends the circle: a switch that only follows the flag finds it equal and writes nothing.
        if (model.beforeAfter() != on) model.setBeforeAfter(on);
    });
    const auto refresh = [&model, toggle] { toggle->setOn(model.beforeAfter()); };
    observe(&model, {AppModel::Field::beforeAfter}, toggle, refresh);
    // Gives the switch the flag's present state before the action is handed out.
    refresh();
    auto* action = new QWidgetAction(owner);
    action->setObjectName(QStringLiteral("BeforeAfterAction"));
    action->setDefaultWidget(toggle);
    return action;
}

}  // namespace quarrow::app
