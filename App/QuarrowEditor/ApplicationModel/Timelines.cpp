// The project's named timelines: the active one lives in the model's working fields, the others parked
// whole in `timelines`.

#include "ApplicationModel/TimelineSet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/WorkOrigin.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Media/MediaError.h"
#include "QuarrowKit/Project/ProjectDocument.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace quarrow::app {

namespace {

// Why a song could not be used, naming it once: the media engine's own message carries the whole path.
std::string songFailure(const std::filesystem::path& url, const std::exception_ptr& error) {
    // The exception can only be inspected by throwing it again. The caller passes one only after
    // `failed()`, since rethrowing a null pointer is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const media::MediaError& failure) {
        // Handlers are tried in order, so this one stands before the general one and gets the
        // media engine's shorter reason, put after the bare file name.
        return url.filename().string() + ": " + failure.reason();
    } catch (const std::exception& failure) {
        // The text of other exceptions passes through as it is, with no file name put before it.
        return failure.what();
    } catch (...) {
        return url.filename().string() + ": unknown error";
    }
}

}  // namespace

std::string aspectName(const ExportPreset& preset) {
    // Dividing both sides by their greatest common divisor gives the lowest terms: 1920 × 1080 has
    // 120, which makes "16:9".
    const int g = std::gcd(preset.width, preset.height);
    // The divisor is 0 when both sides are 0. Dividing by 1 instead avoids a division by zero and
    // gives "0:0".
    const int d = g < 2 ? 1 : g;
    return std::to_string(preset.width / d) + ":" + std::to_string(preset.height / d);
}

TimelineSet::TimelineSet(AppModel& model) : model_(model) {}

TimelineSet::~TimelineSet() = default;

void TimelineSet::projectReplaced() {
    // Songs and montages still loading drop their results by the project generation.
}

void TimelineSet::projectMoved(const ProjectMove&) {}

TimelineSet& TimelineSet::of(const AppModel& model) { return model.part<TimelineSet>(); }

// Starts from the active entry of the list, because the id and name have no working field of their
// own, then lays the working fields over it. The entry's other content may be older than the
// working fields until `parkTimeline` runs.
ProjectTimeline TimelineSet::currentTimeline() const {
    const auto entry = std::find_if(model_.timelines().begin(), model_.timelines().end(),
                                    [&](const ProjectTimeline& t) { return t.id == model_.activeTimelineID(); });
    // With no entry for the active id, a fresh timeline named "Main" stands in, so callers get a
    // usable value in any case.
    ProjectTimeline timeline =
        entry != model_.timelines().end() ? *entry : ProjectTimeline::fresh(model_.activeTimelineID(), "Main");
    timeline.clips = model_.timeline();
    timeline.presetID = model_.presetID();
    timeline.overlay = model_.overlay();
    timeline.transition = model_.defaultTransition();
    timeline.startFade = model_.startFade();
    timeline.endFade = model_.endFade();
    timeline.metrics = model_.montageMetrics();
    timeline.music = model_.music();
    timeline.musicSettings = model_.musicSettings();
    // Titles live on the rides and photos while a timeline is active. The entry's old map is
    // emptied first, or titles deleted since the last parking would come back. Items without
    // titles get no key, which `unpark` reads as an empty list.
    timeline.texts.clear();
    for (const auto& ride : model_.rides()) {
        if (!ride->texts().empty()) timeline.texts[ride->id()] = ride->texts();
    }
    for (const auto& photo : model_.photos()) {
        if (!photo->texts().empty()) timeline.texts[photo->id()] = photo->texts();
    }
    timeline.selectedClipID = model_.selectedClipID();
    return timeline;
}

void TimelineSet::parkTimeline() {
    const auto entry = std::find_if(model_.timelines().begin(), model_.timelines().end(),
                                    [&](const ProjectTimeline& t) { return t.id == model_.activeTimelineID(); });
    // Without an entry for the active id there is nothing to write over, and none is added.
    if (entry == model_.timelines().end()) return;
    auto list = model_.timelines();
    // The position is worked out against the model's own list, which is still unchanged here, and
    // applies equally to the copy. `currentTimeline` reads that same list for the id and name.
    list[static_cast<std::size_t>(entry - model_.timelines().begin())] = currentTimeline();
    model_.setTimelines(std::move(list));
}

