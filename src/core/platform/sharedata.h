#pragma once

// Steps that let two names share one file's data: the kernel's deduplication of ranges (it
// compares the bytes itself, under its locks, before the extents are shared), the extents a file
// already shares (FIEMAP), a link of an open file, and the exchange of two names.

#include <cstdint>
#include <QByteArray>

namespace kestrix::platform {

struct TDedupeResult {
    int Error = 0;          // 0 or the errno of the request
    bool Differs = false;   // the kernel found the bytes different; nothing from there on was shared
    std::int64_t Bytes = 0; // bytes now shared
};

// Shares the first `size` bytes of dst with those of src (FIDEDUPERANGE, range after range).
// dst keeps its inode, times and attributes; its bytes do not change.
TDedupeResult DedupeWhole(int src, int dst, std::int64_t size);

// Whether src and dst lie on a file system that shares extents: a request of no length, which
// changes nothing. 0, or the errno (EOPNOTSUPP or EINVAL: not this file system, EXDEV: two
// file systems).
int DedupeProbe(int src, int dst);

// Bytes of the file's data extents that it shares with no other file, by FIEMAP; -1 when the file
// system does not map its extents.
std::int64_t UnsharedBytes(int fd);

// Gives the open file (the inode held, not whatever its name shows now) the name `name` in `dir`,
// never replacing. 0 or the errno (ENOENT: the file has no name left).
int LinkOpenFile(int fd, int dir, const QByteArray& name);

// renameat2 with RENAME_EXCHANGE: the two names swap their files at once. 0 or the errno.
int ExchangeNames(int dirA, const QByteArray& a, int dirB, const QByteArray& b);

} // namespace kestrix::platform
