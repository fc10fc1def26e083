/*
 * Walks the search roots depth first with opens relative to a parent descriptor. It records each
 * entered folder as a node of FState.Folders and stages each file that the masks and the filter
 * take. WalkRootList sets up the exclusions and picks the roots; WalkRoot opens one; Visit lists a
 * folder, accepts its files through ListFiles and AcceptEntry, and pushes a frame of its
 * subfolders; WalkStack takes subfolders off the top frame and visits them. FPath holds the path
 * of the folder being visited, each frame keeps its length, and open descriptors are bounded by
 * closing the frames nearest the root, which FrameFd reopens when they are needed.
 */
#include "core/scan/folderwalker.h"

#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/platform/descriptorlimit.h"
#include "core/platform/dostime.h"
#include "core/platform/filenames.h"
#include "core/scan/readplan.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kestrix {

using namespace Qt::StringLiterals;

TFolderWalker::TFolderWalker(ScanState& state, const TSearchOptions& options, const TSpecialFolders& special,
                             TScanLog* log, TScanObserver& observer, TTagReader tagReader)
    : FState(state), FOptions(options), FSpecial(special), FLog(log), FObserver(observer),
      FTagReader(std::move(tagReader)),
      FFilter(options, state.MinFileSize, state.MaxFileSize, state.ExcludeMaskArr),
      FSizeAndAttrPattern(LocalText("SizeAndAttr")),
      FStatPair(static_cast<std::size_t>(ChooseReadPlan(options).Depth - 1)) {
    // An eighth of the descriptor limit, at least 2 and at most MaxOpenFolders, may be held by
    // frames; e.g. a limit of 1024 allows 128.
    FMaxOpenFolders = std::clamp<std::size_t>(DescriptorLimit(SIZE_MAX) / 8, 2, MaxOpenFolders);
    for (const QString& mask : state.IncludeMaskArr)
        FIncludeMasks.emplace_back(mask);
}

// A root is passed over when an enclosing root will walk it anyway, or when it is repeated.
void TFolderWalker::WalkRootList(const QStringList& scanList, const QStringList& exclusionList) {
    FExclusionList.clear();
    FExcludedIds.clear();
    for (const QString& entry : exclusionList) {
        FExclusionList << WithTrailingSlash(entry);
        // The same folder reached by another path (a bind mount inside a root) is excluded too.
        const QString folder = WithTrailingSlash(entry);
        // Each entry except "/" loses its trailing slash before the open; a folder that cannot be
        // opened is still excluded by its path.
        const TUniqueFd fd =
            OpenFolder(AT_FDCWD, EncodeFileName(folder == u"/" ? folder : folder.chopped(1)).toStdString());
        if (TFileId id; fd.valid() && IdentityOf(fd.get(), id))
            FExcludedIds.insert(id);
    }
    QStringList roots;
    for (const QString& entry : scanList)
        roots << WithTrailingSlash(entry);
    for (qsizetype i = 0; i < roots.size() && !Stopped(); ++i) {
        bool passOver = false;
        for (qsizetype j = 0; j < roots.size() && !passOver; ++j) {
            if (i == j)
                continue;
            // Roots all end in "/", so the prefix test stops at folder boundaries: with subfolders
            // on, "/a/b/" is passed over for "/a/", but "/ab/" is not. Of equal roots only the
            // first is walked.
            const bool encloses =
                FOptions.ScanSubdirectories && roots[i] != roots[j] && roots[i].startsWith(roots[j]);
            passOver = encloses || (roots[i] == roots[j] && j < i);
        }
        if (!passOver)
            WalkRoot(roots[i]);
    }
    // Runs after the loop, also when a stop ended it.
    FState.FinishFoundFiles();
}

void TFolderWalker::FolderNotRead(const QString& folder, int error) {
    const QString reason = error == ChangedError ? ChangedSinceSearch : ErrorText(error);
    FState.Errors.Add(TScanError::TKind::FolderNotRead, folder, reason);
    if (Logs(TLogEvent::leError))
        FLog->LogEvent(TLogEvent::leError, folder, reason);
}

