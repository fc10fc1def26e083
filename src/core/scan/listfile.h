#pragma once

#include "scan/folderwalker.h"
#include "scan/scanstate.h"

#include <QString>

namespace kestrix {

// A list file that cannot be opened or read.
class EListFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills FoundFiles from a list file: one full path per line, UTF-8. Lines naming nothing, or
// anything but a regular file, are passed over; no filter, mask or size limit applies. Each file is
// taken once, however many lines name it. The file is read in pieces, and reading stops when
// StopRequested is set. Returns the number of lines passed over because they hold a NUL byte.
// Raises EListFileError when the file itself is missing, no regular file, too big or unreadable.
std::int64_t LoadListFile(ScanState& state, const QString& listFile, TCompareMode mode,
                          const TTagReader& tagReader, const TSpecialFolders* special = nullptr);

} // namespace kestrix
