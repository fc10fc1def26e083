/*
 * Finds the kind of disk under a file system through sysfs: the device number names a link under
 * dev/block that resolves to the device's folder. A partition gives way to its parent disk, and a
 * mapped or RAID device to the disks in its slaves folder, rotational when any is. Otherwise
 * queue/rotational decides, with virtio and Xen paths taken as solid-state. FirstPhysicalOffset
 * asks FIEMAP where a file's first extent lies.
 */
#include "core/platform/blockdevice.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kestrix {

namespace {

namespace fs = std::filesystem;

// One number from a sysfs file; nothing when it is missing or holds none.
std::optional<int> ReadNumber(const fs::path& file) {
    std::ifstream in(file);
    int value = 0;
    // A missing file and text that does not start with a number both give nullopt.
    if (!(in >> value))
        return std::nullopt;
    return value;
}

// The disk's own folder under /sys/devices, the symbolic links resolved.
TDeviceKind KindOfDiskFolder(const fs::path& folder, int depth) {
    std::error_code error;
    // Mapped and RAID devices: the kind of what lies below.
    bool any = false;
    bool rotational = false;
    // A missing slaves folder yields no entries; its error is ignored, and the disk's own flag
    // decides.
    for (const auto& lower : fs::directory_iterator(folder / "slaves", error)) {
        // Recursion stops below eight levels, so a long chain of mapped devices cannot descend
        // without end.
        if (depth > 8)
            break;
        const fs::path real = fs::canonical(lower.path(), error);
        if (error)
            continue;
        const TDeviceKind kind = KindOfDiskFolder(real, depth + 1);
        // Lower devices of kind Unknown count for nothing; one solid-state and one rotational disk
        // give Rotational.
        any = any || kind != TDeviceKind::Unknown;
        rotational = rotational || kind == TDeviceKind::Rotational;
    }
    if (any)
        return rotational ? TDeviceKind::Rotational : TDeviceKind::SolidState;
    const std::optional<int> value = ReadNumber(folder / "queue" / "rotational");
    if (!value)
        return TDeviceKind::Unknown;
    // 0 means solid-state; any other number counts as rotating unless the folder's path names a
    // virtual disk.
    if (*value == 0)
        return TDeviceKind::SolidState;
    const std::string where = folder.string();
    if (where.find("/virtio") != std::string::npos || where.find("/xen") != std::string::npos ||
        where.find("/vbd-") != std::string::npos)
        return TDeviceKind::SolidState;
    return TDeviceKind::Rotational;
}

} // namespace

TDeviceKind DeviceKindOf(dev_t device, const std::string& sysRoot) {
    if (major(device) == 0)
        return TDeviceKind::Unknown; // an anonymous device: no block device to ask
    std::error_code error;
    // Device 8:1 with the default root looks up /sys/dev/block/8:1.
    const fs::path link = fs::path(sysRoot) / "dev" / "block" /
                          (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    fs::path folder = fs::canonical(link, error);
    if (error)
        return TDeviceKind::Unknown;
    // A partition's folder holds a partition file, and its parent folder is the whole disk.
    if (fs::exists(folder / "partition", error))
        folder = folder.parent_path();
    return KindOfDiskFolder(folder, 0);
}

TDeviceKind DeviceKindOfPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return TDeviceKind::Unknown;
    return DeviceKindOf(st.st_dev);
}

std::optional<std::uint64_t> FirstPhysicalOffset(int fd) {
    // One extent is enough: the first says where reading the file starts.
    alignas(struct fiemap) std::array<char, sizeof(struct fiemap) + sizeof(struct fiemap_extent)> buffer{};
    auto* map = reinterpret_cast<struct fiemap*>(buffer.data());
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = 1;
    // A failed ioctl, as on a file system without FIEMAP, or no mapped extent at all gives
    // nullopt.
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0)
        return std::nullopt;
    const struct fiemap_extent& extent = map->fm_extents[0];
    // An extent whose place is not yet known, or whose data sits inline in metadata, has no usable
    // physical offset.
    if ((extent.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DATA_INLINE)) != 0)
        return std::nullopt;
    return extent.fe_physical;
}

} // namespace kestrix
