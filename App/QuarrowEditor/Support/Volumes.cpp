#include "Support/Volumes.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;

// The mount table writes space, tab, newline and backslash in names as three octal digits after a
// backslash.
std::string unescaped(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            int value = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 8);
            if (error == std::errc() && end == digits.data() + 3 && value < 256) {
                text += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

std::optional<SystemVolumes::Mount> parsedLine(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> fields;
    for (std::string field; stream >> field;) fields.push_back(std::move(field));
    // id, parent, major:minor, root, mount point, options, optional fields…, "-", type, source, options
    if (fields.size() < 9) return std::nullopt;
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 2 >= fields.size()) return std::nullopt;

    SystemVolumes::Mount mount;
    const std::string& device = fields[2];
    const std::size_t colon = device.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const char* begin = device.data();
    const char* end = device.data() + device.size();
    if (std::from_chars(begin, begin + colon, mount.major).ec != std::errc() ||
        std::from_chars(begin + colon + 1, end, mount.minor).ec != std::errc()) {
        return std::nullopt;
    }
    mount.mountPoint = unescaped(fields[4]);
    mount.fileSystem = unescaped(fields[separator + 1]);
    mount.source = unescaped(fields[separator + 2]);
    return mount;
}

// The path as the kernel would walk it: absolute, symbolic links resolved where they exist, no trailing
// separator.
std::string resolvedText(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) resolved = absolute.lexically_normal();
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Whether `path` is `folder` or lies inside it, by whole components.
bool within(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string firstLine(const fs::path& file) {
    std::ifstream stream(file);
    std::string line;
    std::getline(stream, line);
    return line;
}

bool strictlyWithin(const std::string& path, const std::string& folder) {
    return path != folder && within(path, folder);
}

}  // namespace

SystemVolumes::SystemVolumes(fs::path procRoot, fs::path sysRoot)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)) {}

std::optional<SystemVolumes::Mount> SystemVolumes::mountOf(const fs::path& path) const {
    std::ifstream table(procRoot_ / "self" / "mountinfo");
    if (!table) return std::nullopt;
    const std::string target = resolvedText(path);
    std::optional<Mount> found;
    std::size_t foundLength = 0;
    for (std::string line; std::getline(table, line);) {
        std::optional<Mount> mount = parsedLine(line);
        if (!mount) continue;
        std::string point = mount->mountPoint.lexically_normal().string();
        while (point.size() > 1 && point.back() == '/') point.pop_back();
        if (!within(target, point)) continue;
        // Later lines are mounted later: at the same place they hide what was there.
        if (!found || point.size() >= foundLength) {
            foundLength = point.size();
            mount->mountPoint = point;
            found = std::move(mount);
        }
    }
    return found;
}

bool SystemVolumes::onRemovableBus(unsigned major, unsigned minor) const {
    const fs::path link = sysRoot_ / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor));
    std::error_code error;
    const fs::path device = fs::canonical(link, error);
    if (error) return false;  // not a block device: tmpfs, network and fuse file systems
    return deviceOnRemovableBus(device, 0);
}

bool SystemVolumes::deviceOnRemovableBus(const fs::path& device, int depth) const {
    std::error_code error;
    fs::path devices = fs::canonical(sysRoot_ / "devices", error);
    if (error) return false;
    const std::string root = devices.string();
    for (fs::path at = device; strictlyWithin(at.string(), root); at = at.parent_path()) {
        const fs::path subsystem = fs::read_symlink(at / "subsystem", error);
        if (error) continue;
        const std::string bus = subsystem.filename().string();
        if (bus == "usb") return true;
        // On the MMC bus sit memory cards and the eMMC soldered into small laptops, which calls itself "MMC"
        // where a card says "SD"; the old MultiMediaCards that said it too are long gone.
        if (bus == "mmc") return firstLine(at / "type") != "MMC";
    }
    // A mapped volume (encrypted, LVM) lies on whatever its underlying devices lie on; the depth bound
    // stops a cycle in a broken tree.
    constexpr int kMaxDepth = 8;
    if (depth >= kMaxDepth) return false;
    for (fs::directory_iterator slave(device / "slaves", error), end; !error && slave != end; slave.increment(error)) {
        std::error_code resolveError;
        const fs::path under = fs::canonical(slave->path(), resolveError);
        if (!resolveError && deviceOnRemovableBus(under, depth + 1)) return true;
    }
    return false;
}

std::optional<std::string> SystemVolumes::removableVolume(const fs::path& path) const {
    const std::optional<Mount> mount = mountOf(path);
    if (!mount) return std::nullopt;
    const std::string point = mount->mountPoint.string();
    const bool external = onRemovableBus(mount->major, mount->minor) || strictlyWithin(point, "/media") ||
                          strictlyWithin(point, "/run/media");
    if (!external) return std::nullopt;
    const std::string name = mount->mountPoint.filename().string();
    return name.empty() ? std::string("external drive") : name;
}

}  // namespace quarrow::app
