#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quarrow::app {

/// A small file that several processes of the program change (the preferences, the publish library): each
/// change is one read-modify-write under an advisory `flock` on "<file>.lock" beside it, re-reading the file
/// so that a change made by another process since is kept, and writing the result whole (".part", then a
/// rename). Any thread; one change at a time per process is the caller's business.
class SharedFile {
public:
    explicit SharedFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    /// The file's content, or nothing when there is no file. Throws `base::FileError`.
    std::optional<std::string> read() const;

    /// Under the lock: reads the current content (nothing when there is no file), hands it to `apply`, and
    /// writes what `apply` returns. Returns the written content. Throws `base::FileError`; what `apply`
    /// throws passes through and nothing is written.
    std::string change(const std::function<std::string(const std::optional<std::string>& current)>& apply);

private:
    std::filesystem::path path_;
};

}  // namespace quarrow::app
