#include "ApplicationModel/KeptPlayheads.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"

namespace quarrow::app {

KeptPlayheads& KeptPlayheads::of(const AppModel& model) { return model.part<KeptPlayheads>(); }

std::optional<double> KeptPlayheads::take(const Id& shown) {
    if (const auto timeline = heldTimelines_.find(shown); timeline != heldTimelines_.end()) {
        const double seconds = timeline->second;
        heldTimelines_.erase(timeline);
        return seconds;
    }
    const auto& rides = model_.rides();
    for (std::size_t i = 0; i < rides.size(); ++i) {
        if (rides[i]->id() != shown) continue;
        const auto ride = heldRides_.find(i);
        if (ride == heldRides_.end()) return std::nullopt;
        const double seconds = ride->second;
        heldRides_.erase(ride);
        return seconds;
    }
    return std::nullopt;
}

void KeptPlayheads::projectReplaced() {
    noted_.clear();
    // The reopen that follows a move is the same project read again: what was held waits for its previews.
    if (!reopening_) {
        heldTimelines_.clear();
        heldRides_.clear();
    }
    reopening_ = false;
}

void KeptPlayheads::projectMoved(const ProjectMove& move) {
    // Save As goes on with the project as it is; only a rename or a copy reads it again.
    if (move.kind == ProjectMove::Kind::saveAs) return;
    reopening_ = true;
    heldTimelines_.clear();
    heldRides_.clear();
    const auto& rides = model_.rides();
    for (const auto& [id, seconds] : noted_) {
        bool ride = false;
        for (std::size_t i = 0; i < rides.size() && !ride; ++i) {
            if (rides[i]->id() != id) continue;
            heldRides_[i] = seconds;
            ride = true;
        }
        if (!ride) heldTimelines_[id] = seconds;
    }
}

}  // namespace quarrow::app
