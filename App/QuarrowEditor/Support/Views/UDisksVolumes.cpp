/*
 * Answers whether a path lies on a removable volume from a table that a bus listener keeps up to
 * date. The listener fetches all objects asynchronously, tableOf reduces them to device numbers
 * with a label and an external flag, and the result replaces the shared table under a mutex. A
 * lookup finds the path's mount, turns its device number into a key and reads the table, falling
 * back to the system's rules while there is no table or no entry. Listener and volumes share the
 * state, so neither depends on the other's lifetime for it.
 */
#include "Support/Views/UDisksVolumes.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include <sys/sysmacros.h>

namespace quarrow::app {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";

using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QDBusObjectPath, Interfaces>;

// The slash keeps sibling names out and the length check keeps the folder itself out:
// "/media/stick" is within "/media", but "/mediafoo", "/media" and "/media/" are not.
bool strictlyWithin(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.starts_with(folder + "/");
}

// An object path property: a QDBusObjectPath when read from the bus, text when made by hand.
std::string objectPath(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path().toStdString();
    return value.toString().toStdString();
}

// Whether a drive's properties make it removable or external.
bool externalDrive(const std::map<std::string, QVariant>& drive) {
    // A property that is missing counts as false.
    const auto flag = [&](const char* name) {
        const auto found = drive.find(name);
        return found != drive.end() && found->second.toBool();
    };
    const auto bus = drive.find("ConnectionBus");
    const QString connection = bus == drive.end() ? QString() : bus->second.toString();
    return flag("Removable") || flag("Ejectable") || connection == QLatin1String("usb") ||
           connection == QLatin1String("sdio") || connection == QLatin1String("ieee1394");
}

}  // namespace

// Once set, the table is only ever replaced, never cleared; removableVolume relies on this between
// its two locks.
struct UDisksVolumes::State {
    mutable std::mutex mutex;
    std::optional<Table> table;  // guarded by mutex; none until UDisks2 answered
};

/// Asks UDisks2 for its objects now and after each change, and hands the table to the state.
namespace detail {

class UDisksListener final : public QObject {
    Q_OBJECT
public:
    UDisksListener(QDBusConnection bus, std::shared_ptr<UDisksVolumes::State> state)
        : bus_(std::move(bus)), state_(std::move(state)) {
        // Without a bus nothing is subscribed or asked, so the table stays unset and lookups keep
        // to the system's rules.
        if (!bus_.isConnected()) return;
        // The nested map types must be known to Qt's D-Bus layer before the reply can be unpacked
        // into them.
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<Objects>();
        // Subscribed before the first request, so that a volume added while the answer is under
        // way still triggers another one.
        bus_.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this, SLOT(reload()));
        bus_.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this, SLOT(reload()));
        reload();
    }

public Q_SLOTS:
    // A slot by name, for the bus's string-based connections.
    void reload() {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kRoot, kObjectManager, QStringLiteral("GetManagedObjects"));
        // The watcher is a child of the listener and the callback has the listener as its context,
        // so destroying the listener also drops a pending answer.
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusPendingReply<Objects> reply = *done;
            // No UDisks2 on this system (or it failed): the system's rules stay in charge.
            if (reply.isError()) return;
            std::map<std::string, UDisksVolumes::Properties> objects;
            const Objects answered = reply.value();
            for (auto object = answered.begin(); object != answered.end(); ++object) {
                UDisksVolumes::Properties& properties = objects[object.key().path().toStdString()];
                for (auto interface = object->begin(); interface != object->end(); ++interface) {
                    auto& values = properties[interface.key().toStdString()];
                    for (auto value = interface->begin(); value != interface->end(); ++value)
                        values[value.key().toStdString()] = value.value();
                }
            }
            // Built before the lock is taken, so readers on other threads wait only for the move.
            // The whole table is replaced, which is how removed volumes disappear.
            UDisksVolumes::Table table = UDisksVolumes::tableOf(objects);
            const std::lock_guard lock(state_->mutex);
            state_->table = std::move(table);
        });
    }

private:
    QDBusConnection bus_;
    std::shared_ptr<UDisksVolumes::State> state_;
};

}  // namespace detail

// The state is declared before the listener and so exists by the time it is passed on; the
// listener may start its first request in its constructor.
UDisksVolumes::UDisksVolumes(QDBusConnection bus)
    : state_(std::make_shared<State>()), listener_(new detail::UDisksListener(std::move(bus), state_)) {}

