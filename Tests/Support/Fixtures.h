#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::testing {

/// A real recorded file from the shared fixtures beside the project ("camera/max-heromode.mp4"); the
/// folder is ../shared/fixtures from the project's root unless OLVARA_FIXTURES names another. Throws,
/// failing the test with the path it looked at, when the file is not there.
std::filesystem::path sharedFixture(std::string_view relativePath);

/// A fresh, empty folder for one test, removed with everything in it when the object goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// The part files in a folder (names ending in ".part", whatever comes before), sorted: what a writer
/// that finished, failed or was cancelled must not leave behind, or the one a writer at work holds.
std::vector<std::filesystem::path> partFilesIn(const std::filesystem::path& folder);

/// The names of what a folder holds, sorted; none for a folder that is not there.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

/// The file `name` made by the `ffmpeg` command from `arguments` (its inputs and output options), kept in the
/// build tree's fixture cache (see `cachedFile`): made on first use by any test program, then handed out again.
/// Read-only.
std::filesystem::path ffmpegFile(std::string_view name, const std::string& arguments);

}  // namespace quarrow::testing
