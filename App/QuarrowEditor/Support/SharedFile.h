#pragma once

#include "Platform/Foundation/Errors.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quarrow::app {

/// A small file that several processes of the program change (the preferences, the publish library, posts): each
/// change is one read-modify-write under an advisory `flock` on "<file>.lock" beside it, re-reading the file
/// so that a change made by another process since is kept, and writing the result whole (".part", then a
/// rename). Any thread, but a change waits for the lock: never on the GUI thread. One change at a time per
/// process is the caller's business.
class SharedFile {
public:
    /// The lock stayed taken by another process until the caller's wait gave up.
    class LockBusyError final : public base::FileError {
    public:
        using base::FileError::FileError;
    };

    /// Called each time the lock is found taken: waits a little and returns true to try again, or false to
    /// give up.
    using LockWait = std::function<bool()>;

    explicit SharedFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path lockPath() const;

    /// The file's content, or nothing when there is no file. Throws `base::FileError`.
    std::optional<std::string> read() const;

    /// Under the lock: reads the current content (nothing when there is no file), hands it to `apply`, and
    /// writes what `apply` returns. Returns the written content. Without `wait` it waits for the lock as
    /// long as another process holds it; with one, `wait` decides. Throws `base::FileError`
    /// (`LockBusyError` when `wait` gave up); what `apply` throws passes through and nothing is written.
    std::string change(const std::function<std::string(const std::optional<std::string>& current)>& apply,
                       const LockWait& wait = {});
    /// Runs `work` under the lock, as `change` runs `apply`, for a change that reads and writes the file (and
    /// files that go with it) itself. Throws as `change` does.
    void locked(const std::function<void()>& work, const LockWait& wait = {});

private:
    std::filesystem::path path_;
};

}  // namespace quarrow::app