UDisksVolumes::~UDisksVolumes() {
    // Whoever lets go of the volumes last, the listener goes on the thread it lives on.
    if (QThread::currentThread() == listener_->thread()) {
        delete listener_;
    } else {
        // A QObject with pending events must not be deleted from a foreign thread; this posts the
        // deletion to the listener's own event loop.
        listener_->deleteLater();
    }
}

bool UDisksVolumes::answered() const {
    const std::lock_guard lock(state_->mutex);
    return state_->table.has_value();
}

void UDisksVolumes::setTableForTesting(Table table) {
    const std::lock_guard lock(state_->mutex);
    state_->table = std::move(table);
}

// Works on plain maps with no bus and no lock, so it can be fed objects made by hand.
UDisksVolumes::Table UDisksVolumes::tableOf(const std::map<std::string, Properties>& objects) {
    // The pointer leads into `objects` and is null when either the object or the interface is
    // missing.
    const auto interface = [&](const std::string& path, const char* name) -> const std::map<std::string, QVariant>* {
        const auto object = objects.find(path);
        if (object == objects.end()) return nullptr;
        const auto found = object->second.find(name);
        return found == object->second.end() ? nullptr : &found->second;
    };
    // A missing property becomes an invalid QVariant, which reads as empty text and fails the
    // number conversion below.
    const auto property = [](const std::map<std::string, QVariant>& values, const char* name) {
        const auto found = values.find(name);
        return found == values.end() ? QVariant() : found->second;
    };
    // A block's drive; an encrypted volume's through the block it is unlocked from (a chain of them, bounded).
    const auto externalBlock = [&](std::string path) {
        // An unlocked volume may name "/" as its drive; the loop then moves to its
        // CryptoBackingDevice, whose drive decides. Four blocks at most are visited, so objects
        // that point at each other cannot loop forever, and a chain that ends without a drive
        // counts as internal.
        for (int depth = 0; depth < 4 && !path.empty() && path != "/"; ++depth) {
            const auto* block = interface(path, kBlock);
            if (!block) return false;
            const std::string drive = objectPath(property(*block, "Drive"));
            if (drive != "/" && !drive.empty()) {
                const auto* driveProperties = interface(drive, kDrive);
                return driveProperties && externalDrive(*driveProperties);
            }
            path = objectPath(property(*block, "CryptoBackingDevice"));
        }
        return false;
    };

    Table table;
    for (const auto& [path, properties] : objects) {
        const auto* block = interface(path, kBlock);
        if (!block) continue;
        bool ok = false;
        const std::uint64_t device = property(*block, "DeviceNumber").toULongLong(&ok);
        // Without a readable device number there is no key to store the block under.
        if (!ok) continue;
        // The same key is formed from the mount at lookup: device 8:1 is 2049 under glibc's
        // makedev. If two objects report one number, the later path in map order wins.
        table[device] = {property(*block, "IdLabel").toString().toStdString(), externalBlock(path)};
    }
    return table;
}

std::optional<std::string> UDisksVolumes::removableVolume(const std::filesystem::path& path) const {
    std::optional<Block> block;
    {
        const std::lock_guard lock(state_->mutex);
        if (!state_->table) return system_.removableVolume(path);
    }
    // The mount is looked up with the mutex released, so this work does not hold up the listener
    // or other readers.
    const std::optional<SystemVolumes::Mount> mount = system_.mountOf(path);
    if (!mount) return std::nullopt;
    {
        const std::lock_guard lock(state_->mutex);
        // The table may have been replaced since the first check, but it cannot have become empty
        // of a value, so the dereference holds. The block is copied out because the entry may
        // vanish once the lock is released.
        const auto found = state_->table->find(makedev(mount->major, mount->minor));
        if (found != state_->table->end()) block = found->second;
    }
    // A volume UDisks2 does not manage (a network share, a bind of a folder) is told the system's way.
    if (!block) return system_.removableVolume(path);
    const std::string point = mount->mountPoint.string();
    // An internal drive mounted at "/home" ends here, while one mounted at "/media/data" still
    // counts as removable.
    if (!block->external && !strictlyWithin(point, "/media") && !strictlyWithin(point, "/run/media"))
        return std::nullopt;
    if (!block->label.empty()) return block->label;
    // With no label, a mount at "/media/stick" is called "stick"; the root path has no last
    // component and takes the fixed name.
    const std::string name = mount->mountPoint.filename().string();
    return name.empty() ? std::string("external drive") : name;
}

}  // namespace quarrow::app

#include "UDisksVolumes.moc"
