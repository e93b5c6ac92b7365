#include "Platform/Foundation/Trash.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::base {

namespace {

namespace fs = std::filesystem;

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

std::optional<struct stat> statusOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

bool full(const fs::path& folder) {
    struct statvfs volume {};
    return ::statvfs(folder.c_str(), &volume) == 0 && volume.f_bavail == 0;
}

/// The top of the mount `path` lies on: the highest folder above it on the same device.
fs::path topOf(const fs::path& path, dev_t device) {
    fs::path top = path.parent_path();
    for (fs::path up = top.parent_path(); !up.empty(); up = up.parent_path()) {
        const auto status = statusOf(up);
        if (!status || status->st_dev != device) break;
        top = up;
        if (up == up.root_path()) break;
    }
    return top;
}

fs::path homeTrash() { return fs::path(g_get_user_data_dir()) / "Trash"; }

bool onHomeDrive(dev_t device) {
    const auto home = statusOf(g_get_home_dir());
    return home && home->st_dev == device;
}

/// The Trash folders the desktop's library may have put a file of `device` in: the home's, and those at the top of
/// the file's own drive.
std::vector<fs::path> trashesFor(const fs::path& path, dev_t device) {
    if (onHomeDrive(device)) return {homeTrash()};
    const fs::path top = topOf(path, device);
    const std::string user = std::to_string(::geteuid());
    return {top / ".Trash" / user, top / (".Trash-" + user)};
}

/// The cause behind a Trash the library calls missing: a Trash folder the person may not write (left to root by a
/// file manager once run with sudo), a full or read-only drive. None where the drive really has no Trash.
std::optional<std::string> causeOfNoTrash(const fs::path& path, dev_t device) {
    if (!onHomeDrive(device)) {
        struct statvfs volume {};
        if (::statvfs(path.parent_path().c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
            return "Read-only file system";
        return std::nullopt;
    }
    // The deepest of its folders that exists says why the rest could not be made, or why it cannot be written.
    const fs::path trash = homeTrash();
    for (const fs::path& folder : {trash / "info", trash / "files", trash, trash.parent_path()}) {
        const auto status = statusOf(folder);
        if (!status) continue;
        if (!S_ISDIR(status->st_mode)) return "Not a directory";
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return errno == EROFS ? "Read-only file system" : "Permission denied";
        if (full(folder)) return "No space left on device";
        if (folder == trash / "info" || folder == trash / "files") continue;
        break;
    }
    return std::nullopt;
}

/// "%2F"-style escapes undone, as the Trash's notes write paths.
std::string unescaped(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto digit = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            const int high = digit(text[i + 1]);
            const int low = digit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                plain += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

/// Whether the note of a trashed file says where it came from, so that the Trash can put it back there: a "[Trash
/// Info]" group, its place (absolute, or from the top of the drive the Trash lies on) and a deletion date.
bool noteNames(const fs::path& note, const fs::path& trash, const fs::path& original) {
    std::ifstream in(note);
    std::string line;
    bool header = false;
    bool dated = false;
    std::optional<std::string> place;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "[Trash Info]") header = true;
        if (line.starts_with("Path=")) place = unescaped(line.substr(5));
        if (line.starts_with("DeletionDate=") && line.size() > 13) dated = true;
    }
    if (!header || !dated || !place || place->empty()) return false;
    fs::path named(*place);
    if (named.is_relative()) {
        // A drive's own Trash notes paths from the drive's top: ".Trash-1000" or ".Trash/1000" lies there.
        const fs::path top =
            trash.parent_path().filename() == ".Trash" ? trash.parent_path().parent_path() : trash.parent_path();
        named = top / named;
    }
    return named.lexically_normal() == original.lexically_normal();
}

struct Trashed {
    fs::path trash;  // the Trash folder that holds it
    fs::path file;   // in its "files"
    fs::path note;   // in its "info"
};

/// Where the file or folder that was (`device`, `inode`) went, found by itself: the library does not tell the name
/// it took there ("Trip.json", "Trip.2.json", …).
std::optional<Trashed> trashedAs(const fs::path& original, dev_t device, ino_t inode) {
    std::string stem = original.filename().string();
    stem = stem.substr(0, stem.find('.'));
    for (const fs::path& trash : trashesFor(original, device)) {
        std::error_code error;
        for (fs::directory_iterator entry(trash / "files", error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (!name.starts_with(stem)) continue;
            const auto status = statusOf(entry->path());
            if (status && status->st_dev == device && status->st_ino == inode)
                return Trashed{trash, entry->path(), trash / "info" / (name + ".trashinfo")};
        }
    }
    return std::nullopt;
}

/// Why a note could not be written where it lies.
std::string causeOfEmptyNote(const fs::path& note) {
    if (full(note.parent_path())) return "No space left on device";
    if (::faccessat(AT_FDCWD, note.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) != 0) return "Permission denied";
    return "the Trash couldn't note where it came from";
}

}  // namespace

void moveToTrash(const fs::path& path) {
    const fs::path original = fs::absolute(path).lexically_normal();
    const auto before = statusOf(original);
    if (!before) throw FileError(path, std::strerror(errno));
    // GIO's trash rather than Qt's: Qt 6.4 tries name after name for ever where the Trash refuses the first
    // (another user's, full), and returns neither. The local file system's own view loads none of the
    // desktop's virtual file system modules and asks nothing over the session bus.
    const std::unique_ptr<GFile, decltype(&g_object_unref)> file(
        g_vfs_get_file_for_path(g_vfs_get_local(), original.c_str()), &g_object_unref);
    GError* error = nullptr;
    if (!g_file_trash(file.get(), nullptr, &error)) {
        std::string reason = reasonOf(error);
        const bool noTrash = error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_SUPPORTED;
        g_clear_error(&error);
        // The library calls a Trash it could not make or enter missing: the person is told what stood in the way.
        if (noTrash)
            if (auto cause = causeOfNoTrash(original, before->st_dev)) reason = std::move(*cause);
        throw FileError(path, reason);
    }
    // The library says it is done also where it could not write the note that lets the Trash put the file back (a
    // full drive leaves it empty): only a move that can be undone stands.
    const auto trashed = trashedAs(original, before->st_dev, before->st_ino);
    if (!trashed) return;  // moved where no Trash this program knows lies: the desktop's to answer for
    if (noteNames(trashed->note, trashed->trash, original)) return;
    const std::string reason = causeOfEmptyNote(trashed->note);
    // Back under its own name, never over whatever took the name meanwhile.
    if (renameAsNew(trashed->file, original) != 0)
        throw FileError(path, reason + "; it is in the Trash as " + trashed->file.filename().string() +
                                  ", which can't put it back");
    std::error_code ignored;
    fs::remove(trashed->note, ignored);
    throw FileError(path, reason);
}

}  // namespace quarrow::base