void TFolderWalker::WalkRoot(const QString& root) {
    const QByteArray native = EncodeFileName(root == u"/" ? root : root.chopped(1));
    TUniqueFd fd = OpenFolder(AT_FDCWD, native.toStdString());
    if (!fd.valid()) {
        // errno is saved first because lstat below may overwrite it.
        const int error = errno;
        struct stat st {};
        // lstat looks at the name itself, so a root that is a link is reported rather than counted
        // as an error.
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // Never followed; said, as a root the user named is easy to miss in the results.
            if (Logs(TLogEvent::leFolderSkipped))
                FLog->LogEvent(TLogEvent::leFolderSkipped, root, u"Symbolic Link"_s);
            FObserver.FolderPassedOver(root, u"Symbolic Link"_s);
        } else if (error != ENOENT && error != ENOTDIR) {
            FolderNotRead(root, error);
        }
        return; // a missing root is passed over without a message
    }
    FObserver.RootChanged(root);
    FPath = root;
    // The root's node has parent -1 and its whole native path as its name, without the trailing
    // slash ("/" stays "/").
    Visit(std::move(fd), -1, native.toStdString(), true);
    WalkStack();
}

std::optional<QString> FolderSkipReason(const QString& folder, const TSearchOptions& options,
                                        const TSpecialFolders& special, const QStringList& exclusionList) {
    if (options.SkipSysFolders && special.IsSystemFolder(folder))
        return u"System Folder"_s;
    if (options.SkipTempFiles && special.IsTempFolder(folder))
        return u"Temporary Folder"_s;
    if (options.AvoidRecycleBin && special.IsRecycleBin(folder))
        return u"Trash"_s;
    // Folders below an excluded one are excluded too only when subfolders are walked and
    // SourceTarget is off; otherwise only the folder itself is. Entries end in "/", so "/a/" never
    // excludes "/ab/".
    const bool nested = !options.SourceTarget && options.ScanSubdirectories;
    for (const QString& excluded : exclusionList)
        if ((nested && folder.startsWith(excluded)) || folder == excluded)
            return u"Excluded Folder"_s;
    return std::nullopt;
}

QString TFolderWalker::NodePath(std::int32_t node) const {
    std::vector<const std::string*> parts;
    // Follows parents up to the root (parent -1), then joins the names from the root down with one
    // "/" after each: root "/home" and child "user" give "/home/user/", and root "/" gets no
    // second slash.
    for (std::int32_t n = node; n >= 0; n = FState.Folders[static_cast<std::size_t>(n)].Parent)
        parts.push_back(&FState.Folders[static_cast<std::size_t>(n)].Name);
    QByteArray path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        path += QByteArray::fromStdString(**it);
        if (!path.endsWith('/'))
            path += '/';
    }
    return DecodeFileName(path.toStdString());
}

namespace {

// The listing's type where the file system gives one; a look at the entry otherwise.
bool IsFolderEntry(int folderFd, const TFolderListing& listing, std::size_t i) {
    // DT_UNKNOWN comes from file systems that do not fill in the type; the entry is then stated,
    // and a failed stat counts as not a folder.
    if (listing.Type(i) != DT_UNKNOWN)
        return listing.Type(i) == DT_DIR;
    TDirEntry probe = listing.Entry(i);
    StatEntry(folderFd, probe);
    return !probe.StatFailed && probe.IsDirectory();
}

} // namespace

