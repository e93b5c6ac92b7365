// How long each clip of a timeline plays, the montage segments a timeline becomes, and the montage built
// from them. Nothing is cached: lengths and segments are worked out afresh at every call.

#include "ApplicationModel/TimelineSet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Audio/BeatSnapper.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Render/ClipWarp.h"
#include "QuarrowKit/Render/MontageTiming.h"
#include "QuarrowKit/Rides/Montage/CompositionMontage.h"
#include "QuarrowKit/Rides/Montage/MontageLayout.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace quarrow::app {
namespace {

// A ride clip of a montage whose horizon lock is on, read before its ride's horizon track was: where its
// segment stands, its clip, and the item whose read brings the track.
struct AwaitedHorizon {
    // An index into the montage's segments, not into the timeline's clips; the two differ once a
    // clip has been skipped.
    std::size_t segment;
    TimelineClip clip;
    std::shared_ptr<RideItem> item;
};

// `made` must hold, for each segment, the index of the clip it came from. If the second of three
// clips made no segment, `made` is 0, 2 and segment 1 belongs to clip 2; using the segment's index
// on `clips` would pick the wrong one.
std::vector<AwaitedHorizon> awaitedHorizons(const std::vector<MontageSegment>& segments,
                                            const std::vector<std::size_t>& made,
                                            const std::vector<TimelineClip>& clips,
                                            const std::function<std::shared_ptr<RideItem>(const base::Uuid&)>& itemOf) {
    std::vector<AwaitedHorizon> awaited;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const MontageSegment& segment = segments[index];
        const TimelineClip& clip = clips[made[index]];
        const auto ride = segment.ride();
        // Photo segments have no ride, a horizon setting of 0 needs no track, and a ride that
        // already carries its track has nothing to wait for.
        if (ride && segment.adjust().horizon > 0 && !ride->extras().horizon) {
            if (auto item = itemOf(clip.sourceID)) awaited.push_back({index, clip, std::move(item)});
        }
    }
    return awaited;
}

// The segments with the horizon tracks that the reads brought, each laid on its ride as it was read with
// the montage, so that nothing else of the item as it is now comes in.
std::vector<MontageSegment> withHorizons(std::vector<MontageSegment> segments,
                                         const std::vector<AwaitedHorizon>& awaited) {
    for (const auto& [index, clip, item] : awaited) {
        auto horizon = item->horizon();
        // When the read brought no track, the segment stays as it was captured.
        if (!horizon) continue;
        MontageSegment& segment = segments[index];
        // Starts from the captured ride's extras, so that those it already has are kept and the
        // horizon alone is replaced.
        RideExtras extras = segment.ride()->extras();
        extras.horizon = std::move(horizon);
        auto levelled =
            MontageSegment::forRide(segment.ride()->with(std::move(extras)), clip.start, clip.end, segment.framing(),
                                    segment.adjust(), segment.transition(), clip.effects);
        // `forRide` works the length out from the clip's range again, which drops a length the
        // beat snapper gave. If the range plays 4.0 s and the captured segment 4.3 s, the new one
        // is set to 4.3 s, so the montage's timing does not shift.
        if (std::abs(levelled.duration() - segment.duration()) > 1e-9) levelled = levelled.playing(segment.duration());
        // The texts and their key are not among the arguments of `forRide`, so they are carried
        // over by hand.
        levelled.setTexts(segment.texts());
        levelled.setTextKey(segment.textKey());
        segment = std::move(levelled);
    }
    return segments;
}

}  // namespace

// The length before any beat snapping. A clip from 2 to 10 plays 8 s unless its effects change
// time; then `ClipWarp` works it out with the ride's whole duration as the limit. If the ride
// can't be found, the plain range is used.
double TimelineSet::playLength(const TimelineClip& clip) const {
    if (clip.effects.changesTime()) {
        if (const auto ride = model_.item(clip.sourceID)) {
            return ClipWarp::forRange(clip.start, clip.end, clip.effects, ride->ride()->duration()).duration();
        }
    }
    return clip.end - clip.start;
}

