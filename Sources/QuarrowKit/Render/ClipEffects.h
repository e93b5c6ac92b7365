#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "QuarrowKit/Render/FreezeFrame.h"
#include "QuarrowKit/Render/PunchIn.h"
#include "QuarrowKit/Render/SpeedChange.h"
#include "QuarrowKit/Render/SpeedRush.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quarrow {

/// The effects of one timeline clip. Each list keeps the order in which the effects were added; whoever
/// needs them sorted sorts a copy.
struct ClipEffects {
    std::vector<SpeedChange> speeds;
    std::vector<FreezeFrame> freezes;
    std::vector<PunchIn> punches;
    std::vector<SpeedRush> rushes;

    static ClipEffects none() { return {}; }

    bool isEmpty() const;
    /// Whether the effects change the clip's playing length: only speed changes and freeze frames do.
    bool changesTime() const;
    /// All effects of the four kinds together.
    std::size_t count() const;

    /// The speed changes that take part in a time warp, by start: overlaps cut so that a later change
    /// begins where the earlier kept one ends, nothing past `limit` source seconds, and changes shorter
    /// than 0.05 s or within 0.001 of speed 1 dropped.
    std::vector<SpeedChange> orderedSpeeds(double limit) const;

    /// The title of the undo step that turned `old` into this value: "Add Slow Motion", "Remove
    /// Fast-Forward", "Change Freeze Frame", …, from the first list (speeds, freezes, punch-ins, rushes)
    /// that changed; "Change Effects" when only an order changed.
    std::string changeName(const ClipEffects& old) const;

    /// A list is written only when it has effects, so no effects is an empty object. Reading keeps every
    /// readable effect of each list and leaves out only those that cannot be read (a required key
    /// missing, a value of the wrong type), so that one damaged effect never costs the user the others;
    /// a list that is not a list reads as empty. Throws `base::DataError` only when the value is not an
    /// object.
    static ClipEffects fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const ClipEffects&, const ClipEffects&) = default;
};

}  // namespace quarrow
