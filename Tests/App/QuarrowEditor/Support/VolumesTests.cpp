#include "Support/Volumes.h"

#include "Support/FakeVolumes.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// A /proc and a /sys of a laptop with a camera card in a USB reader (automounted, its label with a space),
// an SD card in a built-in reader mounted by hand, an encrypted USB stick, a network share and a SATA disk.
class FakeSystem {
public:
    FakeSystem() {
        writeMountTable(
            "22 1 0:21 / /sys rw,relatime shared:2 - sysfs sysfs rw\n"
            "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
            "28 27 8:3 / /home rw,relatime shared:3 - ext4 /dev/sda3 rw\n"
            "29 28 8:3 /rider/Clips /srv/clips rw,relatime shared:3 - ext4 /dev/sda3 rw\n"
            "40 27 8:17 / /run/media/rider/GOPRO\\040HERO rw,nosuid shared:40 - exfat /dev/sdb1 rw\n"
            "41 27 179:1 / /mnt/card rw,relatime - vfat /dev/mmcblk0p1 rw\n"
            "42 41 0:51 / /mnt/card/scratch rw - tmpfs tmpfs rw\n"
            "43 27 253:0 / /mnt/secure rw - ext4 /dev/mapper/luks-1 rw\n"
            "44 27 0:60 / /media/share rw - cifs //nas/share rw\n"
            "45 27 8:3 / /mnt/stack rw - ext4 /dev/sda3 rw\n"
            "46 27 8:17 / /mnt/stack rw - exfat /dev/sdb1 rw\n"
            "47 27 179:2 / /mnt/host rw - ext4 /dev/mmcblk1p2 rw\n"
            "damaged line\n");

        // The SATA disk: its controller is on PCI, its device on SCSI; nothing removable.
        const fs::path sata = "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
        bus("devices/pci0000:00/0000:00:17.0", "pci");
        bus(sata, "scsi");
        blockDevice("8:2", sata / "block/sda/sda2");
        blockDevice("8:3", sata / "block/sda/sda3");
        // The card reader on USB, linked relatively as the kernel does.
        const fs::path usb = "devices/pci0000:00/0000:00:14.0/usb2/2-1";
        bus(usb, "usb");
        bus(usb / "2-1:1.0", "usb");
        blockDevice("8:17", usb / "2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", true);
        // The SD card: the host is of class mmc_host, the card on the mmc bus.
        const fs::path sd = "devices/platform/fe320000.mmc/mmc_host/mmc0";
        bus(sd, "mmc_host");
        bus(sd / "mmc0:aaaa", "mmc");
        write(sys() / sd / "mmc0:aaaa/type", "SD\n");
        blockDevice("179:1", sd / "mmc0:aaaa/block/mmcblk0/mmcblk0p1");
        // The laptop's own eMMC sits on the same bus.
        const fs::path emmc = "devices/platform/fe330000.mmc/mmc_host/mmc1";
        bus(emmc, "mmc_host");
        bus(emmc / "mmc1:0001", "mmc");
        write(sys() / emmc / "mmc1:0001/type", "MMC\n");
        blockDevice("179:2", emmc / "mmc1:0001/block/mmcblk1/mmcblk1p2");
        // The encrypted stick: a mapped device whose one slave is a partition on USB.
        const fs::path stick = "devices/pci0000:00/0000:00:14.0/usb3/3-2";
        bus(stick, "usb");
        blockDevice("8:33", stick / "3-2:1.0/host7/target7:0:0/7:0:0:0/block/sdc/sdc1");
        blockDevice("253:0", "devices/virtual/block/dm-0");
        fs::create_directories(sys() / "devices/virtual/block/dm-0/slaves");
        fs::create_directory_symlink(sys() / stick / "3-2:1.0/host7/target7:0:0/7:0:0:0/block/sdc/sdc1",
                                     sys() / "devices/virtual/block/dm-0/slaves/sdc1");
    }

    fs::path proc() const { return scratch / "proc"; }
    fs::path sys() const { return scratch / "sys"; }

    void writeMountTable(const std::string& table) const {
        fs::create_directories(proc() / "self");
        write(proc() / "self" / "mountinfo", table);
    }

private:
    void bus(const fs::path& device, const std::string& name) const {
        fs::create_directories(sys() / device);
        fs::create_directories(sys() / "bus" / name);
        fs::create_directory_symlink(sys() / "bus" / name, sys() / device / "subsystem");
    }
    void blockDevice(const std::string& number, const fs::path& device, bool relative = false) const {
        fs::create_directories(sys() / device);
        fs::create_directories(sys() / "dev/block");
        const fs::path target = relative ? fs::path("../..") / device : sys() / device;
        fs::create_directory_symlink(target, sys() / "dev/block" / number);
    }

