#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Align/SyncMark.h"
#include "QuarrowKit/Project/MediaEntries.h"
#include "QuarrowKit/Render/ClipEffects.h"
#include "QuarrowKit/Render/CompareMode.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/MontageMetrics.h"
#include "QuarrowKit/Render/Transition.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarrow {

// The timelines and the comparison of a project as the project file keeps them. They name their media by
// position in the document's `rides` and `photos` and never check those positions: whoever turns entries
// back into items decides what an index outside a list, or a clip naming both or neither, means. JSON forms
// as for the media entries; a UUID is its upper-case 36-character text (read in either case), an enumeration
// its stored text.

/// One clip of a timeline: part of a ride, or a photo shown for a while.
struct ClipEntry {
    std::optional<std::int64_t> ride;   // index in the document's rides
    std::optional<std::int64_t> photo;  // index in the document's photos
    double start = 0;                   // required: where the clip begins in its source
    double end = 0;                     // required: where it ends
    std::optional<FramingSet> framings;
    std::optional<bool> slowZoom;
    std::optional<ClipTransition> transition;  // absent: the timeline's own
    std::optional<ClipEffects> effects;

    /// A clip of ride `ride`; empty effects are not stored.
    static ClipEntry forRide(std::int64_t ride, double start, double end,
                             std::optional<FramingSet> framings = std::nullopt,
                             std::optional<ClipTransition> transition = std::nullopt,
                             std::optional<ClipEffects> effects = std::nullopt);
    /// A clip of photo `photo` from 0 to `duration`.
    static ClipEntry forPhoto(std::int64_t photo, double duration, std::optional<FramingSet> framings = std::nullopt,
                              std::optional<bool> slowZoom = std::nullopt,
                              std::optional<ClipTransition> transition = std::nullopt);

    double duration() const { return end - start; }

    static ClipEntry fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const ClipEntry&) const = default;
};

/// The comparison of two rides.
struct CompareEntry {
    std::optional<std::int64_t> a;  // index in rides of ride A
    std::optional<std::int64_t> b;  // index in rides of ride B
    CompareMode mode = CompareMode::race;
    std::vector<std::string> names;  // the names shown for the two riders
    std::optional<RideAlignment::Method> sync;
    std::optional<std::vector<SyncMark>> marks;
    std::optional<std::vector<FramingSet>> framings;  // one per side
    std::optional<std::string> layout;                // as the application names it

    static CompareEntry fromJson(const base::Json& object);
    base::Json toJson() const;

    /// Marks compare by their two times: their identifiers are made anew on every read.
    friend bool operator==(const CompareEntry& lhs, const CompareEntry& rhs);
};

/// Titles by item, keyed by the item's index in the document's rides or photos written in plain decimal
/// digits ("0", "12"). A key of any other form is kept but never found.
using IndexTextMap = std::map<std::string, std::vector<TextOverlay>>;

/// The map of a list holding each item's titles in order: an item gets its key when its list is present and
/// not empty; nothing at all when no item does.
std::optional<IndexTextMap> indexTextMap(const std::vector<std::optional<std::vector<TextOverlay>>>& lists);
/// The titles of item `index`: those stored under exactly its key; nothing without one.
std::optional<std::vector<TextOverlay>> textsOf(const std::optional<IndexTextMap>& map, std::size_t index);

/// One named timeline with its clips, its look and its song.
struct TimelineEntry {
    base::Uuid id = base::Uuid::random();
    std::string name = "Timeline";
    std::vector<ClipEntry> clips;
    std::string presetID;  // an export preset's id; the default preset's unless given
    OverlayConfig overlay;
    ClipTransition transition;  // between clips that have none of their own
    std::optional<double> startFade;
    std::optional<double> endFade;
    MontageMetrics metrics = MontageMetrics::perClip;
    std::optional<MusicEntry> music;
    /// Each read on its own: a value that cannot be read is dropped in silence.
    std::optional<IndexTextMap> rideTexts;
    std::optional<IndexTextMap> photoTexts;

    TimelineEntry();

    /// A missing `id` reads as a new random one.
    static TimelineEntry fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const TimelineEntry&) const = default;
};

}  // namespace quarrow
