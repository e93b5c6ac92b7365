/*
 * Records the model's project and restore counts as work starts, and compares both when asked
 * whether they still hold.
 */
#include "ApplicationModel/WorkOrigin.h"

#include "ApplicationModel/AppModel.h"

namespace quarrow::app {

WorkOrigin WorkOrigin::of(const AppModel& model) { return {model.projectGeneration(), model.restoreGeneration()}; }

bool WorkOrigin::holds(const AppModel& model) const {
    return projectGeneration == model.projectGeneration() && restoreGeneration == model.restoreGeneration();
}

}  // namespace quarrow::app
