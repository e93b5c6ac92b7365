#pragma once

#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/ModelRecords.h"
#include "ApplicationModel/ProjectTimeline.h"
#include "ApplicationModel/TimelineSummary.h"
#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Audio/MusicSettings.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/Transition.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Rides/Montage/MontageSegment.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "Support/BackgroundTask.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

class AppModel;
class PhotoItem;
class RideItem;

/// What a toast says of a ride or photo removed with its clips: "Removed “Coast” and 2 clips", "Removed “Coast”".
std::string removedText(std::string_view name, std::size_t clips);

/// The project's timelines: the active one lives in the model's working fields, the others parked whole in
/// `timelines`. Their lengths and montage, the edits of the working timeline, switching and managing
/// timelines, the music of each, and taking sources out of all of them. Both the project files and every
/// workspace use it.
class TimelineSet final : public ModelPart {
public:
    explicit TimelineSet(AppModel& model);
    ~TimelineSet() override;
    static TimelineSet& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    // ── Lengths and montage segments ────────────────────────────────────────────────────────────────
    /// The play length of each clip of the active timeline.
    std::vector<double> timelineDurations() const;
    /// The play lengths of any timeline's clips: after their speed changes and, with a song whose cuts
    /// snap, moved onto its beats or bars.
    std::vector<double> durations(const std::vector<TimelineClip>& clips,
                                  const std::vector<ClipTransition>& transitions, const std::optional<MusicBed>& music,
                                  const MusicSettings& settings) const;
    /// One clip's length before beat snapping.
    double playLength(const TimelineClip& clip) const;
    /// The transition into each clip of the active timeline.
    std::vector<ClipTransition> workingTransitions() const;
    /// The montage segments of a timeline for an output size, one for each clip that `makesSegment`.
    std::vector<MontageSegment> segments(const ProjectTimeline& timeline, base::Size size) const;
    /// Whether a clip playing `length` seconds (its entry of `durations`) makes a montage segment, and so a
    /// picture lane of the built montage: its ride or photo is in the project and it plays longer than the
    /// montage builder's shortest clip. The builder drops the others without a word, so the lane lookup
    /// counts clips by this same rule.
    bool makesSegment(const TimelineClip& clip, double length) const;
    /// The project look laid over the ride's own settings.
    ImageAdjustments adjustments(const RideItem& ride) const;
    /// Builds the montage of a timeline at the preset's size and hands it to `done`: first waits for the
    /// horizon data its clips need, then builds on `longWork`. Fails with "Export failed: This timeline
    /// isn't in the project any more." or "Export failed: The timeline <name> is empty.", or with the
    /// builder's failure.
    void montage(const Id& timelineID, const ExportPreset& preset,
                 std::function<void(TaskResult<BuiltComposition>)> done);
    /// Reads the sensor data of the rides among `ids` whose horizon lock is on, one after another, and calls
    /// `done` when the last read has ended.
    void loadHorizons(const std::vector<Id>& ids, Done done);
    /// The clip count, length and preset of a timeline; 0 clips, 0 s and the default preset for an id that
    /// names none.
    TimelineSummary summary(const Id& timelineID) const;

    // ── Working timeline edits ──────────────────────────────────────────────────────────────────────
    /// The cuts after the first clip that have a transition of their own.
    int customTransitionCount() const;
    /// Adds the ride's In–Out range as a clip, after the selected clip or at the end, selects it and
    /// announces it.
    void addToTimeline(const std::shared_ptr<RideItem>& ride, bool afterSelected);
    /// Adds the photo as a clip at the end, selects it and announces it.
    void addToTimeline(const std::shared_ptr<PhotoItem>& photo);
    /// The same into any timeline: the active one as above, a parked one at its end.
    void addToTimeline(const std::shared_ptr<RideItem>& ride, Id timelineID);
    void addToTimeline(const std::shared_ptr<PhotoItem>& photo, Id timelineID);
    /// "Add to Timeline" with one timeline, else "Add to " and the active timeline's name.
    std::string addToTimelineTitle() const;
    /// Moves a clip in front of `before`, or to the end when that names no clip.
    void moveClip(Id id, OptionalId before);
    /// Moves a clip by `by` places (±1 for a step, more to exchange two clips).
    void moveClip(Id id, int by);
    /// Sets or clears the transition into the clip at `index`.
    void setTransition(std::optional<ClipTransition> transition, std::size_t index);
    void resetTransitions();
    /// The active timeline's clips of that ride, numbered from 1.
    std::vector<TimelineUse> timelineUses(const RideItem& ride) const;
    /// Selects the clip and shows the timeline workspace.
    void showInTimeline(Id clipID);
    /// Opens the picture settings of a ride or photo in the edit workspace.
    void editAdjustments(Id itemID);
    /// Changes the first title with that id on the rides, then the photos; titles parked with other
    /// timelines are not searched.
    void updateText(Id textID, const std::function<void(TextOverlay&)>& change);

