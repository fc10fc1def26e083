/*
 * Wraps the Linux ioctls and system calls that let two names share one file's data. DedupeWhole
 * feeds FIDEDUPERANGE requests of at most DedupeStep bytes through the private Dedupe helper,
 * advancing by whatever count the kernel reports, and DedupeProbe sends a zero-length request
 * through the same helper. UnsharedBytes walks FIEMAP in batches of 64 extents, and LinkOpenFile
 * and ExchangeNames go through /proc/self/fd and renameat2. Each returns 0 or an errno, so callers
 * test for specific codes.
 */
#include "core/platform/sharedata.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
// Defined only when the headers lack the flag, so the raw syscall in ExchangeNames still compiles.
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace kestrix::platform {

namespace {

// btrfs shares at most 16 MiB a request and says how much it did; the loop takes what is left.
constexpr std::uint64_t DedupeStep = 16u << 20;

// Sends one request for src's range [offset, offset + length) against the same offset of dst. A
// failed ioctl sets errno, while a failure for this one destination comes back as a negative
// status. That status is turned positive here, so both kinds read as errno values. done and
// differs are written only when the status is not negative.
int Dedupe(int src, int dst, std::uint64_t offset, std::uint64_t length, std::uint64_t& done, bool& differs) {
    // One destination after the request's head (its flexible array).
    alignas(struct file_dedupe_range)
        std::array<char, sizeof(struct file_dedupe_range) + sizeof(struct file_dedupe_range_info)>
            buffer{};
    // buffer{} zeroes the whole block, so the head's and the entry's reserved fields start at 0.
    auto* request = reinterpret_cast<struct file_dedupe_range*>(buffer.data());
    request->src_offset = offset;
    request->src_length = length;
    request->dest_count = 1;
    struct file_dedupe_range_info& info = request->info[0];
    info.dest_fd = dst;
    info.dest_offset = offset;
    if (::ioctl(src, FIDEDUPERANGE, request) != 0)
        return errno;
    if (info.status < 0)
        return -info.status;
    differs = info.status == FILE_DEDUPE_RANGE_DIFFERS;
    done = info.bytes_deduped;
    return 0;
}

} // namespace

// A negative size is clamped to 0, so the loop does not run and every field of the result stays 0.
// Example: 40 MiB asks for 16, 16, then 8 MiB when the kernel does each range in full. If it
// reports less, the next request starts right after what it did.
TDedupeResult DedupeWhole(int src, int dst, std::int64_t size) {
    TDedupeResult result;
    const auto total = static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0));
    for (std::uint64_t offset = 0; offset < total;) {
        std::uint64_t done = 0;
        // Differs is written through a reference, so a DIFFERS answer stops the loop. Bytes then
        // counts only the earlier ranges, not that request's done.
        result.Error = Dedupe(src, dst, offset, std::min(DedupeStep, total - offset), done, result.Differs);
        if (result.Error != 0 || result.Differs)
            break;
        if (done == 0) { // no progress and no reason: the file system would loop for ever
            result.Error = EIO;
            break;
        }
        offset += done;
        result.Bytes += static_cast<std::int64_t>(done);
    }
    return result;
}

// Only the error code is kept; done and differs from the empty request are dropped.
int DedupeProbe(int src, int dst) {
    std::uint64_t done = 0;
    bool differs = false;
    return Dedupe(src, dst, 0, 0, done, differs);
}

// Asks for extents from start to the end of the file, 64 at a time. FLAG_SYNC makes the kernel
// flush the file's dirty data before mapping it.
std::int64_t UnsharedBytes(int fd) {
    constexpr std::size_t Batch = 64;
    alignas(struct fiemap) std::array<char, sizeof(struct fiemap) + Batch * sizeof(struct fiemap_extent)>
        buffer{};
    auto* map = reinterpret_cast<struct fiemap*>(buffer.data());
    std::int64_t unshared = 0;
    std::uint64_t start = 0;
    for (;;) {
        // Zeroing each round clears the previous batch's extents and the counts the kernel wrote.
        buffer.fill(0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = Batch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return -1;
        // No extents at or after start ends the walk with what has been counted so far; an empty
        // file returns 0.
        if (map->fm_mapped_extents == 0)
            return unshared;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            if ((extent.fe_flags & FIEMAP_EXTENT_SHARED) == 0)
                unshared += static_cast<std::int64_t>(extent.fe_length);
            // The extent flagged last ends the walk. Otherwise the next batch starts right after
            // the final extent of this one.
            if ((extent.fe_flags & FIEMAP_EXTENT_LAST) != 0)
                return unshared;
            start = extent.fe_logical + extent.fe_length;
        }
    }
}

// linkat with AT_SYMLINK_FOLLOW on the /proc/self/fd entry links the inode the descriptor holds.
// 64 bytes hold the prefix and any int.
int LinkOpenFile(int fd, int dir, const QByteArray& name) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, dir, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int ExchangeNames(int dirA, const QByteArray& a, int dirB, const QByteArray& b) {
    // Called through syscall, so a failure returns -1 and leaves its reason in errno, which is
    // read right away.
    const long rc = ::syscall(SYS_renameat2, dirA, a.constData(), dirB, b.constData(), RENAME_EXCHANGE);
    return rc == 0 ? 0 : errno;
}

} // namespace kestrix::platform
