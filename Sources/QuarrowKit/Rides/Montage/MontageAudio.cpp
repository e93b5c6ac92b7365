/*
 * Works out the volume of the music and of each camera sound track over the film, then applies it
 * to the composition. montageSound does the arithmetic alone: it places the music, which also sets
 * how loud the rides are under it, and multiplies that level with the film's fades, the
 * transitions' crossfades and the clips' own levels. montageAudio inserts the song and turns the
 * resulting curves into mix parameters. Points are in montage seconds, except in a clip's own
 * level curve, which counts from the clip's start.
 */
#include "QuarrowKit/Rides/Montage/MontageAudio.h"

#include "QuarrowKit/Rides/Composition/CompositionFactory.h"

#include <algorithm>
#include <set>

namespace quarrow::CompositionFactory {
namespace {

using Point = GainCurve::Point;

// Less music than this is left out.
constexpr double kShortestMusic = 0.1;
// A song played from further in than this fades in.
constexpr double kFadeInAfter = 0.05;
// How far inside and outside a clip its own level starts and ends.
constexpr double kLevelEdge = 0.001;

// Returns the music's place and gain and, as a second result, overwrites `rideLevel` with the
// camera sound's level under it. When too little music is left, it returns nothing and leaves
// `rideLevel` as it was.
std::optional<MontageSound::Music> placeMusic(const MusicBed& music, const MusicSettings& settings, double duration,
                                              GainCurve& rideLevel) {
    const double offset = music.startOffset(settings);
    const double length = std::min(music.duration - offset, duration);
    // Written as a negation so that a length that is not a number is refused too.
    if (!(length > kShortestMusic)) return std::nullopt;

    // Each fade gets at most a third of the music, so the two cannot overlap and the points stay
    // in time order: 6 s of music allows fades of 2 s.
    const double cap = length / 3;
    const double fadeIn = offset > kFadeInAfter ? std::min(cap, settings.fadeIn) : 0;
    const double fadeOut = std::max(std::min(cap, settings.fadeOut), 0.0);
    GainCurve gain;
    if (fadeIn > 0) {
        gain.points = {{0, 0}, {fadeIn, settings.volume}};
    } else {
        gain.points = {{0, settings.volume}};
    }
    if (fadeOut > 0) {
        gain.points.insert(gain.points.end(), {{length - fadeOut, settings.volume}, {length, 0}});
    } else {
        gain.points.push_back({length, settings.volume});
    }

    const double r = settings.rideVolume;
    // With a film of 60 s, 40 s of music and a fade-out of 3 s, the rides stay at `r` until 37 s
    // and reach 1 at 40 s. Music that ends within 0.05 s of the film's end keeps them at `r`
    // throughout.
    if (length < duration - 0.05) {
        // The camera sound comes back to full level while the music fades out.
        rideLevel.points = {{0, r}, {length - fadeOut, r}, {length, 1}};
    } else {
        rideLevel.points = {{0, r}};
    }
    return MontageSound::Music{offset, length, std::move(gain)};
}

// 1 between the fades. In a film of 30 s with an end fade of 2 s, the level leaves 1 at 28 s and
// is 0 at 30 s; a side without a fade gets a plain point at 1.
GainCurve filmFade(const FrameFade& fade, double duration) {
    GainCurve curve;
    if (fade.start() > 0) {
        curve.points = {{0, 0}, {fade.start(), 1}};
    } else {
        curve.points = {{0, 1}};
    }
    if (fade.end() > 0) {
        curve.points.insert(curve.points.end(), {{duration - fade.end(), 1}, {duration, 0}});
    } else {
        curve.points.push_back({duration, 1});
    }
    return curve;
}

// `s` is the clip's start and `in` the overlap with the clip before. Through a dip to black the
// sound stays silent for the first half: for 10 s and an overlap of 1 s it is 0 until 10.5 s and 1
// at 11 s.
void appendEntry(std::vector<Point>& points, double s, double in, TransitionKind kind) {
    if (in <= 0) {
        points.push_back({s, 1});
    } else if (kind == TransitionKind::dipToBlack) {
        points.insert(points.end(), {{s, 0}, {s + in / 2, 0}, {s + in, 1}});
    } else {
        points.insert(points.end(), {{s, 0}, {s + in, 1}});
    }
}

// The mirror of appendEntry, with `e` the clip's end. A dip to black is silent from the middle of
// the overlap on, just when the incoming clip starts to rise, so the two are not heard together.
void appendExit(std::vector<Point>& points, double e, double out, TransitionKind kind) {
    if (out <= 0) {
        points.push_back({e, 1});
    } else if (kind == TransitionKind::dipToBlack) {
        points.insert(points.end(), {{e - out, 1}, {e - out / 2, 0}, {e, 0}});
    } else {
        points.insert(points.end(), {{e - out, 1}, {e, 0}});
    }
}

// The crossfades of the camera sound of `clips` (in clip order) over their overlaps.
GainCurve transitionEnvelope(const MontageTiming& timing, const std::vector<std::size_t>& clips) {
    GainCurve envelope;
    const std::size_t n = timing.durations.size();
    for (const std::size_t k : clips) {
        const double s = timing.starts[k];
        const double e = s + timing.durations[k];
        appendEntry(envelope.points, s, timing.overlaps[k], timing.transitions[k].kind());
        // overlaps[k] and transitions[k] describe the way into clip `k`, so its exit is read from
        // `k + 1`; the last clip has none and ends at full level.
        const bool last = k + 1 >= n;
        appendExit(envelope.points, e, last ? 0 : timing.overlaps[k + 1],
                   last ? TransitionKind::cut : timing.transitions[k + 1].kind());
    }
    return envelope;
}

// The clips' own levels on the montage's time line, each starting and ending within 2 ms of its clip's
// edges; 1 outside them.
GainCurve levelCurve(const MontageTiming& timing, const std::vector<std::size_t>& clips, const SoundLevels& soundLevels,
                     double duration) {
    struct Leveled {
        double s;
        double e;
        GainCurve level;
    };
    std::vector<Leveled> leveled;
    // A set keeps the times sorted and drops duplicates, so the curve's points come out in order
    // whatever order the clips add them in.
    std::set<double> times = {0, duration};
    const auto addInside = [&](double t) {
        if (t > 0 && t < duration) times.insert(t);
    };
    for (const std::size_t k : clips) {
        const double s = timing.starts[k];
        const double e = s + timing.durations[k];
        GainCurve level;
        // Dereferenced unchecked: `clips` may hold only clips that have levels, which montageSound
        // sees to. The times count from the clip's start.
        for (const auto& [t, g] : *soundLevels[k]) level.points.push_back({t, g});
        for (const double edge : {s - kLevelEdge, s + kLevelEdge, e - kLevelEdge, e + kLevelEdge}) addInside(edge);
        // Level points are kept 1 ms inside the clip: for a clip from 10 to 15 s, a point at its
        // start moves to 10.001 s. At 9.999 s no clip holds the time and the curve is still 1.
        for (const Point& p : level.points) times.insert(std::min(std::max(s + p.t, s + kLevelEdge), e - kLevelEdge));
        leveled.push_back({s, e, std::move(level)});
    }
    GainCurve curve;
    for (const double x : times) {
        const auto holder =
            std::find_if(leveled.begin(), leveled.end(), [x](const Leveled& l) { return l.s <= x && x <= l.e; });
        curve.points.push_back({x, holder == leveled.end() ? 1 : holder->level.value(x - holder->s)});
    }
    return curve;
}

}  // namespace

MontageSound montageSound(const MontageTiming& timing, double duration, const FrameFade& fade,
                          const std::optional<MusicBed>& music, const MusicSettings& settings,
                          const SoundLevels& soundLevels, std::size_t rideTrackCount) {
    MontageSound sound;
    GainCurve rideLevel{{{0, 1}}};
    if (music) sound.music = placeMusic(*music, settings, duration, rideLevel);
    const bool fades = fade.start() > 0 || fade.end() > 0;
    // Multiplied into the rides' level only; the music keeps the gain placeMusic gave it.
    if (fades) rideLevel = filmFade(fade, duration).multiplied(rideLevel);

    const std::size_t clipCount = timing.durations.size();
    for (std::size_t track = 0; track < rideTrackCount; ++track) {
        std::vector<std::size_t> clips;
        std::vector<std::size_t> leveled;
        // Clips are dealt out in turn: with two tracks, the first takes clips 0, 2, 4 and the
        // second 1, 3, 5. Overlapping neighbours therefore fall on different tracks and can be
        // faded separately.
        for (std::size_t k = track; k < clipCount; k += rideTrackCount) {
            clips.push_back(k);
            if (k < soundLevels.size() && soundLevels[k]) leveled.push_back(k);
        }
        const bool automated = music || timing.hasOverlaps() || !leveled.empty() || fades;
        if (clips.empty() || !automated) {
            // An empty entry means full level throughout, and it keeps `sound.rides` in step with
            // the track list, which montageAudio indexes alike.
            sound.rides.emplace_back();
            continue;
        }
        GainCurve curve = rideLevel.multiplied(transitionEnvelope(timing, clips));
        if (!leveled.empty()) curve = levelCurve(timing, leveled, soundLevels, duration).multiplied(curve);
        sound.rides.emplace_back(std::move(curve));
    }
    return sound;
}

std::shared_ptr<const media::AudioMix> montageAudio(media::Composition& composition,
                                                    const std::vector<int>& rideTrackIDs, const MontageTiming& timing,
                                                    double duration, const FrameFade& fade,
                                                    const std::optional<MusicBed>& music, const MusicSettings& settings,
                                                    const SoundLevels& soundLevels) {
    const MontageSound sound = montageSound(timing, duration, fade, music, settings, soundLevels, rideTrackIDs.size());
    auto mix = std::make_shared<media::AudioMix>();
    if (sound.music) {
        media::CompositionTrack* track = composition.addTrack(media::TrackKind::audio);
        // The song is read from its offset but placed at the film's start. `sound.music` is set
        // only when `music` is, so reading music->track here is sound.
        track->insertTimeRange(media::TimeRange(mediaTime(sound.music->offset), mediaTime(sound.music->length)),
                               music->track, media::MediaTime(0, kTimescale));
        sound.music->gain.apply(mix->inputParameters.emplace_back(track->trackID()));
    }
    for (std::size_t i = 0; i < rideTrackIDs.size(); ++i) {
        if (sound.rides[i]) sound.rides[i]->apply(mix->inputParameters.emplace_back(rideTrackIDs[i]));
    }
    // No curve at all gives a null mix rather than an empty one, so callers must expect null.
    if (mix->inputParameters.empty()) return nullptr;
    return mix;
}

}  // namespace quarrow::CompositionFactory
