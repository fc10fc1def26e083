#pragma once

#include "core/platform/specialfolders.h"
#include "core/scan/scanstate.h"

#include <set>
#include <unordered_map>
#include <utility>

namespace kestrix {

// The path a line of a list file names: its bytes, or the name a line in QuoteName's quoted form
// stands for when that is an absolute path (a path with a line break is written so).
QString ListLineText(const QByteArray& line);

// Takes the files a list file names, each object once: a file is its folder's identity and its
// name, so the same line twice, "./p" beside "../dir/p" or a doubled "/" give one record. A
// folder is one PathTable entry whatever path names it first. Folders of pseudo file systems are
// passed over.
class TListedFiles {
public:
    TListedFiles(ScanState& state, const TSpecialFolders* special) : FState(state), FSpecial(special) {}

    // Appends the record of the regular file at the absolute path and returns it; nothing when
    // the path names nothing, not a regular file, or a file already taken.
    TFileInfoType* Take(const QString& path);

private:
    ScanState& FState;
    const TSpecialFolders* FSpecial;
    std::unordered_map<TFileId, std::int32_t, TFileIdHash> FPathIndex; // folder → PathTable index
    std::set<std::pair<std::int32_t, std::string>> FTaken;             // PathTable index, name
};

} // namespace kestrix
