// The project's named timelines: the active one lives in the model's working fields, the others parked
// whole in `timelines`; and their saved form in the project file.

#include "ApplicationModel/AppModel.h"

#include "Platform/Foundation/UnicodeText.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <set>

namespace quarrow::app {

namespace {

/// A title list's index key ("0", "12"): a whole decimal number and nothing else.
std::optional<std::size_t> indexOfKey(const std::string& key) {
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (error != std::errc() || end != key.data() + key.size() || key.empty()) return std::nullopt;
    return index;
}

template <class Items>
std::optional<std::size_t> indexOf(const Items& items, const base::Uuid& id) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->id() == id; });
    if (found == items.end()) return std::nullopt;
    return static_cast<std::size_t>(found - items.begin());
}

std::optional<base::Uuid> lookUp(const std::map<std::size_t, base::Uuid>& ids, std::optional<std::int64_t> index) {
    if (!index || *index < 0) return std::nullopt;
    const auto found = ids.find(static_cast<std::size_t>(*index));
    if (found == ids.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::string aspectName(const ExportPreset& preset) {
    const int g = std::gcd(preset.width, preset.height);
    const int d = g < 2 ? 1 : g;
    return std::to_string(preset.width / d) + ":" + std::to_string(preset.height / d);
}

ProjectTimeline AppModel::currentTimeline() const {
    const auto entry = std::find_if(timelines_.begin(), timelines_.end(),
                                    [&](const ProjectTimeline& t) { return t.id == activeTimelineID_; });
    ProjectTimeline timeline = entry != timelines_.end() ? *entry : ProjectTimeline::fresh(activeTimelineID_, "Main");
    timeline.clips = timeline_;
    timeline.presetID = presetID_;
    timeline.overlay = overlay_;
    timeline.transition = defaultTransition_;
    timeline.startFade = startFade_;
    timeline.endFade = endFade_;
    timeline.metrics = montageMetrics_;
    timeline.music = music_;
    timeline.musicSettings = musicSettings_;
    timeline.texts.clear();
    for (const auto& ride : rides_) {
        if (!ride->texts().empty()) timeline.texts[ride->id()] = ride->texts();
    }
    for (const auto& photo : photos_) {
        if (!photo->texts().empty()) timeline.texts[photo->id()] = photo->texts();
    }
    timeline.selectedClipID = selectedClipID_;
    return timeline;
}

void AppModel::parkTimeline() {
    const auto entry = std::find_if(timelines_.begin(), timelines_.end(),
                                    [&](const ProjectTimeline& t) { return t.id == activeTimelineID_; });
    if (entry == timelines_.end()) return;
    auto list = timelines_;
    list[static_cast<std::size_t>(entry - timelines_.begin())] = currentTimeline();
    setTimelines(std::move(list));
}

void AppModel::unpark(const ProjectTimeline& timeline) {
    setActiveTimelineID(timeline.id);
    setTimeline(timeline.clips);
    setPresetID(timeline.presetID);
    setOverlay(timeline.overlay);
    setDefaultTransition(timeline.transition);
    setStartFade(timeline.startFade);
    setEndFade(timeline.endFade);
    setMontageMetrics(timeline.metrics);
    setMusic(timeline.music);
    setMusicSettings(timeline.musicSettings);
    const auto textsOf = [&](const base::Uuid& id) {
        const auto found = timeline.texts.find(id);
        return found != timeline.texts.end() ? found->second : std::vector<TextOverlay>{};
    };
    for (const auto& ride : rides_) ride->setTexts(textsOf(ride->id()));
    for (const auto& photo : photos_) photo->setTexts(textsOf(photo->id()));
    const auto& clips = timeline.clips;
    const bool kept = timeline.selectedClipID && std::any_of(clips.begin(), clips.end(), [&](const TimelineClip& c) {
                          return c.id == *timeline.selectedClipID;
                      });
    setSelectedClipID(kept ? timeline.selectedClipID : clips.empty() ? std::nullopt : std::optional(clips.front().id));
    setSelectedTextID(std::nullopt);
}

void AppModel::switchTimeline(Id timelineID) {
    if (timelineID == activeTimelineID_) return;
    const auto entry = std::find_if(timelines_.begin(), timelines_.end(),
                                    [&](const ProjectTimeline& t) { return t.id == timelineID; });
    if (entry == timelines_.end()) return;
    const ProjectTimeline target = *entry;
    parkTimeline();
    unpark(target);
}

void AppModel::newTimeline() {
    parkTimeline();
    ProjectTimeline timeline = currentTimeline();
    timeline.id = base::Uuid::random();
    std::size_t number = timelines_.size() + 1;
    const auto taken = [&](std::size_t n) {
        const std::string name = "timeline " + std::to_string(n);
        return std::any_of(timelines_.begin(), timelines_.end(),
                           [&](const ProjectTimeline& t) { return base::lowercased(t.name) == name; });
    };
    while (taken(number)) ++number;
    timeline.name = "Timeline " + std::to_string(number);
    timeline.clips.clear();
    timeline.music.reset();
    timeline.musicSettings = MusicSettings();
    timeline.texts = copies(timeline.texts);
    timeline.selectedClipID.reset();
    auto list = timelines_;
    list.push_back(timeline);
    setTimelines(std::move(list));
    unpark(timeline);
    showToast("New timeline: " + timeline.name);
}

void AppModel::duplicateTimeline(Id timelineID) {
    const auto source = timelineState(timelineID);
    if (!source) return;
    parkTimeline();
    ProjectTimeline copy = *source;
    copy.id = base::Uuid::random();
    copy.name = freeTimelineName(source->name + " copy");
    copy.selectedClipID.reset();
    for (auto& clip : copy.clips) {
        const auto old = clip.id;
        clip.id = base::Uuid::random();
        if (!copy.selectedClipID && source->selectedClipID == old) copy.selectedClipID = clip.id;
    }
    copy.texts = copies(copy.texts);
    auto list = timelines_;
    const auto after =
        std::find_if(list.begin(), list.end(), [&](const ProjectTimeline& t) { return t.id == timelineID; });
    list.insert(after == list.end() ? list.end() : after + 1, copy);
    setTimelines(std::move(list));
    unpark(copy);
    showToast("Made " + copy.name);
}

void AppModel::renameTimeline(Id timelineID, std::string_view name) {
    const std::string trimmed(base::trimmed(name, base::Blanks::unicodeWhiteSpace));
    if (trimmed.empty()) return;
    auto list = timelines_;
    const auto entry =
        std::find_if(list.begin(), list.end(), [&](const ProjectTimeline& t) { return t.id == timelineID; });
    if (entry == list.end()) return;
    entry->name = trimmed;
    setTimelines(std::move(list));
}

void AppModel::deleteTimeline(Id timelineID) {
    if (timelines_.size() < 2) return;
    const auto entry = std::find_if(timelines_.begin(), timelines_.end(),
                                    [&](const ProjectTimeline& t) { return t.id == timelineID; });
    if (entry == timelines_.end()) return;
    const auto index = static_cast<std::size_t>(entry - timelines_.begin());
    const std::string name = entry->name;
    // TODO(step 12, publish workspace): delete every post of `posts(timelineID)` through deletePost, which
    // also moves its folder to the Trash.
    if (timelineID == activeTimelineID_) unpark(timelines_[index == 0 ? 1 : index - 1]);
    auto list = timelines_;
    std::erase_if(list, [&](const ProjectTimeline& t) { return t.id == timelineID; });
    setTimelines(std::move(list));
    showToast("Deleted " + name);
}

std::string AppModel::freeTimelineName(std::string_view name) const {
    std::set<std::string> taken;
    for (const auto& timeline : timelines_) taken.insert(base::lowercased(timeline.name));
    if (!taken.count(base::lowercased(name))) return std::string(name);
    for (int number = 2;; ++number) {
        std::string candidate = std::string(name) + " " + std::to_string(number);
        if (!taken.count(base::lowercased(candidate))) return candidate;
    }
}

std::optional<ProjectTimeline> AppModel::timelineState(const OptionalId& timelineID) const {
    if (!timelineID) return std::nullopt;
    if (*timelineID == activeTimelineID_) return currentTimeline();
    const auto entry = std::find_if(timelines_.begin(), timelines_.end(),
                                    [&](const ProjectTimeline& t) { return t.id == *timelineID; });
    if (entry == timelines_.end()) return std::nullopt;
    return *entry;
}

TimelineColor AppModel::color(const Id& timelineID) const {
    const auto entry = std::find_if(timelines_.begin(), timelines_.end(),
                                    [&](const ProjectTimeline& t) { return t.id == timelineID; });
    if (entry == timelines_.end()) return TimelineColor::orange;
    const auto colors = base::allCases<TimelineColor>();
    return colors[static_cast<std::size_t>(entry - timelines_.begin()) % colors.size()];
}

std::vector<AppModel::Id> AppModel::timelines(const Id& itemID) const {
    std::vector<Id> found;
    for (const auto& timeline : timelines_) {
        const auto& clips = timeline.id == activeTimelineID_ ? timeline_ : timeline.clips;
        if (std::any_of(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.sourceID == itemID; })) {
            found.push_back(timeline.id);
        }
    }
    return found;
}

AppModel::Id AppModel::timelineID(const PublishPost& post) const {
    if (post.timelineID && std::any_of(timelines_.begin(), timelines_.end(),
                                       [&](const ProjectTimeline& t) { return t.id == *post.timelineID; })) {
        return *post.timelineID;
    }
    return timelines_.empty() ? activeTimelineID_ : timelines_.front().id;
}

std::vector<PublishPost> AppModel::posts(const Id& timelineID) const {
    std::vector<PublishPost> found;
    std::copy_if(posts_.begin(), posts_.end(), std::back_inserter(found),
                 [&](const PublishPost& post) { return this->timelineID(post) == timelineID; });
    return found;
}

void AppModel::move(Id postID, Id timelineID) {
    auto list = posts_;
    const auto post = std::find_if(list.begin(), list.end(), [&](const PublishPost& p) { return p.id == postID; });
    if (post == list.end()) return;
    post->timelineID = timelineID;
    setPosts(std::move(list));
}

std::map<AppModel::Id, std::vector<TextOverlay>> AppModel::copies(const std::map<Id, std::vector<TextOverlay>>& texts) {
    auto copied = texts;
    for (auto& [item, titles] : copied) {
        for (auto& title : titles) title.id = base::Uuid::random();
    }
    return copied;
}

// ── The saved form ──────────────────────────────────────────────────────────────────────────────────

ProjectDocument::TimelineEntry AppModel::timelineEntry(const ProjectTimeline& timeline, bool /*bookmarks*/) const {
    ProjectDocument::TimelineEntry entry;
    entry.id = timeline.id;
    entry.name = timeline.name;
    entry.presetID = timeline.presetID;
    entry.overlay = timeline.overlay;
    entry.transition = timeline.transition;
    entry.metrics = timeline.metrics;
    for (const auto& clip : timeline.clips) {
        const auto framings = clip.framings.byShape.empty() ? std::nullopt : std::optional(clip.framings);
        if (const auto photo = indexOf(photos_, clip.sourceID)) {
            entry.clips.push_back(ClipEntry::forPhoto(static_cast<std::int64_t>(*photo), clip.end - clip.start,
                                                      framings, clip.slowZoom, clip.transition));
        } else if (const auto ride = indexOf(rides_, clip.sourceID)) {
            entry.clips.push_back(ClipEntry::forRide(static_cast<std::int64_t>(*ride), clip.start, clip.end, framings,
                                                     clip.transition, clip.effects));
        }
    }
    const auto textMap = [&](const auto& items) -> std::optional<IndexTextMap> {
        IndexTextMap map;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto found = timeline.texts.find(items[i]->id());
            if (found != timeline.texts.end() && !found->second.empty()) map[std::to_string(i)] = found->second;
        }
        if (map.empty()) return std::nullopt;
        return map;
    };
    entry.rideTexts = textMap(rides_);
    entry.photoTexts = textMap(photos_);
    if (timeline.startFade > 0) entry.startFade = timeline.startFade;
    if (timeline.endFade > 0) entry.endFade = timeline.endFade;
    if (timeline.music) {
        // Linux makes no bookmarks: the path alone finds the song again.
        entry.music = MusicEntry{timeline.music->url.string(), std::nullopt, timeline.musicSettings};
    }
    return entry;
}

