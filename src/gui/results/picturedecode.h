#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace kestrix::gui {

// A picture as the preview shows it: upright (EXIF orientation applied), at most
// MaxPreviewSide pixels on its longer side, with the full size of the picture for the label.
struct TDecodedPicture {
    QImage Image;         // null when the file is not a picture of the type its extension names
    QSize FullSize{0, 0}; // 0 × 0 then
    QString Error;        // the system's text when the file could not be opened at all
};

inline constexpr int MaxPreviewSide = 3000;

// Reads a regular file without following a link; the type comes from the extension. Runs on any
// thread.
TDecodedPicture DecodePicture(const QString& path);

// A small picture of a file for the result list: upright, at most `side` pixels on its longer
// side, read at a reduced scale where the format allows; the type comes from the content. Null
// when the file is no picture. Runs on any thread.
QImage DecodeThumbnail(const QString& path, int side);

// The extensions (lower case, no period) the preview offers on this system: bmp, jpg, jpeg, and
// png, gif, webp, tif, tiff where an image reader for them is installed.
QStringList PreviewExtensions();

} // namespace kestrix::gui
