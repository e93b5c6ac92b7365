#pragma once

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "QuarrowKit/Audio/GainCurve.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Render/ClipWarp.h"
#include "QuarrowKit/Render/MontageTiming.h"
#include "QuarrowKit/Render/Transition.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace quarrow::CompositionFactory {

/// Each clip's own sound level in clip time, none for a clip at its natural level (`ClipWarp::soundLevel`).
using SoundLevels = std::vector<std::optional<std::vector<ClipWarp::LevelPoint>>>;

/// The volume automation of a montage's sound, as gain curves in montage seconds.
struct MontageSound {
    /// Where the song plays: from `offset` seconds into it for `length` seconds, from montage time zero.
    struct Music {
        double offset = 0;
        double length = 0;
        GainCurve gain;  // its own fades in and out at the music volume
    };

    std::optional<Music> music;  // none without a song, or when less than 0.1 s of it would play
    /// One per ride audio track; none for a track that plays at its natural level.
    std::vector<std::optional<GainCurve>> rides;
};

/// The curves of a montage of `duration` seconds laid out by `timing`, whose camera sound lies on
/// `rideTrackCount` tracks (clip k on track k mod count). The camera sound crossfades over every overlap
/// (gone by the middle of a dip to black, back from its middle), follows each clip's own sound level, sits
/// at the ride volume under the music and comes back to full level where the song ends before the film;
/// the film's fade in and out lowers the camera sound, while the music has only its own fades.
MontageSound montageSound(const MontageTiming& timing, double duration, const FrameFade& fade,
                          const std::optional<MusicBed>& music, const MusicSettings& settings,
                          const SoundLevels& soundLevels, std::size_t rideTrackCount);

/// The sound of a montage: adds the song's track to `composition` (when it plays) and returns the mix of
/// `montageSound`'s curves, the music track's parameters first and then the ride tracks' in the order of
/// `rideTrackIDs`; null when no track needs any volume automation. Throws what inserting the song throws.
std::shared_ptr<const media::AudioMix> montageAudio(media::Composition& composition,
                                                    const std::vector<int>& rideTrackIDs, const MontageTiming& timing,
                                                    double duration, const FrameFade& fade,
                                                    const std::optional<MusicBed>& music, const MusicSettings& settings,
                                                    const SoundLevels& soundLevels);

}  // namespace quarrow::CompositionFactory
