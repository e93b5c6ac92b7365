#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace quarrow::testing {

/// A folder of fixture files made by command-line tools (the `ffmpeg` command above all), each made once
/// and handed out again. CTest runs every test case in a process of its own, so a fixture kept only for the
/// life of a process would be made again for every case.
///
/// A file is keyed by its recipe: the command line, the bytes of the files it reads, and the size and time
/// of the program it starts (which change when the tool is upgraded). Any thread of any process may ask;
/// when several ask for a missing file at once, one makes it while the others wait for it. The file is made
/// under a part name and moved into place without replacing one already there, so that no asker sees half a
/// file and a maker that dies leaves none. Files handed out are read-only: a test that changes one, or needs
/// it under a name in a folder of its own, takes a copy.
class FixtureCache {
public:
    explicit FixtureCache(std::filesystem::path folder);

    /// The file `name` ("count-25.mp4") that `command` makes: a shell command line in which "$out" stands
    /// for the file to write and "$in1", "$in2"… for `inputs`. The file keeps the name (whose extension tells
    /// most tools the format), so the same recipe under another name is another file. Runs the command only
    /// when the cache holds no such file. Throws, with the command and what it printed, when it fails or
    /// writes nothing.
    std::filesystem::path file(std::string_view name, std::string_view command,
                               const std::vector<std::filesystem::path>& inputs = {}) const;

    /// The file that `command` makes, copied to `target` (replaced whole), writable: for a file that must sit
    /// under its own name beside others, or that the test changes. Returns `target`.
    std::filesystem::path copy(const std::filesystem::path& target, std::string_view command,
                               const std::vector<std::filesystem::path>& inputs = {}) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

/// `FixtureCache::file` and `FixtureCache::copy` in the cache that every test program and benchmark shares,
/// across build trees and clones: $OLVARA_FIXTURE_CACHE, else $XDG_CACHE_HOME/olvara/fixtures (~/.cache when
/// unset), else <build>/fixture-cache without a home.
std::filesystem::path cachedFile(std::string_view name, std::string_view command,
                                 const std::vector<std::filesystem::path>& inputs = {});
std::filesystem::path copyCachedFile(const std::filesystem::path& target, std::string_view command,
                                     const std::vector<std::filesystem::path>& inputs = {});

}  // namespace quarrow::testing
