/*
 * Replaces a file's whole content so that a reader sees either the old bytes or the new ones.
 * WriteFileAtomically first resolves symbolic links with FinalTarget. It then creates a hidden
 * temporary file beside the target, limits it to the owner, writes it with WriteAll, syncs and
 * closes it, and renames it over the target. On any failure it removes the temporary file, and
 * Fail reports the message with errno's text.
 */
#include "core/base/atomicfile.h"

#include "core/base/localtext.h"
#include "core/platform/filenames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// errno is read when Fail is called, so callers restore errno after cleanup calls that may change
// it. Fail always returns false, so callers can return its result directly.
bool Fail(QString* error, const QString& what) {
    if (error)
        *error = what + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool WriteAll(int fd, const QByteArray& content) {
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        // write may accept fewer bytes than asked, so the loop continues from where it stopped; an
        // interrupted call is retried.
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// The file a chain of symbolic links ends at, so that replacing it keeps the links (a settings
// file linked into a dotfiles folder stays linked). Gives `path` itself when it is no link.
QString FinalTarget(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    // At most 40 links are followed. A longer chain or a loop ends at the path reached by then.
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = EncodeFileName(current);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(name.constData(), target.data(), static_cast<size_t>(target.size()));
        // A target that fills the whole buffer may be cut short, so the chain stops at the current
        // link.
        if (n <= 0 || n == target.size())
            return current;
        target.truncate(n);
        const QString decoded =
            DecodeFileName(std::string_view(target.constData(), static_cast<std::size_t>(n)));
        // A relative target is resolved against the link's folder. For example, /home/u/.conf
        // pointing to "dots/conf" leads to /home/u/dots/conf.
        current = decoded.startsWith(u'/') ? decoded : QFileInfo(current).absolutePath() + u'/' + decoded;
        current = QDir::cleanPath(current);
    }
    return current;
}

} // namespace

bool WriteFileAtomically(const QString& givenPath, const QByteArray& content, QString* error,
                         RenameFunction renameStep) {
    const QString path = FinalTarget(givenPath);
    const QFileInfo info(path);
    // The temporary name is a dot-prefixed sibling, such as /a/.settings.ini.XXXXXX for
    // /a/settings.ini. Keeping it in the same folder keeps the rename on one filesystem.
    QByteArray tempName = EncodeFileName(info.absolutePath() + u"/."_s + info.fileName() + u".XXXXXX"_s);
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(error, FormatText(LocalText("CannotCreateTempFileBeside"), {path}));

    // The steps short-circuit, so a failed fchmod skips the write and the sync.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    // errno is saved so that a later close failure does not hide the first reason. A close error
    // counts only when every earlier step succeeded.
    const int savedErrno = errno;
    if (::close(fd) != 0 && ok)
        ok = false;
    else
        errno = savedErrno;
    if (!ok) {
        const int writeErrno = errno;
        ::unlink(tempName.constData());
        errno = writeErrno;
        return Fail(error, FormatText(LocalText("CannotWriteFile"), {path}));
    }

    // Without a test hook, the plain std::rename is used.
    const RenameFunction rename = renameStep ? renameStep : &std::rename;
    if (rename(tempName.constData(), EncodeFileName(info.absoluteFilePath()).constData()) != 0) {
        const int renameErrno = errno;
        ::unlink(tempName.constData());
        errno = renameErrno;
        return Fail(error, FormatText(LocalText("CannotReplaceFile"), {path}));
    }
    return true;
}

} // namespace kestrix