struct AppModel::OpenState {
    std::vector<ProjectDocument::TimelineEntry> entries;
    std::map<std::size_t, Id> rideIDs;
    std::map<std::size_t, Id> photoIDs;
    std::function<void(OpenedTimelines)> done;
    std::size_t next = 0;
    std::map<std::string, MusicBed> songs;  // by stored path: a song used by several timelines loads once
    std::set<std::string> failed;
    std::set<Id> ids;
    OpenedTimelines result;
};

void AppModel::openTimelines(const ProjectDocument& document, const std::map<std::size_t, Id>& rideIDs,
                             const std::map<std::size_t, Id>& photoIDs, std::function<void(OpenedTimelines)> done) {
    auto state = std::make_shared<OpenState>();
    state->entries = document.allTimelines();
    state->rideIDs = rideIDs;
    state->photoIDs = photoIDs;
    state->done = std::move(done);
    openNextTimeline(std::move(state));
}

void AppModel::openNextTimeline(std::shared_ptr<OpenState> state) {
    while (state->next < state->entries.size()) {
        const auto& entry = state->entries[state->next];
        if (entry.music) {
            const std::string& path = entry.music->path;
            if (!state->songs.count(path) && !state->failed.count(path)) {
                const std::string name = std::filesystem::path(path).filename().string();
                std::error_code error;
                if (!std::filesystem::exists(entry.music->url(), error)) {
                    state->failed.insert(path);
                    state->result.missingSongs.push_back(name);
                } else {
                    // Loaded off the GUI thread; this timeline is built when the song is back.
                    setMusicLoading(true);
                    startTask(
                        WorkPool::longWork, this,
                        [url = entry.music->url()](std::stop_token stop) { return MusicBed::load(url, stop); },
                        [this, state, path, name](TaskResult<MusicBed> song) mutable {
                            if (song.ok()) {
                                state->songs.emplace(path, std::move(song.value()));
                            } else {
                                state->failed.insert(path);
                                state->result.missingSongs.push_back(name);
                            }
                            setMusicLoading(false);
                            openNextTimeline(std::move(state));
                        });
                    return;
                }
            }
        }

        ProjectTimeline timeline = ProjectTimeline::fresh(entry.id, entry.name);
        if (!state->ids.insert(timeline.id).second) timeline.id = base::Uuid::random();
        state->ids.insert(timeline.id);
        for (const auto& stored : entry.clips) {
            TimelineClip clip;
            if (stored.photo) {
                const auto source = lookUp(state->photoIDs, stored.photo);
                if (!source) continue;
                clip.sourceID = *source;
                clip.start = 0;
                clip.end = stored.end - stored.start;
                clip.slowZoom = stored.slowZoom.value_or(true);
            } else if (stored.ride) {
                const auto source = lookUp(state->rideIDs, stored.ride);
                if (!source) continue;
                clip.sourceID = *source;
                clip.start = stored.start;
                clip.end = stored.end;
                clip.effects = stored.effects.value_or(ClipEffects());
            } else {
                continue;
            }
            clip.framings = stored.framings.value_or(FramingSet());
            clip.transition = stored.transition;
            timeline.clips.push_back(std::move(clip));
        }
        timeline.presetID = entry.presetID;
        timeline.overlay = entry.overlay;
        timeline.transition = entry.transition;
        timeline.metrics = entry.metrics;
        timeline.startFade = entry.startFade.value_or(0);
        timeline.endFade = entry.endFade.value_or(0);
        if (entry.music) {
            timeline.musicSettings = entry.music->settings;
            if (const auto song = state->songs.find(entry.music->path); song != state->songs.end()) {
                timeline.music = song->second;
                if (!song->second.analysis.hasBeat()) timeline.musicSettings.snap = BeatSnap::off;
            }
        }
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
    if (state->done) state->done(std::move(state->result));
}

}  // namespace quarrow::app
