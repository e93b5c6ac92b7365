/*
 * Compares two states of the project and finds a name for the step between them. Equality decides
 * whether there is a step at all; `name` then goes from items to timelines, rides, photos and the
 * rest, and the first difference it meets gives the text. Each helper below assumes its two
 * arguments differ and tests in order of precedence, with its last return taking what is left.
 * `carry` changes the older state, so it has to run before the two are compared or named if its
 * adjustments are to count.
 */
#include "ApplicationModel/ProjectSnapshot.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quarrow::app {

namespace {

// An engine reading is represented by the time of its analysis, so equality of rides never
// compares the readings themselves. Two absent readings are equal; an absent one differs from any
// present one.
std::optional<base::Date> analyzedAt(const std::shared_ptr<const EngineAnalysis>& reading) {
    return reading ? std::optional<base::Date>(reading->analyzedAt) : std::nullopt;
}

// Music counts as the same song when its `url` is the same; other differences in the music record
// do not make a step.
std::optional<std::filesystem::path> songOf(const ProjectTimeline& timeline) {
    return timeline.music ? std::optional<std::filesystem::path>(timeline.music->url) : std::nullopt;
}

// Items are told apart by address, not by content, so an edited item is still the same item and
// the order of the list plays no part. The set does not own the items: the states must outlive it.
template <class State>
std::set<const void*> itemsOf(const std::vector<State>& states) {
    std::set<const void*> items;
    for (const auto& state : states) items.insert(state.item.get());
    return items;
}

// Counts what is in `from` but not in `in`, so the argument order gives the meaning: (new, old)
// counts additions, (old, new) counts removals.
std::size_t missingFrom(const std::set<const void*>& from, const std::set<const void*>& in) {
    return static_cast<std::size_t>(
        std::count_if(from.begin(), from.end(), [&](const void* item) { return !in.contains(item); }));
}

bool sameTransition(const std::optional<ClipTransition>& a, const std::optional<ClipTransition>& b) { return a == b; }

// Size is tested first, since places can be compared only between lists of equal length. From 3
// clips to 4 is "Add Clip", to 5 "Add Clips", to 2 "Delete Clip", to 1 "Delete Clips".
std::optional<std::string> clipsName(const std::vector<TimelineClip>& old, const std::vector<TimelineClip>& now) {
    if (now.size() > old.size()) return now.size() == old.size() + 1 ? "Add Clip" : "Add Clips";
    if (now.size() < old.size()) return now.size() + 1 == old.size() ? "Delete Clip" : "Delete Clips";
    for (std::size_t i = 0; i < now.size(); ++i)
        if (old[i].id != now[i].id) return "Move Clip";
    // The ids now match place by place, so each pair is the same clip before and after. The first
    // pair that differs names the step.
    for (std::size_t i = 0; i < now.size(); ++i) {
        const auto& a = old[i];
        const auto& b = now[i];
        if (a == b) continue;
        if (a.start != b.start || a.end != b.end) return "Trim Clip";
        if (a.framings != b.framings) return "Crop Clip";
        if (!sameTransition(a.transition, b.transition)) return "Change Transition";
        // Range, framings and transition are equal here. With equal effects too, a clip that keeps
        // its source can differ only in `slowZoom`.
        if (a.effects == b.effects) return "Slow Zoom";
        return b.effects.changeName(a.effects);
    }
    return std::nullopt;
}

// Titles are pooled over all map keys before counting. One that passes from one key to another
// unchanged leaves the count and each title equal, and so ends at the last "Edit Text".
std::string textsName(const std::map<base::Uuid, std::vector<TextOverlay>>& old,
                      const std::map<base::Uuid, std::vector<TextOverlay>>& now) {
    std::vector<TextOverlay> before;
    std::vector<TextOverlay> after;
    for (const auto& [id, texts] : old) before.insert(before.end(), texts.begin(), texts.end());
    for (const auto& [id, texts] : now) after.insert(after.end(), texts.begin(), texts.end());
    if (after.size() > before.size()) return "Add Text";
    if (after.size() < before.size()) return "Delete Text";
    // The pointers lead into `before`, which must not grow or be reordered from here on.
    std::map<base::Uuid, const TextOverlay*> byID;
    for (const auto& text : before) byID.emplace(text.id, &text);
    for (const auto& text : after) {
        const auto found = byID.find(text.id);
        // The counts are equal but this id is new, so one title took another's place; there is no
        // earlier version to compare.
        if (found == byID.end()) return "Edit Text";
        const TextOverlay& was = *found->second;
        if (was == text) continue;
        if (was.text != text.text || was.subtitle != text.subtitle) return "Edit Text";
        if (!(was.placement == text.placement)) return "Move Text";
        if (was.start != text.start || was.end != text.end) return "Change Text Timing";
        return "Change Text Style";
    }
    return "Edit Text";
}

// Layout comes before widgets, so a step that changes both is a "Move Widget". Widgets swapped for
// as many others give "Change Widgets", as does any difference not tested for.
std::string overlayName(const OverlayConfig& old, const OverlayConfig& now) {
    if (old.layout != now.layout) return "Move Widget";
    if (old.widgets != now.widgets) {
        if (now.widgets.size() > old.widgets.size()) return "Show Widget";
        if (now.widgets.size() < old.widgets.size()) return "Hide Widget";
        return "Change Widgets";
    }
    if (old.logo != now.logo) {
        if (!now.logo) return "Remove Logo";
        if (old.logo) return "Change Logo";
        return "Add Logo";
    }
    if (old.scale != now.scale) return "Resize Widgets";
    if (old.units != now.units) return "Change Units";
    if (!(old.accent == now.accent)) return "Change Colors";
    if (old.riderColors != now.riderColors) return "Change Colors";
    return "Change Widgets";
}

// None means that no field tested here differs, and `name` then goes on to the next timeline. A
// field added to `same` needs a test here too, or its change gets a name from further down, at
// worst "Edit".
std::optional<std::string> timelineName(const ProjectTimeline& old, const ProjectTimeline& now) {
    if (old.clips != now.clips)
        if (auto name = clipsName(old.clips, now.clips)) return name;
    if (old.texts != now.texts) return textsName(old.texts, now.texts);
    if (!(old.overlay == now.overlay)) return overlayName(old.overlay, now.overlay);
    if (old.presetID != now.presetID) return "Change Format";
    if (!(old.transition == now.transition)) return "Change Transitions";
    if (old.startFade != now.startFade || old.endFade != now.endFade) return "Change Fade";
    if (old.metrics != now.metrics) return "Change Widget Totals";
    const auto before = songOf(old);
    const auto after = songOf(now);
    if (before != after) {
        if (!after) return "Remove Music";
        if (!before) return "Add Music";
        return "Change Music";
    }
    if (!(old.musicSettings == now.musicSettings)) return "Change Music Settings";
    return std::nullopt;
}

// `rideName` comes here only when the analysis times differ, so at most one of the two is null.
std::string engineName(const EngineAnalysis* old, const EngineAnalysis* now) {
    if (!old) return "Analyze Engine Sound";
    if (!now) return "Remove Engine Reading";
    if (old->profile.id != now->profile.id) return "Change Bike";
    if (!(old->profile == now->profile)) return "Change RPM Range";
    const auto& a = old->tuning;
    const auto& b = now->tuning;
    if (b.gearPins.size() > a.gearPins.size()) return "Pin Gear";
    if (b.pins.size() > a.pins.size()) return "Pin RPM";
    if (b.spans.size() > a.spans.size()) return "Add Fix";
    // Growth of any one kind has been ruled out above, so a smaller total means something was
    // taken away: 2 gear pins, 1 pin and 1 span going to 1, 1 and 1 is 4 to 3.
    if (b.gearPins.size() + b.pins.size() + b.spans.size() < a.gearPins.size() + a.pins.size() + a.spans.size())
        return "Remove Fix";
    if (b.hiddenLines.size() > a.hiddenLines.size()) return "Hide Gear";
    if (b.hiddenLines.size() < a.hiddenLines.size()) return "Show Gear";
    if (!(a == b)) return "Tune Engine Reading";
    // Profile and tuning are equal, so what is new is the analysis itself.
    return "Analyze Engine Sound";
}

// The two states must be of the same ride and unequal. Each field that `operator==` compares is
// tested here except the engine reading, which therefore is the cause when the others match.
std::string rideName(const ProjectSnapshot::RideState& old, const ProjectSnapshot::RideState& now) {
    if (old.clipStart != now.clipStart || old.clipEnd != now.clipEnd) return "Set In and Out";
    if (old.framings != now.framings) return "Crop Video";
    if (old.adjust != now.adjust) return "Adjust Video";
    if (old.link != now.link) return now.link ? "Line Up Activity" : "Unlink Activity";
    if (old.clockCorrection != now.clockCorrection) return "Correct Clock";
    if (old.activityGPS != now.activityGPS) return now.activityGPS ? "Use Activity GPS" : "Use Camera GPS";
    return engineName(old.engine.get(), now.engine.get());
}

std::size_t markCount(const std::map<std::string, std::vector<SyncMark>>& marks) {
    std::size_t count = 0;
    for (const auto& [pair, list] : marks) count += list.size();
    return count;
}

std::string compareName(const ProjectSnapshot::CompareState& old, const ProjectSnapshot::CompareState& now) {
    // Tested before the choice of rides, because a swap changes both sides as well. Without `old.a
    // != old.b`, a comparison with the same value on both sides would read as swapped whenever
    // those sides stay as they are.
    if (old.a == now.b && old.b == now.a && old.a != old.b) return "Swap Rides";
    if (old.a != now.a || old.b != now.b) return "Choose Rides";
    if (old.names != now.names) return "Rename Riders";
    if (old.mode != now.mode) return "Change Compare Mode";
    if (old.layout != now.layout) return "Change Layout";
    if (old.sync != now.sync) return "Change Sync";
    // Everything tested so far is equal, marks included, so the difference lies in what remains of
    // the compare state.
    if (old.marks == now.marks) return "Crop Video";
    const auto before = markCount(old.marks);
    const auto after = markCount(now.marks);
    // Marks are counted over all pairs together: 2 and 1 going to 2 and 2 is 3 to 4, "Add Sync
    // Mark". An equal count with different marks is a move.
    if (after > before) return "Add Sync Mark";
    if (after < before) return "Delete Sync Mark";
    return "Move Sync Mark";
}

// Goes through the posts in id order and names the first that is in both states and differs. Posts
// present on one side only are passed over, leaving "Edit Post" if nothing else differs.
std::string postsName(const std::map<base::Uuid, PublishPost>& old, const std::map<base::Uuid, PublishPost>& now) {
    for (const auto& [id, post] : now) {
        const auto found = old.find(id);
        if (found == old.end() || found->second == post) continue;
        const PublishPost& was = found->second;
        if (was.timelineID != post.timelineID) return "Move Post";
        // The text follows the present `postedAt`, so a changed URL on a post that stays posted
        // also gives "Mark as Posted".
        if (was.postedAt != post.postedAt || was.postURL != post.postURL)
            return post.postedAt ? "Mark as Posted" : "Mark as Not Posted";
        if (was.name != post.name) return "Rename Post";
        return "Edit Post";
    }
    return "Edit Post";
}

}  // namespace

