/*
 * Exports small compositions to real files and inspects the results with ffprobe, which has to be
 * installed, and with the media readers. twiceOver() builds the input from a clip whose frames
 * carry their index, so a dropped, repeated or misplaced frame shows up as a wrong number. The
 * failure test holds the exporter to one rule: the target keeps its old content until a complete
 * export replaces it, and no part file stays behind. Smaller tests cover the writer settings, the
 * progress reports and the error texts.
 */
#include "QuarrowKit/Render/Exporter.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/CompositionSupport.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaFixtures.h"
#include "Platform/Media/RenderQueue.h"
#include "Platform/Media/VideoFrameReader.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/FileSizeLimit.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace quarrow {
namespace {

namespace fs = std::filesystem;
using media::MediaTime;
using media::testing::fixture;
using media::testing::shownIndex;
using quarrow::testing::FileSizeLimit;
using quarrow::testing::partFilesIn;
using quarrow::testing::runCommand;
using quarrow::testing::ScratchDirectory;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::ThrowsMessage;

// No preset has this size, so a file that has it shows that the composition's size is used and not
// the preset's.
constexpr media::Size kRenderSize{128, 64};

// none adds no audio track at all, while silenced adds one and turns it down to volume 0, so the
// file must still have a full-length silent track.
enum class Sound { none, source, silenced };

// A composition showing the index clip `name` twice in a row (pictures, and its sound when asked), drawn
// by a copying compositor, and exported for its first `seconds`.
Exporter::Input twiceOver(const std::string& name, MediaTime frameDuration, Sound sound, double seconds,
                          std::function<std::shared_ptr<media::Compositor>()> compositor = {}) {
    // The composition runs longer than the part to export: two passes of the 2 s clip count-25.mp4
    // make 4 s, and an export of 2.5 s takes in the join at frame 50.
    const auto asset = media::Asset::open(fixture(name));
    const auto pictures = *media::AssetTrack::first(asset, media::TrackKind::video);
    auto composition = std::make_shared<media::Composition>();
    media::CompositionTrack& video = *composition->addTrack(media::TrackKind::video);
    const media::TimeRange whole(MediaTime(), pictures.track().duration);
    video.insertTimeRange(whole, pictures, {});
    video.insertTimeRange(whole, pictures, whole.end());
    std::shared_ptr<media::AudioMix> mix;
    // The sound is laid end to end by its own track's duration, which need not equal that of the
    // pictures, so its second pass follows without a gap or overlap.
    if (sound != Sound::none) {
        const auto tone = *media::AssetTrack::first(asset, media::TrackKind::audio);
        media::CompositionTrack& audio = *composition->addTrack(media::TrackKind::audio);
        const media::TimeRange heard(MediaTime(), tone.track().duration);
        audio.insertTimeRange(heard, tone, {});
        audio.insertTimeRange(heard, tone, heard.end());
        if (sound == Sound::silenced) {
            mix = std::make_shared<media::AudioMix>();
            mix->inputParameters.emplace_back(audio.trackID()).setVolume(0, MediaTime());
        }
    }
    if (!compositor) compositor = [] { return std::make_shared<media::testing::CopyCompositor>(4); };
    return {.composition = composition,
            .videoComposition = media::testing::singleTrackVideo(frameDuration, kRenderSize, composition->timeRange(),
                                                                 video.trackID(), std::move(compositor)),
            .audioMix = mix,
            .duration = seconds};
}

// Gives key=value lines without section marks, in ffprobe's own order of fields and not in the
// order of entries.
std::string probe(const fs::path& file, const std::string& stream, const std::string& entries) {
    return runCommand("ffprobe -v error -select_streams " + stream + " -show_entries " + entries +
                      " -of default=nw=1 '" + file.string() + "'");
}

// The display positions of the keyframes, as the ffmpeg tools decode them.
std::vector<int> keyframes(const fs::path& file) {
    // ffprobe prints 1 for a keyframe and 0 for another frame. Output of 1, an empty line, 0, 0, 1
    // gives the positions 0 and 3; counting the empty line would shift the later ones.
    std::istringstream flags(runCommand(
        "ffprobe -v error -select_streams v -show_entries frame=key_frame -of csv=p=0 '" + file.string() + "'"));
    std::vector<int> positions;
    int position = 0;
    // A frame with side data has it on lines of its own, empty in this form.
    for (std::string line; std::getline(flags, line);) {
        if (line.empty()) continue;
        if (line.front() == '1') positions.push_back(position);
        ++position;
    }
    return positions;
}

// Absolute values make a negative swing count as much as a positive one. No samples give 0, the
// same as silence, so a caller has to check the length as well.
float peak(const std::vector<float>& samples) {
    float highest = 0;
    for (const float sample : samples) highest = std::max(highest, std::abs(sample));
    return highest;
}

TEST(Exporter, WritesThePresetsCodecAtTheCompositionsSizeAndRate) {
    media::testing::prepare({"count-25.mp4", "count-2997.mov", "count-5994.mp4"});
    // The frame rate comes from the composition too: instagram-feed has a maxFPS of 30, yet its
    // row expects 60000/1001. A begun frame counts as a whole one: 2.5 s at 25 fps are 62.5
    // frames, so 63, and at 30000/1001 they are 74.9, so 75.
    const struct {
        const char* clip;
        MediaTime frameDuration;
        const char* preset;
        Sound sound;
        const char* stream;  // as ffprobe describes it
        int frames;          // in 2.5 s
        int clipFrames;      // of the index clip, shown twice
        int keyframeInterval;
    } rows[] = {
        {"count-25.mp4", MediaTime(1, 25), "youtube-1080p", Sound::source,
         "codec_name=h264\nprofile=High\nwidth=128\nheight=64\nr_frame_rate=25/1\n", 63, 50, 50},
        {"count-2997.mov", MediaTime(1001, 30000), "youtube-4k", Sound::silenced,
         "codec_name=hevc\nprofile=Main\nwidth=128\nheight=64\nr_frame_rate=30000/1001\n", 75, 60, 60},
        {"count-5994.mp4", MediaTime(1001, 60000), "instagram-feed", Sound::none,
         "codec_name=h264\nprofile=High\nwidth=128\nheight=64\nr_frame_rate=60000/1001\n", 150, 120, 120},
    };
    const ScratchDirectory dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.clip);
        const fs::path file = dir / (std::string(row.preset) + ".mp4");
        Exporter::exportComposition(twiceOver(row.clip, row.frameDuration, row.sound, 2.5),
                                    *ExportPreset::named(row.preset), file);
        EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());

        EXPECT_EQ(probe(file, "v", "stream=codec_name,profile,width,height,r_frame_rate"), row.stream);
        EXPECT_EQ(probe(file, "v", "stream=color_primaries,color_transfer,color_space"),
                  "color_space=bt709\ncolor_transfer=bt709\ncolor_primaries=bt709\n");
        // The encoder may start a picture group early at a change of scene, never late.
        const std::vector<int> keys = keyframes(file);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front(), 0);
        // The last group ends with the file, so row.frames takes the place of the next keyframe.
        // With 63 frames and keyframes at 0 and 50, the gaps are 50 and 13.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_LE((i + 1 < keys.size() ? keys[i + 1] : row.frames) - keys[i], row.keyframeInterval);
        }
        // Early keyframes are allowed, so the positions alone cannot show the interval that was
        // set. The encoder's options stand in the stream as text, and the spaces around the match
        // keep out min-keyint and longer numbers such as 500.
        EXPECT_THAT(base::readFile(file), HasSubstr(" keyint=" + std::to_string(row.keyframeInterval) + " "));

        const auto asset = media::Asset::open(file);
        const media::Track& video = *asset->firstTrack(media::TrackKind::video);
        // Whole frames in exact MediaTime, not the 2.5 s asked for: 63 frames of 1/25 s are 2.52
        // s.
        EXPECT_EQ(video.duration, row.frameDuration * row.frames);
        media::VideoFrameReader reader(asset);
        for (int k = 0; k < row.frames; ++k) {
            const auto frame = reader.next();
            ASSERT_TRUE(frame);
            // The index starts over at the join: in the 25 fps row frame 49 shows 49, frame 50
            // shows 0 and the last one, 62, shows 12.
            EXPECT_EQ(shownIndex(*frame), k % row.clipFrames) << "frame " << k;
        }
        EXPECT_FALSE(reader.next());

        const media::Track* audio = asset->firstTrack(media::TrackKind::audio);
        ASSERT_EQ(audio != nullptr, row.sound != Sound::none);
        if (!audio) continue;
        EXPECT_EQ(probe(file, "a", "stream=codec_name,sample_rate,channels"),
                  "codec_name=aac\nsample_rate=48000\nchannels=2\n");
        const auto samples = media::AudioReader(asset, {.channels = 2}).readAll();
        // The samples of both channels are interleaved, hence the division by 2. AAC codes blocks
        // of 1024 samples, about 0.021 s at 48 kHz, so the tolerance of 0.03 s leaves room for one
        // block.
        EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / 48000, 2.5, 0.03);
        if (row.sound == Sound::source) {
            EXPECT_GT(peak(samples), 0.1f);
        } else {
            EXPECT_LT(peak(samples), 1e-4f);
        }
    }
}

