#include "core/scan/listentries.h"

#include "core/platform/direntries.h"
#include "core/platform/dostime.h"
#include "core/platform/filenames.h"
#include "core/platform/quoting.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <vector>

namespace kestrix {

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A piece of a long folder's path and the folder it leads to.
struct TPathPiece {
    std::string Name;
    TFileId Id;
};

// Opens a folder as open(2) would, links followed, but a piece shorter than PATH_MAX at a time from
// the folder reached so far: the walk finds and writes longer paths, and a list of them must load.
// The pieces of a long path are recorded, so that the comparison reopens the folder the same way.
TUniqueFd OpenListedFolder(const QByteArray& folder, std::vector<TPathPiece>& pieces) {
    pieces.clear();
    if (folder.size() < PATH_MAX)
        return TUniqueFd(::open(folder.constData(), FolderFlags));
    TUniqueFd dir;
    qsizetype start = 0;
    while (start < folder.size()) {
        qsizetype end = folder.size();
        if (end - start >= PATH_MAX)
            end = folder.lastIndexOf('/', start + PATH_MAX - 1);
        if (end <= start) {
            errno = ENAMETOOLONG;
            return {};
        }
        const QByteArray piece = folder.mid(start, end - start);
        TUniqueFd next(::openat(dir.valid() ? dir.get() : AT_FDCWD, piece.constData(), FolderFlags));
        TPathPiece& recorded = pieces.emplace_back(TPathPiece{piece.toStdString(), {}});
        if (!next.valid() || !IdentityOf(next.get(), recorded.Id))
            return {};
        dir = std::move(next);
        start = end + 1;
        while (start < folder.size() && folder[start] == '/')
            ++start; // "a//b": the next piece must not read as an absolute path
    }
    return dir;
}

} // namespace

QString ListLineText(const QByteArray& line) {
    const QString text = DecodeFileName(line.toStdString());
    if (text.startsWith(u'\'') || text.startsWith(u"$'")) {
        if (const std::optional<QString> quoted = UnquoteName(text); quoted && quoted->startsWith(u'/'))
            return *quoted;
    }
    return text;
}

TFileInfoType* TListedFiles::Take(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || slash + 1 == path.size())
        return nullptr;
    const QString folderText = path.left(slash + 1);
    QByteArray folder = EncodeFileName(folderText);
    if (folder.size() > 1)
        folder.chop(1);
    // Links in the folder part are the user's own words and are followed; the file is not.
    std::vector<TPathPiece> pieces;
    TUniqueFd fd = OpenListedFolder(folder, pieces);
    if (!fd.valid()) {
        if (!MeansChanged(errno))
            FState.Errors.Add(TScanError::TKind::FolderNotRead, folderText, ErrorText(errno));
        return nullptr;
    }
    TFileId id;
    if (!IdentityOf(fd.get(), id) || (FSpecial != nullptr && FSpecial->IsPseudoFileSystem(fd.get(), id.Dev)))
        return nullptr;
    TDirEntry entry;
    entry.RawName = EncodeFileName(path.mid(slash + 1)).toStdString();
    StatEntry(fd.get(), entry);
    if (entry.StatFailed || entry.Type != DT_REG)
        return nullptr; // missing, or not a regular file
    auto [it, isNew] = FPathIndex.try_emplace(id, -1);
    if (isNew) {
        std::int32_t node = -1;
        if (pieces.empty())
            pieces.push_back({folder.toStdString(), id});
        for (TPathPiece& piece : pieces) { // the root piece follows links as the user's path did
            FState.Folders.push_back({node, node < 0, std::move(piece.Name), piece.Id});
            node = static_cast<std::int32_t>(FState.Folders.size()) - 1;
        }
        it->second = FState.AppendPath(folderText, node);
    }
    if (!FTaken.emplace(it->second, entry.RawName).second)
        return nullptr;
    TFileInfoType& file = FState.AppendFile();
    file.Time = UnixTimeToDosDateTime(entry.MTime);
    file.MTimeNs = entry.MTimeNs;
    file.Size = entry.Size;
    file.Attr = static_cast<std::uint16_t>(entry.Attr);
    file.Name = path.mid(slash + 1);
    file.PathInd = it->second;
    file.Inode = entry.Ino;
    file.Links = entry.Links;
    return &file;
}

} // namespace kestrix
