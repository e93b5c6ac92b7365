#pragma once

// Rides of chapter files whose every frame shows its own index within the ride (the pattern that
// `media::testing::shownIndex` reads: 128 × 64 pictures, bit b of the index lighting columns 16b to
// 16b + 15 of the top half), made by the `ffmpeg` command, so that a composed frame tells which source
// frame it shows. Each chapter is made once per build tree (`copyCachedFile`).

#include "Platform/Media/MediaFixtures.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/FixtureCache.h"

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace quarrow::testing {

struct CountingChapter {
    int frames = 50;
    int rate = 25;  // frames per second
    bool sound = true;
};

/// Writes the chapters into `folder` as "chapter-<n>.mp4", numbering frames on across chapters, and loads
/// them as one ride.
inline std::shared_ptr<const Ride> countingRide(const std::filesystem::path& folder,
                                                const std::vector<CountingChapter>& chapters) {
    std::vector<std::filesystem::path> files;
    int first = 0;
    for (const CountingChapter& chapter : chapters) {
        const std::filesystem::path file = folder / fmt::format("chapter-{}.mp4", files.size() + 1);
        const double seconds = static_cast<double>(chapter.frames) / chapter.rate;
        std::string command = fmt::format(
            "ffmpeg -nostdin -v error -y -f lavfi -i \"color=c=black:s=128x64:r={}:d={},format=yuv420p,"
            "geq=lum='if(lt(Y,32),if(mod(floor((N+{})/pow(2,floor(X/16))),2),235,16),16)':cb=128:cr=128\"",
            chapter.rate, seconds, first);
        if (chapter.sound) {
            command += fmt::format(" -f lavfi -i \"sine=frequency=440:sample_rate=48000:duration={}\"", seconds);
        }
        command += fmt::format(" -c:v libx264 -preset veryfast -qp 12 -g {} -bf 2{} \"$out\"", chapter.rate,
                               chapter.sound ? " -c:a aac" : "");
        copyCachedFile(file, command);
        files.push_back(file);
        first += chapter.frames;
    }
    return Ride::load(files);
}

}  // namespace quarrow::testing
