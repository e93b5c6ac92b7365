#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace quarrow::app {

class AppModel;

/// A post folder's rendered video until it is moved over "video.mp4".
inline constexpr const char* kStagedPostVideo = "video.part.mp4";

/// Removes, on `longWork`, what the editor's writes that died (a crash, a power cut) left in the folders of
/// the project in `projectFile`: part files of saves, copies, exports and renders, a render's staged video,
/// and the empty file an earlier copier held a copy's name with; the lock files of editors of this computer
/// that are gone, and the rename records (and their part files) of renames to the project's folder that are
/// done. Whatever a running writer holds, in this
/// editor or another, stays (`base::removeLeftovers`), so the work the model still runs for the project is
/// safe. `done` gets the files removed on the GUI thread, unless the model is gone by then.
void removeProjectLeftovers(AppModel& model, const std::filesystem::path& projectFile,
                            std::function<void(std::vector<std::filesystem::path>)> done = {});

}  // namespace quarrow::app
