// bench-project [FILE...]
//
// Without files: the time to encode and to decode a generated large project (100 rides, 200 photos, 10
// timelines of 60 clips, 500 text titles; the median of five runs after one that warms up) and the peak
// memory of a process that generates, encodes and decodes it, as
//   generated encode_ms=<ms> decode_ms=<ms> peak_mb=<MB>
// then the time to load a ride of 10 generated camera chapters (1280 × 720 at 29.97 fps with sound, one
// minute each, telemetry of GPS at 18 Hz and accelerometer at 200 Hz), per chapter, as
//   chapter_ms=<ms>
// and what opening one such chapter costs (Asset::open, the median of 200 runs) and how much of it reading the
// first sample of each of its picture, sound and telemetry tracks and the sizes of those that follow adds (the
// same open without them, interleaved with it), as
//   chapter_open_us=<µs> first_sample_digests_us=<µs> share=<percent of the open>
// With files: for each project file one line
//   <file> rides=<n> photos=<n> timelines=<n> clips=<n> titles=<n> stable=<yes|no> decode_ms=<ms>
// (clips and titles summed over all timelines; stable: encoding, decoding and encoding again gives the same
// bytes), or "<file>: <error text>", going on with the next file.

#include "Measure.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Media/Asset.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Project/ProjectSamples.h"
#include "QuarrowKit/Project/Ride.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quarrow;

constexpr int kChapters = 10;

ProjectDocument generated() { return testing::largeDocument(100, 200, 10, 60, 500); }

// Runs of the two opens alternate, so that whatever else the machine does weighs on both alike.
void measureChapterOpen(const std::filesystem::path& chapter) {
    constexpr int kRuns = 200;
    using Clock = std::chrono::steady_clock;
    std::vector<double> with, without;
    const auto microseconds = [](Clock::time_point since) {
        return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
    };
    for (int i = 0; i <= kRuns; ++i) {
        auto start = Clock::now();
        const auto asset = media::Asset::open(chapter);
        const double opened = microseconds(start);
        start = Clock::now();
        const auto bare = media::Asset::openWithoutSampleDigestsForTesting(chapter);
        const double bareOpened = microseconds(start);
        if (!asset->firstTrack(media::TrackKind::video)->firstSample) throw std::runtime_error("no first sample read");
        if (i == 0) continue;  // warms the page cache
        with.push_back(opened);
        without.push_back(bareOpened);
    }
    const double open = bench::percentile(with, 0.5);
    const double digests = open - bench::percentile(without, 0.5);
    std::puts(base::formatted("chapter_open_us=%.0f first_sample_digests_us=%.0f share=%.1f%%", open, digests,
                              100 * digests / open)
                  .c_str());
    std::fflush(stdout);
}

double chapterMilliseconds() {
    const bench::TemporaryFolder folder("bench-project");
    testing::CameraChapter chapter;
    chapter.seconds = 60;
    chapter.width = 1280;
    chapter.height = 720;
    std::vector<std::filesystem::path> urls;
    for (int n = 1; n <= kChapters; ++n) urls.push_back(folder.path() / base::formatted("GX%02d0001.MP4", n));
    testing::writeCameraChapter(urls.front(), chapter);
    for (size_t i = 1; i < urls.size(); ++i) std::filesystem::copy_file(urls.front(), urls[i]);
    const double ms = bench::medianMilliseconds([&] {
        if (Ride::load(urls)->chapters().size() != urls.size()) throw std::runtime_error("chapters lost");
    });
    measureChapterOpen(urls.front());
    return ms / kChapters;
}

void measureGenerated() {
    // The peak of generating, encoding and decoding it once.
    const double peak = bench::peakMegabytes([] { (void)ProjectDocument::decode(generated().encoded()); });
    const ProjectDocument document = generated();
    std::string bytes;
    const double encodeMs = bench::medianMilliseconds([&] { bytes = document.encoded(); });
    const double decodeMs = bench::medianMilliseconds([&] { (void)ProjectDocument::decode(bytes); });
    std::puts(
        base::formatted("generated encode_ms=%.1f decode_ms=%.1f peak_mb=%.1f", encodeMs, decodeMs, peak).c_str());
    std::fflush(stdout);
    std::puts(base::formatted("chapter_ms=%.1f", chapterMilliseconds()).c_str());
}

std::string describe(const std::filesystem::path& file) {
    const std::string bytes = base::readFile(file);
    ProjectDocument document;
    const double decodeMs = bench::medianMilliseconds([&] { document = ProjectDocument::decode(bytes); });
    const std::string once = document.encoded();
    const bool stable = ProjectDocument::decode(once).encoded() == once;
    const auto timelines = document.allTimelines();
    size_t clips = 0;
    size_t titles = 0;
    for (const TimelineEntry& timeline : timelines) {
        clips += timeline.clips.size();
        for (const auto* map : {&timeline.rideTexts, &timeline.photoTexts}) {
            if (!*map) continue;
            for (const auto& [key, list] : **map) titles += list.size();
        }
    }
    return base::formatted("%s rides=%zu photos=%zu timelines=%zu clips=%zu titles=%zu stable=%s decode_ms=%.1f",
                           file.string(), document.rides.size(), document.photos.size(), timelines.size(), clips,
                           titles, stable ? "yes" : "no", decodeMs);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        try {
            measureGenerated();
            return 0;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench-project: %s\n", error.what());
            return 1;
        }
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path file = argv[i];
        try {
            std::puts(describe(file).c_str());
        } catch (const std::exception& error) {
            // File errors name the file themselves.
            const std::string prefix = file.string() + ": ";
            const std::string text = error.what();
            std::puts((text.starts_with(prefix) ? text : prefix + text).c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
