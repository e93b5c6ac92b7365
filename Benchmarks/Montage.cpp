// Throughput of a montage and of a comparison: every output frame drawn by the overlay compositor and
// pulled through the composition reader without encoding, and the whole sound mixed on its own. Prints:
//   montage fps=<n> audio_ms=<ms>
//   comparison fps=<n> audio_ms=<ms>
// Without arguments the rides are three generated 20 s 1080p60 camera chapters with GPS telemetry and
// sound and the song a generated 40 s tone. The montage is twelve clips of 1 to 5 s cut from the rides in
// turn and joined by half-second dissolves under the song; the comparison races the first two rides side
// by side. `bench-montage [--song SONG] RIDE...` cuts the clips from the given camera files instead (each
// file a ride of its own) and races the first two (the first against itself when only one is given).

#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Media/CompositionReader.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Montage/ComparisonComposition.h"
#include "QuarrowKit/Rides/Montage/CompositionMontage.h"
#include "Support/Command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const std::string& name, const BuiltComposition& built) {
    std::int64_t frames = 0;
    const auto pictures = Clock::now();
    {
        media::CompositionReader reader(built.composition, built.videoComposition);
        while (reader.nextVideoFrame()) ++frames;
    }
    const double fps = frames / (millisecondsSince(pictures) / 1000);

    const auto sound = Clock::now();
    {
        media::CompositionReader reader(built.composition, nullptr, built.audioMix);
        while (!reader.nextAudio().empty()) {
        }
    }
    std::cout << name << " fps=" << base::formatted("%.1f", fps)
              << " audio_ms=" << base::formatted("%.1f", millisecondsSince(sound)) << std::endl;
}

// Twelve clips of 1 to 5 s from the rides in turn, each from a point that moves on through its ride.
std::vector<MontageSegment> montageClips(const std::vector<std::shared_ptr<const Ride>>& rides) {
    const double lengths[] = {3, 1.5, 5, 2, 4, 1, 2.5, 3.5, 1.2, 4.5, 2, 3};
    std::vector<MontageSegment> clips;
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        const std::shared_ptr<const Ride>& ride = rides[i % rides.size()];
        const double room = std::max(0.0, ride->duration() - lengths[i]);
        const double start = std::fmod(1.7 * static_cast<double>(i), room > 0 ? room : 1.0);
        clips.push_back(MontageSegment::forRide(
            ride, start, start + lengths[i], Framing::centered(), ImageAdjustments{},
            i == 0 ? ClipTransition::cut() : ClipTransition(TransitionKind::dissolve, 0.5), ClipEffects::none()));
    }
    return clips;
}

RideAlignment race(const Ride& a, const Ride& b) {
    RideAlignment alignment;
    alignment.aEnd = a.duration();
    alignment.bAvailableEnd = b.duration();
    return alignment;
}

void measure(const std::vector<std::shared_ptr<const Ride>>& rides, const fs::path& song) {
    const base::Size size = rides.front()->displaySize();
    const std::optional<MusicBed> music = MusicBed::load(song);
    report("montage", CompositionFactory::montage(montageClips(rides), OverlayConfig{}, size, std::nullopt, Insets{},
                                                  0.5, 1, MontageMetrics::perClip, music, MusicSettings{}));

    const Ride& a = *rides.front();
    const Ride& b = *rides[std::min<std::size_t>(1, rides.size() - 1)];
    report("comparison",
           CompositionFactory::compare(a, b, race(a, b), CompareMode::race, automaticCompareLayout(size),
                                       OverlayConfig{}, size, std::nullopt, Insets{}, CompareAudio::a, {"A", "B"},
                                       std::nullopt, {Framing::centered(), Framing::centered()}, {}));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::optional<fs::path> song;
        std::vector<fs::path> files;
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--song" && i + 1 < argc) {
                song = argv[++i];
            } else if (argument.starts_with("-")) {
                std::cerr << "usage: bench-montage [--song SONG] [RIDE...]" << std::endl;
                return 2;
            } else {
                files.emplace_back(argument);
            }
        }
        const bench::TemporaryFolder folder("olvara-bench-montage");
        if (files.empty()) {
            for (const char* name : {"ride-1.mp4", "ride-2.mp4", "ride-3.mp4"}) {
                testing::CameraChapter chapter;
                chapter.seconds = 20;
                chapter.rate = "60";
                chapter.width = 1920;
                chapter.height = 1080;
                files.push_back(folder.path() / name);
                testing::writeCameraChapter(files.back(), chapter);
            }
        }
        if (!song) {
            song = folder.path() / "song.m4a";
            testing::runCommand("ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:duration=40\" -ac 2 -c:a aac \"" +
                                song->string() + "\"");
        }
        std::vector<std::shared_ptr<const Ride>> rides;
        for (const fs::path& file : files) rides.push_back(Ride::load({file}));
        measure(rides, *song);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench-montage: " << error.what() << std::endl;
        return 1;
    }
}
