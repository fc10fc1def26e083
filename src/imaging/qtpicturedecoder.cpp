/*
 * Turns a picture read from a device into a small greyscale copy using Qt's image readers, and
 * reports the picture's full size after the EXIF turn. Decode asks the reader for the format and
 * stored size first. It lets the reader scale while decoding when it can and scales afterwards
 * otherwise, then copies the grey rows into the caller's picture. Every failure returns false with
 * a reason.
 */
#include "imaging/qtpicturedecoder.h"

#include <algorithm>
#include <cstring>
#include <QImage>
#include <QImageReader>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// What the program enables: the formats of photographs and of pictures saved from them. Others a
// plugin may offer (SVG, TGA, icons…) are not fed to their readers.
const QByteArrayList EnabledFormats{"jpeg", "png", "webp", "tiff", "gif", "bmp", "heif", "heic", "avif"};

// The size to decode at: the longer side GreySide at most, the shape kept.
QSize DecodeSize(QSize stored) {
    const int longer = std::max(stored.width(), stored.height());
    if (longer <= TQtPictureDecoder::GreySide)
        return stored;
    // For a 4000×3000 picture the scale is 128/4000, giving 128×96; a 10000×20 strip gives 128×1,
    // since its 0.256 rounds to 0 and the floor of 1 applies.
    const double scale = static_cast<double>(TQtPictureDecoder::GreySide) / longer;
    return {std::max(1, static_cast<int>(stored.width() * scale + 0.5)),
            std::max(1, static_cast<int>(stored.height() * scale + 0.5))};
}

} // namespace

TQtPictureDecoder::TQtPictureDecoder(int allocationLimitMB) {
    QImageReader::setAllocationLimit(allocationLimitMB);
}

QByteArrayList TQtPictureDecoder::ReadableFormats() {
    const QList<QByteArray> installed = QImageReader::supportedImageFormats();
    QByteArrayList formats;
    // Kept in the order of EnabledFormats, not that of the readers installed.
    for (const QByteArray& f : EnabledFormats)
        if (installed.contains(f))
            formats << f;
    return formats;
}

bool TQtPictureDecoder::Decode(QIODevice& device, TDecodedPicture& picture, QString& reason) const {
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !EnabledFormats.contains(format)) {
        reason = format.isEmpty() ? u"no picture format recognised"_s
                                  : u"format %1 is not read"_s.arg(QString::fromLatin1(format));
        return false;
    }
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) {
        reason = reader.errorString();
        return false;
    }
    if (reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(DecodeSize(stored));
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        reason = reader.errorString();
        return false;
    }
    // Readers that cannot scale while decoding gave the whole picture.
    if (std::max(image.width(), image.height()) > GreySide)
        image = image.scaled(DecodeSize(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.convertTo(QImage::Format_Grayscale8);
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // reader.size() is the size before the EXIF turn, so a picture stored 4000×3000 with a 90°
    // turn is reported as 3000×4000; the grey image was already turned by autoTransform.
    picture.Width = turned ? stored.height() : stored.width();
    picture.Height = turned ? stored.width() : stored.height();
    TGreyImage& grey = picture.Grey;
    grey.Width = image.width();
    grey.Height = image.height();
    grey.Pixels.resize(static_cast<std::size_t>(grey.Width) * grey.Height);
    // Copied row by row because QImage pads each scan line to a multiple of four bytes: a
    // 127-pixel-wide grey image has 128-byte lines, while Pixels holds them packed.
    for (int y = 0; y < grey.Height; ++y)
        std::memcpy(grey.Pixels.data() + static_cast<std::size_t>(y) * grey.Width, image.constScanLine(y),
                    static_cast<std::size_t>(grey.Width));
    return true;
}

} // namespace kestrix