// `ride` is moved from at once, so the other fields read through `item`, which has to stay
// declared ahead of them. The ride must not be null.
ProjectSnapshot::RideState::RideState(std::shared_ptr<RideItem> ride)
    : item(std::move(ride)),
      clipStart(item->clipStart()),
      clipEnd(item->clipEnd()),
      framings(item->framings()),
      adjust(item->adjust()),
      clockCorrection(item->clockCorrection()),
      link(item->link()),
      activityGPS(item->activityGPS()),
      engine(item->engine()) {}

bool operator==(const ProjectSnapshot::RideState& a, const ProjectSnapshot::RideState& b) {
    return a.item == b.item && a.clipStart == b.clipStart && a.clipEnd == b.clipEnd && a.framings == b.framings &&
           a.adjust == b.adjust && a.clockCorrection == b.clockCorrection && a.link == b.link &&
           a.activityGPS == b.activityGPS && analyzedAt(a.engine) == analyzedAt(b.engine);
}

// Lists the fields by hand so that songs compare by `songOf`. A field left out here can change
// without making a step.
bool ProjectSnapshot::same(const ProjectTimeline& a, const ProjectTimeline& b) {
    return a.id == b.id && a.name == b.name && a.clips == b.clips && a.presetID == b.presetID &&
           a.overlay == b.overlay && a.transition == b.transition && a.startFade == b.startFade &&
           a.endFade == b.endFade && a.metrics == b.metrics && songOf(a) == songOf(b) &&
           a.musicSettings == b.musicSettings && a.texts == b.texts;
}

