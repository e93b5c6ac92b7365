#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>

namespace quarrow::app {

/// Keeps files picked from the photo library or dropped as data in the "From Photos" folder, outside any
/// project, so that imports point at a file that stays. A file of the same name and size already there whose
/// first, middle and last 64 KiB match is taken to be the same file and used again; another of that name
/// gets " 2", " 3" … before its extension. A name is taken only by a move that never replaces a file, so that
/// two editors keeping different files of one name at once (two phones' IMG_0001.JPG) keep both.
///
/// Synchronous, for a worker thread: it only touches the file system. Calls may run at once, in this process
/// or others, also into one folder.
class PhotosCopies {
public:
    /// Bytes of the file copied so far; called on the copying thread after each step.
    using Progress = std::function<void(std::int64_t bytes)>;

    /// Stores `file` in `folder` (made when missing) and returns the kept file. A library file
    /// (`isOriginal`) is copied and stays where it is; a temporary file is moved, or copied when it cannot
    /// be moved, and removed when a kept copy is used again. Copies go through a ".part" file, telling
    /// `progress` their bytes, and keep the file's modification and access dates, as a move does. `made`, when
    /// given, says whether this call put the kept file there (false: it was there already). Throws
    /// `base::FileError` naming the file, or `base::CancellationError` when stopped (leaving no part file).
    static std::filesystem::path keep(const std::filesystem::path& file, bool isOriginal,
                                      const std::filesystem::path& folder, const Progress& progress = {},
                                      std::stop_token stop = {}, bool* made = nullptr);
};

}  // namespace quarrow::app
