/*
 * Checks how a song becomes the music under a montage: loading and beat analysis from real audio
 * files, then the arithmetic that turns beats into a start, a cut grid and clip lengths. The
 * loading tests run on files that ffmpeg makes, on one shared recording and on deliberately
 * unusable files. The arithmetic tests skip loading and fill in a bed by hand, so their expected
 * times can be worked out on paper. In both, the beat list and tempo in the bed's analysis are
 * what the later steps read.
 */
#include "QuarrowKit/Audio/MusicBed.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/MediaError.h"
#include "QuarrowKit/Audio/BeatDetector.h"
#include "QuarrowKit/Audio/BeatSnapper.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Render/Transition.h"
#include "Support/Fixtures.h"
#include "Support/HostileFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quarrow {
namespace {

using quarrow::testing::ffmpegFile;
using ::testing::DoubleNear;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pointwise;
using ::testing::ThrowsMessage;

// 20 s of stereo AAC at 44.1 kHz: a 1.5 kHz click every half second in the left channel, silence in the right.
std::filesystem::path clickSong() {
    // Clicks 0.5 s apart make 120 a minute, the tempo the loading test expects. With sound in the
    // left channel only, an analysis that read just the right one would find no beat.
    return ffmpegFile(
        "click.m4a",
        "-f lavfi -i \"aevalsrc='0.8*lt(mod(t,0.5),0.03)*sin(2*PI*1500*t)*exp(-150*mod(t,0.5))|0':s=44100:d=20\" "
        "-c:a aac");
}

// The length is passed as text straight into the ffmpeg command. Uncompressed PCM adds no encoder
// padding, so "1" and "1.01" really fall on the two sides of the shortest length accepted.
std::filesystem::path toneSong(const std::string& name, const std::string& seconds) {
    return ffmpegFile(name,
                      "-f lavfi -i \"sine=frequency=440:sample_rate=22050:duration=" + seconds + "\" -c:a pcm_s16le");
}

// A copy-protected purchase differs from the plain song in its renamed sample entry ("drms") and its
// encrypted samples; the entry is what marks it.
std::filesystem::path protectedSong(const testing::ScratchDirectory& folder) {
    const std::filesystem::path path = folder / "protected.m4a";
    std::string bytes = base::readFile(clickSong());
    // The new name has the same four bytes of length, so the sizes and offsets stored elsewhere in
    // the file still hold. If "mp4a" were not found, replace would throw std::out_of_range instead
    // of writing an unchanged song.
    bytes.replace(bytes.find("mp4a"), 4, "drms");
    base::writeFileAtomically(path, bytes);
    return path;
}

// The tempo is fixed at 120 whatever the beats are, so a bed with an empty list still has a tempo.
// The asset and track stay at their defaults: such a bed serves the time arithmetic, not decoding.
MusicBed bedWithBeats(std::vector<double> beats, double duration = 200, int barPhase = 0) {
    MusicBed bed;
    bed.duration = duration;
    bed.analysis.bpm = 120;
    bed.analysis.beats = std::move(beats);
    bed.analysis.barPhase = barPhase;
    return bed;
}

// Volumes and fades keep their defaults, as the tests here vary only the snap choice and the
// offset.
MusicSettings snapping(BeatSnap snap, double offset) {
    MusicSettings settings;
    settings.snap = snap;
    settings.offset = offset;
    return settings;
}

// Multiples of 0.5 are exact in binary, so these lists can be compared with == and no tolerance.
// For example, halfSeconds(8, 190) runs from 190 to 193.5.
std::vector<double> halfSeconds(int count, double first = 0) {
    std::vector<double> beats;
    for (int i = 0; i < count; ++i) beats.push_back(first + 0.5 * i);
    return beats;
}

TEST(MusicBed, TellsSongsByTheirExtension) {
    // Case doesn't matter and folders are ignored, but a dot and an extension are needed: a file
    // called just "mp3" is no song. The protected "m4p" and the video "mp4" are refused by
    // extension alone.
    const std::pair<const char*, bool> cases[] = {
        {"Song.MP3", true}, {"song.Flac", true}, {"a/b.m4a", true},  {"x.alac", true},    {"x.aif", true},
        {"song.ogg", true}, {"song.OPUS", true}, {"song.oga", true}, {"song.m4p", false}, {"song.mp4", false},
        {"song", false},    {"mp3", false},      {"song.", false},
    };
    for (const auto& [name, audio] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MusicBed::isAudioFile(name), audio);
    }
    // Pins the size of the list, so adding or removing a format has to be matched here.
    EXPECT_EQ(MusicBed::fileExtensions.size(), 12u);
}