// Lists compare in order, so reordered timelines make the states unequal although no test in
// `name` looks for it.
bool operator==(const ProjectSnapshot& a, const ProjectSnapshot& b) {
    if (a.rides != b.rides || a.photos != b.photos || a.activities != b.activities) return false;
    if (a.timelines.size() != b.timelines.size()) return false;
    for (std::size_t i = 0; i < a.timelines.size(); ++i)
        if (!ProjectSnapshot::same(a.timelines[i], b.timelines[i])) return false;
    return a.compare == b.compare && a.look == b.look && a.bike == b.bike && a.posts == b.posts &&
           a.leftOutIDs == b.leftOutIDs;
}

// Gives `old` the same set of post ids as `now`, so that adding or removing a post makes no
// difference between them. `try_emplace` leaves posts found in both at their old version, so edits
// still show: {A, B} against {B, C} becomes {old B, C}.
void ProjectSnapshot::carry(ProjectSnapshot& old, const ProjectSnapshot& now) {
    std::erase_if(old.posts, [&](const auto& entry) { return !now.posts.contains(entry.first); });
    for (const auto& [id, post] : now.posts) old.posts.try_emplace(id, post);

    // A reading redone only because the activity it took its speed from moved is no step of its own.
    for (auto& state : old.rides) {
        if (!state.engine) continue;
        const auto found = std::find_if(now.rides.begin(), now.rides.end(),
                                        [&](const RideState& other) { return other.item == state.item; });
        if (found == now.rides.end() || !found->engine) continue;
        const auto& a = *state.engine;
        const auto& b = *found->engine;
        // All four conditions are needed: a changed profile or tuning is the rider's edit, and a
        // new reading from the same speed source is an analysis of its own. Taking over the newer
        // reading makes the analysis times equal, which is all that equality looks at.
        if (a.analyzedAt != b.analyzedAt && a.profile == b.profile && a.tuning == b.tuning &&
            !EngineAnalysis::SpeedSource::same(a.speedFrom, b.speedFrom))
            state.engine = found->engine;
    }
}

