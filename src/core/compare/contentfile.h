#pragma once

#include "core/platform/uniquefd.h"
#include "core/scan/filerecords.h"
#include "core/scan/pathtable.h"
#include "core/scan/scanerrors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <QByteArray>
#include <QString>

namespace kestrix {

// One file opened for the content comparison: read only, no link followed, and only when it is
// still a regular file (a FIFO or device put in its place since the walk is never read).
class TContentFile {
public:
    // False when the file is missing, cannot be opened or is not a regular file.
    bool Open(const QString& fullPath);
    // The same for a name (as bytes) in the folder of an O_PATH descriptor.
    bool OpenAt(int folderFd, const QByteArray& name);
    bool IsOpen() const { return FFd.valid(); }
    void Close() { FFd.reset(); }
    // Why the last open failed: a system error, or ChangedError when it was not a regular file.
    int Error() const { return FError; }
    std::uint64_t Inode() const { return FInode; }
    std::int64_t Size() const { return FSize; }
    // A read error of this file is added to errors under its folder's text + name (table and name
    // must outlive it; the text is built only then).
    void ReportReadErrorsTo(TScanErrors* errors, const TPathTable* folders, std::int32_t pathInd,
                            const QString* name) {
        FErrors = errors;
        FFolders = folders;
        FPathInd = pathInd;
        FName = name;
    }

    // Fills up to count bytes, stopping early only at the end of the file (as large as it was when
    // opened). Returns the count read, or -1 on a read error (the file then counts as unreadable).
    std::ptrdiff_t Read(void* buffer, std::size_t count);
    // Moves to an absolute position; false on failure.
    bool Seek(std::int64_t position);
    // The file position after the bytes read so far.
    std::int64_t Position() const { return FPosition; }

private:
    TUniqueFd FFd;
    std::int64_t FPosition = 0;
    std::int64_t FSize = 0;
    std::uint64_t FInode = 0;
    int FError = 0;
    TScanErrors* FErrors = nullptr;
    const TPathTable* FFolders = nullptr;
    std::int32_t FPathInd = -1;
    const QString* FName = nullptr;
};

// How a reader opens the file it is to read.
using TOpenFile = std::function<bool(TContentFile&)>;

// Sets to zero every byte of block whose file position (blockStart + index) lies in one of the
// ranges; bytes outside them, and ranges outside the block, are left alone.
void BlankRanges(char* block, std::size_t count, std::int64_t blockStart, const TEXIFLocation& ranges);

} // namespace kestrix
