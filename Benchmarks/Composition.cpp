// Throughput of the media engine's composition stage: a whole clip pulled through the composition reader
// (per-track decoding, a compositor that copies each source picture into its output frame, frames put back
// in order) without encoding, beside plain sequential decoding of the same file; and the time to mix the
// clip's sound, as is and stretched to half speed. Prints one line per source:
//   <source> <width>x<height> fps=<n> decode_fps=<n> frames=<n> cores=<n> audio_ms=<n> stretched_ms=<n>
// The sources are a generated 10 s 1080p60 H.264 clip with sound and a generated 4 s 2160p30 HEVC clip, or
// the files given as arguments. Each figure is the best of three runs.

#include "Platform/Foundation/NumberText.h"
#include "Platform/Media/AudioMixer.h"
#include "Platform/Media/CompositionReader.h"
#include "Platform/Media/Compositor.h"
#include "Platform/Media/RenderQueue.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Support/Command.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

namespace {

using namespace quarrow;
using namespace quarrow::media;
namespace fs = std::filesystem;

constexpr int kRuns = 3;

// Returns the shortest wall time of kRuns calls, in seconds. The huge starting value means the
// first run always replaces it. As work is called several times, a callback that counts must reset
// its counter at its start.
double best(const std::function<void()>& work) {
    double fastest = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

// Copies the picture of the instruction's first track into its output frame, on every core.
class CopyingCompositor : public Compositor {
public:
    // Only hands the request over to the queue, which calls render() with it; the picture is not
    // copied here.
    void startRequest(std::shared_ptr<CompositionRequest> request) override { queue_.submit(std::move(request)); }
    void cancelAllPending() override { queue_.cancelAllPending(); }

private:
    static void render(CompositionRequest& request) {
        // The output frame is requested before the source is looked up, because finish() below
        // needs one whether or not there is a source picture.
        auto output = request.newOutputFrame();
        // front() needs at least one track ID; clipOf() builds its single instruction with exactly
        // one, the video track's.
        const auto source = request.sourceFrame(request.instruction().requiredSourceTrackIDs().front());
        if (source) {
            // Limits the copy to the area both pictures share, so neither buffer is overrun when
            // their sizes differ. A pixel takes 4 bytes: a shared width of 1920 gives 7680 bytes a
            // row. Copying row by row through row(y) makes no assumption that the two frames pad
            // their rows alike.
            const int rows = std::min(source->height(), output->height());
            const auto bytes = 4 * static_cast<std::size_t>(std::min(source->width(), output->width()));
            for (int y = 0; y < rows; ++y) std::memcpy(output->mutableRow(y), source->row(y), bytes);
        }
        request.finish(std::move(output));
    }
    RenderQueue queue_{render};
};

// The two halves belong together: the instruction in video names a track ID handed out by
// composition, so they must go to a reader as a pair.
struct Clip {
    std::shared_ptr<Composition> composition;
    std::shared_ptr<VideoComposition> video;
    std::int64_t frames = 0;
};

// Builds a composition holding the file's first video track and, if it has one, its first audio
// track. soundSpeed stretches only the sound, and must not be 0, since the duration is divided by
// it. A file without video throws.
Clip clipOf(const fs::path& path, double soundSpeed = 1) {
    const auto asset = Asset::open(path);
    const auto picture = AssetTrack::first(asset, TrackKind::video);
    if (!picture) throw std::runtime_error(path.string() + ": has no video track");
    const Track& track = picture->track();
    Clip clip;
    clip.composition = std::make_shared<Composition>();
    const TimeRange whole(track.start, track.duration);
    CompositionTrack& video = *clip.composition->addTrack(TrackKind::video);
    video.insertTimeRange(whole, *picture, {});
    if (const auto sound = AssetTrack::first(asset, TrackKind::audio)) {
        CompositionTrack& audio = *clip.composition->addTrack(TrackKind::audio);
        audio.insertTimeRange(TimeRange(sound->track().start, sound->track().duration), *sound, {});
        if (soundSpeed != 1) {
            // Dividing by the speed gives the new length: 10 s of sound at 0.5 becomes 20 s, while
            // the picture keeps its length.
            audio.scaleTimeRange(audio.timeRange(),
                                 MediaTime::fromSeconds(audio.timeRange().duration.seconds() / soundSpeed, 90000));
        }
    }
    const Rational rate = track.video->nominalFrameRate;
    clip.video = std::make_shared<VideoComposition>();
    // A frame lasts the inverse of the rate, so 30000/1001 becomes 1001/30000 s. A rate with no
    // positive numerator would give a useless duration, hence the 1/30 s fallback.
    clip.video->frameDuration = rate.numerator > 0 ? MediaTime(rate.denominator, rate.numerator) : MediaTime(1, 30);
    clip.video->renderSize = track.video->codedSize;
    clip.video->instructions.push_back(std::make_shared<VideoCompositionInstruction>(
        TimeRange(MediaTime(), whole.end()), std::vector{video.trackID()}));
    clip.video->customCompositor = [](media::CompositorUse) { return std::make_shared<CopyingCompositor>(); };
    return clip;
}

// A clip without sound gives 0, so audio_ms=0 in the output can mean that there was nothing to
// mix.
double mixSeconds(const Clip& clip) {
    if (clip.composition->tracks(TrackKind::audio).empty()) return 0;
    return best([&] {
        // A new mixer for each run keeps one run's state out of the next; its construction is part
        // of the measured time.
        AudioMixer mixer(clip.composition);
        const std::int64_t end = AudioMixer::frameAt(clip.composition->duration());
        std::vector<float> chunk(2 * 4096);
        // Steps through the sound in blocks of 4096 frames, two floats each. The last block may
        // reach past the end: with end at 10000, blocks start at 0, 4096 and 8192, and the last
        // runs to 12288.
        for (std::int64_t frame = 0; frame < end; frame += 4096) mixer.render(frame, chunk);
    });
}

void measure(const fs::path& path) {
    const Clip clip = clipOf(path);
    std::int64_t frames = 0;
    const double composed = best([&] {
        CompositionReader reader(clip.composition, clip.video);
        // Without this reset the count would add up over the runs, and three runs of 600 frames
        // would be reported as 1800, tripling fps.
        frames = 0;
        while (reader.nextVideoFrame()) ++frames;
    });
    std::int64_t decodedFrames = 0;
    const double decoded = best([&] {
        VideoFrameReader::Options options;
        // Keeps the decoder from turning pictures, in line with the coded size that clipOf()
        // renders at.
        options.rotate = false;
        VideoFrameReader reader(Asset::open(path), options);
        decodedFrames = 0;
        while (reader.next()) ++decodedFrames;
    });
    const double audio = mixSeconds(clip);
    const double stretched = mixSeconds(clipOf(path, 0.5));
    const Size size = clip.video->renderSize;
    std::cout << path.filename().string() << " " << size.width << "x" << size.height
              << " fps=" << base::formatted("%.1f", frames / composed)
              << " decode_fps=" << base::formatted("%.1f", decodedFrames / decoded) << " frames=" << frames
              << " cores=" << std::thread::hardware_concurrency()
              << " audio_ms=" << base::formatted("%.0f", audio * 1000)
              << " stretched_ms=" << base::formatted("%.0f", stretched * 1000) << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<fs::path> inputs(argv + 1, argv + argc);
        std::string pattern = (fs::temp_directory_path() / "olvara-bench-XXXXXX").string();
        // mkdtemp overwrites the X's in pattern with the name it chose, so the path may be read
        // from it only afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
        const fs::path dir = pattern;
        struct Cleanup {
            fs::path dir;
            // Runs on normal return and when an exception leaves the try block. The error_code
            // overload keeps a failed removal from throwing out of the destructor.
            ~Cleanup() {
                std::error_code ignored;
                fs::remove_all(dir, ignored);
            }
        } cleanup{dir};
        if (inputs.empty()) {
            inputs = {dir / "generated-1080p60.mp4", dir / "generated-2160p30.mp4"};
            testing::runCommand(
                "ffmpeg -nostdin -v error -f lavfi -i \"testsrc2=s=1920x1080:r=60:d=10,noise=alls=8:allf=t\""
                " -f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=10\""
                " -c:v libx264 -preset veryfast -b:v 30M -pix_fmt yuv420p -c:a aac '" +
                inputs[0].string() + "'");
            // This clip has no audio input, so both of its sound figures come out as 0. x265 logs
            // on its own, which is why it gets a log level besides ffmpeg's -v error.
            testing::runCommand(
                "ffmpeg -nostdin -v error -f lavfi -i \"testsrc2=s=3840x2160:r=30:d=4,noise=alls=8:allf=t\""
                " -c:v libx265 -preset ultrafast -x265-params log-level=error -b:v 60M"
                " -pix_fmt yuv420p -tag:v hvc1 '" +
                inputs[1].string() + "'");
        }
        // An exception from one input ends the loop, so later inputs are not measured; lines
        // already printed stay.
        for (const fs::path& input : inputs) measure(input);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench-composition: " << error.what() << std::endl;
        return 1;
    }
}
