/*
 * Reads and writes the music choices through one table of optional fields. Reading then brings
 * gains and fades into range, while writing stores the values as they are.
 */
#include "QuarrowKit/Audio/MusicSettings.h"

#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Core/RecordFields.h"

namespace quarrow {
namespace {

constexpr ClosedRange kGain{0, 1};

// NaN fails the comparison and so becomes 0 too, like a fade of -2.
double fadeLength(double seconds) { return seconds > 0 ? seconds : 0; }

constexpr auto kFields = record::Fields<MusicSettings>()
                             .defaulted("offset", &MusicSettings::offset)
                             .defaulted("volume", &MusicSettings::volume)
                             .defaulted("rideVolume", &MusicSettings::rideVolume)
                             .defaulted("fadeIn", &MusicSettings::fadeIn)
                             .defaulted("fadeOut", &MusicSettings::fadeOut)
                             .defaulted("snap", &MusicSettings::snap);

}  // namespace

MusicSettings MusicSettings::fromJson(const base::Json& object) {
    // `offset` stays as read: its upper limit depends on the song's length, which
    // `MusicBed::startOffset` applies.
    MusicSettings settings = kFields.read(object);
    settings.volume = kGain.clamped(settings.volume);
    settings.rideVolume = kGain.clamped(settings.rideVolume);
    settings.fadeIn = fadeLength(settings.fadeIn);
    settings.fadeOut = fadeLength(settings.fadeOut);
    return settings;
}

base::Json MusicSettings::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
