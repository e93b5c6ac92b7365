#pragma once

#include "QuarrowKit/Render/Transition.h"

#include <cstddef>
#include <optional>
#include <string>

namespace quarrow::app {

class AppModel;

/// The transition chips between the strip's cards, their popover and the kind-and-length picker, without
/// pixels. The cut into clip i (i ≥ 1) has the transition of clip i, or none for the timeline's default.
/// Every write goes straight into the model; there is no apply step. GUI thread only.
namespace transitions {

/// The cut's own transition and the one it shows. An index outside the timeline has no own transition.
struct Cut {
    std::optional<ClipTransition> own;
    ClipTransition effective;
};

Cut cut(const AppModel& model, std::size_t index);

/// "Dissolve 0.8 s (the default) into clip 3. Click to change."
std::string chipHelp(const AppModel& model, std::size_t index);
/// "Clip 2 → Clip 3" for the cut into the third clip.
std::string popoverTitle(std::size_t index);
/// "Default" or "This cut".
std::string popoverState(const AppModel& model, std::size_t index);
/// "Back to the timeline's transition (Dissolve 0.8 s)".
std::string useDefaultHelp(const AppModel& model);
inline constexpr const char* kUseForAllHelp = "Make this the transition at every cut";

/// The popover's picker wrote `value`: it becomes the cut's own, or the default again when it equals
/// the default.
void write(AppModel& model, std::size_t index, const ClipTransition& value);
/// "Use Default"; only offered while the cut has a transition of its own.
void useDefault(AppModel& model, std::size_t index);
/// "Use for All Cuts": the cut's own transition (if it has one) becomes the default, then every cut
/// takes the default.
void useForAllCuts(AppModel& model, std::size_t index);

/// A click on a kind: the kind at its standard length; none for the kind already shown.
std::optional<ClipTransition> pick(const ClipTransition& shown, TransitionKind kind);
/// The length slider wrote `seconds`: the shown kind at that length to the nearest tenth.
ClipTransition withLength(const ClipTransition& shown, double seconds);
/// "Length 1.3 s"; the fade control's label too.
std::string lengthLabel(double seconds);

}  // namespace transitions

}  // namespace quarrow::app