TEST(Exporter, TheKeyframeIntervalIsTwoSecondsOfFramesAndTheBitRatesThePresets) {
    const ExportPreset preset = *ExportPreset::named("youtube-4k");
    // Two seconds divided by the frame duration, rounded: 2 / (1001/30000) is 59.94, so 60, and 2
    // / 0.8 is 2.5, so 3. A frame of 4 s gives 0.5, which has to come out as 1 and not 0.
    const struct {
        MediaTime frameDuration;
        int keyframeInterval;
    } rows[] = {
        {MediaTime(1001, 30000), 60}, {MediaTime(1, 25), 50}, {MediaTime(1001, 60000), 120},
        {MediaTime(1001, 24000), 48}, {MediaTime(4, 1), 1},   {MediaTime(4, 5), 3},  // 2.5 rounds up
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frameDuration.seconds());
        const auto settings = Exporter::writerSettings(preset, {3840, 2160}, row.frameDuration, true);
        EXPECT_EQ(settings.keyframeInterval, row.keyframeInterval);
        EXPECT_EQ(settings.frameDuration, row.frameDuration);
    }
    const auto hevc = Exporter::writerSettings(preset, {3840, 2160}, MediaTime(1, 60), true);
    EXPECT_EQ(hevc.codec, media::VideoCodec::hevc);
    EXPECT_EQ(hevc.videoBitRate, 45'000'000);
    EXPECT_EQ(hevc.audioBitRate, 320'000);
    // Without sound the audio bit rate is 0, although the default preset names 320000.
    const auto silent = Exporter::writerSettings(ExportPreset::defaultPreset(), {1920, 1080}, MediaTime(1, 60), false);
    EXPECT_EQ(silent.codec, media::VideoCodec::h264);
    EXPECT_EQ(silent.audioBitRate, 0);
}

