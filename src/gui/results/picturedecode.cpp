#include "gui/results/picturedecode.h"

#include "core/platform/filenames.h"
#include "core/results/resultmenu.h"

#include <algorithm>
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

// Reads `path` upright and at most `side` pixels on its longer side (scaled while decoding where
// the format allows); the type comes from the extension or from the content.
TDecodedPicture ReadBounded(const QString& path, int side, bool byExtension) {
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
    QImageReader reader(&file, byExtension ? Suffix(path).toLatin1() : QByteArray());
    reader.setAutoDetectImageFormat(!byExtension);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // The stored size is the unturned one; a quarter turn keeps the longer side the same.
    if (stored.isValid() && std::max(stored.width(), stored.height()) > side)
        reader.setScaledSize(stored.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image;
    if (!reader.read(&image))
        return picture;
    const QSize full = stored.isValid() ? stored : image.size();
    picture.FullSize =
        (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0 ? full.transposed() : full;
    picture.Image = std::move(image);
    return picture;
}

} // namespace

TDecodedPicture DecodePicture(const QString& path) {
    return ReadBounded(path, MaxPreviewSide, true); // the extension decides, as for the menu
}

QImage DecodeThumbnail(const QString& path, int side) {
    QImage image = ReadBounded(path, side, false).Image;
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
