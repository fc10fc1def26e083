#pragma once

#include <cstdint>
#include <optional>
#include <QString>
#include <unordered_map>

namespace kestrix {

// What the checksum cache needs to know of the file system a device number stands for.
struct TFileSystemInfo {
    // Stable across mounts and reboots: the file system's UUID where the system gives one, else
    // its type, device number and mount point.
    QString Identity;
    QString Type;
    // Keeps change times in nanoseconds that no write can leave unchanged (local, native).
    bool NanosecondTimes = false;
};

// The mounted file systems by device number, read from /proc/self/mountinfo and /dev/disk/by-uuid
// once, on first use.
class TFileSystemTable {
public:
    // A test seam: every file system counts as of this type.
    void OverrideType(const QString& type) { FTypeOverride = type; }
    // Nothing when the device is not mounted (or mountinfo cannot be read).
    std::optional<TFileSystemInfo> Find(std::uint64_t device);

private:
    void Load();

    bool FLoaded = false;
    QString FTypeOverride;
    std::unordered_map<std::uint64_t, TFileSystemInfo> FByDevice;
};

// Whether a file system type keeps change times that the checksum cache can trust.
bool HasNanosecondChangeTimes(const QString& type);

} // namespace kestrix
