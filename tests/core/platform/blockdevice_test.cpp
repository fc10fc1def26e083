#include "core/platform/blockdevice.h"
#include "support/tempdir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <QFile>
#include <sys/sysmacros.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

// A sysfs tree as the kernel lays it out: /sys/dev/block/MAJ:MIN links into /sys/devices, a
// partition below its disk, a mapped device with its disks under "slaves". A spinning disk cannot
// be had on a test machine, so its sysfs entries are written here.
class FakeSys {
public:
    FakeSys() : FRoot(QFile::encodeName(FTree.path()).toStdString()) {}
    std::string Root() const { return FRoot; }
    // A disk at `where` below devices/, with its rotational flag; linked as major:minor.
    fs::path Disk(const std::string& where, int rotational, unsigned major, unsigned minor) {
        const fs::path folder = fs::path(FRoot) / "devices" / where;
        fs::create_directories(folder / "queue");
        std::ofstream(folder / "queue" / "rotational") << rotational << "\n";
        Link(folder, major, minor);
        return folder;
    }
    void Partition(const fs::path& disk, const std::string& name, unsigned major, unsigned minor) {
        fs::create_directories(disk / name);
        std::ofstream(disk / name / "partition") << "1\n";
        Link(disk / name, major, minor);
    }
    void Slave(const fs::path& mapped, const fs::path& disk) {
        fs::create_directories(mapped / "slaves");
        fs::create_directory_symlink(disk, mapped / "slaves" / disk.filename());
    }

private:
    void Link(const fs::path& folder, unsigned major, unsigned minor) {
        fs::create_directories(fs::path(FRoot) / "dev" / "block");
        fs::create_directory_symlink(folder, fs::path(FRoot) / "dev" / "block" /
                                                 (std::to_string(major) + ":" + std::to_string(minor)));
    }
    test::TempTree FTree;
    std::string FRoot;
};

TEST(DeviceKind, FromSysfsAsTheKernelLaysItOut) {
    FakeSys sys;
    const fs::path sda = sys.Disk("pci0000:00/ata1/host0/block/sda", 1, 8, 0);
    sys.Partition(sda, "sda1", 8, 1);
    const fs::path nvme = sys.Disk("pci0000:00/nvme/nvme0/block/nvme0n1", 0, 259, 0);
    sys.Partition(nvme, "nvme0n1p2", 259, 2);
    sys.Disk("pci0000:00/0000:00:02.0/virtio1/block/vda", 1, 254, 0); // a virtual disk says it spins
    const fs::path mixed = sys.Disk("virtual/block/dm-0", 0, 253, 0);
    sys.Slave(mixed, nvme);
    sys.Slave(mixed, sda);
    const fs::path flash = sys.Disk("virtual/block/dm-1", 1, 253, 1);
    sys.Slave(flash, nvme);
    struct TCase {
        unsigned Major, Minor;
        TDeviceKind Kind;
    };
    for (const TCase c : {TCase{8, 0, TDeviceKind::Rotational}, TCase{8, 1, TDeviceKind::Rotational},
                          TCase{259, 0, TDeviceKind::SolidState}, TCase{259, 2, TDeviceKind::SolidState},
                          TCase{254, 0, TDeviceKind::SolidState}, TCase{253, 0, TDeviceKind::Rotational},
                          TCase{253, 1, TDeviceKind::SolidState}, TCase{7, 9, TDeviceKind::Unknown},
                          TCase{0, 40, TDeviceKind::Unknown}}) {
        EXPECT_EQ(DeviceKindOf(makedev(c.Major, c.Minor), sys.Root()), c.Kind) << c.Major << ":" << c.Minor;
    }
}

TEST(DeviceKind, OfAMissingPathIsUnknown) {
    EXPECT_EQ(DeviceKindOfPath("/nonexistent/kestrix/path"), TDeviceKind::Unknown);
}

} // namespace
} // namespace kestrix