    quarrow::testing::ScratchDirectory scratch;
};

TEST(SystemVolumes, ExternalByBusOrByWhereDesktopsMountIt) {
    const FakeSystem system;
    const SystemVolumes volumes(system.proc(), system.sys());
    struct Row {
        const char* path;
        std::optional<std::string> volume;
    };
    const Row rows[] = {
        {"/home/rider/Videos/GX010001.MP4", std::nullopt},
        {"/srv/clips/GX010001.MP4", std::nullopt},  // a bind mount of the SATA disk
        {"/run/media/rider/GOPRO HERO/DCIM/100GOPRO/GX010001.MP4", "GOPRO HERO"},
        {"/run/media/rider/GOPRO HERO", "GOPRO HERO"},
        {"/run/media/rider/GOPRO HERO/DCIM/../../GOPRO HERO/x.MP4", "GOPRO HERO"},
        {"/run/media/rider/GOPRO HERO/../../../../home/x.MP4", std::nullopt},
        {"/run/media/rider/GOPRO HEROES/x.MP4", std::nullopt},  // whole components only
        {"/mnt/card/DCIM/x.MP4", "card"},                       // MMC, mounted by hand
        {"/mnt/card/scratch/x.MP4", std::nullopt},              // a memory file system over the card
        {"/mnt/host/x.MP4", std::nullopt},                      // the laptop's eMMC
        {"/mnt/secure/rides/x.MP4", "secure"},                  // encrypted, on a USB stick
        {"/media/share/x.MP4", "share"},                        // no block device, mounted under /media
        {"/media", std::nullopt},
        {"/mediafiles/x.MP4", std::nullopt},
        {"/mnt/stack/x.MP4", "stack"},  // the later of two mounts at one place hides the other
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(volumes.removableVolume(row.path), row.volume);
    }

    const auto card = volumes.mountOf("/run/media/rider/GOPRO HERO/DCIM");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->mountPoint, "/run/media/rider/GOPRO HERO");
    EXPECT_EQ(card->major, 8u);
    EXPECT_EQ(card->minor, 17u);
    EXPECT_EQ(card->fileSystem, "exfat");
    EXPECT_EQ(card->source, "/dev/sdb1");
}

TEST(SystemVolumes, ARootOnUsbIsAnExternalDriveAndAnUnreadableTableTellsNothing) {
    const FakeSystem system;
    system.writeMountTable("27 1 8:17 / / rw - ext4 /dev/sdb1 rw\n");
    EXPECT_EQ(SystemVolumes(system.proc(), system.sys()).removableVolume("/home/x.MP4"), "external drive");
    fs::remove(system.proc() / "self" / "mountinfo");
    EXPECT_EQ(SystemVolumes(system.proc(), system.sys()).removableVolume("/home/x.MP4"), std::nullopt);
    EXPECT_EQ(SystemVolumes(system.proc(), system.sys()).mountOf("/home/x.MP4"), std::nullopt);
}

TEST(SystemVolumes, ThisSystemsTableHoldsAFolderOfOurs) {
    const quarrow::testing::ScratchDirectory scratch;
    const auto mount = SystemVolumes().mountOf(scratch.path());
    ASSERT_TRUE(mount);
    const fs::path resolved = fs::canonical(scratch.path());
    const auto rest = resolved.lexically_relative(mount->mountPoint);
    EXPECT_FALSE(rest.empty());
    EXPECT_NE(*rest.begin(), "..");
}

TEST(FakeVolumes, TheDeepestDeclaredFolderNamesTheVolume) {
    testing::FakeVolumes volumes;
    volumes.add("/media/card", "CARD");
    volumes.add("/media/card/inner", "INNER");
    EXPECT_EQ(volumes.removableVolume("/media/card/a.MP4"), "CARD");
    EXPECT_EQ(volumes.removableVolume("/media/card"), "CARD");
    EXPECT_EQ(volumes.removableVolume("/media/card/inner/a.MP4"), "INNER");
    EXPECT_EQ(volumes.removableVolume("/media/cards/a.MP4"), std::nullopt);
    EXPECT_EQ(volumes.removableVolume("/home/a.MP4"), std::nullopt);
}

}  // namespace
}  // namespace quarrow::app
