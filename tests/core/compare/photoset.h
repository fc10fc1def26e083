#pragma once

#include "contentfixture.h"

#include <QString>
#include <QStringList>

namespace kestrix::test {

// Photographs of the Debian package mate-backgrounds (scripts/setup.sh installs it): real camera
// pictures of different subjects.
inline const QString PhotoFolder = QStringLiteral("/usr/share/backgrounds/mate/nature/");

// The base names of the photographs there, sorted; none when the package is missing.
QStringList PhotoNames();

// Runs ImageMagick's convert with args: empty when it succeeded, else what went wrong.
QString Magick(const QStringList& args);

// Puts an EXIF block holding only the orientation after the start marker of a JPEG file, as a
// camera that stores pictures unturned writes it. Empty when it succeeded.
QString SetExifOrientation(const QString& path, int orientation);

// A search in picture mode with the program's decoder, as the front ends run it.
void SearchPictures(ContentRun& run, const QStringList& roots, const QString& root, int similarity,
                    int threads = 2);

} // namespace kestrix::test
