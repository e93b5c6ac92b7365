#pragma once

#include "Platform/Foundation/FileReading.h"  // readFile, for those that read and write files through here

#include <filesystem>
#include <string>
#include <string_view>

namespace quarrow::base {

/// A file written whole under a name of its own beside the target, "<target's name>.<random>.part", and
/// moved into place by `commit()`. The name is taken by exclusive creation, so that two writers of one
/// target (two saves of a project, two exports to one name) each write a file of their own and the target
/// ends up as one of them whole, never a mixture. Dropped before `commit()` (a failure, a cancellation) it
/// removes its part file, so that an earlier file at the target stays untouched and nothing half-written
/// is left behind; a part file left by a process that died still ends in ".part".
///
/// The part file takes the permissions of the file it replaces, so that a private file stays private, and
/// its owner and group where the system allows (where the group cannot be kept, the group's permissions
/// narrow to everyone else's). A new file gets the mode of any new file: 0666 less the umask. One object
/// belongs to one thread; any number of them may write one target at the same time.
class PartFile {
public:
    /// Creates the part file. Throws `FileError` naming it when it cannot be made.
    explicit PartFile(std::filesystem::path target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& partPath() const { return part_; }
    /// The part file open for writing; it stays this object's, closed by `commit()` or on destruction.
    /// Another descriptor of the same path may write it instead (a library that opens files itself).
    int descriptor() const { return fd_; }

    /// Flushes the part file to disk and renames it over the target. Throws `FileError`.
    void commit();

private:
    void keepPermissions();

    std::filesystem::path target_;
    std::filesystem::path part_;
    int fd_ = -1;
    bool committed_ = false;
};

/// Writes `bytes` as the whole content of `target` through a `PartFile`. Throws `FileError`.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

/// Renames a file to a free name beside it, "<stem> (<label>)<extension>", else "<stem> (<label> 2)<extension>"
/// and so on, never replacing another file, so that a file about to be replaced by a fresh one is kept.
/// Returns the new path. Throws `FileError`.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string_view label);

}  // namespace quarrow::base
