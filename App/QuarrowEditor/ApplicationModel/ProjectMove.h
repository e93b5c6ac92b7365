#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quarrow::app {

/// The open project moving under the work that runs beside it: saved as another file (Save As), its folder
/// renamed (Rename), or its media copied into its folder (Copy Media into Project). The folders are the
/// project folders before and after (the same for a copy); `media` maps each media file that moved, as
/// its path was stored, to where it is now (the map `ProjectDocument::relocating` takes).
struct ProjectMove {
    enum class Kind { saveAs, rename, copyMedia };

    Kind kind = Kind::saveAs;
    std::filesystem::path fromFolder;
    std::filesystem::path toFolder;
    std::map<std::string, std::string> media;

    /// Where a media file of the project is now: its entry in `media`, matched as Unicode text (canonically
    /// equivalent spellings match); none for a file that did not move.
    std::optional<std::string> movedMedia(const std::string& path) const;
    /// Where a file in the project folder is now: the same place under `toFolder`; the path as it was when it
    /// lies outside the folder or the folder did not move.
    std::filesystem::path inMovedFolder(const std::filesystem::path& path) const;
};

}  // namespace quarrow::app
