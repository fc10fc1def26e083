#pragma once

#include "core/compare/picturehash.h"

#include <QString>

class QIODevice;

namespace kestrix {

// A picture as the fingerprints need it: small and grey, turned upright, with the size in pixels
// that the whole picture has upright.
struct TDecodedPicture {
    int Width = 0;
    int Height = 0;
    TGreyImage Grey;
};

// Decodes pictures for the picture mode. The engine reads only Qt Core; a front end hands the
// search a decoder built on an image library. Decode is called from several threads at once.
class TPictureDecoder {
public:
    virtual ~TPictureDecoder() = default;
    // False with a reason when the data is no picture the decoder reads, is broken, or would need
    // more memory than the decoder allows.
    virtual bool Decode(QIODevice& device, TDecodedPicture& picture, QString& reason) const = 0;
};

} // namespace kestrix
