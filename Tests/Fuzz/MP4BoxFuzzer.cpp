// Feeds arbitrary bytes to the MPEG-4 box walker, both as a file (the top-level scan, the moov read and the
// metadata samples) and as a moov body held in memory.

#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Telemetry/GoProTelemetry.h"
#include "QuarrowKit/Telemetry/MP4Reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace quarrow;
    const std::span<const std::uint8_t> bytes(data, size);
    for (const auto& track : MP4Reader::parseMoov(bytes, size)) {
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
