#include "core/actions/removeempty.h"

#include "core/platform/filenames.h"
#include "core/platform/safefs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::actions {

namespace {

// Whether the open folder holds nothing but "." and "..".
bool IsEmptyFolder(int parent, const QByteArray& name) {
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    bool empty = true;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view n(entry->d_name);
        if (n != "." && n != "..") {
            empty = false;
            break;
        }
    }
    const bool listed = errno == 0;
    ::closedir(dir);
    return empty && listed;
}

} // namespace

int RemoveEmptyFolders(const ScanState& state, bool /*skipSysFolders*/) {
    int removed = 0;
    for (auto i = static_cast<std::int32_t>(state.PathTable.size()) - 1; i >= 0; --i) {
        const QByteArray path = EncodeFileName(state.PathTable[static_cast<std::size_t>(i)]);
        const auto [folder, name] = platform::SplitPath(path.endsWith('/') ? path.chopped(1) : path);
        if (name.isEmpty())
            continue;
        TFileId seen;
        if (const std::int32_t node = state.FolderOf(i); node >= 0)
            seen = state.Folders[static_cast<std::size_t>(node)].Id;
        // With the walk's identity the folder is opened by its path as the walk did (a root given
        // through a link works) and must still be that folder; otherwise no link is followed.
        const TUniqueFd parent =
            seen.Ino != 0 ? TUniqueFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
                          : platform::OpenFolderNoFollow(folder);
        struct stat st {};
        if (!parent.valid() || ::fstatat(parent.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0)
            continue;
        if (seen.Ino != 0 && (seen.Dev != st.st_dev || seen.Ino != st.st_ino))
            continue;
        if (IsEmptyFolder(parent.get(), name) &&
            ::unlinkat(parent.get(), name.constData(), AT_REMOVEDIR) == 0)
            ++removed;
    }
    return removed;
}

} // namespace kestrix::actions
