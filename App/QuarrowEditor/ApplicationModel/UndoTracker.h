#pragma once

#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/ProjectSnapshot.h"
#include "QuarrowKit/Project/UndoHistory.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// Whole-project undo: the snapshot of what undo puts back, its restore, and the history that records a
/// step whenever edits of anything a snapshot reads (`fieldRole`, told by `EditWatch`) come to rest.
class UndoTracker final : public QObject, public ModelPart {
public:
    explicit UndoTracker(AppModel& model);
    ~UndoTracker() override;
    static UndoTracker& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// The undoable state now (selections, workspace and saved state are outside it).
    ProjectSnapshot undoSnapshot() const;
    /// Puts a snapshot back, writing only what differs (the timeline list always), then repairs the
    /// selections. Called by the history while it undoes or redoes.
    void restore(const ProjectSnapshot& snapshot);
    /// The project's undo history, made on first use: edits of anything a snapshot reads become one step
    /// once they rest for 0.3 s on the scheduler. Opening and New Project reset it.
    UndoHistory<ProjectSnapshot>& history();

    /// Shows `text` as the toast with Undo beside it, for 5 s: a step the caller has just made, which a click
    /// takes back. The offer goes with the toast, and as soon as anything an undo step records changes again, when
    /// Undo would take back something else; a message that only tells (a save) follows the text and leaves it.
    void offerUndo(std::string text);
    /// The toast's Undo: the step it told of, while the offer stands; nothing after it went.
    void undoFromToast();

    /// Opens one undo work bracket, closed when the last copy of the token goes, so every way out of a
    /// piece of work closes it. Leaving the project closes every open bracket; its token then closes nothing.
    std::shared_ptr<void> openWorkStep();
    /// Undo work brackets opened by import and alignment work and not yet closed.
    int openWorkStepsForTesting() const { return openWorkSteps_; }

    /// Rides and photos whose files turned out to hold other recordings than they were loaded from, set aside as
    /// kept entries: neither that nor any undo or redo puts them back. A step that holds one puts its id among the
    /// kept ones in its place, without its clips and titles. Forgotten when the project is replaced.
    void withhold(const std::vector<std::shared_ptr<RideItem>>& rides,
                  const std::vector<std::shared_ptr<PhotoItem>>& photos);

private:
    /// `snapshot` without the items withheld, their ids among the kept ones.
    ProjectSnapshot withheld(ProjectSnapshot snapshot) const;
    void restoreTimelines(const ProjectSnapshot& snapshot, const ProjectSnapshot& now);
    void restore(const ProjectSnapshot::RideState& state, const std::set<base::Uuid>& shifted);
    void restore(const ProjectSnapshot::PhotoState& state);
    void keepSelectionValid();

    AppModel& model_;
    std::unique_ptr<SettleTimer> settleTimer_;  // before the history, which waits on it
    std::unique_ptr<UndoHistory<ProjectSnapshot>> history_;
    int openWorkSteps_ = 0;
    // By the objects, not their ids: an item taken back later under the same id is the rider's again.
    std::vector<std::weak_ptr<RideItem>> withheldRides_;
    std::vector<std::weak_ptr<PhotoItem>> withheldPhotos_;
    std::uint64_t bracketEpoch_ = 0;  // moves on as the project is left, so the old project's tokens close nothing
};

}  // namespace quarrow::app