void TFolderWalker::Visit(TUniqueFd fd, std::int32_t parentNode, std::string name, bool isRoot) {
    const QString folder = FPath;
    FVisitPathNode = -1;
    // The path tests run first, so a folder they skip is never asked for its identity; a failed
    // identity read is an error only for a folder not already skipped.
    std::optional<QString> reason = FolderSkipReason(folder, FOptions, FSpecial, FExclusionList);
    TFileId id;
    if (!reason && !IdentityOf(fd.get(), id)) {
        FolderNotRead(folder, errno);
        return;
    }
    if (!reason && FExcludedIds.contains(id))
        reason = u"Excluded Folder"_s;
    // Only a root on a pseudo file system is reported to the observer; deeper ones are only
    // logged.
    if (!reason && FSpecial.IsPseudoFileSystem(fd.get(), id.Dev)) {
        reason = u"System Folder"_s;
        if (isRoot)
            FObserver.FolderPassedOver(folder, *reason);
    }
    if (!reason) {
        // FEntered maps each entered folder's identity to its node, so a folder reached again by
        // another path is skipped and reported with the path where it was first entered.
        if (const auto it = FEntered.find(id); it != FEntered.end()) {
            reason = u"Same folder as %1"_s.arg(NodePath(it->second));
            FObserver.FolderPassedOver(folder, *reason);
        }
    }
    if (reason) {
        if (Logs(TLogEvent::leFolderSkipped))
            FLog->LogEvent(TLogEvent::leFolderSkipped, folder, *reason);
        return;
    }
    // The node is recorded before listing, so a folder that then fails to list still counts as
    // entered.
    const auto node = static_cast<std::int32_t>(FState.Folders.size());
    FState.Folders.push_back({parentNode, false, std::move(name), id});
    FEntered.emplace(id, node);
    FObserver.ProcessMessages();
    if (Logs(TLogEvent::leFolderScanned))
        FLog->LogEvent(TLogEvent::leFolderScanned, folder, {});
    int listError = FListing.Read(fd.get());
    // On a descriptor shortage every frame's descriptor is closed and the listing is read once
    // more.
    if (IsDescriptorShortage(listError)) {
        CloseFramesBelow(FStack.size());
        listError = FListing.Read(fd.get());
    }
    if (listError != 0) {
        FolderNotRead(folder, listError);
        return;
    }
    if (!ListFiles(folder, fd.get(), node))
        return;
    FObserver.FolderScanned(folder, FState.LastFoundIndex() + 1);
    if (!FOptions.ScanSubdirectories)
        return;
    TFrame frame;
    frame.Node = node;
    // PathLength lets WalkStack cut FPath back to this folder before appending each subfolder;
    // PathNode is the node made for this folder's files, or -1 when none was taken.
    frame.PathLength = folder.size();
    frame.PathNode = FVisitPathNode;
    for (std::size_t i = 0; i < FListing.size(); ++i)
        if (IsFolderEntry(fd.get(), FListing, i))
            frame.Subfolders.emplace_back(FListing.Name(i));
    // A folder without subfolders gets no frame, and its descriptor is not kept.
    if (frame.Subfolders.empty())
        return;
    frame.Fd = std::move(fd);
    FStack.push_back(std::move(frame));
    ++FOpenFolders;
    LimitOpenFolders();
}

// Closes the descriptors of the frames nearest the root first: those are needed again last.
void TFolderWalker::LimitOpenFolders() {
    // The top frame is never closed, since its subfolders are opened from it; FLowestOpen marks
    // where the run of closed frames ends.
    while (FOpenFolders > FMaxOpenFolders && FLowestOpen + 1 < FStack.size()) {
        TFrame& f = FStack[FLowestOpen++];
        if (f.Fd.valid()) {
            f.Fd.reset();
            --FOpenFolders;
        }
    }
}

void TFolderWalker::CloseFramesBelow(std::size_t i) {
    for (std::size_t j = 0; j < i; ++j) {
        if (FStack[j].Fd.valid()) {
            FStack[j].Fd.reset();
            --FOpenFolders;
        }
    }
    // Frames below i are now all closed, so later closing can start at i.
    FLowestOpen = std::max(FLowestOpen, i);
}

int TFolderWalker::FrameFd(std::size_t i) {
    if (FStack[i].Fd.valid())
        return FStack[i].Fd.get();
    // Finds the lowest closed frame of the run that ends at i. Frames are reopened from the
    // nearest open parent down to i, frame 0 by its absolute name, each passing its node's
    // recorded identity.
    std::size_t from = i;
    while (from > 0 && !FStack[from - 1].Fd.valid())
        --from;
    for (std::size_t k = from; k <= i; ++k) {
        const TFolderNode& n = FState.Folders[static_cast<std::size_t>(FStack[k].Node)];
        const int parentFd = k == 0 ? AT_FDCWD : FStack[k - 1].Fd.get();
        int error = 0;
        TUniqueFd fd = OpenFolderStep(parentFd, n.Name, false, &n.Id, error);
        if (!fd.valid() && IsDescriptorShortage(error) && k > 0) {
            CloseFramesBelow(k - 1); // the parent's descriptor is still needed
            fd = OpenFolderStep(parentFd, n.Name, false, &n.Id, error);
        }
        // Descriptors are never negative, so errors are encoded below -999: error 13 comes back as
        // -1013, and WalkStack reads it as -(-1013 + 1000) = 13.
        if (!fd.valid())
            return -error - 1000; // below any descriptor, and the error can be got back
        FStack[k].Fd = std::move(fd);
        ++FOpenFolders;
    }
    FLowestOpen = std::min(FLowestOpen, from);
    return FStack[i].Fd.get();
}

