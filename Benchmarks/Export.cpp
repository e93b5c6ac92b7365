// Export speed: a ride clip with the default widgets written to MP4 with an export preset, beside the
// `ffmpeg` command that decodes the same source, lays a PNG of the same widgets over it and encodes with
// the same encoder settings, in the same run.
//
//   bench-export [--source CAMERA_FILE...] [--preset <preset id>] [--out OUT.mp4]
//
// Without a source: a generated 60 s 1080p60 clip exported with "youtube-1080p" (or the given preset), and
// a generated 10 s 2160p60 HEVC clip exported with "youtube-4k"; one line each:
//   export <preset> ours_fps=<n> ffmpeg_fps=<n> ratio=<n>
// With sources: the ride made of those chapter files, exported to OUT.mp4 (a scratch file without --out):
//   export <preset> ours_fps=<n> frames=<n> seconds=<n>
//
// Ours draws the default widgets live on every frame through the single-ride composition; ffmpeg lays a
// PNG of the same widgets, drawn once, over its frames.

#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/Context.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/Exporter.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "SampleWidgets.h"
#include "Support/Command.h"
#include "Support/Png.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quarrow;
namespace fs = std::filesystem;

// The widgets as pictures at their places in the output frame.
struct Overlay {
    struct Piece {
        std::shared_ptr<const base::Bitmap> picture;
        int x = 0;
        int y = 0;
    };
    std::vector<Piece> pieces;
    int left = 0, top = 0, right = 0, bottom = 0;  // the rectangle they cover
};

// The default widgets of a ride in progress: the rider's label over the speedometer at the bottom left,
// the value tiles in a column at the bottom right, sized by the overlay unit of the picture.
Overlay defaultWidgets(media::Size size) {
    const double u = std::sqrt(static_cast<double>(size.width) * size.height / 2073600.0);
    const int margin = static_cast<int>(std::lround(48 * u));
    const int spacing = static_cast<int>(std::lround(12 * u));
    constexpr int kShownFrame = 1200;
    Overlay overlay;
    const auto place = [&](WidgetPainter::Image picture, int x, int y) {
        overlay.pieces.push_back({picture, x, y});
        return picture;
    };
    int leftBottom = size.height - margin;
    int rightBottom = size.height - margin;
    for (const WidgetKind kind : samples::defaultSetKinds()) {
        const auto picture = samples::draw(kind, u, kShownFrame, false);
        if (kind == WidgetKind::speedometer) {
            leftBottom -= picture->height();
            place(picture, margin, leftBottom);
            leftBottom -= spacing;
        } else {
            rightBottom -= picture->height();
            place(picture, size.width - margin - picture->width(), rightBottom);
            rightBottom -= spacing;
        }
    }
    const auto label = samples::draw(WidgetKind::label, u, kShownFrame, false);
    place(label, margin, leftBottom - label->height());
    overlay.left = overlay.top = std::max(size.width, size.height);
    for (const auto& piece : overlay.pieces) {
        overlay.left = std::min(overlay.left, piece.x);
        overlay.top = std::min(overlay.top, piece.y);
        overlay.right = std::max(overlay.right, piece.x + piece.picture->width());
        overlay.bottom = std::max(overlay.bottom, piece.y + piece.picture->height());
    }
    return overlay;
}

// The overlay as one picture of the rectangle it covers, for ffmpeg.
void writeOverlayPng(const Overlay& overlay, const fs::path& path) {
    auto picture = base::Bitmap::make(overlay.right - overlay.left, overlay.bottom - overlay.top);
    std::fill_n(picture->mutableData(), picture->byteCount(), std::uint8_t{0});
    imaging::Context context;
    for (const auto& piece : overlay.pieces) {
        imaging::compositeOver(piece.picture->view(), {double(piece.x - overlay.left), double(piece.y - overlay.top)},
                               1, picture->view(), context);
    }
    testing::writePng(picture->view(), path);
}

