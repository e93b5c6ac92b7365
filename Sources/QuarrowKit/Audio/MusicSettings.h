#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"

#include <array>

namespace quarrow {

/// Whether and how a montage's cuts follow its music.
enum class BeatSnap { off, beat, bar };

constexpr std::array<base::EnumCase<BeatSnap>, 3> enumCases(BeatSnap) {
    return {
        {{BeatSnap::off, "off", "Off"}, {BeatSnap::beat, "beat", "Every beat"}, {BeatSnap::bar, "bar", "Every bar"}}};
}

/// The user's choices for the song under one timeline. Stored in the timeline's music entry of the
/// project file and in every undo snapshot; equality decides whether a timeline changed.
struct MusicSettings {
    double offset = 0;         // seconds into the song where the music starts, as the user set it
    double volume = 0.9;       // gain of the music, 0 … 1
    double rideVolume = 0.25;  // gain of the ride clips' own sound while the music plays, 0 … 1
    double fadeIn = 0.5;       // seconds
    double fadeOut = 2.0;      // seconds
    BeatSnap snap = BeatSnap::off;

    /// All six keys are written. Every key is optional when read, a missing one taking the default;
    /// volumes are limited to 0 … 1 and fades to at least 0, so that a damaged file cannot turn the
    /// music's gain curve around. A value of the wrong type or an unknown snap word throws
    /// `base::DataError`.
    static MusicSettings fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const MusicSettings&, const MusicSettings&) = default;
};

}  // namespace quarrow
