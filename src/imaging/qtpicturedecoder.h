#pragma once

#include "core/compare/picturedecoder.h"

#include <QByteArrayList>

namespace kestrix {

// Decodes pictures with Qt's image readers (Qt Gui, no window needed): only the formats listed
// are read, JPEG straight at a reduced scale (the reader's scaled size lets libjpeg skip most of
// the work), turned by the EXIF orientation, and never with more memory than the readers'
// allocation limit; a picture past it counts as not read.
class TQtPictureDecoder final : public TPictureDecoder {
public:
    // The readers' allocation limit is one for the whole process: the last decoder made sets it.
    explicit TQtPictureDecoder(int allocationLimitMB = DefaultAllocationLimitMB);

    bool Decode(QIODevice& device, TDecodedPicture& picture, QString& reason) const override;

    // The formats read (Qt's names) of those the program enables, by the readers installed.
    static QByteArrayList ReadableFormats();

    static constexpr int DefaultAllocationLimitMB = 256;
    // The longer side of the grey picture handed to the fingerprints.
    static constexpr int GreySide = 128;
};

} // namespace kestrix
