#include "core/tools/installerfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QByteArray>
#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

QString SystemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

TInstallerFile::~TInstallerFile() {
    if (!FKeep)
        Remove();
}

QString TInstallerFile::Create(const QString& fileName) {
    Remove();
    FError.clear();
    if (fileName.isEmpty() || fileName.contains(u'/'))
        return FError = u"The download address names no file."_s;
    QByteArray folder = QFile::encodeName(QDir::tempPath() + u"/kestrix-update-XXXXXX"_s);
    if (!mkdtemp(folder.data())) // mode 0700
        return FError = u"The download folder cannot be created: %1"_s.arg(SystemError(errno));
    FFolder = QFile::decodeName(folder);
    FPath = FFolder + u'/' + fileName;
    FFd.reset(open(QFile::encodeName(FPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0600));
    if (!FFd.valid()) {
        FError = u"The file %1 cannot be created: %2"_s.arg(FPath, SystemError(errno));
        Remove();
        return FError;
    }
    return {};
}

bool TInstallerFile::Append(const char* data, qint64 length) {
    while (length > 0) {
        const ssize_t written = write(FFd.get(), data, static_cast<std::size_t>(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            FError = u"The file %1 cannot be written: %2"_s.arg(FPath, SystemError(errno));
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

bool TInstallerFile::Close() {
    if (!FFd.valid())
        return FError.isEmpty();
    // fsync reports any write the kernel could not complete; after it, closing cannot lose data.
    const bool synced = fsync(FFd.get()) == 0;
    const int syncError = errno;
    FFd.reset();
    if (!synced) {
        FError = u"The file %1 cannot be written: %2"_s.arg(FPath, SystemError(syncError));
        return false;
    }
    return true;
}

void TInstallerFile::Remove() {
    FFd.reset();
    if (!FPath.isEmpty())
        unlink(QFile::encodeName(FPath).constData());
    if (!FFolder.isEmpty())
        rmdir(QFile::encodeName(FFolder).constData());
    FPath.clear();
    FFolder.clear();
}

} // namespace kestrix
