#include "scan/folderwalker.h"

#include "app/localtext.h"
#include "platform/dostime.h"
#include "platform/filenames.h"
#include "scan/sizetext.h"

#include <dirent.h>
#include <fcntl.h>

namespace kestrix {

using namespace Qt::StringLiterals;

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

TFolderWalker::TFolderWalker(ScanState& state, const TSearchOptions& options, const TSpecialFolders& special,
                             TScanLog* log, TScanObserver& observer, TTagReader tagReader)
    : FState(state), FOptions(options), FSpecial(special), FLog(log), FObserver(observer),
      FTagReader(std::move(tagReader)),
      FFilter(options, state.MinFileSize, state.MaxFileSize, state.ExcludeMaskArr),
      FSizeAndAttrPattern(LocalText("SizeAndAttr")) {
    for (const QString& mask : state.IncludeMaskArr)
        FIncludeMasks.emplace_back(mask);
}

// A root is passed over when an enclosing root will walk it anyway, or when it is repeated.
void TFolderWalker::WalkRootList(const QStringList& scanList, const QStringList& exclusionList) {
    FExclusionList.clear();
    for (const QString& entry : exclusionList)
        FExclusionList << WithTrailingSlash(entry);
    QStringList roots;
    for (const QString& entry : scanList)
        roots << WithTrailingSlash(entry);
    for (qsizetype i = 0; i < roots.size() && !Stopped(); ++i) {
        bool passOver = false;
        for (qsizetype j = 0; j < roots.size() && !passOver; ++j) {
            if (i == j)
                continue;
            const bool encloses =
                FOptions.ScanSubdirectories && roots[i] != roots[j] && roots[i].startsWith(roots[j]);
            passOver = encloses || (roots[i] == roots[j] && j < i);
        }
        if (!passOver)
            WalkRoot(roots[i]);
    }
}

void TFolderWalker::WalkRoot(const QString& root) {
    const TUniqueFd fd = OpenFolder(root == u"/" ? root : root.chopped(1));
    if (!fd.valid())
        return; // a missing root is passed over without a message
    FObserver.RootChanged(root);
    WalkFolder(root, fd.get());
}

std::optional<QString> FolderSkipReason(const QString& folder, const TSearchOptions& options,
                                        const TSpecialFolders& special, const QStringList& exclusionList) {
    if (special.IsPseudoFolder(folder) || (options.SkipSysFolders && special.IsSystemFolder(folder)))
        return u"System Folder"_s;
    if (options.SkipTempFiles && special.IsTempFolder(folder))
        return u"Temporary Folder"_s;
    if (options.AvoidRecycleBin && special.IsRecycleBin(folder))
        return u"Recycle Bin"_s;
    const bool nested = !options.SourceTarget && options.ScanSubdirectories;
    for (const QString& excluded : exclusionList)
        if ((nested && folder.startsWith(excluded)) || folder == excluded)
            return u"Excluded Folder"_s;
    return std::nullopt;
}

void TFolderWalker::WalkFolder(const QString& folder, int folderFd) {
    if (const auto reason = FolderSkipReason(folder, FOptions, FSpecial, FExclusionList)) {
        if (Logs(TLogEvent::leFolderSkipped))
            FLog->LogEvent(TLogEvent::leFolderSkipped, folder, *reason);
        return;
    }
    FObserver.ProcessMessages();
    if (Logs(TLogEvent::leFolderScanned))
        FLog->LogEvent(TLogEvent::leFolderScanned, folder, {});
    std::vector<TDirEntry> entries = ListFolder(folderFd);
    if (!ListFiles(folder, folderFd, entries))
        return;
    FObserver.FolderScanned(folder, FState.LastFoundIndex() + 1);
    if (FOptions.ScanSubdirectories)
        WalkSubfolders(folder, folderFd, entries);
}

// Returns false when a stop ended the visit.
bool TFolderWalker::ListFiles(const QString& folder, int folderFd, std::vector<TDirEntry>& entries) {
    bool folderAppended = false;
    std::int32_t pathIndex = -1;
    std::vector<bool> taken(entries.size(), false);
    std::vector<QString> names(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].IsDirectory() && !entries[i].IsSymlink())
            names[i] = DecodeFileName(entries[i].RawName);
    for (std::size_t m = 0; m < FIncludeMasks.size(); ++m) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            TDirEntry& entry = entries[i];
            if (entry.IsDirectory() || entry.IsSymlink())
                continue;
            const QString& name = names[i];
            if (!FIncludeMasks[m].Matches(name))
                continue;
            if (Stopped())
                return false;
            StatEntry(folderFd, entry);
            if (entry.StatFailed || entry.IsDirectory() || entry.IsSymlink())
                continue; // vanished, or replaced by a folder or link since the listing
            if (const auto reason = FFilter.SkipReason(entry, name, folder)) {
                if (Logs(TLogEvent::leFileSkipped))
                    FLog->LogFileEvent(TLogEvent::leFileSkipped, folder, name, reason->Text);
                continue;
            }
            if (Logs(TLogEvent::leFileFound))
                FLog->LogFileEvent(
                    TLogEvent::leFileFound, folder, name,
                    FormatText(FSizeAndAttrPattern, {SizeToText(entry.Size),
                                                     u"%1"_s.arg(entry.Attr, 8, 16, QChar(u'0')).toUpper()}));
            if (taken[i])
                continue; // found again by a later mask
            taken[i] = true;
            if (!folderAppended) {
                pathIndex = FState.AppendPath(folder);
                folderAppended = true;
                FObserver.ProcessMessages();
            }
            TFileInfoType& file = FState.AppendFile();
            file.Time = UnixTimeToDosDateTime(entry.MTime);
            file.Size = entry.Size;
            file.Attr = entry.Attr;
            file.Name = name;
            file.PathInd = pathIndex;
            if (FTagReader && FOptions.CompareMode == TCompareMode::cmMusicTags)
                FTagReader(folder + name, file.AudioInfo.edit());
        }
    }
    return true;
}

namespace {

// The listing's type where the file system gives one; a look at the entry otherwise.
bool IsFolderEntry(int folderFd, const TDirEntry& entry) {
    if (entry.Type != DT_UNKNOWN || entry.Stated)
        return entry.IsDirectory();
    TDirEntry probe = entry;
    StatEntry(folderFd, probe);
    return !probe.StatFailed && probe.IsDirectory();
}

} // namespace

void TFolderWalker::WalkSubfolders(const QString& folder, int folderFd,
                                   const std::vector<TDirEntry>& entries) {
    for (const TDirEntry& entry : entries) {
        if (Stopped())
            return;
        if (!IsFolderEntry(folderFd, entry))
            continue;
        const QString name = DecodeFileName(entry.RawName);
        if (FOptions.SkipHiddenFiles && entry.RawName.front() == '.') {
            if (Logs(TLogEvent::leFolderSkipped))
                FLog->LogEvent(TLogEvent::leFolderSkipped, folder + name, u"Hidden Folder"_s);
            continue;
        }
        const TUniqueFd fd = OpenFolder(folderFd, entry.RawName);
        if (fd.valid())
            WalkFolder(folder + name + u'/', fd.get());
    }
}

} // namespace kestrix