// Overwrites the working fields, so whoever wants to keep them calls `parkTimeline` first.
// `deleteTimeline` passes an entry of the model's own list by reference, so that list must not be
// replaced while this runs.
void TimelineSet::unpark(const ProjectTimeline& timeline) {
    model_.setActiveTimelineID(timeline.id);
    model_.setTimeline(timeline.clips);
    model_.setPresetID(timeline.presetID);
    model_.setOverlay(timeline.overlay);
    model_.setDefaultTransition(timeline.transition);
    model_.setStartFade(timeline.startFade);
    model_.setEndFade(timeline.endFade);
    model_.setMontageMetrics(timeline.metrics);
    model_.setMusic(timeline.music);
    model_.setMusicSettings(timeline.musicSettings);
    // An item missing from the map gets an empty list, which clears the titles the previous
    // timeline left on it.
    const auto textsOf = [&](const base::Uuid& id) {
        const auto found = timeline.texts.find(id);
        return found != timeline.texts.end() ? found->second : std::vector<TextOverlay>{};
    };
    for (const auto& ride : model_.rides()) ride->setTexts(textsOf(ride->id()));
    for (const auto& photo : model_.photos()) photo->setTexts(textsOf(photo->id()));
    const auto& clips = timeline.clips;
    // The stored selection counts only if its clip is still among the timeline's clips. Otherwise
    // the first clip is selected, or none when the timeline is empty.
    const bool kept = timeline.selectedClipID && std::any_of(clips.begin(), clips.end(), [&](const TimelineClip& c) {
                          return c.id == *timeline.selectedClipID;
                      });
    model_.setSelectedClipID(kept            ? timeline.selectedClipID
                             : clips.empty() ? std::nullopt
                                             : std::optional(clips.front().id));
    // The selected title may belong to the timeline just left, so the selection does not carry
    // over.
    model_.setSelectedTextID(std::nullopt);
}

void TimelineSet::switchTimeline(Id timelineID) {
    // Going on with the active id would unpack its list entry, read before parking, over the newer
    // working fields and lose the edits made since.
    if (timelineID == model_.activeTimelineID()) return;
    const auto entry = std::find_if(model_.timelines().begin(), model_.timelines().end(),
                                    [&](const ProjectTimeline& t) { return t.id == timelineID; });
    if (entry == model_.timelines().end()) return;
    // A copy, because `parkTimeline` replaces the model's list and the iterator into it can't be
    // relied on afterwards.
    const ProjectTimeline target = *entry;
    parkTimeline();
    unpark(target);
}

void TimelineSet::newTimeline() {
    // Saves the working fields into their entry before `unpark` at the end overwrites them.
    parkTimeline();
    ProjectTimeline timeline = currentTimeline();
    timeline.id = base::Uuid::random();
    // Counting starts one past the number of timelines and goes up while the name is taken,
    // ignoring case. With two timelines it tries 3 first; if one of them is called "TIMELINE 3",
    // the new one becomes "Timeline 4".
    std::size_t number = model_.timelines().size() + 1;
    const auto taken = [&](std::size_t n) {
        const std::string name = "timeline " + std::to_string(n);
        return std::any_of(model_.timelines().begin(), model_.timelines().end(),
                           [&](const ProjectTimeline& t) { return base::lowercased(t.name) == name; });
    };
    while (taken(number)) ++number;
    timeline.name = "Timeline " + std::to_string(number);
    timeline.clips.clear();
    timeline.music.reset();
    timeline.musicSettings = MusicSettings();
    // The titles stay with the same rides and photos, but fresh ids keep them apart from those of
    // the timeline they were copied from.
    timeline.texts = copies(timeline.texts);
    timeline.selectedClipID.reset();
    auto list = model_.timelines();
    list.push_back(timeline);
    model_.setTimelines(std::move(list));
    // The list already holds the new entry here, so the active id names a timeline that is in it.
    unpark(timeline);
    model_.showToast("New timeline: " + timeline.name);
}

