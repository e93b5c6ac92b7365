#pragma once

#include "Support/Volumes.h"

#include <QDBusConnection>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QObject;

namespace quarrow::app {

/// Removable and external volumes as UDisks2 on the system bus describes them: a volume is external when
/// its drive is removable or ejectable or hangs off a USB, SDIO or FireWire bus (an encrypted volume by the
/// drive under it), or when it is mounted under /media or /run/media; it is named by its file system label,
/// else by its mount point's last component, else "external drive". Volumes that UDisks2 does not know,
/// and every volume when the bus or UDisks2 is absent, are told by `SystemVolumes`.
///
/// UDisks2 is asked off the caller's way: the objects are read once, asynchronously, when this is made and
/// again whenever UDisks2 adds or removes one, and kept in a table that `removableVolume` only reads, so
/// no call ever waits on the bus (painting a sidebar row may ask). Until the first answer every volume is
/// told by `SystemVolumes`.
///
/// Made and destroyed on the GUI thread; `removableVolume` may be called from any thread.
class UDisksVolumes final : public Volumes {
public:
    /// What UDisks2 says of one block device.
    struct Block {
        std::string label;
        bool external = false;  // its drive, or the drive under its encryption, is removable or external
    };
    /// Block devices by device number (`makedev(major, minor)`).
    using Table = std::map<std::uint64_t, Block>;

    explicit UDisksVolumes(QDBusConnection bus = QDBusConnection::systemBus());
    ~UDisksVolumes() override;

    std::optional<std::string> removableVolume(const std::filesystem::path& path) const override;

    /// Whether UDisks2 has answered (its table is in use).
    bool answered() const;

    /// Replaces the table as an answer of UDisks2 would.
    void setTableForTesting(Table table);

    /// The table of the objects `GetManagedObjects` returns: object path → interface → property → value.
    using Properties = std::map<std::string, std::map<std::string, QVariant>>;
    static Table tableOf(const std::map<std::string, Properties>& objects);

    struct State;  // the table, shared with what asks the bus

private:
    std::shared_ptr<State> state_;
    SystemVolumes system_;
    QObject* listener_ = nullptr;  // asks the bus; owned here
};

}  // namespace quarrow::app
