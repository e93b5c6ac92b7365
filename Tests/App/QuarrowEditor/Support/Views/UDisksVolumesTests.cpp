/*
 * Checks how volumes are judged external or internal from UDisks2's data, and what happens without
 * it. tableOf() turns the service's objects into a table keyed by device number, and
 * removableVolume() finds a path's volume in it or falls back on the system's own rules. The tests
 * need no real bus: they build the objects by hand, use a connection that never opened, or put a
 * table in place directly.
 */
#include "Support/Views/UDisksVolumes.h"

#include "Support/Fixtures.h"

#include <QDBusConnection>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using Properties = UDisksVolumes::Properties;

// A bus connection that never connected: what a system without a system bus gives.
QDBusConnection noBus() { return QDBusConnection(QStringLiteral("olvara-no-bus")); }

TEST(UDisksVolumes, TheTableFollowsEachBlockToItsDriveThroughEncryption) {
    // Properties are grouped first by D-Bus interface and then by name, the shape in which UDisks2
    // describes its objects.
    const auto drive = [](bool removable, bool ejectable, const char* bus) {
        return Properties{{"org.freedesktop.UDisks2.Drive",
                           {{"Removable", removable}, {"Ejectable", ejectable}, {"ConnectionBus", QString(bus)}}}};
    };
    // The path "/" is how UDisks2 says that there is no such object, so by default a block has no
    // encrypted device behind it.
    const auto block = [](quint64 device, const char* label, const char* driveObject, const char* backing = "/") {
        return Properties{{"org.freedesktop.UDisks2.Block",
                           {{"DeviceNumber", device},
                            {"IdLabel", QString(label)},
                            {"Drive", QVariant::fromValue(QDBusObjectPath(driveObject))},
                            {"CryptoBackingDevice", QVariant::fromValue(QDBusObjectPath(backing))}}}};
    };
    const std::string d = "/org/freedesktop/UDisks2/drives/";
    const std::string b = "/org/freedesktop/UDisks2/block_devices/";
    // The stick, the dock and the firewire drive each have just one sign of being external: the
    // usb bus, the ejectable flag and the ieee1394 bus. The card is removable and on sdio, and the
    // nvme drive has no sign at all.
    const std::map<std::string, Properties> objects = {
        {d + "nvme", drive(false, false, "")},
        {d + "stick", drive(false, false, "usb")},
        {d + "card", drive(true, false, "sdio")},
        {d + "dock", drive(false, true, "")},
        {d + "firewire", drive(false, false, "ieee1394")},
        {b + "nvme0n1p2", block(makedev(259, 2), "root", (d + "nvme").c_str())},
        {b + "sda1", block(makedev(8, 1), "GOPRO", (d + "stick").c_str())},
        {b + "mmcblk0p1", block(makedev(179, 1), "", (d + "card").c_str())},
        {b + "sdb1", block(makedev(8, 17), "Dock", (d + "dock").c_str())},
        {b + "sdc1", block(makedev(8, 33), "Old", (d + "firewire").c_str())},
        // An unlocked encrypted stick: the clear-text block has no drive of its own.
        {b + "sdd1", block(makedev(8, 49), "", (d + "stick").c_str())},
        {b + "dm_1", block(makedev(253, 1), "Vault", "/", (b + "sdd1").c_str())},
        // Encryption on the internal disk stays internal.
        {b + "dm_0", block(makedev(253, 0), "home", "/", (b + "nvme0n1p2").c_str())},
        // A loop device belongs to no drive.
        {b + "loop0", block(makedev(7, 0), "image", "/")},
        {d + "lonely", drive(true, true, "usb")},
    };
    // Vault shows the longest path: dm_1 names no drive, its backing device is sdd1, sdd1 belongs
    // to the stick, and the stick's usb bus makes Vault external.
    const UDisksVolumes::Table table = UDisksVolumes::tableOf(objects);
    struct Row {
        unsigned major, minor;
        const char* label;
        bool external;
    };
    const Row rows[] = {{259, 2, "root", false}, {8, 1, "GOPRO", true}, {179, 1, "", true},
                        {8, 17, "Dock", true},   {8, 33, "Old", true},  {253, 1, "Vault", true},
                        {253, 0, "home", false}, {7, 0, "image", false}};
    // Nine blocks give nine entries: the eight rows and sdd1. The six drives add none, not even
    // the one that no block refers to.
    EXPECT_EQ(table.size(), std::size(rows) + 1);  // sdd1 too
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const auto found = table.find(makedev(row.major, row.minor));
        // Stops the test before the end iterator would be dereferenced below.
        ASSERT_NE(found, table.end());
        EXPECT_EQ(found->second.label, row.label);
        EXPECT_EQ(found->second.external, row.external);
    }
}

TEST(UDisksVolumes, WithoutABusTheSystemsRulesTell) {
    const quarrow::testing::ScratchDirectory folder;
    const UDisksVolumes volumes(noBus());
    EXPECT_FALSE(volumes.answered());
    // Compared with the system's answer and not with a fixed one, because the scratch folder may
    // lie on any kind of disk.
    EXPECT_EQ(volumes.removableVolume(folder / "clip.mp4"), SystemVolumes().removableVolume(folder / "clip.mp4"));
}

TEST(UDisksVolumes, TheTableDecidesForTheVolumesItKnows) {
    const quarrow::testing::ScratchDirectory folder;
    struct stat info {};
    ASSERT_EQ(::stat(folder.path().c_str(), &info), 0);
    const auto mount = SystemVolumes().mountOf(folder.path());
    ASSERT_TRUE(mount);
    // Packed with makedev() like the device numbers in the first test, so the rows below describe
    // the volume that really holds the folder.
    const std::uint64_t device = makedev(mount->major, mount->minor);
    const std::string mountName = mount->mountPoint.filename().string();
    // The last part of the mount point serves as the name. The root "/" has no last part, so there
    // the general name is expected.
    const std::string unnamed = mountName.empty() ? "external drive" : mountName;

    struct Row {
        const char* name;
        UDisksVolumes::Table table;
        // Empty means that the path is not on a removable volume.
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"external with a label", {{device, {"GOPRO", true}}}, "GOPRO"},
        {"external without a label", {{device, {"", true}}}, unnamed},
        {"internal", {{device, {"root", false}}}, std::nullopt},
        {"not in the table: the system's rules", {}, SystemVolumes().removableVolume(folder / "clip.mp4")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UDisksVolumes volumes(noBus());
        volumes.setTableForTesting(row.table);
        // A table that was set counts as an answer even when it is empty, as in the last row,
        // where the volume itself is still left to the system's rules.
        EXPECT_TRUE(volumes.answered());
        EXPECT_EQ(volumes.removableVolume(folder / "clip.mp4"), row.expected);
    }
}

}  // namespace
}  // namespace quarrow::app