void TimelineSet::duplicateTimeline(Id timelineID) {
    // For the active timeline this reads the working fields, so unparked edits are in the copy. It
    // is a value of its own, which parking below leaves untouched.
    const auto source = timelineState(timelineID);
    if (!source) return;
    parkTimeline();
    ProjectTimeline copy = *source;
    copy.id = base::Uuid::random();
    // Copying "Coast" gives "Coast copy", and copying it once more gives "Coast copy 2".
    copy.name = freeTimelineName(source->name + " copy");
    copy.selectedClipID.reset();
    for (auto& clip : copy.clips) {
        const auto old = clip.id;
        clip.id = base::Uuid::random();
        // The clips get new ids, so the selection is carried over to the copy of the clip that was
        // selected. If none matches it stays empty, and `unpark` selects the first clip.
        if (!copy.selectedClipID && source->selectedClipID == old) copy.selectedClipID = clip.id;
    }
    copy.texts = copies(copy.texts);
    auto list = model_.timelines();
    const auto after =
        std::find_if(list.begin(), list.end(), [&](const ProjectTimeline& t) { return t.id == timelineID; });
    // The copy goes right behind its source, or to the end if the list has no entry for that id.
    list.insert(after == list.end() ? list.end() : after + 1, copy);
    model_.setTimelines(std::move(list));
    unpark(copy);
    model_.showToast("Made " + copy.name);
}

// Works for the active timeline too: its name is kept only in the list entry, from which
// `currentTimeline` takes it.
void TimelineSet::renameTimeline(Id timelineID, std::string_view name) {
    const std::string trimmed(base::trimmed(name, base::Blanks::unicodeWhiteSpace));
    if (trimmed.empty()) return;
    auto list = model_.timelines();
    const auto entry =
        std::find_if(list.begin(), list.end(), [&](const ProjectTimeline& t) { return t.id == timelineID; });
    if (entry == list.end()) return;
    entry->name = trimmed;
    model_.setTimelines(std::move(list));
}

void TimelineSet::deleteTimeline(Id timelineID) {
    // With at least two timelines, the active one has a neighbour to hand over to below.
    if (model_.timelines().size() < 2) return;
    const auto entry = std::find_if(model_.timelines().begin(), model_.timelines().end(),
                                    [&](const ProjectTimeline& t) { return t.id == timelineID; });
    if (entry == model_.timelines().end()) return;
    const auto index = static_cast<std::size_t>(entry - model_.timelines().begin());
    // Copied now because the entry is gone by the time the toast needs its name.
    const std::string name = entry->name;
    // Before the timeline goes, while its posts still find it.
    if (deletePost_)
        for (const auto& post : posts(timelineID)) deletePost_(post.id);
    // Deleting index 2 activates index 1; deleting index 0 activates index 1, which moves to the
    // front once the entry is erased. The working fields are not parked, since they belong to the
    // timeline being deleted. Handing over before erasing keeps the active id on an existing
    // entry.
    if (timelineID == model_.activeTimelineID()) unpark(model_.timelines()[index == 0 ? 1 : index - 1]);
    auto list = model_.timelines();
    std::erase_if(list, [&](const ProjectTimeline& t) { return t.id == timelineID; });
    model_.setTimelines(std::move(list));
    model_.showToast("Deleted " + name);
}

// Names are compared in lower case, but the result keeps the letters as given. If "Coast copy" and
// "coast copy 2" exist, "Coast copy" gives "Coast copy 3".
std::string TimelineSet::freeTimelineName(std::string_view name) const {
    std::set<std::string> taken;
    for (const auto& timeline : model_.timelines()) taken.insert(base::lowercased(timeline.name));
    if (!taken.count(base::lowercased(name))) return std::string(name);
    // Needs no upper limit: the set of taken names is finite, so some number is free.
    for (int number = 2;; ++number) {
        std::string candidate = std::string(name) + " " + std::to_string(number);
        if (!taken.count(base::lowercased(candidate))) return candidate;
    }
}

std::optional<ProjectTimeline> TimelineSet::timelineState(const OptionalId& timelineID) const {
    if (!timelineID) return std::nullopt;
    // The list entry of the active timeline can lag behind the working fields, so it is packed
    // afresh instead of read from the list.
    if (*timelineID == model_.activeTimelineID()) return currentTimeline();
    const auto entry = std::find_if(model_.timelines().begin(), model_.timelines().end(),
                                    [&](const ProjectTimeline& t) { return t.id == *timelineID; });
    if (entry == model_.timelines().end()) return std::nullopt;
    return *entry;
}

