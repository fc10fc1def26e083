#pragma once

#include "core/scan/folderwalker.h"
#include "core/scan/scanstate.h"

#include <QString>

namespace kestrix {

// A list file that cannot be opened or read.
class EListFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest list-file line taken: far beyond any path, small enough that one line never costs
// much memory.
inline constexpr qsizetype MaxListLine = qsizetype{1} << 20;

// Lines of a list file that were passed over for their form.
struct TListFileSkips {
    std::int64_t WithNul = 0; // a name never holds NUL: cut there it would name another file
    std::int64_t TooLong = 0; // longer than MaxListLine
};

// Fills FoundFiles from a list file: one full path per line, UTF-8. Lines naming nothing, or
// anything but a regular file, are passed over; no filter, mask or size limit applies. Each file is
// taken once, however many lines name it. The file is read in pieces, each byte looked at once, and
// reading stops when StopRequested is set. Raises EListFileError when the file itself is missing,
// no regular file, too big or unreadable.
TListFileSkips LoadListFile(ScanState& state, const QString& listFile, TCompareMode mode,
                            const TTagReader& tagReader, const TSpecialFolders* special = nullptr);

} // namespace kestrix
