#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// What a rename of a project keeps on disk while it moves the project, so that a start after a crash finds
/// the project whole: a file "." + the folder's name + ".renaming" beside the project's folder, holding the
/// new name and, on a second line, the name of the passage (".renaming-<UUID>") that a change of letter case
/// alone goes through. The rename writes the record first, then the document under the new name in the old
/// folder (`stagedFile`), then moves the folder (which makes it `newFile`) and takes the file under the old
/// name away, and removes the record once the recent list naming the new file is on disk.
///
/// The record is held (an exclusive `flock` on it, which the system lets go of when the process dies) from
/// its writing by the rename, or its finding by a start, until it is removed: a record another editor holds
/// is not found, so that only the records of writers that are gone are settled. Copies share the hold.
/// Reads and writes the disk on the caller's thread.
class RenameRecord {
public:
    /// The record of renaming the project whose folder is `folder` to `name` (a safe name).
    RenameRecord(std::filesystem::path folder, std::string name);

    /// The record beside `folder`, now held by the caller; none when there is none, it cannot be read or
    /// another writer holds it.
    static std::optional<RenameRecord> find(const std::filesystem::path& folder);
    /// Removes from beside `folder` the part files of its records that no writer holds, and the finished
    /// records of renames to `folder`'s name that no writer holds. Returns the files removed.
    static std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& folder);

    const std::filesystem::path& file() const { return file_; }
    std::filesystem::path newFolder() const;
    /// The document under the new name in the old folder.
    std::filesystem::path stagedFile() const;
    /// The project's file once renamed.
    std::filesystem::path newFile() const;
    /// The name a change of letter case alone moves the file, then the folder, through: in the old folder for
    /// the file, beside it for the folder.
    const std::string& passage() const { return passage_; }

    /// Writes the record whole and holds it. Throws `base::FileError`.
    void write();
    /// Removes the record; a record that cannot be removed stays.
    void remove() const;
    /// Settles the rename of the project whose file was `projectFile`, cut short at any step: finished once
    /// the document under the new name is whole (also when it stopped halfway through a passage), else undone
    /// (nothing moved yet). The record stays, for the caller to remove once the recent list names where the
    /// project is. Returns where the project's file is now.
    std::filesystem::path settle(const std::filesystem::path& projectFile) const;

private:
    struct Hold;

    std::filesystem::path folder_;
    std::string name_;
    std::string passage_;
    std::filesystem::path file_;
    std::shared_ptr<Hold> hold_;
};

}  // namespace quarrow::app
