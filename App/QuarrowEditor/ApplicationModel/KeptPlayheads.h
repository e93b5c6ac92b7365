#pragma once

#include "ApplicationModel/ModelPart.h"

#include <map>
#include <optional>

namespace quarrow::app {

class AppModel;

/// Where the previews stood when the project is read again from its folder (Rename, Copy Media into Project),
/// so that each starts there again rather than at 0:00. The previews note their playhead as it moves: a
/// timeline's under its id, a ride editor's under its ride's id. A ride is read again under a new id, so its
/// playhead is held by its place in the ride list, where the reopen puts it back. Each held playhead is
/// taken once, by the first preview of the same timeline or ride; the next project drops what is left.
class KeptPlayheads final : public ModelPart {
public:
    explicit KeptPlayheads(AppModel& model) : model_(model) {}
    static KeptPlayheads& of(const AppModel& model);

    void note(const Id& shown, double seconds) { noted_[shown] = seconds; }
    /// The playhead held for the timeline or ride `shown`, at most once.
    std::optional<double> take(const Id& shown);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

private:
    AppModel& model_;
    std::map<Id, double> noted_;
    std::map<Id, double> heldTimelines_;
    std::map<std::size_t, double> heldRides_;  // by place in the ride list
    bool reopening_ = false;
};

}  // namespace quarrow::app
