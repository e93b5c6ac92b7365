#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace quarrow::app {

class AppModel;

/// Moves the file or folder at `path` to the Trash (`base::moveToTrash`) on the long-work pool, so that the GUI
/// thread never waits for it, registered in `RunningWork` as `WorkKind::trashing` from now until it has gone or
/// failed: quitting waits for it, and a change that moves or reads the folder it lies in waits for it. Where the
/// Trash refuses it, it stays where it is and `failed` is told why ("Permission denied"), on the GUI thread,
/// unless the model is gone by then. GUI thread only.
void moveToTrashLater(AppModel& model, std::filesystem::path path,
                      std::function<void(const std::string& reason)> failed);

}  // namespace quarrow::app