// The ride made of the chapters as the editor exports it: the single-ride composition with the default
// widgets, drawn live by the overlay compositor at the preset's size and capped rate.
Exporter::Input rideInput(const std::vector<fs::path>& chapters, const ExportPreset& preset) {
    const auto ride = Ride::load(chapters);
    const BuiltComposition built = CompositionFactory::single(
        ride, 0, ride->duration(), OverlayConfig{}, {double(preset.width), double(preset.height)}, preset.maxFPS,
        Insets{}, Framing::centered(), ImageAdjustments{}, std::nullopt, {}, std::nullopt);
    return {.composition = built.composition,
            .videoComposition = built.videoComposition,
            .audioMix = built.audioMix,
            .duration = built.duration};
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Timed {
    double seconds = 0;
    std::int64_t frames = 0;
};

Timed timedExport(const Exporter::Input& input, const ExportPreset& preset, const fs::path& out) {
    Timed timed;
    // One progress call per frame, and one more when the file is complete.
    timed.frames = -1;
    timed.seconds = seconds([&] { Exporter::exportComposition(input, preset, out, [&](double) { ++timed.frames; }); });
    return timed;
}

// The ffmpeg command for the same work: decode, fill the preset's picture, lay the overlay PNG at its
// place, and encode with the writer's encoder, speed preset and settings.
std::string ffmpegCommand(const fs::path& source, const fs::path& png, const Overlay& overlay,
                          const Exporter::Input& input, const ExportPreset& preset, const fs::path& out) {
    const media::VideoComposition& video = *input.videoComposition;
    const auto settings = Exporter::writerSettings(preset, video.renderSize, video.frameDuration, true);
    const std::string w = std::to_string(settings.size.width);
    const std::string h = std::to_string(settings.size.height);
    const std::string rate =
        std::to_string(settings.frameDuration.timescale) + "/" + std::to_string(settings.frameDuration.value);
    const std::string fill =
        "scale=" + w + ":" + h + ":force_original_aspect_ratio=increase,crop=" + w + ":" + h + ",fps=" + rate;
    const bool hevc = settings.codec == media::VideoCodec::hevc;
    const std::string encoder = hevc ? std::string("-c:v libx265 -preset ") + media::Writer::kHevcPreset +
                                           " -x265-params log-level=error:open-gop=0 -tag:v hvc1"
                                     : std::string("-c:v libx264 -preset ") + media::Writer::kH264Preset +
                                           " -profile:v high -x264-params cabac=1";
    return "ffmpeg -nostdin -v error -y -i '" + source.string() + "' -i '" + png.string() +
           "' -filter_complex \"[0:v]" + fill + "[v];[v][1:v]overlay=" + std::to_string(overlay.left) + ":" +
           std::to_string(overlay.top) + ",format=yuv420p[out]\" -map \"[out]\" -map 0:a? " + encoder + " -b:v " +
           std::to_string(settings.videoBitRate) + " -g " + std::to_string(settings.keyframeInterval) +
           " -color_primaries bt709 -color_trc bt709 -colorspace bt709 -c:a aac -b:a " +
           std::to_string(settings.audioBitRate) + " -ar 48000 -ac 2 -movflags +faststart '" + out.string() + "'";
}

void compare(const fs::path& source, const ExportPreset& preset, const fs::path& folder,
             const std::optional<fs::path>& out) {
    const Exporter::Input input = rideInput({source}, preset);
    const Timed ours = timedExport(input, preset, out.value_or(folder / "ours.mp4"));
    const Overlay overlay = defaultWidgets(input.videoComposition->renderSize);
    const fs::path png = folder / "widgets.png";
    writeOverlayPng(overlay, png);
    const double ffmpegSeconds = seconds(
        [&] { testing::runCommand(ffmpegCommand(source, png, overlay, input, preset, folder / "ffmpeg.mp4")); });
    const double oursFps = static_cast<double>(ours.frames) / ours.seconds;
    const double ffmpegFps = static_cast<double>(ours.frames) / ffmpegSeconds;
    std::cout << "export " << preset.id << " ours_fps=" << base::formatted("%.1f", oursFps)
              << " ffmpeg_fps=" << base::formatted("%.1f", ffmpegFps)
              << " ratio=" << base::formatted("%.2f", oursFps / ffmpegFps) << std::endl;
}

fs::path generated(const fs::path& folder, media::Size size, int seconds, bool hevc) {
    const std::string name = std::to_string(size.height) + "p60.mp4";
    const fs::path path = folder / name;
    testing::runCommand("ffmpeg -nostdin -v error -y -f lavfi -i \"testsrc2=s=" + std::to_string(size.width) + "x" +
                        std::to_string(size.height) + ":r=60:d=" + std::to_string(seconds) +
                        ",noise=alls=8:allf=t\" -f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=" +
                        std::to_string(seconds) + "\" " +
                        (hevc ? "-c:v libx265 -preset ultrafast -x265-params log-level=error -tag:v hvc1 -b:v 60M"
                              : "-c:v libx264 -preset veryfast -b:v 40M") +
                        " -pix_fmt yuv420p -c:a aac '" + path.string() + "'");
    return path;
}

int run(int argc, char** argv) {
    std::vector<fs::path> sources;
    std::string presetID = "youtube-1080p";
    std::optional<fs::path> out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool hasValue = i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--";
        if (argument == "--source" && hasValue) {
            while (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") sources.emplace_back(argv[++i]);
        } else if (argument == "--preset" && hasValue) {
            presetID = argv[++i];
        } else if (argument == "--out" && hasValue) {
            out = argv[++i];
        } else {
            std::cerr << "usage: bench-export [--source CAMERA_FILE...] [--preset <preset id>] [--out OUT.mp4]\n";
            return 2;
        }
    }
    const auto preset = ExportPreset::named(presetID);
    if (!preset) {
        std::cerr << "bench-export: no preset \"" << presetID << "\"\n";
        return 2;
    }
    const bench::TemporaryFolder folder("olvara-bench-export");
    if (!sources.empty()) {
        const Timed ours =
            timedExport(rideInput(sources, *preset), *preset, out.value_or(folder.path() / "export.mp4"));
        std::cout << "export " << preset->id
                  << " ours_fps=" << base::formatted("%.1f", static_cast<double>(ours.frames) / ours.seconds)
                  << " frames=" << ours.frames << " seconds=" << base::formatted("%.1f", ours.seconds) << std::endl;
        return 0;
    }
    compare(generated(folder.path(), {1920, 1080}, 60, false), *preset, folder.path(), out);
    const ExportPreset uhd = *ExportPreset::named("youtube-4k");
    if (preset->id != uhd.id) compare(generated(folder.path(), {3840, 2160}, 10, true), uhd, folder.path(), {});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "bench-export: " << error.what() << std::endl;
        return 1;
    }
}
