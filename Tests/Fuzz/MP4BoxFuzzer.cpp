// Feeds arbitrary bytes to the MPEG-4 box walker, both as a file (the top-level scan, the moov read and the
// metadata samples) and as a moov body held in memory, said to lie in a file far larger than the input.

#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Telemetry/GoProTelemetry.h"
#include "QuarrowKit/Telemetry/MP4Reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// The file size the moov body is said to come from: far beyond any input, so that the tables' own bounds
// decide how many samples a track has rather than the input's length, yet small enough that tables that
// all agree on one sample per byte of such a file stay within the fuzzer's memory limit.
constexpr std::uint64_t kClaimedFileSize = std::uint64_t{1} << 24;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace quarrow;
    const std::span<const std::uint8_t> bytes(data, size);
    for (const auto& track : MP4Reader::parseMoov(bytes, std::max<std::uint64_t>(size, kClaimedFileSize))) {
        for (const auto& sample : track.samples) {
            if (!(sample.time >= 0) || !(sample.duration >= 0)) __builtin_trap();
        }
    }

    const int fd = memfd_create("chapter", 0);
    if (fd < 0) return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        try {
            GoProTelemetry::extract(path, 0);
        } catch (const QuarrowError&) {
        } catch (const base::FileError&) {
        }
    }
    ::close(fd);
    return 0;
}
