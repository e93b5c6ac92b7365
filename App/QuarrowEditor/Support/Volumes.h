#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quarrow::app {

/// Which volumes count as removable or external: the import copies media from them into the project
/// (the "removable" copy policy), and the sidebar names them. Implementations are safe to call from any
/// thread.
class Volumes {
public:
    virtual ~Volumes() = default;

    /// The display name of the removable or external volume that `path` lies on; nothing for an internal
    /// volume, and nothing when the volume cannot be told.
    virtual std::optional<std::string> removableVolume(const std::filesystem::path& path) const = 0;
};

/// Volumes as the kernel describes them: the mount a path lies on from the mount table, its block device
/// from sysfs. A volume is external when its block device's sysfs path runs through a USB or MMC bus (not
/// an eMMC soldered in; a device-mapper volume, such as an encrypted stick, through the devices it is made
/// of), else when it is
/// mounted under /media or /run/media, where desktops mount what is plugged in. Its name is the mount
/// point's last component, or "external drive" for a volume mounted at the root. No D-Bus: labels and
/// drive flags from UDisks2 are the window's.
class SystemVolumes final : public Volumes {
public:
    /// A mount table entry.
    struct Mount {
        std::filesystem::path mountPoint;
        unsigned major = 0;
        unsigned minor = 0;
        std::string fileSystem;
        std::string source;
    };

    /// `procRoot` and `sysRoot` stand for /proc and /sys, so that tests can lay out mounts and devices of
    /// their own; the mount table is `procRoot`/self/mountinfo.
    explicit SystemVolumes(std::filesystem::path procRoot = "/proc", std::filesystem::path sysRoot = "/sys");

    std::optional<std::string> removableVolume(const std::filesystem::path& path) const override;

    /// The mount `path` lies on, its symbolic links resolved as far as they exist: the deepest mount point
    /// that holds it, the later of two at one place (it hides the earlier). Nothing when the mount table
    /// cannot be read.
    std::optional<Mount> mountOf(const std::filesystem::path& path) const;

    /// Whether the block device `major`:`minor` hangs off a USB bus or is a memory card.
    bool onRemovableBus(unsigned major, unsigned minor) const;

private:
    bool deviceOnRemovableBus(const std::filesystem::path& device, int depth) const;

    std::filesystem::path procRoot_;
    std::filesystem::path sysRoot_;
};

}  // namespace quarrow::app
