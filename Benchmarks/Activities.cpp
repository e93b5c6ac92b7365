// bench-activities FILE...: reads each activity file as the application does and prints one line per file:
//   <file> kind=<fit|gpx|tcx> samples=<n> channels=<metrics> start=<ISO 8601> duration=<s> ms=<ms> mbps=<MB/s>
// The time is the best of repeated whole loads (file read from the page cache, decoding, building), run
// for at least half a second, so that small files give steady figures.
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Activity/ActivityFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string kindOf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string channelList(const quarrow::Activity& activity) {
    std::string list;
    for (const auto metric : activity.metrics()) {
        if (!list.empty()) list += ',';
        list += quarrow::base::storedText(metric);
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-activities FILE...\n");
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        try {
            const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
            auto activity = quarrow::ActivityFile::load(path);  // also warms the page cache
            double best = 1e300;
            int runs = 0;
            const auto started = Clock::now();
            while (runs < 5 || Clock::now() - started < std::chrono::milliseconds(500)) {
                const auto before = Clock::now();
                activity = quarrow::ActivityFile::load(path);
                best = std::min(best, std::chrono::duration<double>(Clock::now() - before).count());
                ++runs;
            }
            std::printf("%s\n",
                        quarrow::base::formatted("%s kind=%s samples=%d channels=%s start=%s duration=%.1f "
                                                 "ms=%.3f mbps=%.1f",
                                                 path.string(), kindOf(path), activity.count(), channelList(activity),
                                                 quarrow::base::formatISO8601(activity.start), activity.duration(),
                                                 best * 1e3, megabytes / best)
                            .c_str());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", path.string().c_str(), error.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
