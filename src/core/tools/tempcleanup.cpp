/*
 * Scans the temporary folder for entries named like this program's private folders and deletes the
 * stale ones. RemoveStaleTemporaryFolders opens the temporary folder once and checks each
 * candidate by name, then with fstatat on that descriptor. RemoveFolder opens each candidate
 * relative to the same descriptor and empties it through Names. Every lookup goes through an open
 * descriptor and refuses symbolic links, so the folder that was checked is the one whose contents
 * are unlinked.
 */
#include "core/tools/tempcleanup.h"

#include "core/platform/uniquefd.h"

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <QFile>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrix {

namespace {

// A name passes only when it is a prefix followed by exactly six characters of any kind: each
// prefix is 15 characters, so only 21-character names pass.
bool IsOurFolderName(std::string_view name) {
    for (std::string_view prefix : {std::string_view("kestrix-update-"), std::string_view("kestrix-report-")})
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
            return true;
    return false;
}

// The entries of a folder opened as `fd` (the descriptor stays open).
std::vector<std::string> Names(int fd) {
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given, and closedir closes it, so working on a
    // duplicate keeps the caller's fd open.
    const int copy = ::dup(fd);
    if (copy < 0)
        return names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(copy), ::closedir);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

// Empties and removes one folder of ours; false when anything in it is not a regular file of ours
// or could not be removed (then the folder stays).
bool RemoveFolder(int parent, const std::string& name) {
    const TUniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return false;
    bool ok = true;
    for (const std::string& entry : Names(folder.get())) {
        struct stat st {};
        // Every entry is tried even after a failure, so as much as possible is removed. A
        // subfolder, a link or a file of another owner stays, and then the final rmdir is not
        // attempted.
        if (::fstatat(folder.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || ::unlinkat(folder.get(), entry.c_str(), 0) != 0)
            ok = false;
    }
    return ok && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace

int RemoveStaleTemporaryFolders(const QString& tempDir, long minAgeSeconds) {
    const TUniqueFd temp(::open(QFile::encodeName(tempDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!temp.valid())
        return 0;
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const std::string& name : Names(temp.get())) {
        if (!IsOurFolderName(name))
            continue;
        struct stat st {};
        // Group and other permission bits must all be clear. With minAgeSeconds at 600, a folder
        // changed 300 seconds ago is skipped.
        if (::fstatat(temp.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 || now - st.st_mtime < minAgeSeconds)
            continue;
        if (RemoveFolder(temp.get(), name))
            ++removed;
    }
    return removed;
}

} // namespace kestrix