// Additions are tested before removals, so a step that does both is an "Import". Removed items
// come before timelines, so clips that went with a ride do not turn "Remove Ride" into "Delete
// Clip".
std::string ProjectSnapshot::name(const ProjectSnapshot& old, const ProjectSnapshot& now) {
    const auto oldRides = itemsOf(old.rides);
    const auto newRides = itemsOf(now.rides);
    const auto oldPhotos = itemsOf(old.photos);
    const auto newPhotos = itemsOf(now.photos);
    const auto oldActivities = itemsOf(old.activities);
    const auto newActivities = itemsOf(now.activities);
    if (missingFrom(newRides, oldRides) || missingFrom(newPhotos, oldPhotos) ||
        missingFrom(newActivities, oldActivities))
        return "Import";
    if (const auto n = missingFrom(oldRides, newRides)) return n == 1 ? "Remove Ride" : "Remove Rides";
    if (const auto n = missingFrom(oldPhotos, newPhotos)) return n == 1 ? "Remove Photo" : "Remove Photos";
    if (missingFrom(oldActivities, newActivities)) return "Remove Activity";

    std::map<base::Uuid, const ProjectTimeline*> oldTimelines;
    for (const auto& timeline : old.timelines) oldTimelines.emplace(timeline.id, &timeline);
    // A timeline whose id is not in `old` is new; one that already has clips is taken for a copy.
    for (const auto& timeline : now.timelines)
        if (!oldTimelines.contains(timeline.id)) return timeline.clips.empty() ? "New Timeline" : "Duplicate Timeline";
    // Every present timeline is known to be in `old` by now, so a smaller count can only be a
    // deletion, and the `at` calls below cannot throw.
    if (now.timelines.size() < old.timelines.size()) return "Delete Timeline";
    for (const auto& timeline : now.timelines)
        if (oldTimelines.at(timeline.id)->name != timeline.name) return "Rename Timeline";
    for (const auto& timeline : now.timelines) {
        const ProjectTimeline& was = *oldTimelines.at(timeline.id);
        if (same(was, timeline)) continue;
        if (auto name = timelineName(was, timeline)) return *name;
    }

    // Rides are paired by item, not by place, since their order may differ between the states.
    for (const auto& state : now.rides) {
        const auto found = std::find_if(old.rides.begin(), old.rides.end(),
                                        [&](const RideState& other) { return other.item == state.item; });
        if (found != old.rides.end() && !(*found == state)) return rideName(*found, state);
    }
    for (const auto& state : now.photos) {
        const auto found = std::find_if(old.photos.begin(), old.photos.end(),
                                        [&](const PhotoState& other) { return other.item == state.item; });
        if (found == old.photos.end() || *found == state) continue;
        if (found->duration != state.duration) return "Change Photo Length";
        if (found->slowZoom != state.slowZoom) return "Slow Zoom";
        // Length and slow zoom are equal here; with equal framings too, only the rest of the
        // photo's state can differ.
        if (found->framings == state.framings) return "Adjust Photo";
        return "Crop Photo";
    }
    if (old.activities != now.activities) return "Adjust Activity Time";
    if (!(old.compare == now.compare)) return compareName(old.compare, now.compare);
    if (!(old.look == now.look)) return "Adjust All Clips";
    // The same id on both sides means the bike's details changed; another id, or a bike set or
    // cleared, is a change of bike.
    if (old.bike != now.bike) return old.bike && now.bike && old.bike->id == now.bike->id ? "Edit Bike" : "Change Bike";
    if (old.posts != now.posts) return postsName(old.posts, now.posts);
    // Reached by differences without a name of their own, such as `leftOutIDs` or the order of the
    // timelines.
    return "Edit";
}

}  // namespace quarrow::app
