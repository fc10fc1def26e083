#include "scan/listentries.h"

#include "platform/direntries.h"
#include "platform/dostime.h"
#include "platform/filenames.h"

#include <dirent.h>
#include <fcntl.h>

namespace kestrix {

TFileInfoType* TListedFiles::Take(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || slash + 1 == path.size())
        return nullptr;
    const QString folderText = path.left(slash + 1);
    QByteArray folder = EncodeFileName(folderText);
    if (folder.size() > 1)
        folder.chop(1);
    // Links in the folder part are the user's own words and are followed; the file is not.
    TUniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
        const auto node = static_cast<std::int32_t>(FState.Folders.size());
        FState.Folders.push_back({-1, true, folder.toStdString(), id});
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
