// Decoding and transcoding speed of the media engine against the ffmpeg command on the same generated
// input in the same run. Prints one line per case:
//   <case> ours_fps=<n> ffmpeg_fps=<n> ratio=<ours/ffmpeg>
// and what reading a file through a gate that judges it (as a ride's chapters are read) costs a decode:
//   decode-1080p-h264-gated gated_fps=<n> ungated_fps=<n> ratio=<gated/ungated>
// Each side runs three times and its best run counts, since other work on the machine slows single runs.
// The ffmpeg figure is its own "-benchmark" real time, which leaves out starting the program and
// probing the input; ours includes opening the file.

#include "Platform/Foundation/FileGate.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Platform/Media/Writer.h"
#include "Support/Command.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

namespace {

using namespace quarrow;
namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr std::int64_t kBitRate = 16'000'000;
constexpr int kKeyframeInterval = 60;

using quarrow::testing::runCommand;

std::string quoted(const fs::path& path) {
    std::string text = "'";  // built in steps: GCC 12 warns wrongly about "'" + text + "'"
    text += path.string();
    text += "'";
    return text;
}

// Seconds of the best of `kRuns` runs of `work`.
double best(const std::function<double()>& work) {
    double fastest = 1e300;
    for (int i = 0; i < kRuns; ++i) fastest = std::min(fastest, work());
    return fastest;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The ffmpeg command's own measure of its work, from "-benchmark".
double ffmpegSeconds(const std::string& arguments) {
    const std::string output = runCommand("ffmpeg -nostdin -hide_banner -nostats -benchmark " + arguments);
    std::smatch match;
    if (!std::regex_search(output, match, std::regex("rtime=([0-9.]+)s"))) {
        throw std::runtime_error("no benchmark figure in: " + output);
    }
    return std::stod(match[1]);
}

int decodeAll(const fs::path& input, bool gated = false) {
    const auto asset = media::Asset::open(input);
    if (gated) {
        asset->gate()->setJudge([](const fs::path&, std::stop_token) { return base::FileGate::Verdict::same; });
    }
    media::VideoFrameReader reader(asset);
    int frames = 0;
    while (reader.next()) ++frames;
    return frames;
}

void transcode(const fs::path& input, const fs::path& output) {
    const auto asset = media::Asset::open(input);
    media::VideoFrameReader reader(asset);
    const media::Rational rate = asset->firstTrack(media::TrackKind::video)->video->nominalFrameRate;
    media::Writer writer(output, {.codec = media::VideoCodec::h264,
                                  .size = reader.size(),
                                  .frameDuration = media::MediaTime(rate.denominator, rate.numerator),
                                  .videoBitRate = kBitRate,
                                  .keyframeInterval = kKeyframeInterval});
    while (const auto frame = reader.next()) writer.appendVideo(*frame);
    writer.finish();
}

void report(const char* name, int frames, double ours, double theirs) {
    std::cout << name << " ours_fps=" << base::formatted("%.1f", frames / ours)
              << " ffmpeg_fps=" << base::formatted("%.1f", frames / theirs)
              << " ratio=" << base::formatted("%.2f", theirs / ours) << std::endl;
}

}  // namespace

int main() {
    try {
        std::string pattern = (fs::temp_directory_path() / "olvara-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
        const fs::path dir = pattern;
        struct Cleanup {
            fs::path dir;
            ~Cleanup() {
                std::error_code ignored;
                fs::remove_all(dir, ignored);
            }
        } cleanup{dir};

        // Moving pictures with grain, at camera-like bit rates.
        const fs::path h264 = dir / "1080p-h264.mp4";
        runCommand(
            "ffmpeg -nostdin -v error -f lavfi -i \"testsrc2=s=1920x1080:r=30:d=10,noise=alls=8:allf=t\""
            " -c:v libx264 -preset veryfast -b:v 16M -pix_fmt yuv420p " +
            quoted(h264));
        const fs::path hevc = dir / "2160p-hevc.mp4";
        runCommand(
            "ffmpeg -nostdin -v error -f lavfi -i \"testsrc2=s=3840x2160:r=30:d=4,noise=alls=8:allf=t\""
            " -c:v libx265 -preset ultrafast -x265-params log-level=error -b:v 40M -pix_fmt yuv420p -tag:v hvc1 " +
            quoted(hevc));

        for (const auto& [name, input] : {std::pair{"decode-1080p-h264", h264}, std::pair{"decode-2160p-hevc", hevc}}) {
            int frames = 0;
            const double ours = best([&, input = input] {
                const auto start = std::chrono::steady_clock::now();
                frames = decodeAll(input);
                return seconds(start);
            });
            const double theirs =
                best([&, input = input] { return ffmpegSeconds("-i " + quoted(input) + " -pix_fmt bgra -f null -"); });
            report(name, frames, ours, theirs);
        }

        {
            int frames = 0;
            const auto decode = [&](bool gated) {
                return best([&] {
                    const auto start = std::chrono::steady_clock::now();
                    frames = decodeAll(h264, gated);
                    return seconds(start);
                });
            };
            const double ungated = decode(false);
            const double gated = decode(true);
            std::cout << "decode-1080p-h264-gated gated_fps=" << base::formatted("%.1f", frames / gated)
                      << " ungated_fps=" << base::formatted("%.1f", frames / ungated)
                      << " ratio=" << base::formatted("%.3f", ungated / gated) << std::endl;
        }

        const fs::path ourOutput = dir / "ours.mp4";
        const fs::path theirOutput = dir / "theirs.mp4";
        const int frames = decodeAll(h264);
        const double ours = best([&] {
            const auto start = std::chrono::steady_clock::now();
            transcode(h264, ourOutput);
            return seconds(start);
        });
        // The same work: pictures to BGRA and back, then H.264 High at the same preset, rate and keyframes.
        const double theirs = best([&] {
            return ffmpegSeconds("-y -i " + quoted(h264) + " -vf format=bgra,format=yuv420p -c:v libx264 -preset " +
                                 media::Writer::kH264Preset + " -profile:v high -b:v " + std::to_string(kBitRate) +
                                 " -g " + std::to_string(kKeyframeInterval) +
                                 " -color_primaries bt709 -color_trc bt709 -colorspace bt709 -movflags +faststart " +
                                 quoted(theirOutput));
        });
        report("transcode-1080p-h264", frames, ours, theirs);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench-media: " << error.what() << std::endl;
        return 1;
    }
}
