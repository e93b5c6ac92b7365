#pragma once

#include "Platform/Foundation/FileReading.h"  // readFile, for those that read and write files through here

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow::base {

/// The `number`th name (2, 3, …) a file takes where the name it was meant to have is taken.
using NumberedName = std::function<std::filesystem::path(int number)>;

/// A file written whole under a name of its own beside the target, "<target's name>.<random>.part", and
/// moved into place by `commit()`. The name is taken by exclusive creation, so that two writers of one
/// target (two saves of a project, two exports to one name) each write a file of their own and the target
/// ends up as one of them whole, never a mixture. Dropped before `commit()` (a failure, a cancellation) it
/// removes its part file, so that an earlier file at the target stays untouched and nothing half-written
/// is left behind.
///
/// From its making until it is moved into place or removed, the part file is held: its descriptor has an
/// exclusive `flock`, which the system lets go of when the process dies, and the process notes it among the
/// files it holds (a file system that emulates `flock` with record locks, as NFS does, never refuses the
/// process its own). So `removeLeftovers` tells the part file of a process that died from one being written
/// now, in this process or another.
///
/// The part file takes the permissions of the file it replaces, so that a private file stays private, and
/// its owner and group where the system allows (where the group cannot be kept, the group's permissions
/// narrow to everyone else's). A new file gets the mode of any new file: 0666 less the umask. One object
/// belongs to one thread; any number of them may write one target at the same time.
///
/// The target is a regular file or nothing. A pipe, device, socket or folder there is refused and left as it
/// was: a rename would put a file in its place. A symbolic link is written through to the file it names (its
/// part file beside that file), so that the link stays and the file it names is the one that changes.
class PartFile {
public:
    /// Creates the part file. Throws `NotAFileError` naming the target when it is not a regular file, or
    /// `FileError` naming the part file when it cannot be made.
    explicit PartFile(std::filesystem::path target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    /// The file the rename replaces: the target, or the file its symbolic links lead to.
    const std::filesystem::path& destination() const { return destination_; }
    const std::filesystem::path& partPath() const { return part_; }
    /// The part file open for writing; it stays this object's, closed by `commit()` or on destruction.
    /// Another descriptor of the same path may write it instead (a library that opens files itself).
    int descriptor() const { return fd_; }

    /// Flushes the part file to disk and renames it over the destination, unless something other than a
    /// regular file has taken that name meanwhile (`NotAFileError`). Throws `FileError`.
    void commit();
    /// Flushes the part file to disk and moves it to `name`, beside it, unless something has that name
    /// already: false then, and the part file stays, open and held, for another name. Nothing ever stands
    /// under `name` but the whole file. Throws `FileError`.
    bool commitAsNew(const std::filesystem::path& name);
    /// Flushes the part file to disk and moves it to the target, or, where something has that name, to the
    /// first of `numbered(2)`, `numbered(3)`, … that nothing has: never over another file, so that two
    /// writers of one target each keep their file. Returns where it went. Throws `FileError`, also when none
    /// of the first 10000 names is free.
    std::filesystem::path commitUnderFreeName(const NumberedName& numbered);

private:
    /// Locks the part file just made and checks that its name still leads to it: a removal of leftovers
    /// may have taken it for a dead writer's in the instant before the lock.
    bool hold();
    void keepPermissions();
    void flush();
    void committedTo(const std::filesystem::path& name);
    void release();

    std::filesystem::path target_;
    std::filesystem::path destination_;
    std::filesystem::path part_;
    int fd_ = -1;
    bool flushed_ = false;
    bool committed_ = false;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> held_;  // device and inode, while noted as held
};

/// Whether `name` is that of a part file a `PartFile` makes: "<target's name>.<ten letters and digits>.part".
bool isPartFileName(std::string_view name);
/// Whether `name` is that of a part file of a target named `target`, whose name may have been shortened
/// to fit.
bool isPartFileOf(std::string_view name, std::string_view target);

/// Whether a writer holds the part file at `part` now (see `PartFile`): true also where the file system
/// keeps no locks, unless the file has not changed for a day.
bool partFileHeld(const std::filesystem::path& part);

/// Removes from `folder`, not below it, what writers that died left there: the part files that no
/// `PartFile` holds, and the files named in `staged` (whole files a writer moves into place once it has
/// them, such as a render's "video.part.mp4") unless a `FolderHold` holds the folder. Where the file system
/// keeps no locks, such a file goes once it has not changed for a day. Returns the files removed, sorted;
/// what cannot be listed or removed stays, unreported. Reads the disk: never on the GUI thread.
std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& staged = {});

/// A writer's hold on a folder where it stages whole files before their final move: while any hold lasts,
/// `removeLeftovers` leaves the staged files there alone. Holds share the folder; making one waits only for
/// a removal of leftovers in the folder to end. A folder that cannot be opened is held by nothing.
class FolderHold {
public:
    explicit FolderHold(const std::filesystem::path& folder);
    ~FolderHold();
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

private:
    int fd_ = -1;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> held_;  // device and inode, while noted as held
};

/// Moves `from` to `to` unless something has that name: 0, else the error (`EEXIST` when the name is taken,
/// `EXDEV` across volumes), `from` staying where it was. A file system without a rename that never replaces
/// gets a link under the new name; one without links either, a look at the name first and the small race.
int renameAsNew(const std::filesystem::path& from, const std::filesystem::path& to);

/// Writes `bytes` as the whole content of `target` through a `PartFile`. Throws `FileError`.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);
/// `writeFileAtomically` unless `target` is a regular file that holds `bytes` already, which is left as it is
/// (a file longer than them is not read through); whether it wrote. Throws `FileError`.
bool writeFileUnlessHeld(const std::filesystem::path& target, std::string_view bytes);

/// The file `path` names once its symbolic links are followed: `path` itself when it is no link, else where its
/// last link leads (which may be nothing). Links among the folders above stay: they lead to the same file.
/// Throws `NotAFileError` when the links lead round in a loop, `FileError` when one cannot be read.
std::filesystem::path linkedFile(const std::filesystem::path& path);

/// Renames a file to a free name beside it, "<stem> (<label>)<extension>", else "<stem> (<label> 2)<extension>"
/// and so on, never replacing another file, so that a file about to be replaced by a fresh one is kept. A
/// symbolic link stays and the file it names (`linkedFile`) moves, its new name made from its own.
/// Returns the new path. Throws `FileError`.
std::filesystem::path moveAside(const std::filesystem::path& path, std::string_view label);

}  // namespace quarrow::base
