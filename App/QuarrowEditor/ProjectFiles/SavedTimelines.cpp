// The saved form of the project's timelines: each as the project file stores it, and every timeline of
// a document read back with the items it names.

#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/ModelDocument.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Support/BackgroundTask.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace quarrow::app {

namespace {

/// A title list's index key ("0", "12"): a whole decimal number and nothing else.
std::optional<std::size_t> indexOfKey(const std::string& key) {
    // std::from_chars skips no spaces and takes no sign for an unsigned type, so " 1" and "-1"
    // fail. It stops at the first character that is no digit, so for "12a" the end pointer falls
    // short of the key's end and the key is refused.
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (error != std::errc() || end != key.data() + key.size() || key.empty()) return std::nullopt;
    return index;
}

// Turns an index stored in the project file into the id of the item it names. The sign is checked
// before the cast because -1 would otherwise become a huge unsigned index. An absent, negative or
// unknown index gives nullopt.
std::optional<base::Uuid> lookUp(const std::map<std::size_t, base::Uuid>& ids, std::optional<std::int64_t> index) {
    if (!index || *index < 0) return std::nullopt;
    const auto found = ids.find(static_cast<std::size_t>(*index));
    if (found == ids.end()) return std::nullopt;
    return found->second;
}

}  // namespace

ProjectDocument::TimelineEntry ProjectSession::timelineEntry(const ProjectTimeline& timeline,
                                                             bool /*bookmarks*/) const {
    // The app:: is needed: inside the class the plain name finds this method and hides the free
    // function.
    return app::timelineEntry(model_, timeline, held_);
}

// Builds one clip from its stored form. An empty result has two meanings: an item that isn't in
// the maps is passed over uncounted, while unusable times raise counts.droppedClips.
// openNextTimeline tells the cases apart by the counters, so they must be raised before returning.
std::optional<TimelineClip> ProjectSession::clipOf(const ClipEntry& stored, const std::map<std::size_t, Id>& rideIDs,
                                                   const std::map<std::size_t, Id>& photoIDs,
                                                   OpenedTimelines& counts) const {
    TimelineClip clip;
    if (stored.photo) {
        const auto source = lookUp(photoIDs, stored.photo);
        if (!source) return std::nullopt;
        const double length = stored.end - stored.start;
        // A damaged file's photo clip of no length, or of less, would break every sum of the timeline.
        if (!(length > 0) || !std::isfinite(length)) {
            ++counts.droppedClips;
            return std::nullopt;
        }
        // Only the length of a photo clip counts, so a stored span of 3 to 8 becomes 0 to 5.
        clip.sourceID = *source;
        clip.start = 0;
        clip.end = length;
        clip.slowZoom = stored.slowZoom.value_or(true);
    } else if (stored.ride) {
        const auto source = lookUp(rideIDs, stored.ride);
        if (!source) return std::nullopt;
        const auto ride = model_.item(*source);
        // With no ride in the model the duration is 0, so both times clamp to 0 and the clip is
        // dropped below.
        const double duration = ride ? ride->cameraRide()->duration() : 0;
        // Times from a damaged file, or beyond the part that a video cut short since holds, are held to the ride's
        // length; what then runs backwards names no part of the ride and is left out.
        const double start = std::clamp(std::isnan(stored.start) ? 0.0 : stored.start, 0.0, duration);
        // NaN is replaced first because std::clamp would hand it back unchanged.
        const double end = std::clamp(std::isnan(stored.end) ? 0.0 : stored.end, 0.0, duration);
        // Asked with the stored times, since the clamped ones no longer show what lay beyond the
        // end.
        const bool cut = ride && changedByCut(*ride->cameraRide(), stored.start, stored.end);
        // For a ride of 60, a stored 50 to 80 becomes 50 to 60 and is kept as shortened, while 70
        // to 80 becomes 60 to 60 and is dropped.
        if (!(end > start) || stored.end < stored.start) {
            ++counts.droppedClips;
            if (cut) ++counts.droppedByCut;
            return std::nullopt;
        }
        // A stored NaN differs from every number, so a time replaced by 0 also counts as
        // shortened.
        if (start != stored.start || end != stored.end) {
            ++counts.shortenedClips;
            if (cut) ++counts.shortenedByCut;
        }
        clip.sourceID = *source;
        clip.start = start;
        clip.end = end;
        // Shown as far as the file holds it, written as the rider set it.
        if (cut && (start != stored.start || end != stored.end))
            counts.held.spans[clip.id] = {stored.start, stored.end, start, end};
        clip.effects = stored.effects.value_or(ClipEffects());
    } else {
        return std::nullopt;
    }
    clip.framings = stored.framings.value_or(FramingSet());
    clip.transition = stored.transition;
    return clip;
}

// What one opening carries from timeline to timeline. It is held by shared_ptr so that it outlives
// openTimelines while a song loads.
struct ProjectSession::OpenState {
    std::vector<ProjectDocument::TimelineEntry> entries;
    std::map<std::size_t, Id> rideIDs;
    std::map<std::size_t, Id> photoIDs;
    std::function<void(OpenedTimelines)> done;
    // The entry being built; it moves on only once that timeline is finished, so a call after a
    // song load resumes at the same entry.
    std::size_t next = 0;
    std::map<std::string, MusicBed> songs;  // by stored path: a song used by several timelines loads once
    // Paths of songs that were missing or unreadable, so that each is tried and reported once.
    std::set<std::string> failed;
    // Timeline ids already given out in this opening.
    std::set<Id> ids;
    OpenedTimelines result;
};