// Draws copies of the first track until a composition time, then fails.
class FailingCompositor : public media::Compositor {
public:
    void startRequest(std::shared_ptr<media::CompositionRequest> request) override {
        queue_.submit(std::move(request));
    }
    void cancelAllPending() override { queue_.cancelAllPending(); }

private:
    // At 25 fps the frames 0 to 24 are drawn and the one at 1 s is the first to throw, so the
    // export is already under way when it fails. The exception's text has to reach the message of
    // the export error.
    media::RenderQueue queue_{[](media::CompositionRequest& request) {
                                  if (request.compositionTime() >= MediaTime(1, 1)) {
                                      throw std::runtime_error("lane 1 has no picture");
                                  }
                                  request.finish(request.sourceFrame(request.sourceTrackIDs().front()));
                              },
                              2};
};

TEST(Exporter, AFailedOrCancelledExportKeepsTheEarlierFileAndLeavesNoPartialOne) {
    media::testing::prepare({"count-25.mp4"});
    const ScratchDirectory dir;
    const fs::path target = dir / "ride.mp4";
    struct Row {
        const char* what;
        std::function<void(const Exporter::Input&)> run;
    };
    // Three kinds of error are told apart here. Cancelling throws CancellationError, a file that
    // cannot be started throws MediaError as it is, and a failure later in the export is wrapped
    // in a QuarrowError beginning with "Export failed: ".
    const Row rows[] = {
        {"stopped before it starts",
         [&](const Exporter::Input& input) {
             std::stop_source stop;
             stop.request_stop();
             EXPECT_THROW(
                 Exporter::exportComposition(input, ExportPreset::defaultPreset(), target, {}, stop.get_token()),
                 base::CancellationError);
         }},
        {"stopped after ten frames",
         [&](const Exporter::Input& input) {
             std::stop_source stop;
             int frames = 0;
             // The part file has to be there at the first report already. Stopping in the tenth
             // report, well before the 50 frames are done, must bring no eleventh, which the count
             // of exactly 10 checks.
             const auto progress = [&](double) {
                 EXPECT_THAT(partFilesIn(dir.path()), SizeIs(1));
                 if (++frames == 10) stop.request_stop();
             };
             EXPECT_THROW(
                 Exporter::exportComposition(input, ExportPreset::defaultPreset(), target, progress, stop.get_token()),
                 base::CancellationError);
             EXPECT_EQ(frames, 10);
         }},
        {"a frame that cannot be drawn",
         [&](const Exporter::Input& input) {
             const Exporter::Input failing = twiceOver("count-25.mp4", MediaTime(1, 25), Sound::source, 2,
                                                       [] { return std::make_shared<FailingCompositor>(); });
             EXPECT_THAT([&] { Exporter::exportComposition(failing, ExportPreset::defaultPreset(), target); },
                         ThrowsMessage<QuarrowError>(HasSubstr("Export failed: lane 1 has no picture")));
             (void)input;
         }},
        {"a full disk",
         [&](const Exporter::Input& input) {
             // No file may grow at all, as on a disk with no room left: the file cannot even be started.
             const FileSizeLimit limit(0);
             // The limit must end with the lambda: the loop writes the target again for the next
             // row, which a lasting limit of 0 would refuse.
             EXPECT_THAT([&] { Exporter::exportComposition(input, ExportPreset::defaultPreset(), target); },
                         ThrowsMessage<media::MediaError>(
                             HasSubstr(target.string() + ": cannot start the file: File too large")));
         }},
        {"a disk that fills up during the export",
         [&](const Exporter::Input& input) {
             // A file size limit refuses writes past 16 KiB as a disk that fills up does.
             const FileSizeLimit limit(16 * 1024);
             // Here the file can be started, so the error comes from a later step and is wrapped;
             // the match leaves open which step that is.
             EXPECT_THAT([&] { Exporter::exportComposition(input, ExportPreset::defaultPreset(), target); },
                         ThrowsMessage<QuarrowError>(AllOf(HasSubstr("Export failed: " + target.string() + ": cannot "),
                                                           HasSubstr("File too large"))));
         }},
    };
    const Exporter::Input input = twiceOver("count-25.mp4", MediaTime(1, 25), Sound::source, 2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Written anew for each row, so that no row is judged by what an earlier one left in the
        // target.
        base::writeFileAtomically(target, "earlier export");
        row.run(input);
        EXPECT_EQ(base::readFile(target), "earlier export");
        EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
    }

    // A complete export replaces the earlier file.
    Exporter::exportComposition(input, ExportPreset::defaultPreset(), target);
    EXPECT_EQ(media::Asset::open(target)->firstTrack(media::TrackKind::video)->duration, MediaTime(2, 1));
    EXPECT_THAT(partFilesIn(dir.path()), IsEmpty());
}