void TFolderWalker::WalkStack() {
    while (!FStack.empty() && !Stopped()) {
        const std::size_t top = FStack.size() - 1;
        TFrame& frame = FStack[top];
        if (frame.Next == frame.Subfolders.size()) {
            if (frame.Fd.valid())
                --FOpenFolders;
            FStack.pop_back();
            FLowestOpen = std::min(FLowestOpen, FStack.size());
            continue;
        }
        std::string name = frame.Subfolders[frame.Next++];
        // FPath may still hold a deeper folder; cutting it to the frame's length restores this
        // frame's folder.
        FPath.truncate(frame.PathLength);
        const QString folder = FPath;
        const QString text = DecodeFileName(name);
        // A hidden folder is one whose name starts with "."; it is skipped before any open.
        if (FOptions.SkipHiddenFiles && name.front() == '.') {
            if (Logs(TLogEvent::leFolderSkipped))
                FLog->LogEvent(TLogEvent::leFolderSkipped, folder + text, u"Hidden Folder"_s);
            continue;
        }
        const int parentFd = FrameFd(top);
        if (parentFd < 0) {
            FolderNotRead(folder, -(parentFd + 1000));
            // If the parent cannot be reopened, all of its remaining subfolders are abandoned.
            FStack[top].Next = FStack[top].Subfolders.size();
            continue;
        }
        int error = 0;
        TUniqueFd fd = OpenFolderStep(parentFd, name, false, nullptr, error);
        if (!fd.valid() && IsDescriptorShortage(error)) {
            CloseFramesBelow(top);
            fd = OpenFolderStep(parentFd, name, false, nullptr, error);
        }
        // The name is appended before the error check so that the error names the subfolder; the
        // next turn of the loop cuts it off again.
        FPath += text + u'/';
        if (!fd.valid()) {
            if (error != ENOENT) // gone since the listing: nothing to read
                FolderNotRead(FPath, error);
            continue;
        }
        // Visit may push a frame for the subfolder, which the loop then takes as the new top, so
        // the walk is depth first.
        Visit(std::move(fd), FStack[top].Node, std::move(name), false);
    }
    // Reached when the stack empties or a stop ends the walk; either way every descriptor is
    // closed and the counters reset for the next root.
    for (TFrame& f : FStack)
        f.Fd.reset();
    FStack.clear();
    FOpenFolders = 0;
    FLowestOpen = 0;
}

// A node per folder, holding the piece of text the folder adds to its parent's: the stack is the
// chain of the visited folder's parents, each frame's text the start of the folder's. Frames that
// have a node are those nearest the root.
std::int32_t TFolderWalker::VisitPathNode(const QString& folder) {
    // Made once per visited folder, when its first file is accepted; Visit resets it to -1.
    if (FVisitPathNode >= 0)
        return FVisitPathNode;
    std::size_t k = FStack.size();
    // Frames with nodes form a run from the root, so stepping down from the top past frames
    // without one finds the first frame that needs a node.
    while (k > 0 && FStack[k - 1].PathNode < 0)
        --k;
    const auto nodeBelow = [&](std::size_t level, qsizetype end) {
        const qsizetype start = level == 0 ? 0 : FStack[level - 1].PathLength;
        const std::int32_t parent = level == 0 ? -1 : FStack[level - 1].PathNode;
        // Each node holds only the text its folder adds: with frame 0 at "/data/" (length 6) and
        // folder "/data/a/", frame 0 gets "/data/" under parent -1 and the folder gets "a/" under
        // it.
        return FState.PathTable.AddNode(parent, QStringView(folder).sliced(start, end - start));
    };
    for (; k < FStack.size(); ++k)
        FStack[k].PathNode = nodeBelow(k, FStack[k].PathLength);
    FVisitPathNode = nodeBelow(FStack.size(), folder.size());
    return FVisitPathNode;
}

