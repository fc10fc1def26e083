#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kestrix {

// What a file system's device is, for how many reads to keep in flight on it.
enum class TDeviceKind {
    Unknown,    // no block device (tmpfs, network, overlay), or sysfs cannot tell
    SolidState, // flash, or a virtual disk: its host serves many requests at once
    Rotational, // a spinning disk: a seek costs milliseconds, so reads go in physical order
};

// The kind of the block device behind a file system's st_dev. A partition answers for its disk,
// a mapped or RAID device for the disks under it (rotational when any of them is). A virtual
// disk (virtio, Xen) often claims to rotate because its driver cannot know: it counts as
// solid-state. sysRoot is "/sys" but for tests.
TDeviceKind DeviceKindOf(dev_t device, const std::string& sysRoot = "/sys");

// The kind of the device holding path; Unknown when it cannot be stated.
TDeviceKind DeviceKindOfPath(const std::string& path);

// The physical byte offset of the first extent of an open file (FIEMAP); nothing when the file
// system does not map extents or the file has none (empty, inline data).
std::optional<std::uint64_t> FirstPhysicalOffset(int fd);

} // namespace kestrix
