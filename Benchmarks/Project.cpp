// bench-project [FILE...]
//
// Without files: the time to encode and to decode a generated large project (100 rides, 200 photos, 10
// timelines of 60 clips, 500 text titles; the median of five runs after one that warms up) and the peak
// memory of a process that generates, encodes and decodes it, as
//   generated encode_ms=<ms> decode_ms=<ms> peak_mb=<MB>
// then the time to load a ride of 10 generated camera chapters (1280 × 720 at 29.97 fps with sound, one
// minute each, telemetry of GPS at 18 Hz and accelerometer at 200 Hz), per chapter, as
//   chapter_ms=<ms>
// With files: for each project file one line
//   <file> rides=<n> photos=<n> timelines=<n> clips=<n> titles=<n> stable=<yes|no> decode_ms=<ms>
// (clips and titles summed over all timelines; stable: encoding, decoding and encoding again gives the same
// bytes), or "<file>: <error text>", going on with the next file.

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Project/ProjectSamples.h"
#include "QuarrowKit/Project/Ride.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

template <class Work>
double medianMilliseconds(Work&& work, int runs = 5) {
    work();  // warms the page cache and the allocator
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

ProjectDocument generated() { return testing::largeDocument(100, 200, 10, 60, 500); }

// The peak memory of generating, encoding and decoding the project once, in megabytes, measured in a child
// forked while this process is still small.
double peakMegabytes() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("cannot open a pipe");
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        long peak = -1;
        try {
            const ProjectDocument document = generated();
            const ProjectDocument decoded = ProjectDocument::decode(document.encoded());
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            peak = decoded.rides.size() == document.rides.size() ? usage.ru_maxrss : -1;
        } catch (...) {
        }
        const bool sent = ::write(pipeFds[1], &peak, sizeof peak) == sizeof peak;
        _exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    long peak = -1;
    const bool received = child > 0 && ::read(pipeFds[0], &peak, sizeof peak) == sizeof peak;
    ::close(pipeFds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (!received || peak < 0) throw std::runtime_error("cannot measure the peak memory");
    return static_cast<double>(peak) / 1024;
}

double chapterMilliseconds() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-project-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder in " + pattern);
    const std::filesystem::path folder = pattern;
    try {
        testing::CameraChapter chapter;
        chapter.seconds = 60;
        chapter.width = 1280;
        chapter.height = 720;
        std::vector<std::filesystem::path> urls;
        for (int n = 1; n <= kChapters; ++n) urls.push_back(folder / base::formatted("GX%02d0001.MP4", n));
        testing::writeCameraChapter(urls.front(), chapter);
        for (size_t i = 1; i < urls.size(); ++i) std::filesystem::copy_file(urls.front(), urls[i]);
        const double ms = medianMilliseconds([&] {
            if (Ride::load(urls)->chapters().size() != urls.size()) throw std::runtime_error("chapters lost");
        });
        std::filesystem::remove_all(folder);
        return ms / kChapters;
    } catch (...) {
        std::filesystem::remove_all(folder);
        throw;
    }
}

void measureGenerated() {
    const double peak = peakMegabytes();
    const ProjectDocument document = generated();
    std::string bytes;
    const double encodeMs = medianMilliseconds([&] { bytes = document.encoded(); });
    const double decodeMs = medianMilliseconds([&] { (void)ProjectDocument::decode(bytes); });
    std::puts(
        base::formatted("generated encode_ms=%.1f decode_ms=%.1f peak_mb=%.1f", encodeMs, decodeMs, peak).c_str());
    std::fflush(stdout);
    std::puts(base::formatted("chapter_ms=%.1f", chapterMilliseconds()).c_str());
}

std::string describe(const std::filesystem::path& file) {
    const std::string bytes = base::readFile(file);
    ProjectDocument document;
    const double decodeMs = medianMilliseconds([&] { document = ProjectDocument::decode(bytes); });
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