// Returns one length for each clip, in the same order, and `transitions` must match the clips in
// the same way. Without music, or with snapping off, these are the plain lengths of `playLength`;
// otherwise the snapper may lengthen or shorten them to meet the music's cuts.
std::vector<double> TimelineSet::durations(const std::vector<TimelineClip>& clips,
                                           const std::vector<ClipTransition>& transitions,
                                           const std::optional<MusicBed>& music, const MusicSettings& settings) const {
    std::vector<double> lengths;
    lengths.reserve(clips.size());
    for (const auto& clip : clips) lengths.push_back(playLength(clip));
    if (!music || settings.snap == BeatSnap::off) return lengths;

    // How long each clip could play at most: a photo for ever, a ride clip to the end of its video.
    std::vector<double> available;
    available.reserve(clips.size());
    for (const auto& clip : clips) {
        if (model_.photo(clip.sourceID)) {
            available.push_back(std::numeric_limits<double>::infinity());
            continue;
        }
        const auto ride = model_.item(clip.sourceID);
        // For a ride that can't be found the clip's own end is the limit, so snapping has no
        // footage beyond the range to draw on.
        const double limit = ride ? ride->ride()->duration() : clip.end;
        // Measured from the clip's start to the limit and through its effects, so it is in played
        // time like `lengths`. A clip starting at 10 in a 60 s ride has 50 s when its effects
        // leave time alone.
        available.push_back(ClipWarp::forRange(clip.start, limit, clip.effects, limit).duration());
    }
    return BeatSnapper::snap(lengths, available, transitions, music->cutGrid(settings), 0.5);
}

// Gives one transition for each working clip, the first included, so that its indexes match those
// of the clips and lengths used with it.
std::vector<ClipTransition> TimelineSet::workingTransitions() const {
    std::vector<ClipTransition> transitions;
    transitions.reserve(model_.timeline().size());
    for (const auto& clip : model_.timeline())
        transitions.push_back(clip.transition.value_or(model_.defaultTransition()));
    return transitions;
}

// Takes clips, transitions and music together from the model's working state, so it describes the
// active timeline alone; another timeline goes through `durations` with its own values.
std::vector<double> TimelineSet::timelineDurations() const {
    return durations(model_.timeline(), workingTransitions(), model_.music(), model_.musicSettings());
}

// `segments` and `loadNextHorizon` both use this combined result, so the horizon setting that
// decides whether a track is read is the one the segment is built with.
ImageAdjustments TimelineSet::adjustments(const RideItem& ride) const { return model_.look().combined(ride.adjust()); }

// `clips`, `lengths` and `transitions` are matched by index and need the same size. The result can
// be shorter, as clips that make no segment are skipped; `made`, when given, has the source index
// of each segment added to it, so it should come in empty.
std::vector<MontageSegment> TimelineSet::segments(const std::vector<TimelineClip>& clips,
                                                  const std::vector<double>& lengths,
                                                  const std::vector<ClipTransition>& transitions,
                                                  const std::function<std::vector<TextOverlay>(const Id&)>& texts,
                                                  base::Size frame, std::vector<std::size_t>* made) const {
    std::vector<MontageSegment> segments;
    segments.reserve(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const auto& clip = clips[i];
        // Skips before `made` is added to, which keeps `made` and `segments` the same length.
        if (!makesSegment(clip, lengths[i])) continue;
        if (made) made->push_back(i);
        if (const auto picture = model_.photo(clip.sourceID)) {
            // A photo takes its length straight from `lengths`, while a ride's segment is built
            // from its range and adjusted afterwards.
            auto segment = MontageSegment::forPhoto(picture->photo(), lengths[i], clip.framings[frame], clip.slowZoom,
                                                    model_.look().combined(picture->adjust()), transitions[i]);
            segment.setTexts(texts(picture->id()));
            segment.setTextKey(picture->id());
            segments.push_back(std::move(segment));
        } else if (const auto ride = model_.item(clip.sourceID)) {
            auto segment = MontageSegment::forRide(ride->ride(), clip.start, clip.end, clip.framings[frame],
                                                   adjustments(*ride), transitions[i], clip.effects);
            // The beat snapper may have given the clip another length than its own range plays.
            if (std::abs(segment.duration() - lengths[i]) > 1e-9) segment = segment.playing(lengths[i]);
            segment.setTexts(texts(ride->id()));
            segment.setTextKey(ride->id());
            segments.push_back(std::move(segment));
        }
    }
    return segments;
}

