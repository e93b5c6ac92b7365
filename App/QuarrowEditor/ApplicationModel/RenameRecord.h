#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quarrow::app {

/// What a rename of a project keeps on disk while it moves the project, so that a start after a crash finds
/// the project whole: a file "." + the folder's name + ".renaming" beside the project's folder, holding the
/// new name. The rename writes the record first, then the document under the new name in the old folder
/// (`stagedFile`), then moves the folder (which makes it `newFile`) and takes the file under the old name
/// away, and removes the record last. Reads and writes the disk on the caller's thread.
class RenameRecord {
public:
    /// The record of renaming the project whose folder is `folder` to `name` (a safe name).
    RenameRecord(std::filesystem::path folder, std::string name);

    /// The record beside `folder`; none when there is none or it cannot be read.
    static std::optional<RenameRecord> find(const std::filesystem::path& folder);

    const std::filesystem::path& file() const { return file_; }
    std::filesystem::path newFolder() const;
    /// The document under the new name in the old folder.
    std::filesystem::path stagedFile() const;
    /// The project's file once renamed.
    std::filesystem::path newFile() const;

    /// Writes the record whole. Throws `base::FileError`.
    void write() const;
    /// Removes the record; a record that cannot be removed stays.
    void remove() const;
    /// Settles the rename of the project whose file was `projectFile`, cut short at any step: finished once
    /// the document under the new name is whole, else undone (nothing moved yet); the record goes once it is
    /// settled. Returns where the project's file is now.
    std::filesystem::path settle(const std::filesystem::path& projectFile) const;

private:
    std::filesystem::path folder_;
    std::string name_;
    std::filesystem::path file_;
};

}  // namespace quarrow::app
