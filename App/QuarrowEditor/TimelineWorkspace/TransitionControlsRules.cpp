/*
 * Resolves which transition a cut shows and words the texts of its chip and popover. Reads go
 * through `cut`, which falls back from the clip's own transition to the timeline's default. Writes
 * to single cuts go through TimelineSet, and the default is set on the model itself.
 */
#include "TimelineWorkspace/TransitionControlsRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/NumberText.h"

#include <cmath>

namespace quarrow::app::transitions {

Cut cut(const AppModel& model, std::size_t index) {
    Cut result;
    if (index < model.timeline().size()) result.own = model.timeline()[index].transition;
    result.effective = result.own.value_or(model.defaultTransition());
    return result;
}

std::string chipHelp(const AppModel& model, std::size_t index) {
    const Cut c = cut(model, index);
    return c.effective.summary() + (c.own ? "" : " (the default)") + " into clip " + std::to_string(index + 1) +
           ". Click to change.";
}

std::string popoverTitle(std::size_t index) {
    return "Clip " + std::to_string(index) + " → Clip " + std::to_string(index + 1);
}

std::string popoverState(const AppModel& model, std::size_t index) {
    return cut(model, index).own ? "This cut" : "Default";
}

std::string useDefaultHelp(const AppModel& model) {
    return "Back to the timeline's transition (" + model.defaultTransition().summary() + ")";
}

// Storing none for a value equal to the default lets the cut follow later changes of the default.
void write(AppModel& model, std::size_t index, const ClipTransition& value) {
    TimelineSet::of(model).setTransition(
        value == model.defaultTransition() ? std::nullopt : std::optional<ClipTransition>(value), index);
}

void useDefault(AppModel& model, std::size_t index) { TimelineSet::of(model).setTransition(std::nullopt, index); }

void useForAllCuts(AppModel& model, std::size_t index) {
    // The own transition has to be read before the reset, which clears it. Without one the default
    // stays as it is.
    if (const auto own = cut(model, index).own) model.setDefaultTransition(*own);
    TimelineSet::of(model).resetTransitions();
}

std::optional<ClipTransition> pick(const ClipTransition& shown, TransitionKind kind) {
    if (shown.kind() == kind) return std::nullopt;
    return ClipTransition(kind);
}

// The kind is kept and only the length rounds: 1.26 becomes 12.6, then 13, then 1.3 s.
ClipTransition withLength(const ClipTransition& shown, double seconds) {
    return ClipTransition(shown.kind(), std::round(seconds * 10) / 10);
}

std::string lengthLabel(double seconds) { return base::formatted("Length %.1f s", seconds); }

}  // namespace quarrow::app::transitions
