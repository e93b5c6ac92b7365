/*
 * Checks the volume curves that montageSound works out for a montage's song and camera sound, and
 * the mix that montageAudio returns. A MontageTiming gives each clip's place in the film; song
 * ducking, film fades, crossfades and clip levels then combine into one curve per camera track,
 * with clips taking the tracks in turn. A curve is a list of points in film seconds and gain, and
 * an absent curve means that the track needs no volume change.
 */
#include "QuarrowKit/Rides/Montage/MontageAudio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace quarrow {
namespace {

using CompositionFactory::montageSound;
using CompositionFactory::SoundLevels;
using Points = std::vector<GainCurve::Point>;

MusicBed songOf(double seconds) {
    MusicBed bed;
    bed.duration = seconds;
    return bed;
}

// The song plays at 0.9 and the camera sound drops to 0.25 under it. Distinct levels keep a
// swapped pair from passing.
MusicSettings musicSettings(double offset = 0, double fadeOut = 2) {
    MusicSettings settings;
    settings.offset = offset;
    settings.volume = 0.9;
    settings.rideVolume = 0.25;
    settings.fadeIn = 0.5;
    settings.fadeOut = fadeOut;
    return settings;
}

// A failed ASSERT leaves this helper but not the test that called it. The size check has to come
// before the loop, which indexes both lists together.
void expectPoints(const std::optional<GainCurve>& curve, const Points& expected) {
    ASSERT_TRUE(curve.has_value());
    ASSERT_EQ(curve->points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(curve->points[i].t, expected[i].t, 1e-9) << "point " << i;
        EXPECT_NEAR(curve->points[i].g, expected[i].g, 1e-9) << "point " << i;
    }
}

const FrameFade kNoFade(0, 0, 0);

TEST(MontageSound, TheSongFadesAndTheCameraSoundDucksUnderIt) {
    // At offset 0 the song starts at full level despite the fade in of 0.5 s; from 30 s in, it
    // ramps up. The camera sound rises again where the song ends before the film, as from 18 to 20
    // s, but stays at 0.25 when both end together. A fade out of 5 s on 3 s of music is cut to 1
    // s, from 2 to 3.
    const struct {
        const char* name;
        double film;
        double song;
        MusicSettings settings;
        double offset, length;
        Points music;
        Points ride;  // one clip the length of the film on one track
    } cases[] = {
        {"song longer than the film",
         30,
         60,
         musicSettings(),
         0,
         30,
         {{0, 0.9}, {28, 0.9}, {30, 0}},
         {{0, 0.25}, {30, 0.25}}},
        {"song shorter than the film",
         60,
         20,
         musicSettings(),
         0,
         20,
         {{0, 0.9}, {18, 0.9}, {20, 0}},
         {{0, 0.25}, {18, 0.25}, {20, 1}, {60, 1}}},
        {"from within the song",
         9,
         300,
         musicSettings(30),
         30,
         9,
         {{0, 0}, {0.5, 0.9}, {7, 0.9}, {9, 0}},
         {{0, 0.25}, {9, 0.25}}},
        {"fades held to a third of what plays",
         3,
         300,
         musicSettings(30, 5),
         30,
         3,
         {{0, 0}, {0.5, 0.9}, {2, 0.9}, {3, 0}},
         {{0, 0.25}, {3, 0.25}}},
        // Without a fade out the camera sound is back at full level the moment the song ends.
        {"no fade out",
         60,
         20,
         musicSettings(0, 0),
         0,
         20,
         {{0, 0.9}, {20, 0.9}},
         {{0, 0.25}, {20, 0.25}, {20, 1}, {60, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MontageTiming timing({c.film}, {});
        const auto sound = montageSound(timing, c.film, kNoFade, songOf(c.song), c.settings, {}, 1);
        ASSERT_TRUE(sound.music.has_value());
        EXPECT_DOUBLE_EQ(sound.music->offset, c.offset);
        EXPECT_DOUBLE_EQ(sound.music->length, c.length);
        expectPoints(sound.music->gain, c.music);
        ASSERT_EQ(sound.rides.size(), 1u);
        expectPoints(sound.rides[0], c.ride);
    }
}

TEST(MontageSound, TooLittleMusicIsLeftOutButTheCameraSoundIsStillSet) {
    // Both lengths are too short for music, including exactly 0.1 s. The camera sound is then not
    // ducked but stays at 1.
    for (const double film : {0.1, 0.05}) {
        const MontageTiming timing({film}, {});
        const auto sound = montageSound(timing, film, kNoFade, songOf(60), musicSettings(), {}, 2);
        EXPECT_FALSE(sound.music.has_value());
        ASSERT_EQ(sound.rides.size(), 2u);
        expectPoints(sound.rides[0], {{0, 1}, {film, 1}});
        EXPECT_FALSE(sound.rides[1].has_value());  // no clip on it
    }
    const auto plain = montageSound(MontageTiming({10, 10}, {}), 20, kNoFade, std::nullopt, musicSettings(), {}, 1);
    EXPECT_FALSE(plain.music.has_value());
    // Nothing alters the level here, so the track gets an empty entry, not a flat curve.
    EXPECT_EQ(plain.rides, std::vector<std::optional<GainCurve>>{std::nullopt});
}

TEST(MontageSound, TheFilmFadesTheCameraSoundOnly) {
    const MontageTiming timing({20, 20}, {});
    const auto sound = montageSound(timing, 40, FrameFade(2, 3, 40), std::nullopt, musicSettings(), {}, 1);
    // The point at 20 is the join between the clips; the fade out starts at 40 - 3 = 37.
    expectPoints(sound.rides[0], {{0, 0}, {2, 1}, {20, 1}, {37, 1}, {40, 0}});

    const auto withMusic = montageSound(timing, 40, FrameFade(2, 3, 40), songOf(100), musicSettings(), {}, 1);
    // The song ignores the film's fades: it begins at 0.9 and leaves over its own 2 s, from 38.
    expectPoints(withMusic.music->gain, {{0, 0.9}, {38, 0.9}, {40, 0}});
    expectPoints(withMusic.rides[0], {{0, 0}, {2, 0.25}, {20, 0.25}, {37, 0.25}, {40, 0}});
}

TEST(MontageSound, CameraSoundCrossfadesOverEveryOverlap) {
    const struct {
        TransitionKind kind;
        Points outgoing, incoming;
    } cases[] = {
        {TransitionKind::dissolve, {{0, 1}, {4, 1}, {5, 0}}, {{0, 0}, {4, 0}, {5, 1}, {9, 1}}},
        // At a dip to black the outgoing sound is gone by the middle and the incoming one starts there.
        {TransitionKind::dipToBlack, {{0, 1}, {4, 1}, {4.5, 0}, {5, 0}}, {{0, 0}, {4, 0}, {4.5, 0}, {5, 1}, {9, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(base::storedText(c.kind));
        // The second clip starts at 5 - 1 = 4, so the overlap runs from 4 to 5 and the film lasts
        // 9 s.
        const MontageTiming timing({5, 5}, {ClipTransition(), ClipTransition(c.kind, 1)});
        const auto sound = montageSound(timing, 9, kNoFade, std::nullopt, musicSettings(), {}, 2);
        expectPoints(sound.rides[0], c.outgoing);
        expectPoints(sound.rides[1], c.incoming);
    }
}

TEST(MontageSound, ClipsOnOneTrackKeepTheirCrossfadesApart) {
    // Clips 0 and 2 share track 0; clip 1 plays on track 1 between them.
    const MontageTiming timing({4, 3, 4}, {ClipTransition(), ClipTransition(TransitionKind::dissolve, 1),
                                           ClipTransition(TransitionKind::dissolve, 1)});
    // The clips span 0 to 4, 3 to 6 and 5 to 9, so track 0 must be silent from 4 to 5 between its
    // two clips.
    const auto sound = montageSound(timing, timing.duration, kNoFade, std::nullopt, musicSettings(), {}, 2);
    expectPoints(sound.rides[0], {{0, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 1}, {9, 1}});
    expectPoints(sound.rides[1], {{0, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 0}});
}

TEST(MontageSound, ClipLevelsFollowTheirClipsWithin2ms) {
    // Clip 1 (from 10 s) is silenced in its middle; its first level point lies before its start and its
    // last after its end, so both move 1 ms inside.
    const MontageTiming timing({10, 10}, {});
    SoundLevels levels(2);
    // Points are in seconds from the clip's start: 4.08 lands at 14.08 in the film.
    levels[1] = std::vector<ClipWarp::LevelPoint>{{-1, 1}, {4, 1}, {4.08, 0}, {6, 0}, {6.08, 1}, {12, 1}};
    const auto sound = montageSound(timing, 20, kNoFade, std::nullopt, musicSettings(), levels, 1);
    // The points at 9.999 and 10.001 keep the change of clip within 2 ms, so neither clip's level
    // leaks into the other.
    expectPoints(
        sound.rides[0],
        {{0, 1}, {9.999, 1}, {10, 1}, {10.001, 1}, {14, 1}, {14.08, 0}, {16, 0}, {16.08, 1}, {19.999, 1}, {20, 1}});
    EXPECT_DOUBLE_EQ(sound.rides[0]->value(15), 0);

    SoundLevels beyond(1);  // clip 1 has no entry: it plays at its natural level
    beyond[0] = std::vector<ClipWarp::LevelPoint>{{0, 0.5}};
    const auto second = montageSound(timing, 20, kNoFade, std::nullopt, musicSettings(), beyond, 1);
    // The single point at 0 still holds 5 s later.
    EXPECT_DOUBLE_EQ(second.rides[0]->value(5), 0.5);
    EXPECT_DOUBLE_EQ(second.rides[0]->value(15), 1);
    EXPECT_NEAR(second.rides[0]->value(10.0015), 1, 1e-9);
}

TEST(MontageAudio, NoMixWhenNothingChangesAnyVolume) {
    media::Composition composition;
    const int track = composition.addTrack(media::TrackKind::audio)->trackID();
    const MontageTiming timing({4, 6}, {});
    EXPECT_EQ(
        CompositionFactory::montageAudio(composition, {track}, timing, 10, kNoFade, std::nullopt, musicSettings(), {}),
        nullptr);
    // Finding that no mix is needed must not leave an extra track behind in the composition.
    EXPECT_EQ(composition.tracks().size(), 1u);

    const auto faded = CompositionFactory::montageAudio(composition, {track}, timing, 10, FrameFade(1, 0, 10),
                                                        std::nullopt, musicSettings(), {});
    ASSERT_NE(faded, nullptr);
    ASSERT_EQ(faded->inputParameters.size(), 1u);
    EXPECT_EQ(faded->inputParameters[0].trackID(), track);
    // Halfway through the 1 s fade in, so half level.
    EXPECT_FLOAT_EQ(faded->inputParameters[0].volume(media::MediaTime::fromSeconds(0.5, 90000)), 0.5f);
}

}  // namespace
}  // namespace quarrow