    // ── Duplicating, deleting and removing ──────────────────────────────────────────────────────────
    /// Copies a clip of the active timeline (new ids for it and each of its effects) right after it.
    void duplicateClip(Id clipID);
    void deleteClip(Id clipID);
    /// Takes the ride out of the project with its clips and titles on every timeline; deletes no file. Says what
    /// went in a toast with Undo (`removedText`).
    void remove(const std::shared_ptr<RideItem>& ride);
    void remove(const std::shared_ptr<PhotoItem>& photo);
    /// The clips of the ride or photo on every timeline.
    std::size_t clipsOf(Id sourceID) const;
    /// Takes the clips and titles of the ride or photo `sourceID` out of every timeline, and keeps the selected
    /// clip one that is there; asks nothing and offers no undo.
    void removeFromTimelines(Id sourceID);
    void repairClipSelection();

    // ── Named timelines ─────────────────────────────────────────────────────────────────────────────
    /// The active timeline packed from the working fields.
    ProjectTimeline currentTimeline() const;
    /// Writes `currentTimeline` over the active entry of `timelines`.
    void parkTimeline();
    /// Makes the timeline active by unpacking it into the working fields; parks nothing.
    void unpark(const ProjectTimeline& timeline);
    void switchTimeline(Id timelineID);
    /// Adds an empty timeline with the active one's look and titles (new title ids), and activates it.
    void newTimeline();
    /// Adds a copy after the timeline ("<name> copy"), with new clip and title ids, and activates it.
    void duplicateTimeline(Id timelineID);
    /// Renames a timeline to the trimmed name; a blank name changes nothing.
    void renameTimeline(Id timelineID, std::string_view name);
    /// Removes a timeline (never the last one); the active one hands over to its neighbour before it.
    void deleteTimeline(Id timelineID);
    /// The name, or the name with " 2", " 3", … so that no timeline has it (ignoring letter case).
    std::string freeTimelineName(std::string_view name) const;
    /// A timeline's content, active or parked; none for an unknown id.
    std::optional<ProjectTimeline> timelineState(const OptionalId& timelineID) const;
    TimelineColor color(const Id& timelineID) const;
    /// The timelines holding a clip of the item.
    std::vector<Id> timelines(const Id& itemID) const;
    /// The timeline the post names, also while the project has no timeline of that id (its creation undone,
    /// say: redo brings it back); the first (else the active one) for a post that names none.
    Id timelineID(const PublishPost& post) const;
    /// The post names a timeline the project does not have: it is listed with the first timeline, but neither
    /// shows nor goes with it, and its video is not made until it is moved to a timeline (or redo brings its
    /// own back).
    bool timelineGone(const PublishPost& post) const;
    /// The posts whose `timelineID` is this one, in the order of `posts`.
    std::vector<PublishPost> posts(const Id& timelineID) const;
    void move(Id postID, Id timelineID);
    /// How a post goes with its deleted timeline, given its id (folder to the Trash and all): the publish
    /// workspace registers it. Without one, a deleted timeline's posts stay.
    void setPostDeleter(std::function<void(const Id&)> deletePost) { deletePost_ = std::move(deletePost); }
    /// The same titles with new ids.
    static std::map<Id, std::vector<TextOverlay>> copies(const std::map<Id, std::vector<TextOverlay>>& texts);

    // ── Music ───────────────────────────────────────────────────────────────────────────────────────
    /// Loads a song as the music of the timeline active now (a parked one if the user switched meanwhile).
    /// A path that is not UTF-8 text is refused at once, naming the file, since the project file could not
    /// hold it. The song starts at its beginning with the timeline's other settings, or, given `settings`, plays
    /// as they say (a song the project kept, chosen again).
    void setMusic(const Path& url, std::optional<MusicSettings> settings, Done done = {});
    void removeMusic();
    /// The name of the clip's ride or photo; none when the source is gone.
    std::optional<std::string> sourceName(const TimelineClip& clip) const;

private:
    struct HorizonLoad;

    // `made`, when given, receives the index of the clip each segment comes from.
    std::vector<MontageSegment> segments(const std::vector<TimelineClip>& clips, const std::vector<double>& lengths,
                                         const std::vector<ClipTransition>& transitions,
                                         const std::function<std::vector<TextOverlay>(const Id&)>& texts,
                                         base::Size frame, std::vector<std::size_t>* made = nullptr) const;
    std::vector<MontageSegment> segments(const ProjectTimeline& timeline, base::Size size,
                                         std::vector<std::size_t>* made) const;
    void add(TimelineClip clip, bool afterSelected);
    void append(TimelineClip clip, const Id& timelineID);
    void loadNextHorizon(std::shared_ptr<HorizonLoad> load);

    AppModel& model_;
    std::function<void(const Id&)> deletePost_;
};

}  // namespace quarrow::app
