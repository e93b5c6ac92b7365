// Throughput of a single-ride composition with the default widgets: every output frame drawn by the
// overlay compositor and pulled through the composition reader, without encoding. Prints one line per
// ride:
//   <source> <width>x<height> fps=<n> frames=<n> cores=<n>
// The rides are a generated 60 s 1080p60 camera chapter and a generated 20 s 2160p30 one, each with GPS
// telemetry, or the camera files given as arguments (each file a ride of its own chapter group).

#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Media/CompositionReader.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"

#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

namespace {

using namespace quarrow;
namespace fs = std::filesystem;

void measure(const std::string& name, const fs::path& file) {
    const std::shared_ptr<const Ride> ride = Ride::load({file});
    const base::Size size = ride->displaySize();
    const BuiltComposition built =
        CompositionFactory::single(ride, 0, ride->duration(), OverlayConfig{}, size, std::nullopt, Insets{},
                                   Framing::centered(), ImageAdjustments{}, std::nullopt, {}, std::nullopt);
    media::CompositionReader reader(built.composition, built.videoComposition);
    std::int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    while (reader.nextVideoFrame()) ++frames;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << name << " " << size.width << "x" << size.height << " fps=" << base::formatted("%.1f", frames / seconds)
              << " frames=" << frames << " cores=" << std::thread::hardware_concurrency() << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc > 1) {
            for (int i = 1; i < argc; ++i) measure(fs::path(argv[i]).filename().string(), argv[i]);
            return 0;
        }
        const bench::TemporaryFolder folder("olvara-bench-compose");
        const struct {
            const char* name;
            int width, height;
            const char* rate;
            double seconds;
        } rides[] = {{"generated-1080p60", 1920, 1080, "60", 60}, {"generated-2160p30", 3840, 2160, "30", 20}};
        for (const auto& ride : rides) {
            testing::CameraChapter chapter;
            chapter.seconds = ride.seconds;
            chapter.rate = ride.rate;
            chapter.width = ride.width;
            chapter.height = ride.height;
            const fs::path file = folder.path() / (std::string(ride.name) + ".mp4");
            testing::writeCameraChapter(file, chapter);
            measure(ride.name, file);
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench-compose: " << error.what() << std::endl;
        return 1;
    }
}
