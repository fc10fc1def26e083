#pragma once

#include "core/platform/direntries.h"
#include "core/platform/folderpaths.h"
#include "core/platform/specialfolders.h"
#include "core/scan/filefilter.h"
#include "core/scan/namepool.h"
#include "core/scan/scanlog.h"
#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"
#include "core/scan/searchoptions.h"
#include "core/scan/statpair.h"
#include "core/scan/walkfilesink.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrix {

// Reads the music tags of one file into its record (music-tag mode only).
using TTagReader = std::function<void(const QString& fullPath, TAudioInfo& info)>;

// Walks root folders through the folder tests and the file filter chain, appending accepted
// files to FoundFiles and their folders to PathTable. Folders keep a trailing "/".
//
// Entries of a folder are listed once, in byte order of their names, and then taken mask by mask
// in the order of the include masks; a file matched by a later mask is appended only once.
// Symbolic links are never followed, other non-regular files never opened, pseudo file systems
// never entered, and a folder reached by a second path (a link above a root, a bind mount) is
// entered once. StopRequested is polled at every entry, every subfolder and after every root.
//
// The walk keeps its own stack rather than recursing, and holds a bounded number of folders open:
// a folder whose descriptor was closed is reopened step by step from an open ancestor, each step
// checked against the identity recorded when it was entered.
class TFolderWalker {
public:
    static constexpr std::size_t MaxOpenFolders = 64;

    TFolderWalker(ScanState& state, const TSearchOptions& options, const TSpecialFolders& special,
                  TScanLog* log, TScanObserver& observer, TTagReader tagReader = {});

    void WalkRootList(const QStringList& scanList, const QStringList& exclusionList);
    // Every accepted file is also handed to early (when given), with its folder still open; its
    // record's DuplicateNum then holds its index among the found files.
    void SetFileSink(TWalkFileSink* sink) { FSink = sink; }
    // The change time of every accepted file goes to changeTimes at its index among the found
    // files, which its record's DuplicateNum then holds (for the checksum cache's keys).
    void SetChangeTimes(std::vector<std::int64_t>* changeTimes) { FChangeTimes = changeTimes; }

private:
    struct TFrame {
        std::int32_t Node = -1;
        qsizetype PathLength = 0;   // of the folder's text in FPath
        std::int32_t PathNode = -1; // in PathTable, made once the folder or one below it holds files
        TUniqueFd Fd;
        std::vector<std::string> Subfolders;
        std::size_t Next = 0;
    };

    // An entry a mask took, with its decoded name, stated before it is filtered.
    struct TPendingEntry {
        std::size_t Index = 0; // in the listing
        QString Name;
        TDirEntry Entry;
    };
    // The folder whose files are being taken.
    struct TListedFolder {
        const QString& Folder;
        int Fd = -1;
        std::int32_t Node = -1;
        std::int32_t PathIndex = -1;  // in PathTable, once the folder holds a file
        std::vector<bool> Taken = {}; // by listing index, when several masks may take an entry
    };
    static constexpr std::size_t StatChunk = TStatPair::MaxEntries; // listing entries stated together

    void WalkRoot(const QString& root);
    // Tests, records and lists the folder whose text is FPath; pushes a frame when its subfolders
    // are to be walked.
    void Visit(TUniqueFd fd, std::int32_t parentNode, std::string name, bool isRoot);
    void WalkStack();
    bool ListFiles(const QString& folder, int folderFd, std::int32_t node);
    void AcceptEntry(TListedFolder& listed, const TPendingEntry& p);
    // The PathTable node of the folder being visited (text `folder`), made with those of the stack
    // frames that have none yet.
    std::int32_t VisitPathNode(const QString& folder);
    // The descriptor of stack frame i, reopened along the recorded chain when it was closed.
    int FrameFd(std::size_t i);
    void LimitOpenFolders();
    // Closes the descriptors of the frames below frame i, to cure a shortage of descriptors.
    void CloseFramesBelow(std::size_t i);
    void FolderNotRead(const QString& folder, int error);
    QString NodePath(std::int32_t node) const;
    bool Stopped() const { return FState.StopRequested.load(std::memory_order_relaxed); }
    bool Logs(TLogEvent event) const { return FLog != nullptr && FLog->Logs(event); }

    ScanState& FState;
    const TSearchOptions& FOptions;
    const TSpecialFolders& FSpecial;
    TScanLog* FLog;
    TScanObserver& FObserver;
    TTagReader FTagReader;
    TWalkFileSink* FSink = nullptr;
    std::vector<std::int64_t>* FChangeTimes = nullptr;
    TFileFilter FFilter;
    std::vector<TWildcard> FIncludeMasks;
    QStringList FExclusionList;
    std::unordered_set<TFileId, TFileIdHash> FExcludedIds; // the exclusion list's folders by identity
    QString FSizeAndAttrPattern; // looked up once per search, not once per logged file
    QString FPath;               // text of the folder being visited, trailing "/"
    TNamePool FNames;            // of the records
    std::vector<TFrame> FStack;
    std::int32_t FVisitPathNode = -1;    // of the folder being visited, -1 until made
    TFolderListing FListing;             // of the folder being visited; its buffers are reused
    std::vector<TPendingEntry> FPending; // of the chunk being taken
    TStatPair FStatPair;
    std::size_t FMaxOpenFolders = MaxOpenFolders; // an eighth of the descriptor limit at most
    std::size_t FOpenFolders = 0;
    std::size_t FLowestOpen = 0; // frames below it hold no descriptor
    // Folders entered so far, in both passes of master select mode, by identity.
    std::unordered_map<TFileId, std::int32_t, TFileIdHash> FEntered;
};

// Why the walk passes over a folder (with trailing "/"), as the log writes it; nothing when it
// walks it. The exclusion list holds folders with trailing "/".
std::optional<QString> FolderSkipReason(const QString& folder, const TSearchOptions& options,
                                        const TSpecialFolders& special, const QStringList& exclusionList);

} // namespace kestrix