// Needs a source that is still in the project and a length strictly above the shortest; a clip of
// exactly that length makes no segment.
bool TimelineSet::makesSegment(const TimelineClip& clip, double length) const {
    return (model_.photo(clip.sourceID) || model_.item(clip.sourceID)) && length > MontageLayout::kShortestClip;
}

std::vector<MontageSegment> TimelineSet::segments(const ProjectTimeline& timeline, base::Size size) const {
    return segments(timeline, size, nullptr);
}

std::vector<MontageSegment> TimelineSet::segments(const ProjectTimeline& timeline, base::Size size,
                                                  std::vector<std::size_t>* made) const {
    // For the active timeline the clips, music and texts in `timeline` are passed over in favour
    // of the model's working ones; only its id is used here.
    if (timeline.id == model_.activeTimelineID()) {
        return segments(
            model_.timeline(), timelineDurations(), workingTransitions(),
            [this](const Id& id) { return model_.texts(id); }, size, made);
    }
    const auto transitions = timeline.transitions();
    const auto lengths = durations(timeline.clips, transitions, timeline.music, timeline.musicSettings);
    return segments(
        timeline.clips, lengths, transitions,
        [&](const Id& id) {
            // An item without an entry in this timeline's texts gets an empty list, not the texts
            // of the working timeline.
            const auto found = timeline.texts.find(id);
            return found != timeline.texts.end() ? found->second : std::vector<TextOverlay>{};
        },
        size, made);
}

// Captures the segments at once, waits for missing horizon tracks, then builds the composition on
// the work pool. A missing or empty timeline is reported through `done` before this call returns.
void TimelineSet::montage(const Id& timelineID, const ExportPreset& preset,
                          std::function<void(TaskResult<BuiltComposition>)> done) {
    // Holds `done` by reference, so it can be used only until `done` is moved into the callback
    // below.
    const auto failed = [&](const std::string& reason) {
        done(TaskResult<BuiltComposition>::failure(std::make_exception_ptr(QuarrowError::exportFailed(reason))));
    };
    auto state = timelineState(timelineID);
    if (!state) return failed("This timeline isn't in the project any more.");
    if (state->clips.empty()) return failed("The timeline " + state->name + " is empty.");
    // May name a ride more than once; `loadNextHorizon` drops the repeats.
    std::vector<Id> sources;
    for (const auto& clip : state->clips) sources.push_back(clip.sourceID);
    // The clips and what they show are read together, now: an edit made while the horizons load belongs to
    // the next export. The loads only add the horizon tracks that the rides read now lack.
    const base::Size size{static_cast<double>(preset.width), static_cast<double>(preset.height)};
    std::vector<std::size_t> made;
    auto captured = segments(*state, size, &made);
    // Reads `state->clips` before `state` is moved into the callback. Each entry shares ownership
    // of its ride item, so the track can still be fetched if the item leaves the project during
    // the load.
    auto awaited = awaitedHorizons(captured, made, state->clips, [this](const Id& id) { return model_.item(id); });
    // The callback may run before this call returns, when no ride needs a read, so nothing may be
    // done here afterwards that it relies on.
    loadHorizons(sources, [this, state = std::move(*state), preset, done = std::move(done), size,
                           captured = std::move(captured), awaited = std::move(awaited)]() mutable {
        auto built = withHorizons(std::move(captured), awaited);
        // The task owns its segments and timeline state, so later edits to the timeline's clips or
        // settings do not reach the build.
        startTask(
            WorkPool::longWork, &model_,
            [segments = std::move(built), state = std::move(state), size, preset](std::stop_token) {
                return CompositionFactory::montage(segments, state.overlay, size, preset.maxFPS, preset.safeInsets,
                                                   state.startFade, state.endFade, state.metrics, state.music,
                                                   state.musicSettings);
            },
            std::move(done));
    });
}

