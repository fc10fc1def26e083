#include "gui/results/picturedecode.h"

#include "core/platform/filenames.h"
#include "core/results/resultmenu.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QImageReader>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::gui {

namespace {

// Opens without following a link and without blocking on a FIFO; only a regular file is kept.
int OpenRegularFile(const QString& path, QString& error) {
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1; // not a picture
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

QString Suffix(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    return dot > slash ? path.mid(dot + 1).toLower() : QString();
}

} // namespace

TDecodedPicture DecodePicture(const QString& path) {
    TDecodedPicture picture;
    const int fd = OpenRegularFile(path, picture.Error);
    if (fd < 0)
        return picture;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        picture.Error = file.errorString();
        return picture;
    }
    QImageReader reader(&file, Suffix(path).toLatin1());
    reader.setAutoDetectImageFormat(false); // the extension decides, as for the menu
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > MaxPreviewSide)
        reader.setScaledSize(stored.scaled(MaxPreviewSide, MaxPreviewSide, Qt::KeepAspectRatio));
    QImage image;
    if (!reader.read(&image))
        return picture;
    const QSize full = stored.isValid() ? stored : image.size();
    picture.FullSize =
        (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0 ? full.transposed() : full;
    picture.Image = std::move(image);
    return picture;
}

QImage DecodeThumbnail(const QString& path, int side) {
    QString error;
    const int fd = OpenRegularFile(path, error);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && (stored.width() > side || stored.height() > side)) {
        // The stored size is the unturned one; a quarter turn keeps the longer side the same.
        reader.setScaledSize(stored.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image;
    if (!reader.read(&image))
        return {};
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QStringList PreviewExtensions() {
    QStringList extensions = BasicPreviewExtensions();
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    for (const QString& extension : OptionalPreviewExtensions())
        if (readable.contains(extension.toLatin1()))
            extensions << extension;
    return extensions;
}

} // namespace kestrix::gui