// Copies the maps, as the work may go on after this returns. If no song has to be loaded, done is
// called before the return.
void ProjectSession::openTimelines(const ProjectDocument& document, const std::map<std::size_t, Id>& rideIDs,
                                   const std::map<std::size_t, Id>& photoIDs,
                                   std::function<void(OpenedTimelines)> done) {
    auto state = std::make_shared<OpenState>();
    state->entries = document.allTimelines();
    state->rideIDs = rideIDs;
    state->photoIDs = photoIDs;
    state->done = std::move(done);
    openNextTimeline(std::move(state));
}

// Builds timelines in file order until one needs a song not yet tried, then starts the load and
// returns. The load's completion calls this again with the same state.
void ProjectSession::openNextTimeline(std::shared_ptr<OpenState> state) {
    while (state->next < state->entries.size()) {
        const auto& entry = state->entries[state->next];
        if (entry.music) {
            const std::string& path = entry.music->path;
            // After a load the path is in one of the two sets, whatever the outcome, so the second
            // pass goes on to build the timeline instead of loading again.
            if (!state->songs.count(path) && !state->failed.count(path)) {
                std::error_code error;
                // With an error code given, exists does not throw for a file system error but
                // returns false, so such a song is listed as missing.
                if (!std::filesystem::exists(entry.music->url(), error)) {
                    state->failed.insert(path);
                    state->result.missingSongs.push_back(entry.music->url());
                } else {
                    // Loaded off the GUI thread; this timeline is built when the song is back.
                    model_.setMusicLoading(true);
                    startTask(
                        WorkPool::longWork, &model_,
                        [url = entry.music->url()](std::stop_token stop) { return MusicBed::load(url, stop); },
                        [this, state, path, url = entry.music->url()](TaskResult<MusicBed> song) mutable {
                            if (song.ok()) {
                                state->songs.emplace(path, std::move(song.value()));
                            } else {
                                state->failed.insert(path);
                                state->result.unreadSongs.push_back({url, readFailure(song.error())});
                            }
                            // Cleared before going on, because the next call may start another
                            // load and set it again.
                            model_.setMusicLoading(false);
                            openNextTimeline(std::move(state));
                        });
                    return;
                }
            }
        }

        ProjectTimeline timeline = ProjectTimeline::fresh(entry.id, entry.name);
        // A second timeline with an id already used gets a new one, as held clips are filed by
        // timeline id. The insert after it records the new id and changes nothing otherwise.
        if (!state->ids.insert(timeline.id).second) timeline.id = base::Uuid::random();
        state->ids.insert(timeline.id);
        for (const auto& stored : entry.clips) {
            // Noted before the call: a rise afterwards marks a clip lost to the cut, as opposed to
            // one dropped for another reason.
            const std::size_t droppedByCut = state->result.droppedByCut;
            if (auto clip = clipOf(stored, state->rideIDs, state->photoIDs, state->result)) {
                timeline.clips.push_back(std::move(*clip));
            } else if (state->result.droppedByCut > droppedByCut) {
                // Nothing of it can be shown: kept out of the timeline where it stood, and written back there.
                std::optional<Id> after;
                // The last clip kept so far; empty means the clip stood before all kept ones.
                // Several dropped in a row share it, and their order in the list keeps their
                // sequence.
                if (!timeline.clips.empty()) after = timeline.clips.back().id;
                // The lookup has a value here, since clipOf raises droppedByCut only after finding
                // the ride.
                state->result.held.out.push_back({timeline.id, after, *lookUp(state->rideIDs, stored.ride), stored});
            }
        }
        timeline.presetID = entry.presetID;
        timeline.overlay = entry.overlay;
        timeline.transition = entry.transition;
        timeline.metrics = entry.metrics;
        timeline.startFade = entry.startFade.value_or(0);
        timeline.endFade = entry.endFade.value_or(0);
        if (entry.music) {
            // The settings are kept even if the song could not be loaded; only the music itself
            // stays unset.
            timeline.musicSettings = entry.music->settings;
            if (const auto song = state->songs.find(entry.music->path); song != state->songs.end()) {
                // Copied, not moved, as later timelines may use the same song.
                timeline.music = song->second;
                if (!song->second.analysis.hasBeat()) timeline.musicSettings.snap = BeatSnap::off;
            }
        }
        // Rekeys titles from the file's item index to the item's id. Keys that are no number or
        // name no known item are skipped.
        const auto readTexts = [&](const std::optional<IndexTextMap>& stored, const std::map<std::size_t, Id>& ids) {
            if (!stored) return;
            for (const auto& [key, titles] : *stored) {
                const auto index = indexOfKey(key);
                if (!index) continue;
                if (const auto id = ids.find(*index); id != ids.end()) timeline.texts[id->second] = titles;
            }
        };
        readTexts(entry.rideTexts, state->rideIDs);
        readTexts(entry.photoTexts, state->photoIDs);
        if (!timeline.clips.empty()) timeline.selectedClipID = timeline.clips.front().id;
        state->result.timelines.push_back(std::move(timeline));
        ++state->next;
    }
    // Reached once, after the last entry, or at once for a document without timelines. The result
    // is moved out, so the state is spent.
    if (state->done) state->done(std::move(state->result));
}

}  // namespace quarrow::app
