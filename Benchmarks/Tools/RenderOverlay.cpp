// render-overlay CAMERA_FILE... --at T1,T2,... [--out DIR] [--texts] [--imperial]
//
// Builds a ride from the camera's chapter files (one file: it and the chapters the camera recorded with
// it; several: those, in order) with the default overlay configuration, the camera's motion lanes read
// too, and for each time T (seconds of ride time) writes the overlay as DIR/overlay-<T>-1080.png and
// -2160.png (transparent where no widget is). With --texts it prints, for every widget of the default set
// and the motorcycling set, one line `t=<T> <kind>=<the texts the widget shows, its main value first>`;
// a widget the ride has no data for reads "(not shown)", a picture without text "(picture)". Metric units
// unless --imperial.

#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Graphics/Canvas.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Telemetry/DataLanes.h"
#include "QuarrowKit/Telemetry/SensorData.h"
#include "SingleOverlay.h"
#include "Support/Png.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace quarrow;

struct Options {
    std::vector<std::filesystem::path> files;
    std::vector<std::string> times;
    std::filesystem::path out = ".";
    bool texts = false;
    bool imperial = false;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--at" && i + 1 < argc) {
            std::string_view list = argv[++i];
            while (!list.empty()) {
                const auto comma = list.find(',');
                const std::string_view time = list.substr(0, comma);
                if (!base::parseNumber(time)) return std::nullopt;
                options.times.emplace_back(time);
                list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            }
        } else if (arg == "--out" && i + 1 < argc) {
            options.out = argv[++i];
        } else if (arg == "--texts") {
            options.texts = true;
        } else if (arg == "--imperial") {
            options.imperial = true;
        } else if (arg.starts_with("--")) {
            return std::nullopt;
        } else {
            options.files.emplace_back(arg);
        }
    }
    if (options.files.empty() || options.times.empty()) return std::nullopt;
    return options;
}

/// The camera lanes of every chapter on the ride's clock.
std::map<DataLaneKind, DataLane> motionLanes(const Ride& ride) {
    SensorData::Builder builder;
    double end = 0;
    for (const Ride::Chapter& chapter : ride.chapters()) end = std::max(end, builder.read(chapter.url, chapter.start));
    return DataLanes::make(SensorData{builder.device, builder.finish(), end});
}

/// The overlay images laid on a transparent frame.
void writeFrame(const std::vector<OverlayImage>& images, base::Size size, const std::filesystem::path& path) {
    auto canvas = gfx::Canvas::make(size.width, size.height, gfx::Origin::topLeft);
    if (!canvas) throw std::runtime_error("cannot make a frame of " + path.string());
    for (const OverlayImage& image : images) canvas->drawImage(image.image->view(), image.rect);
    testing::writePng(std::move(*canvas).image()->view(), path);
}

std::string shownTexts(const std::vector<WidgetFace>& faces, WidgetKind kind) {
    for (const WidgetFace& face : faces) {
        if (face.kind != kind) continue;
        std::string line;
        for (const std::string& text : face.texts()) line += (line.empty() ? "" : " ") + text;
        return line.empty() ? "(picture)" : line;
    }
    return "(not shown)";
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fputs("usage: render-overlay CAMERA_FILE... --at T1,T2,... [--out DIR] [--texts] [--imperial]\n", stderr);
        return 2;
    }
    try {
        const auto urls = options->files.size() == 1 ? Ride::goproChapters(options->files.front()) : options->files;
        const auto ride = Ride::load(urls);
        RideExtras extras = ride->extras();
        extras.motion = motionLanes(*ride);
        const TimeMap timeMap = TimeMap::linear(0, ride->duration());
        const std::pair<double, double> routeRange{0, ride->duration()};

        OverlayConfig config;
        config.units = options->imperial ? UnitSystem::imperial : UnitSystem::metric;
        OverlayConfig everyWidget = config;  // the default set and the motorcycling set together
        everyWidget.widgets.merge(widgets(WidgetPreset::motorcycling));

        std::filesystem::create_directories(options->out);
        const auto overlay = [&](const OverlayConfig& shown, base::Size size) {
            return samples::singleOverlay(ride->series(), extras, timeMap, 0, routeRange, shown, size);
        };
        const auto p1080 = overlay(config, {1920, 1080});
        const auto p2160 = overlay(config, {3840, 2160});
        const auto texts = overlay(everyWidget, {1920, 1080});
        for (const std::string& time : options->times) {
            const double at = *base::parseNumber(time);
            writeFrame(p1080->render(at), {1920, 1080}, options->out / ("overlay-" + time + "-1080.png"));
            writeFrame(p2160->render(at), {3840, 2160}, options->out / ("overlay-" + time + "-2160.png"));
            if (!options->texts) continue;
            const auto faces = texts->faces(at);
            for (const WidgetKind kind : everyWidget.widgets) {
                std::printf("t=%s %s=%s\n", time.c_str(), std::string(base::storedText(kind)).c_str(),
                            shownTexts(faces, kind).c_str());
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "render-overlay: %s\n", error.what());
        return 1;
    }
    return 0;
}
