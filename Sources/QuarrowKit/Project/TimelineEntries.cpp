/*
 * Turns the clips, the comparison and the timelines of a project into JSON and back, and builds
 * clips and title maps in the form that is stored. One table of fields per struct serves both
 * directions: `fromJson` reads through the same table that `toJson` writes through, so a key is
 * spelled in one place. The tables and functions here hold no changing state, so calls need no
 * order. Media are named by index throughout, and those indexes pass through unchecked.
 */
#include "QuarrowKit/Project/TimelineEntries.h"

#include "QuarrowKit/Core/RecordFields.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <algorithm>

namespace quarrow {

using base::Json;

namespace {

// Every member of `ClipEntry` has a row. A member added without one would take part in the
// defaulted `==` yet be missing from the file, so a saved and reloaded clip could differ from the
// one in memory.
constexpr auto kClipFields = record::Fields<ClipEntry>()
                                 .optional("ride", &ClipEntry::ride)
                                 .optional("photo", &ClipEntry::photo)
                                 .required("start", &ClipEntry::start)
                                 .required("end", &ClipEntry::end)
                                 .optional("framings", &ClipEntry::framings)
                                 .optional("slowZoom", &ClipEntry::slowZoom)
                                 .optional("transition", &ClipEntry::transition)
                                 .optional("effects", &ClipEntry::effects);
// A new member needs a row here and a term in the handwritten `==` below, which does not pick it
// up by itself.
constexpr auto kCompareFields = record::Fields<CompareEntry>()
                                    .optional("a", &CompareEntry::a)
                                    .optional("b", &CompareEntry::b)
                                    .defaulted("mode", &CompareEntry::mode)
                                    .defaulted("names", &CompareEntry::names)
                                    .optional("sync", &CompareEntry::sync)
                                    .optional("marks", &CompareEntry::marks)
                                    .optional("framings", &CompareEntry::framings)
                                    .optional("layout", &CompareEntry::layout);
// A new timeline has an id of its own, kept when the file has none. The two title maps are read on their
// own: a damaged one is dropped, not the timeline.
constexpr auto kTimelineFields = record::Fields<TimelineEntry>()
                                     .defaulted("id", &TimelineEntry::id)
                                     .defaulted("name", &TimelineEntry::name)
                                     .defaulted("clips", &TimelineEntry::clips)
                                     .defaulted("presetID", &TimelineEntry::presetID)
                                     .defaulted("overlay", &TimelineEntry::overlay)
                                     .defaulted("transition", &TimelineEntry::transition)
                                     .optional("startFade", &TimelineEntry::startFade)
                                     .optional("endFade", &TimelineEntry::endFade)
                                     .defaulted("metrics", &TimelineEntry::metrics)
                                     .optional("music", &TimelineEntry::music)
                                     .optional("rideTexts", &TimelineEntry::rideTexts, record::lenient)
                                     .optional("photoTexts", &TimelineEntry::photoTexts, record::lenient);

}  // namespace

ClipEntry ClipEntry::forRide(std::int64_t ride, double start, double end, std::optional<FramingSet> framings,
                             std::optional<ClipTransition> transition, std::optional<ClipEffects> effects) {
    ClipEntry clip;
    clip.ride = ride;
    clip.start = start;
    clip.end = end;
    clip.framings = std::move(framings);
    clip.transition = transition;
    // Empty effects are left absent, so that a clip given empty effects equals one given none; the
    // defaulted `==` would otherwise tell them apart.
    if (effects && !effects->isEmpty()) clip.effects = std::move(effects);
    return clip;
}

ClipEntry ClipEntry::forPhoto(std::int64_t photo, double duration, std::optional<FramingSet> framings,
                              std::optional<bool> slowZoom, std::optional<ClipTransition> transition) {
    ClipEntry clip;
    clip.photo = photo;
    // `start` keeps its 0, so `duration()` gives back the value passed in: for 4 seconds, 4 - 0.
    clip.end = duration;
    clip.framings = std::move(framings);
    clip.slowZoom = slowZoom;
    clip.transition = transition;
    return clip;
}

ClipEntry ClipEntry::fromJson(const Json& object) { return kClipFields.read(object); }

Json ClipEntry::toJson() const { return kClipFields.write(*this); }

CompareEntry CompareEntry::fromJson(const Json& object) { return kCompareFields.read(object); }

Json CompareEntry::toJson() const { return kCompareFields.write(*this); }

bool operator==(const CompareEntry& lhs, const CompareEntry& rhs) {
    const auto sameMarks = [](const std::vector<SyncMark>& x, const std::vector<SyncMark>& y) {
        // With both ends given, `std::equal` also compares lengths, so two marks never equal
        // three. Order counts too.
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](const SyncMark& p, const SyncMark& q) { return p.a == q.a && p.b == q.b; });
    };
    // The `has_value` test comes before the lists are compared: once it holds, a set left side
    // means the right one can be dereferenced. Absent marks and an empty list therefore count as
    // different.
    return lhs.a == rhs.a && lhs.b == rhs.b && lhs.mode == rhs.mode && lhs.names == rhs.names && lhs.sync == rhs.sync &&
           lhs.marks.has_value() == rhs.marks.has_value() && (!lhs.marks || sameMarks(*lhs.marks, *rhs.marks)) &&
           lhs.framings == rhs.framings && lhs.layout == rhs.layout;
}

std::optional<IndexTextMap> indexTextMap(const std::vector<std::optional<std::vector<TextOverlay>>>& lists) {
    IndexTextMap map;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // The key is the position in `lists`, gaps included: for no list, an empty list and one
        // title, the map holds only "2".
        if (lists[i] && !lists[i]->empty()) map.emplace(std::to_string(i), *lists[i]);
    }
    // An absent map, not an empty one, stands for no titles, so timelines without titles compare
    // equal.
    if (map.empty()) return std::nullopt;
    return map;
}

std::optional<std::vector<TextOverlay>> textsOf(const std::optional<IndexTextMap>& map, std::size_t index) {
    if (!map) return std::nullopt;
    // The key must be spelled just as `indexTextMap` writes it: index 7 looks for "7" and misses
    // "07". The map sorts keys as text, "10" before "2", which does not matter to an exact lookup.
    const auto found = map->find(std::to_string(index));
    if (found == map->end()) return std::nullopt;
    return found->second;
}

// The preset's id is copied when the timeline is made; the other members take their defaults from
// the header.
TimelineEntry::TimelineEntry() : presetID(ExportPreset::defaultPreset().id) {}

// Reading the same JSON without an `id` twice gives timelines that compare unequal, since `==`
// includes the random id.
TimelineEntry TimelineEntry::fromJson(const Json& object) { return kTimelineFields.read(object); }

Json TimelineEntry::toJson() const { return kTimelineFields.write(*this); }

}  // namespace quarrow
