// Qt's image readers of the formats the picture mode enables, fed through the program's decoder
// and fingerprints as a search feeds them a file.
#include "core/compare/picturehash.h"
#include "imaging/qtpicturedecoder.h"

#include <cstdint>
#include <cstdlib>
#include <QBuffer>
#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The readers of JPEG, GIF, WebP and TIFF are plugins, found through the application object.
    static int argc = 1;
    static char name[] = "kestrix_fuzz_pictures";
    static char* argv[] = {name, nullptr};
    static const QCoreApplication app(argc, argv);
    static const kestrix::TQtPictureDecoder decoder;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        std::abort();
    kestrix::TDecodedPicture picture;
    QString reason;
    if (!decoder.Decode(buffer, picture, reason))
        return 0;
    if (picture.Width <= 0 || picture.Height <= 0 ||
        picture.Grey.Pixels.size() != std::size_t(picture.Grey.Width) * picture.Grey.Height)
        std::abort();
    (void)kestrix::DctHash(picture.Grey);
    (void)kestrix::GradientHash(picture.Grey);
    return 0;
}
