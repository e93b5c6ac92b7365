/*
 * Gives tests their files and folders: recorded inputs are looked up on disk and never made, while
 * ffmpeg output goes through the shared fixture cache. Scratch folders live as long as their
 * object, and the listing functions sort because directory order is unspecified.
 */
#include "Support/Fixtures.h"

#include "Support/FixtureCache.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quarrow::testing {

std::filesystem::path sharedFixture(std::string_view relativePath) {
    const char* overridden = std::getenv("OLVARA_FIXTURES");
    const std::filesystem::path root =
        overridden ? std::filesystem::path(overridden)
                   : std::filesystem::path(OLVARA_SOURCE_DIR).parent_path() / "shared" / "fixtures";
    const auto path = root / relativePath;
    if (!std::filesystem::is_regular_file(path)) {
        throw std::runtime_error("shared fixture not found at " + path.string() +
                                 " (set OLVARA_FIXTURES to the folder that holds the real input files)");
    }
    return path;
}

ScratchDirectory::ScratchDirectory() {
    // mkdtemp overwrites the six X's in this buffer, so it must be writable, and afterwards it
    // holds the new folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "olvara-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder in " + pattern);
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // Destructors are noexcept: a throwing remove_all would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::filesystem::path> partFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> parts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().ends_with(".part")) parts.push_back(entry.path());
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder sets the error at construction, so the loop never starts and the list stays
    // empty.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path ffmpegFile(std::string_view name, const std::string& arguments) {
    // "$out" stays literal for the cache's shell to fill in; arguments are pasted unquoted, so
    // callers quote their own paths.
    return cachedFile(name, "ffmpeg -nostdin -v error -y " + arguments + " \"$out\"");
}

}  // namespace quarrow::testing
