#pragma once

#include "platform/specialfolders.h"
#include "scan/filefilter.h"
#include "scan/scanlog.h"
#include "scan/scanobserver.h"
#include "scan/scanstate.h"
#include "scan/searchoptions.h"

#include <functional>
#include <optional>

namespace kestrix {

// Reads the music tags of one file into its record (music-tag mode only).
using TTagReader = std::function<void(const QString& fullPath, TAudioInfo& info)>;

// Walks root folders through the folder tests and the file filter chain, appending accepted
// files to FoundFiles and their folders to PathTable. Folders keep a trailing "/".
//
// Entries of a folder are listed once, in byte order of their names, and then taken mask by mask
// in the order of the include masks; a file matched by a later mask is appended only once.
// Symbolic links are never followed, other non-regular files never opened, pseudo file systems
// never entered. StopRequested is polled at every entry, every subfolder and after every root.
class TFolderWalker {
public:
    TFolderWalker(ScanState& state, const TSearchOptions& options, const TSpecialFolders& special,
                  TScanLog* log, TScanObserver& observer, TTagReader tagReader = {});

    void WalkRootList(const QStringList& scanList, const QStringList& exclusionList);

private:
    void WalkRoot(const QString& root);
    void WalkFolder(const QString& folder, int folderFd);
    bool ListFiles(const QString& folder, int folderFd, std::vector<TDirEntry>& entries);
    void TakeFile(const QString& folder, int folderFd, TDirEntry& entry, bool& folderAppended,
                  std::int32_t& pathIndex);
    void WalkSubfolders(const QString& folder, int folderFd, const std::vector<TDirEntry>& entries);
    bool Stopped() const { return FState.StopRequested.load(std::memory_order_relaxed); }
    bool Logs(TLogEvent event) const { return FLog != nullptr && FLog->Logs(event); }

    ScanState& FState;
    const TSearchOptions& FOptions;
    const TSpecialFolders& FSpecial;
    TScanLog* FLog;
    TScanObserver& FObserver;
    TTagReader FTagReader;
    TFileFilter FFilter;
    std::vector<TWildcard> FIncludeMasks;
    QStringList FExclusionList;
    QString FSizeAndAttrPattern; // looked up once per search, not once per logged file
};

// A folder path as the walk keeps it: with exactly one trailing "/".
QString WithTrailingSlash(const QString& folder);

// Why the walk passes over a folder (with trailing "/"), as the log writes it; nothing when it
// walks it. The exclusion list holds folders with trailing "/".
std::optional<QString> FolderSkipReason(const QString& folder, const TSearchOptions& options,
                                        const TSpecialFolders& special, const QStringList& exclusionList);

} // namespace kestrix