// The state of one chain of reads, shared by its callbacks: `next` is the first id not yet looked
// at, and `seen` holds those already handled.
struct TimelineSet::HorizonLoad {
    std::vector<base::Uuid> ids;
    std::size_t next = 0;
    std::set<base::Uuid> seen;
    std::function<void()> done;
};

// Reads the missing sensor data of these rides one after another, then calls `done`. When nothing
// has to be read, `done` is called before this returns.
void TimelineSet::loadHorizons(const std::vector<Id>& ids, Done done) {
    auto load = std::make_shared<HorizonLoad>();
    load->ids = ids;
    load->done = std::move(done);
    loadNextHorizon(std::move(load));
}

// Runs until it meets a ride that needs reading, starts that read and returns; the read's callback
// enters here again with the same `load`. For ids A, A, B with both rides unread, it reads A,
// skips the repeat, reads B and then calls `done`.
void TimelineSet::loadNextHorizon(std::shared_ptr<HorizonLoad> load) {
    while (load->next < load->ids.size()) {
        // `next` moves on before the read starts, so the chain continues with the following id and
        // does not ask again for a ride whose read brought nothing.
        const auto id = load->ids[load->next++];
        if (!load->seen.insert(id).second) continue;
        const auto ride = model_.item(id);
        // Passes over ids without a ride item, such as photos, rides whose combined horizon
        // setting is off, and rides whose sensors are already loaded.
        if (!ride || adjustments(*ride).horizon <= 0 || ride->sensors()) continue;
        // Waits for the read to end (this one, or one already running), never by looking again and again.
        // The ride is held until then, so that its read completes even if it leaves the project meanwhile.
        ride->loadSensors([model = QPointer<AppModel>(&model_), load, ride]() mutable {
            // Goes through the guarded model pointer instead of `this`, since the model may have
            // been destroyed while the read ran; the chain then ends here without calling `done`.
            if (model) TimelineSet::of(*model).loadNextHorizon(std::move(load));
        });
        return;
    }
    // Reached once the list is used up, as the loop returns while a read is pending.
    if (load->done) load->done();
}

// Uses the model's working state for the active timeline and the stored entry for the others. The
// count takes in clips too short to make a segment, and an unknown id gives 0 clips, 0 s and the
// default preset.
TimelineSummary TimelineSet::summary(const Id& timelineID) const {
    // A preset id that is not known falls back to the default, so the summary has a preset to show
    // in each case.
    const auto presetNamed = [](const std::string& id) {
        return ExportPreset::named(id).value_or(ExportPreset::defaultPreset());
    };
    if (timelineID == model_.activeTimelineID()) {
        return {static_cast<int>(model_.timeline().size()),
                MontageTiming(timelineDurations(), workingTransitions()).duration, presetNamed(model_.presetID())};
    }
    for (const auto& timeline : model_.timelines()) {
        if (timeline.id != timelineID) continue;
        const auto transitions = timeline.transitions();
        const auto lengths = durations(timeline.clips, transitions, timeline.music, timeline.musicSettings);
        return {static_cast<int>(timeline.clips.size()), MontageTiming(lengths, transitions).duration,
                presetNamed(timeline.presetID)};
    }
    return {0, 0, ExportPreset::defaultPreset()};
}

}  // namespace quarrow::app
