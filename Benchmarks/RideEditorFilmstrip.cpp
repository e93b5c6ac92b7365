/*
 * Times how a filmstrip cache fills for a strip laid over a whole ride. The strip's width and row
 * height give the number of tiles, the ride's length places their centres, and the cache is asked
 * for all of them at once. Its change notices then give the first time and its emptied pending
 * list the last. Without a ride from the caller, an hour is put together from links to one cached
 * recording.
 */
#include "RideEditorFilmstrip.h"

#include "AppBench.h"
#include "ApplicationModel/FilmstripCache.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/Ride.h"
#include "RideEditor/TrimStripMath.h"
#include "Support/FixtureCache.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

namespace quarrow::bench {

namespace {

namespace fs = std::filesystem;

constexpr int kChapters = 5;
constexpr double kChapterSeconds = 720;
constexpr double kStripWidth = 800;

/// An hour of 1080p footage in five 12-minute chapters (one recording linked five times) as action cameras
/// write it: H.264 in 4:2:0 with a keyframe every second.
std::shared_ptr<const Ride> hourRide(const fs::path& folder) {
    // A keyframe every 30 frames at 30000/1001 frames a second is one every 1.001 s.
    const fs::path chapter = testing::cachedFile(
        "hour-chapter.mp4", base::formatted("ffmpeg -nostdin -v error -y -f lavfi -i "
                                            "\"testsrc=size=1920x1080:rate=30000/1001:duration=%.0f\" -c:v libx264 "
                                            "-preset ultrafast -pix_fmt yuv420p -g 30 \"$out\"",
                                            kChapterSeconds));
    std::vector<fs::path> files;
    for (int n = 1; n <= kChapters; ++n) {
        // The number is padded to two digits, so the links run from GX010001.MP4 to GX050001.MP4.
        files.push_back(folder / base::formatted("GX%02d0001.MP4", n));
        fs::create_symlink(chapter, files.back());
    }
    return Ride::load(files);
}

}  // namespace

FilmstripFigures benchFilmstrip() {
    const TemporaryFolder folder("bench-filmstrip");
    // The folder with the links is removed only after the measurement has returned, so the ride's
    // files stay in place throughout.
    return benchFilmstrip(hourRide(folder.path()));
}

FilmstripFigures benchFilmstrip(const std::shared_ptr<const Ride>& ride) {
    const ClosedRange window{0, ride->duration()};
    const int tiles = app::strip::tileCount(kStripWidth, app::strip::kRowHeight);
    const auto centres = app::strip::tileCentres(window, tiles);
    const double tolerance = app::strip::tileTolerance(window, tiles);
    // Tiles of a short ride may share a half-second slot, and so a thumbnail.
    std::set<int> slots;
    for (const double centre : centres) slots.insert(app::FilmstripCache::slot(centre));

    std::vector<double> firsts;
    std::vector<double> alls;
    for (int round = 0; round < 3; ++round) {
        // A new budget and cache each round, so no round finds the thumbnails of the one before.
        app::FilmstripBudget budget;
        app::FilmstripCache cache(ride, budget);
        double first = -1;
        const double start = nowMs();
        // Connected before the request, so that no early notice is missed. Later notices leave
        // `first` alone, as it is no longer negative.
        QObject::connect(&cache, &app::FilmstripCache::changed, [&] {
            if (first < 0) first = nowMs() - start;
        });
        cache.request(centres, tolerance);
        runUntil([&] { return cache.pending().empty(); }, "the filmstrip's thumbnails");
        // An empty pending list only says that nothing is awaited; the count shows that each
        // distinct slot got its thumbnail. Ten tiles in seven slots must give seven.
        if (cache.count() != slots.size()) throw std::runtime_error("a thumbnail of the ride was not made");
        firsts.push_back(first);
        alls.push_back(nowMs() - start);
    }
    const FilmstripFigures figures{tiles, percentile(firsts, 0.5), percentile(alls, 0.5)};
    std::printf("filmstrip tiles=%d first_ms=%.0f all_ms=%.0f\n", figures.tiles, figures.firstMs, figures.allMs);
    std::fflush(stdout);
    return figures;
}

}  // namespace quarrow::bench