TEST(Exporter, AFolderThatCannotTakeTheFileIsACleanError) {
    media::testing::prepare({"count-25.mp4"});
    const ScratchDirectory dir;
    base::writeFileAtomically(dir / "a file", "");
    fs::create_directory(dir / "read-only");
    fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<fs::path> targets = {dir / "missing" / "ride.mp4", dir / "a file" / "ride.mp4"};
    // Permissions do not hold the superuser back.
    if (geteuid() != 0) targets.push_back(dir / "read-only" / "ride.mp4");
    const Exporter::Input input = twiceOver("count-25.mp4", MediaTime(1, 25), Sound::source, 1);
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target);
        // The message has to name the target the caller gave, not a part file.
        EXPECT_THAT([&] { Exporter::exportComposition(input, ExportPreset::defaultPreset(), target); },
                    ThrowsMessage<media::MediaError>(HasSubstr(target.string() + ": cannot create the file")));
    }
    fs::permissions(dir / "read-only", fs::perms::owner_all);
}

TEST(Exporter, ReportsProgressPerFrameUpToOne) {
    media::testing::prepare({"count-25.mp4"});
    const ScratchDirectory dir;
    // Each frame reports its start time over the length, and a last report of 1 follows: 0.2 s at
    // 25 fps are five frames and six reports. 0.0005 s still hold one frame, at 0, while length 0
    // has none and reports 1 alone.
    const struct {
        double seconds;
        std::vector<double> progress;
    } rows[] = {
        {0.2, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        // Without length, fractions are measured against a thousandth of a second and stay at most 1.
        {0, {1}},
        {0.0005, {0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        std::vector<double> progress;
        Exporter::exportComposition(twiceOver("count-25.mp4", MediaTime(1, 25), Sound::source, row.seconds),
                                    ExportPreset::defaultPreset(), dir / "short.mp4",
                                    [&](double fraction) { progress.push_back(fraction); });
        ASSERT_EQ(progress.size(), row.progress.size());
        for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_NEAR(progress[i], row.progress[i], 1e-9);
    }
}

TEST(Exporter, DescribesAFailureWithTheErrorInsideIt) {
    const auto nested = [] {
        try {
            try {
                throw std::runtime_error("No space left on device");
            } catch (...) {
                // throw_with_nested takes in the exception being handled, so it has to be called
                // inside the catch.
                std::throw_with_nested(std::runtime_error("cannot write the file"));
            }
        } catch (...) {
            return std::current_exception();
        }
    };
    // A text needs a std::exception that has one: a null pointer, an empty message and a thrown
    // int give std::nullopt. The inner error follows in brackets after the outer one.
    const struct {
        std::exception_ptr error;
        std::optional<std::string> text;
    } rows[] = {
        {nullptr, std::nullopt},
        {std::make_exception_ptr(std::runtime_error("read failed")), "read failed"},
        {nested(), "cannot write the file (No space left on device)"},
        {std::make_exception_ptr(std::runtime_error("")), std::nullopt},
        {std::make_exception_ptr(42), std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(Exporter::describe(row.error), row.text);
}

}  // namespace
}  // namespace quarrow
