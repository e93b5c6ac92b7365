#pragma once

#include <filesystem>

namespace quarrow::base {

/// Moves the file or folder at `path` (a symbolic link itself, not what it names) into the user's Trash as the
/// desktop's own file manager does (the freedesktop.org Trash: the home's for what lies on the home's drive,
/// else that drive's own), where the person can restore it from. It never waits: a Trash that cannot take it
/// (one another user owns, a full disk, a drive without one) fails at once, and `path` stays as it was. Any
/// thread. Throws `FileError` naming `path`, its reason a short English text.
void moveToTrash(const std::filesystem::path& path);

}  // namespace quarrow::base