TEST(MusicBed, LoadsASongWithItsBeatFromTheMonoMix) {
    std::vector<double> shares;
    // The empty second argument is a stop token that never asks to stop. The callback gathers the
    // progress shares, which must not go backwards and must end at exactly 1.
    const MusicBed bed = MusicBed::load(clickSong(), {}, [&](double share) { shares.push_back(share); });
    EXPECT_EQ(bed.name(), "click");
    EXPECT_NEAR(bed.duration, 20, 0.05);
    EXPECT_EQ(bed.track.asset, bed.asset);
    EXPECT_EQ(bed.track.track().kind, media::TrackKind::audio);
    EXPECT_NEAR(bed.analysis.duration, bed.duration, 0.05);
    EXPECT_TRUE(bed.analysis.hasBeat());
    EXPECT_NEAR(bed.analysis.bpm, 120, 1.5);
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1);
}

TEST(MusicBed, FindsTheSteadyBeatOfARealSong) {
    // "Vibe Ace" plays at 130 BPM. Checked without the detector: the cymbals (the sound above 4 kHz, kept
    // by the ffmpeg command's highpass filter) tick eighth notes, 16 of them from 10.08 s to 13.76 s,
    // 0.23 s apart; over the whole song the Fourier transform of their onset envelope peaks at 4.332 Hz
    // (259.9 eighths a minute) and at 2.168 Hz (130.1 quarters a minute).
    const MusicBed bed = MusicBed::load(quarrow::testing::sharedFixture("music/vibe-ace.m4a"));
    EXPECT_NEAR(bed.duration, 61.459, 0.001);
    EXPECT_NEAR(bed.analysis.duration, 61.459, 0.001);
    // The quotient is about 1229.74, so the unfinished last step gives no envelope value.
    EXPECT_EQ(bed.analysis.envelope.size(), 1229u);  // 61.459 s × 22 050 / 1102
    ASSERT_TRUE(bed.analysis.hasBeat());
    EXPECT_NEAR(bed.analysis.bpm, 130, 2);

    const std::vector<double>& beats = bed.analysis.beats;
    // Stops the test here if beats are scarce, since front() and back() below need a list that
    // isn't empty.
    ASSERT_GE(beats.size(), 120u);
    // n beats enclose n - 1 intervals, hence the subtraction; this is the average tempo over the
    // song, checked apart from the bpm the detector reports.
    EXPECT_NEAR(60 * static_cast<double>(beats.size() - 1) / (beats.back() - beats.front()), 130, 2);
    std::size_t steady = 0;
    // Each comparison adds 0 or 1, counting the gaps within 50 ms of 60 / 130 ≈ 0.4615 s. At least
    // 95 % must pass, rounded down: of 129 gaps, 122.
    for (std::size_t i = 1; i < beats.size(); ++i) steady += std::abs(beats[i] - beats[i - 1] - 60.0 / 130) < 0.05;
    EXPECT_GE(steady, (beats.size() - 1) * 95 / 100);
    EXPECT_GE(bed.analysis.barPhase, 0);
    EXPECT_LE(bed.analysis.barPhase, 3);
}

