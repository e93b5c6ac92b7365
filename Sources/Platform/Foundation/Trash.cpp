#include "Platform/Foundation/Trash.h"

#include "Platform/Foundation/Errors.h"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace quarrow::base {

namespace {

// GIO's own messages follow the desktop's language; the program speaks English everywhere else.
std::string reasonOf(const GError* error) {
    if (!error || error->domain != G_IO_ERROR) return "the Trash can't take it";
    switch (error->code) {
    case G_IO_ERROR_PERMISSION_DENIED:
        return "Permission denied";
    case G_IO_ERROR_NOT_SUPPORTED:
        return "its drive has no Trash";
    case G_IO_ERROR_NO_SPACE:
        return "No space left on device";
    case G_IO_ERROR_NOT_FOUND:
        return "No such file or directory";
    case G_IO_ERROR_NOT_DIRECTORY:
        return "Not a directory";
    case G_IO_ERROR_READ_ONLY:
        return "Read-only file system";
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return "File name too long";
    default:
        return "the Trash can't take it";
    }
}

}  // namespace

void moveToTrash(const std::filesystem::path& path) {
    // GIO's trash rather than Qt's: Qt 6.4 tries name after name for ever where the Trash refuses the first
    // (another user's, full), and returns neither. The local file system's own view loads none of the
    // desktop's virtual file system modules and asks nothing over the session bus.
    const std::unique_ptr<GFile, decltype(&g_object_unref)> file(
        g_vfs_get_file_for_path(g_vfs_get_local(), path.c_str()), &g_object_unref);
    GError* error = nullptr;
    if (g_file_trash(file.get(), nullptr, &error)) return;
    const std::string reason = reasonOf(error);
    g_clear_error(&error);
    throw FileError(path, reason);
}

}  // namespace quarrow::base
