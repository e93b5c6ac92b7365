#include "QuarrowKit/Project/TimelineEntries.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <algorithm>

namespace quarrow {

namespace json = base::json;
using base::Json;

ClipEntry ClipEntry::forRide(std::int64_t ride, double start, double end, std::optional<FramingSet> framings,
                             std::optional<ClipTransition> transition, std::optional<ClipEffects> effects) {
    ClipEntry clip;
    clip.ride = ride;
    clip.start = start;
    clip.end = end;
    clip.framings = std::move(framings);
    clip.transition = transition;
    if (effects && !effects->isEmpty()) clip.effects = std::move(effects);
    return clip;
}

ClipEntry ClipEntry::forPhoto(std::int64_t photo, double duration, std::optional<FramingSet> framings,
                              std::optional<bool> slowZoom, std::optional<ClipTransition> transition) {
    ClipEntry clip;
    clip.photo = photo;
    clip.end = duration;
    clip.framings = std::move(framings);
    clip.slowZoom = slowZoom;
    clip.transition = transition;
    return clip;
}

ClipEntry ClipEntry::fromJson(const Json& object) {
    ClipEntry clip;
    clip.ride = json::optional<std::int64_t>(object, "ride");
    clip.photo = json::optional<std::int64_t>(object, "photo");
    clip.start = json::required<double>(object, "start");
    clip.end = json::required<double>(object, "end");
    clip.framings = json::optional<FramingSet>(object, "framings");
    clip.slowZoom = json::optional<bool>(object, "slowZoom");
    clip.transition = json::optional<ClipTransition>(object, "transition");
    clip.effects = json::optional<ClipEffects>(object, "effects");
    return clip;
}

Json ClipEntry::toJson() const {
    Json object = Json::object();
    json::put(object, "ride", ride);
    json::put(object, "photo", photo);
    json::put(object, "start", start);
    json::put(object, "end", end);
    json::put(object, "framings", framings);
    json::put(object, "slowZoom", slowZoom);
    json::put(object, "transition", transition);
    json::put(object, "effects", effects);
    return object;
}

CompareEntry CompareEntry::fromJson(const Json& object) {
    CompareEntry compare;
    compare.a = json::optional<std::int64_t>(object, "a");
    compare.b = json::optional<std::int64_t>(object, "b");
    compare.mode = json::value(object, "mode", CompareMode::race);
    compare.names = json::value(object, "names", std::vector<std::string>{});
    compare.sync = json::optional<RideAlignment::Method>(object, "sync");
    compare.marks = json::optional<std::vector<SyncMark>>(object, "marks");
    compare.framings = json::optional<std::vector<FramingSet>>(object, "framings");
    compare.layout = json::optional<std::string>(object, "layout");
    return compare;
}

Json CompareEntry::toJson() const {
    Json object = Json::object();
    json::put(object, "a", a);
    json::put(object, "b", b);
    json::put(object, "mode", mode);
    json::put(object, "names", names);
    json::put(object, "sync", sync);
    json::put(object, "marks", marks);
    json::put(object, "framings", framings);
    json::put(object, "layout", layout);
    return object;
}

bool operator==(const CompareEntry& lhs, const CompareEntry& rhs) {
    const auto sameMarks = [](const std::vector<SyncMark>& x, const std::vector<SyncMark>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](const SyncMark& p, const SyncMark& q) { return p.a == q.a && p.b == q.b; });
    };
    return lhs.a == rhs.a && lhs.b == rhs.b && lhs.mode == rhs.mode && lhs.names == rhs.names && lhs.sync == rhs.sync &&
           lhs.marks.has_value() == rhs.marks.has_value() && (!lhs.marks || sameMarks(*lhs.marks, *rhs.marks)) &&
           lhs.framings == rhs.framings && lhs.layout == rhs.layout;
}

std::optional<IndexTextMap> indexTextMap(const std::vector<std::optional<std::vector<TextOverlay>>>& lists) {
    IndexTextMap map;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i] && !lists[i]->empty()) map.emplace(std::to_string(i), *lists[i]);
    }
    if (map.empty()) return std::nullopt;
    return map;
}

std::optional<std::vector<TextOverlay>> textsOf(const std::optional<IndexTextMap>& map, std::size_t index) {
    if (!map) return std::nullopt;
    const auto found = map->find(std::to_string(index));
    if (found == map->end()) return std::nullopt;
    return found->second;
}

TimelineEntry::TimelineEntry() : presetID(ExportPreset::defaultPreset().id) {}

namespace {

// The two title maps are read on their own: a damaged one is dropped, not the timeline.
std::optional<IndexTextMap> lenientTexts(const Json& object, std::string_view key) {
    try {
        return json::optional<IndexTextMap>(object, key);
    } catch (const base::DataError&) {
        return std::nullopt;
    }
}

}  // namespace

TimelineEntry TimelineEntry::fromJson(const Json& object) {
    TimelineEntry timeline;
    if (auto id = json::optional<base::Uuid>(object, "id")) timeline.id = *id;
    timeline.name = json::value(object, "name", timeline.name);
    timeline.clips = json::value(object, "clips", timeline.clips);
    timeline.presetID = json::value(object, "presetID", timeline.presetID);
    if (auto overlay = json::optional<OverlayConfig>(object, "overlay")) timeline.overlay = std::move(*overlay);
    timeline.transition = json::value(object, "transition", timeline.transition);
    timeline.startFade = json::optional<double>(object, "startFade");
    timeline.endFade = json::optional<double>(object, "endFade");
    timeline.metrics = json::value(object, "metrics", timeline.metrics);
    timeline.music = json::optional<MusicEntry>(object, "music");
    timeline.rideTexts = lenientTexts(object, "rideTexts");
    timeline.photoTexts = lenientTexts(object, "photoTexts");
    return timeline;
}

Json TimelineEntry::toJson() const {
    Json object = Json::object();
    json::put(object, "id", id);
    json::put(object, "name", name);
    json::put(object, "clips", clips);
    json::put(object, "presetID", presetID);
    json::put(object, "overlay", overlay);
    json::put(object, "transition", transition);
    json::put(object, "startFade", startFade);
    json::put(object, "endFade", endFade);
    json::put(object, "metrics", metrics);
    json::put(object, "music", music);
    json::put(object, "rideTexts", rideTexts);
    json::put(object, "photoTexts", photoTexts);
    return object;
}

}  // namespace quarrow
