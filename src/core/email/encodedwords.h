#pragma once

#include <QByteArrayView>
#include <QString>

namespace kestrix::email {

// Bytes in a named charset as text. A missing, UTF-8 or unknown charset: UTF-8 when valid, else
// Latin-1. Bytes the charset cannot convert become U+FFFD; nothing after them is lost.
QString CharsetToText(QByteArrayView bytes, QByteArrayView charset);

// Header text with RFC 2047 encoded-words. Each word is decoded on its own (B or Q); the white
// space between two adjacent words is dropped, and adjacent words of one charset are converted
// together, so a character split over two words stays whole. Other bytes: UTF-8, else Latin-1.
// A NUL becomes U+FFFD, so nothing after it is lost.
QString DecodeHeaderText(QByteArrayView raw);

// What earlier calls over one text learnt: no "?=" lies in [From, Until) before white space, so a
// hostile run of openings without an end costs one pass, not one per opening.
struct TUnclosedRun {
    qsizetype From = 0;
    qsizetype Until = 0;
};

// Length of the well-formed encoded-word that starts at raw[at], or 0.
qsizetype EncodedWordLength(QByteArrayView raw, qsizetype at, TUnclosedRun& unclosed);

} // namespace kestrix::email
