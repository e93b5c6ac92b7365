#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace quarrow::testing {

/// Runs a shell command (the `ffmpeg` and `ffprobe` tools that make fixtures and serve as independent
/// oracles); returns what it printed, standard error included, and throws with that output when it fails.
/// Header-only, so that benchmarks can use it without the test libraries.
inline std::string runCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    std::string output;
    std::array<char, 4096> buffer;
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), n);
    if (pclose(pipe.release()) != 0) throw std::runtime_error("command failed: " + command + "\n" + output);
    return output;
}

}  // namespace quarrow::testing