// The colour follows from the position in the list and is not stored, so inserting or deleting a
// timeline shifts the colours of those after it.
TimelineColor TimelineSet::color(const Id& timelineID) const {
    const auto entry = std::find_if(model_.timelines().begin(), model_.timelines().end(),
                                    [&](const ProjectTimeline& t) { return t.id == timelineID; });
    // An unknown id gets the same colour as the first timeline.
    if (entry == model_.timelines().end()) return TimelineColor::orange;
    const auto colors = base::allCases<TimelineColor>();
    // The remainder starts the colours over after the eighth: index 8 gives 8 % 8 = 0, orange
    // again.
    return colors[static_cast<std::size_t>(entry - model_.timelines().begin()) % colors.size()];
}

std::vector<TimelineSet::Id> TimelineSet::timelines(const Id& itemID) const {
    std::vector<Id> found;
    for (const auto& timeline : model_.timelines()) {
        // The active timeline's clips are read from the working field, since its list entry may be
        // out of date.
        const auto& clips = timeline.id == model_.activeTimelineID() ? model_.timeline() : timeline.clips;
        if (std::any_of(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.sourceID == itemID; })) {
            found.push_back(timeline.id);
        }
    }
    return found;
}

TimelineSet::Id TimelineSet::timelineID(const PublishPost& post) const {
    // Posts made before they named their timeline belong to the first. One that names a timeline keeps it:
    // undoing the timeline's creation (posts are no undo step) must neither hand the post to another timeline,
    // whose video it would then make, nor let it go to the Trash with that one.
    if (post.timelineID) return *post.timelineID;
    // `front()` must not be called on an empty list, so the active id stands in then.
    return model_.timelines().empty() ? model_.activeTimelineID() : model_.timelines().front().id;
}

bool TimelineSet::timelineGone(const PublishPost& post) const {
    // A post that names no timeline is never gone, as `timelineID` gives it one.
    return post.timelineID && std::none_of(model_.timelines().begin(), model_.timelines().end(),
                                           [&](const ProjectTimeline& t) { return t.id == *post.timelineID; });
}

// Returns copies, so `deleteTimeline` can walk them while its deleter changes the model's posts.
// Posts that name no timeline are included for the first timeline and so are deleted with it.
std::vector<PublishPost> TimelineSet::posts(const Id& timelineID) const {
    std::vector<PublishPost> found;
    std::copy_if(model_.posts().begin(), model_.posts().end(), std::back_inserter(found),
                 [&](const PublishPost& post) { return this->timelineID(post) == timelineID; });
    return found;
}

void TimelineSet::move(Id postID, Id timelineID) {
    auto list = model_.posts();
    const auto post = std::find_if(list.begin(), list.end(), [&](const PublishPost& p) { return p.id == postID; });
    if (post == list.end()) return;
    post->timelineID = timelineID;
    model_.setPosts(std::move(list));
}

std::map<TimelineSet::Id, std::vector<TextOverlay>> TimelineSet::copies(
    const std::map<Id, std::vector<TextOverlay>>& texts) {
    // The keys are ride and photo ids and stay as they are; only the titles inside get new ids.
    auto copied = texts;
    for (auto& [item, titles] : copied) {
        for (auto& title : titles) title.id = base::Uuid::random();
    }
    return copied;
}

// ── Music ───────────────────────────────────────────────────────────────────────────────────────────