TEST(MusicBed, RefusesSongsItCannotUse) {
    const std::string undecodable =
        "protected.m4a: has no decodable audio track (copy-protected downloads can't be used). Use an MP3, M4A, "
        "WAV or AIFF you own.";
    const testing::ScratchDirectory folder;
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {protectedSong(folder), undecodable},
        {ffmpegFile("video.mp4", "-f lavfi -i \"color=c=black:s=64x64:r=25:d=2\" -c:v libx264 -preset veryfast"),
         "video.mp4: has no audio"},
        {toneSong("second.wav", "1"), "second.wav: is too short"},
    };
    // Caught by hand rather than with a matcher, because the kind, the full path and the whole
    // message are checked on the same error.
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path.filename().string());
        try {
            MusicBed::load(path);
            // Reached only if load returns, so a song that is wrongly accepted fails the test
            // instead of passing unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const QuarrowError& error) {
            EXPECT_EQ(error.kind(), QuarrowError::Kind::invalidFile);
            EXPECT_EQ(error.file(), path);
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    // Exactly 1 s is refused above and 1.01 s is accepted here, which pins the limit from both
    // sides.
    EXPECT_NO_THROW(MusicBed::load(toneSong("longer.wav", "1.01")));
    const std::filesystem::path missing = folder / "missing.mp3";
    // A file that can't be opened gives the media engine's MediaError; QuarrowError is for files
    // that open but hold no usable song.
    EXPECT_THAT([&] { MusicBed::load(missing); }, ThrowsMessage<media::MediaError>(HasSubstr("missing.mp3")));
    const auto fifo = testing::makeFifo(folder / "stream.mp3");  // no one writes it: opening it would wait for ever
    EXPECT_THAT([&] { MusicBed::load(fifo); },
                ThrowsMessage<media::MediaError>(HasSubstr("stream.mp3: isn't a regular file")));
}

TEST(MusicBed, ATrackThatCannotBeDecodedNamesItsFileAndTheReason) {
    // The detector given a track that is no sound, as a caller holding a track can: the media engine's
    // reason comes with the file's name.
    const std::filesystem::path path =
        ffmpegFile("picture.mp4", "-f lavfi -i \"color=c=black:s=64x64:r=25:d=2\" -c:v libx264 -preset veryfast");
    const auto asset = media::Asset::open(path);
    // The file has a video stream only, so its first track is certain to be a picture. Its ID goes
    // into the expected message below, which is why that text is built rather than written out.
    const media::AssetTrack picture{asset, asset->tracks().front().id};
    try {
        BeatDetector::analyze(picture);
        ADD_FAILURE() << "analysed";
    } catch (const QuarrowError& error) {
        EXPECT_EQ(error.kind(), QuarrowError::Kind::invalidFile);
        EXPECT_EQ(error.file(), path);
        EXPECT_EQ(std::string(error.what()), "picture.mp4: can't decode this audio: track " +
                                                 std::to_string(picture.trackID) + " is no audio track");
    }
}

TEST(MusicBed, LoadingStopsWhenAsked) {
    std::stop_source stop;
    // The stop is requested before loading starts, so the result doesn't depend on how fast the
    // song is decoded.
    stop.request_stop();
    EXPECT_THROW(MusicBed::load(clickSong(), stop.get_token()), base::CancellationError);
}

TEST(MusicBed, StartOffsetIsKeptInTheSongAndSnapped) {
    struct Case {
        const char* name;
        MusicBed bed;
        MusicSettings settings;
        double start;
    };
    // Eight beats are the fewest that snap here; the last case has seven and keeps its offset of
    // 10.2.
    const MusicBed beats = bedWithBeats({9.0, 9.5, 10.0, 10.5, 11.0, 11.5, 12.0, 12.5});
    // The offset is first limited to the range from 0 to one second before the end, 199 for a 200
    // s song, and then snapped. So 500 becomes 199 and then 193.5, the last beat. At 10.25 both
    // neighbours are exactly 0.25 s away, and the earlier one wins.
    const Case cases[] = {
        {"before the start", bedWithBeats({}), snapping(BeatSnap::beat, -3), 0},
        {"past the end", bedWithBeats({}), snapping(BeatSnap::beat, 500), 199},
        {"off", beats, snapping(BeatSnap::off, 10.2), 10.2},
        {"to the earlier beat", beats, snapping(BeatSnap::beat, 10.2), 10.0},
        {"to the later beat", beats, snapping(BeatSnap::beat, 10.3), 10.5},
        {"halfway: the earlier", beats, snapping(BeatSnap::beat, 10.25), 10.0},
        {"past the end, snapped", bedWithBeats(halfSeconds(8, 190)), snapping(BeatSnap::beat, 500), 193.5},
        {"seven beats are no beat", bedWithBeats(halfSeconds(7, 10)), snapping(BeatSnap::beat, 10.2), 10.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.bed.startOffset(c.settings), c.start);
    }
}