// Returns false when a stop ended the visit. Each name is decoded and each entry stated only when
// a mask takes it, and the name goes into the record: beside the records only a chunk of entries
// is held, stated ahead of their taking (on two threads when there are many).
bool TFolderWalker::ListFiles(const QString& folder, int folderFd, std::int32_t node) {
    TListedFolder listed{folder, folderFd, node};
    // Taken is needed only with several masks, so that a file matched by more than one is staged
    // once.
    if (FIncludeMasks.size() > 1)
        listed.Taken.assign(FListing.size(), false);
    std::vector<TDirEntry*> toStat;
    for (const TWildcard& mask : FIncludeMasks) {
        for (std::size_t chunk = 0; chunk < FListing.size(); chunk += StatChunk) {
            const std::size_t end = std::min(chunk + StatChunk, FListing.size());
            FPending.clear();
            // Folders and links from the listing are never candidates; DT_UNKNOWN entries pass and
            // are sorted out after their stat in AcceptEntry.
            for (std::size_t i = chunk; i < end; ++i) {
                const unsigned char type = FListing.Type(i);
                if (type == DT_DIR || type == DT_LNK)
                    continue;
                QString name = DecodeFileName(FListing.Name(i));
                if (mask.Matches(name))
                    FPending.push_back({i, std::move(name), FListing.Entry(i)});
            }
            if (Stopped())
                return false;
            toStat.clear();
            for (TPendingEntry& p : FPending)
                toStat.push_back(&p.Entry);
            // Stating of this chunk's candidates starts here, and each entry is accepted in
            // listing order after Await(k) for its stat.
            const TStatScope stating(FStatPair, folderFd, toStat);
            for (std::size_t k = 0; k < FPending.size(); ++k) {
                if (Stopped())
                    return false;
                FStatPair.Await(k);
                AcceptEntry(listed, FPending[k]);
            }
        }
    }
    return true;
}

void TFolderWalker::AcceptEntry(TListedFolder& listed, const TPendingEntry& p) {
    const TDirEntry& entry = p.Entry;
    const QString& name = p.Name;
    if (entry.StatFailed || entry.IsDirectory() || entry.IsSymlink())
        return; // vanished, or replaced by a folder or link since the listing
    // The filter runs after the stat because it needs the size and attributes; a file it rejects
    // is logged but not staged.
    if (const auto reason = FFilter.SkipReason(entry, name, listed.Folder)) {
        if (reason->IsSystemMask)
            ++FState.SystemFilesPassedOver;
        if (Logs(TLogEvent::leFileSkipped))
            FLog->LogFileEvent(TLogEvent::leFileSkipped, listed.Folder, name, reason->Text);
        return;
    }
    if (Logs(TLogEvent::leFileFound))
        FLog->LogFileEvent(
            TLogEvent::leFileFound, listed.Folder, name,
            FormatText(FSizeAndAttrPattern,
                       {SizeToText(entry.Size), u"%1"_s.arg(entry.Attr, 8, 16, QChar(u'0')).toUpper()}));
    if (!listed.Taken.empty()) {
        if (listed.Taken[p.Index])
            return; // found again by a later mask
        listed.Taken[p.Index] = true;
    }
    // A negative slot leaves the file out, as logged below.
    const int device = FState.DeviceSlot(entry.Dev, listed.Node);
    if (device < 0) {
        if (Logs(TLogEvent::leFileSkipped))
            FLog->LogFileEvent(TLogEvent::leFileSkipped, listed.Folder, name,
                               u"mounted from one file system too many"_s);
        return;
    }
    // The folder's path entry is made on its first accepted file only, so a folder with no
    // accepted file adds no path.
    if (listed.PathIndex < 0) {
        listed.PathIndex = FState.AppendPathNode(VisitPathNode(listed.Folder), listed.Node);
        FObserver.ProcessMessages();
    }
    TFileInfoType& file = FState.StageFile();
    file.Time = UnixTimeToDosDateTime(entry.MTime);
    file.MTimeNs = entry.MTimeNs;
    file.Size = entry.Size;
    file.Attr = static_cast<std::uint16_t>(entry.Attr);
    file.PathInd = listed.PathIndex;
    file.Inode = entry.Ino;
    file.OwnDevice = static_cast<std::uint8_t>(device);
    file.Links = entry.Links;
    // Tags are read only in music mode and only when a reader was given; edit() creates the tag
    // box.
    if (FTagReader && FOptions.CompareMode == TCompareMode::cmMusicTags)
        FTagReader(listed.Folder + name, file.AudioInfo.edit());
    file.Name = FNames.Make(name);
    if (FSink == nullptr && FChangeTimes == nullptr)
        return;
    const auto index = static_cast<std::size_t>(FState.LastFoundIndex());
    // DuplicateNum then holds the record's index among the found files, the same index the change
    // times and the sink use.
    file.DuplicateNum = static_cast<std::int32_t>(index);
    if (FChangeTimes != nullptr) {
        if (FChangeTimes->size() <= index)
            FChangeTimes->resize(index + 1);
        (*FChangeTimes)[index] = entry.CTimeNs;
    }
    if (FSink != nullptr)
        FSink->Accept(listed.Fd, listed.Node, index, file);
}

} // namespace kestrix
