/*
 * Decides what the compare workspace shows and says, from the model or from values passed in. The
 * functions keep no state and change nothing, so a view has to ask again after a change.
 */
#include "CompareWorkspace/CompareViewRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/CompareAlignment.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Core/CountText.h"

namespace quarrow::app::compare {

// Counts the project's rides, not the chosen sides: with two rides and no pair chosen this is
// already false.
bool showsEmptyState(const AppModel& model) { return model.rides().size() < 2; }

bool showsMarkEditor(const AppModel& model, bool cropping) {
    // Cropping hides the editor without ending marking, so it comes back when cropping is over.
    return model.compareSync() == RideAlignment::Method::manual && model.compareMarking() && !cropping &&
           comparePairItems(model).has_value();
}

std::string rideEntryText(const RideItem& item) { return item.ride()->name() + "  " + item.dateText(); }

std::string markCountText(std::size_t count) { return countText(count, "mark"); }

std::string modeCaption(CompareMode mode) {
    return mode == CompareMode::race
               ? "Both start at the same trail point and play in real time. The gap shows who's ahead."
               : "Ride B is sped up / slowed down so both show the same spot on every frame — compare lines and "
                 "braking points.";
}

std::string sectionCaption(RideAlignment::Method sync) {
    return sync == RideAlignment::Method::manual
               ? "Section on ride A — drag on the graph to choose (it starts at most 3 s before mark 1)"
               : "Section on ride A — drag on the graph to choose";
}

StatusContent statusContent(const std::optional<RideAlignment>& alignment, bool aligning,
                            const std::optional<std::string>& error, UnitSystem units) {
    using Kind = StatusContent::Kind;
    // The order is the priority: an error hides everything else, and a run under way hides the
    // summary of the older alignment that is still held.
    if (error) return {Kind::error, "exclamationmark.triangle.fill", *error};
    if (aligning) return {Kind::aligning, "", "Aligning by GPS…"};
    if (alignment) {
        // Read from the alignment itself, since the model's Sync may already have been switched
        // while this one is still on show.
        const bool manual = alignment->method == RideAlignment::Method::manual;
        return {Kind::aligned, manual ? "flag.checkered" : "location.north.line.fill", alignment->summary(units)};
    }
    // Nothing to report: the default content stands for an empty status line.
    return {};
}

}  // namespace quarrow::app::compare
