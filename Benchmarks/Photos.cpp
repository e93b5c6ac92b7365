// Reads photos as an import does and times their pictures. For each file given, one line:
//   <file> size=<W>x<H> date=<capture date, ISO 8601 UTC or -> lat=<%.6f or -> lon=<%.6f or -> camera=<text or ->
//   load_ms=<ms for Photo::load> digest_ms=<ms of it for the picture's fingerprint> thumb=<w>x<h> thumb_ms=<ms for
//   the 768-pixel picture> full_ms=<ms for the full-size picture>
// or "<file>: <error>" for a file that cannot be read, and goes on with the next. Each timing is the best of
// at least three runs (and as many more as fit in half a second), each on a freshly loaded photo so that the
// picture cache never answers; the first load warms the page cache.

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Photos/ImageFile.h"
#include "QuarrowKit/Project/Photo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace quarrow;
using Clock = std::chrono::steady_clock;

constexpr int kThumbnailSize = 768;

// The best of at least three runs of `run`, which gives its own milliseconds, and of as many more as fit in half
// a second.
template <class Run>
double bestMs(Run run) {
    double best = 1e300;
    const auto started = Clock::now();
    for (int count = 0; count < 3 || Clock::now() - started < std::chrono::milliseconds(500); ++count)
        best = std::min(best, run());
    return best;
}

double msSince(Clock::time_point before) {
    return std::chrono::duration<double, std::milli>(Clock::now() - before).count();
}

// Milliseconds of the best run of decoding `path` at `maxPixel`, and the picture of the last run.
std::pair<double, std::shared_ptr<const base::Bitmap>> timedImage(const std::filesystem::path& path,
                                                                  std::optional<int> maxPixel) {
    std::shared_ptr<const base::Bitmap> image;
    const double best = bestMs([&] {
        const auto photo = Photo::load(path);
        const auto before = Clock::now();
        image = photo->image(maxPixel);
        if (!image) throw std::runtime_error("the picture cannot be decoded");
        return msSince(before);
    });
    return {best, image};
}

// Milliseconds of the best load of `path`: its metadata, and its pixels where the file does not end as a whole
// picture does.
double timedLoad(const std::filesystem::path& path) {
    return bestMs([&] {
        const auto before = Clock::now();
        Photo::load(path);
        return msSince(before);
    });
}

// Milliseconds of the best read of the picture's fingerprint alone, the part of `Photo::load` that finds the
// compressed picture and hashes it.
double timedDigest(const std::filesystem::path& path) {
    return bestMs([&] {
        const auto before = Clock::now();
        photos::ImageFile::pictureDigest(path);
        return msSince(before);
    });
}

std::string optionalNumber(std::optional<double> value) { return value ? base::formatted("%.6f", *value) : "-"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-photos FILE...\n");
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        try {
            const auto photo = Photo::load(path);
            const double loadMs = timedLoad(path);
            const double digestMs = timedDigest(path);
            const auto [thumbMs, thumb] = timedImage(path, kThumbnailSize);
            const auto [fullMs, full] = timedImage(path, std::nullopt);
            const auto size = photo->pixelSize();
            std::printf(
                "%s\n",
                base::formatted("%s size=%dx%d date=%s lat=%s lon=%s camera=%s load_ms=%.1f digest_ms=%.2f thumb=%dx%d "
                                "thumb_ms=%.1f full_ms=%.1f",
                                path.string(), static_cast<int>(size.width), static_cast<int>(size.height),
                                photo->captureDate() ? base::formatISO8601(*photo->captureDate()) : "-",
                                optionalNumber(photo->latitude()), optionalNumber(photo->longitude()),
                                photo->camera().value_or("-"), loadMs, digestMs, thumb->width(), thumb->height(),
                                thumbMs, fullMs)
                    .c_str());
        } catch (const std::exception& error) {
            std::printf("%s: %s\n", path.string().c_str(), error.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