TEST(MusicBed, GridsFollowTheChoiceAndTheBeat) {
    const MusicBed bed = bedWithBeats(halfSeconds(12), 60, 1);
    EXPECT_THAT(bed.grid(BeatSnap::off), IsEmpty());
    EXPECT_EQ(bed.grid(BeatSnap::beat), halfSeconds(12));
    EXPECT_EQ(bed.grid(BeatSnap::bar), (std::vector<double>{0.5, 2.5, 4.5}));  // beats 1, 5 and 9

    MusicBed beatless = bed;
    // A tempo of 0 alone means no beat: the twelve beat times are still in the list, yet the grids
    // come out empty and the offset stays unsnapped.
    beatless.analysis.bpm = 0;
    EXPECT_THAT(beatless.grid(BeatSnap::beat), IsEmpty());
    EXPECT_THAT(beatless.cutGrid(snapping(BeatSnap::beat, 2)), IsEmpty());
    EXPECT_DOUBLE_EQ(beatless.startOffset(snapping(BeatSnap::bar, 2.2)), 2.2);

    // The music starts on the beat at 1.0 s: 1.04 s is too close to be a cut, 1.5 s is one at 0.5 s.
    const MusicBed cutting = bedWithBeats({0.0, 0.5, 1.0, 1.04, 1.5, 2.0, 2.5, 3.0, 3.5});
    // Cut times count from where the music starts, so 1.5 to 3.5 s in the song become 0.5 to 2.5.
    // The beats at 0.0 and 0.5 come before the start and give no cuts.
    EXPECT_THAT(cutting.cutGrid(snapping(BeatSnap::beat, 1.0)),
                Pointwise(DoubleNear(1e-12), {0.5, 1.0, 1.5, 2.0, 2.5}));
}

TEST(MusicBed, PlaysAsLongAsTheSongAndTheMontageBothLast) {
    // The result is the smaller of the montage's length and what is left of the song: from 50 s,
    // 10 s remain for a 30 s montage; from 59 s, a 0.5 s montage is shorter than the 1 s left. A
    // negative length gives 0.
    const MusicBed bed = bedWithBeats({}, 60);
    EXPECT_DOUBLE_EQ(bed.playLength(30, snapping(BeatSnap::off, 50)), 10);
    EXPECT_DOUBLE_EQ(bed.playLength(0.5, snapping(BeatSnap::off, 59)), 0.5);
    EXPECT_DOUBLE_EQ(bed.playLength(-2, snapping(BeatSnap::off, 0)), 0);
}

TEST(MusicBed, SnapsClipLengthsToItsCutGrid) {
    const MusicBed bed = bedWithBeats(halfSeconds(40, 1.0), 60);
    const std::vector<double> durations = {3.7, 2.2, 5.0};
    const std::vector<double> available = {10, std::numeric_limits<double>::infinity(), 4.0};
    const std::vector<ClipTransition> transitions = {
        ClipTransition::cut(), ClipTransition(TransitionKind::dissolve, 0.6), ClipTransition::cut()};
    // With snapping off the lengths come back untouched, even the third, whose 5.0 exceeds the 4.0
    // available.
    EXPECT_EQ(bed.snap(durations, available, transitions, snapping(BeatSnap::off, 1.0)), durations);
    EXPECT_THAT(bed.snap({}, {}, {}, snapping(BeatSnap::beat, 1.0)), IsEmpty());
    for (const BeatSnap choice : {BeatSnap::beat, BeatSnap::bar}) {
        const MusicSettings settings = snapping(choice, 1.2);
        // The expected lengths come from BeatSnapper itself, so this checks only what the bed
        // hands over: its own cut grid for these settings and the last argument, 0.5. How lengths
        // are snapped isn't tested here.
        EXPECT_EQ(bed.snap(durations, available, transitions, settings),
                  BeatSnapper::snap(durations, available, transitions, bed.cutGrid(settings), 0.5));
    }
}

}  // namespace
}  // namespace quarrow