void TimelineSet::setMusic(const Path& url, std::optional<MusicSettings> settings, Done done) {
    // The project file holds paths as UTF-8 text: a song under another name would make every save fail.
    if (!base::isValidUtf8(url.string())) {
        // The name is repaired for display because the message is text too and the raw name may
        // not be valid UTF-8.
        model_.setError("Couldn't use the song",
                        base::repairedUtf8(url.filename().string()) +
                            ": a project can only hold files whose name and folders are UTF-8 text. Rename it "
                            "and choose it again.");
        // Nothing has been registered or marked as loading yet, so calling `done` is all that is
        // left to do.
        if (done) done();
        return;
    }
    // Fixed at the start, so the song goes to the timeline it was chosen for even if the user
    // switches while it loads.
    const Id target = model_.activeTimelineID();
    model_.setMusicLoading(true);
    // Registered while it loads: a reopen waits for it, and an undo or another project stops it.
    auto handle = std::make_shared<TaskHandle>();
    RunningTask loading;
    loading.kind = WorkKind::songLoad;
    loading.reads = {url};
    // The stop function is registered before the task exists. It shares the handle, which is
    // filled in when `startTask` returns.
    loading.stop = [handle] { handle->cancel(); };
    auto ticket = RunningWork::of(model_).add(std::move(loading));
    *handle = startTask(
        WorkPool::longWork, &model_, [url](std::stop_token stop) { return MusicBed::load(url, stop); },
        [this, url, target, kept = std::move(settings), origin = ticket->origin, ticket,
         done = std::move(done)](TaskResult<MusicBed> result) mutable {
            // A song landing after an undo would be a new edit over the state the undo put back: it is dropped,
            // with a word, as nothing else shows that it was chosen.
            if (origin.projectGeneration == model_.projectGeneration() &&
                origin.restoreGeneration != model_.restoreGeneration()) {
                model_.setError("Couldn't use the song",
                                "Didn't use " + url.filename().string() +
                                    ": an undo changed the project while it loaded. Choose it again.");
            }
            if (origin.holds(model_)) {
                // A result that is neither failed nor ok passes both branches without a message.
                if (result.failed()) {
                    model_.setError("Couldn't use the song", songFailure(url, result.error()));
                } else if (result.ok()) {
                    const MusicBed& song = result.value();
                    const bool beat = song.analysis.hasBeat();
                    // Compared on arrival: if the timeline is active now, the song goes into the
                    // working fields, otherwise into its list entry.
                    if (target == model_.activeTimelineID()) {
                        model_.setMusic(std::optional<MusicBed>(song));
                        // Settings passed in are used with their own offset. Without them the
                        // timeline's current ones apply, with the offset back at 0, because the
                        // old one was set for another song.
                        auto settings = kept.value_or(model_.musicSettings());
                        if (!kept) settings.offset = 0;
                        // Applies to passed settings as well: a song without a beat has nothing
                        // for the cuts to snap to.
                        if (!beat) settings.snap = BeatSnap::off;
                        model_.setMusicSettings(settings);
                        std::string text = "Music: " + song.url.stem().string();
                        // The tempo is rounded to a whole number for the toast: 127.6 shows as
                        // "128 BPM".
                        if (beat) text += " · " + std::to_string(std::lround(song.analysis.bpm)) + " BPM";
                        model_.showToast(std::move(text));
                    } else {
                        auto list = model_.timelines();
                        const auto parked =
                            std::find_if(list.begin(), list.end(), [&](const auto& t) { return t.id == target; });
                        // If the timeline was deleted while the song loaded, the song is dropped
                        // without a message.
                        if (parked != list.end()) {
                            parked->music = song;
                            if (kept)
                                parked->musicSettings = *kept;
                            else
                                parked->musicSettings.offset = 0;
                            if (!beat) parked->musicSettings.snap = BeatSnap::off;
                            // Built before the list is moved away, since `parked` points into it.
                            const std::string text = "Music on " + parked->name + ": " + song.url.stem().string();
                            model_.setTimelines(std::move(list));
                            model_.showToast(text);
                        }
                    }
                }
            }
            // Reached on success, failure and dropped songs alike, so the loading mark set at the
            // start doesn't stay on.
            model_.setMusicLoading(false);
            // Out of the register before `done`, which may start the next work; what waits asks on the next turn.
            ticket.reset();
            if (done) done();
        });
}

void TimelineSet::removeMusic() {
    model_.setMusic(std::optional<MusicBed>());
    auto settings = model_.musicSettings();
    // Snapping needs a song's beats; the other settings, the offset among them, are left as they
    // are.
    settings.snap = BeatSnap::off;
    model_.setMusicSettings(settings);
}

std::optional<std::string> TimelineSet::sourceName(const TimelineClip& clip) const {
    if (const auto ride = model_.item(clip.sourceID)) return ride->ride()->name();
    if (const auto picture = model_.photo(clip.sourceID)) return picture->photo()->name();
    return std::nullopt;
}

}  // namespace quarrow::app
