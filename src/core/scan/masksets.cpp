/*
 * Handles mask sets stored as lines of the form "description | masks", where the mask part follows
 * the last bar. The list is loaded from a settings file, read as UTF-8 with a Latin-1 fallback,
 * then repaired against the built-in defaults and saved atomically. JoinMaskParts joins the mask
 * parts with "|", which ParseIncludeMasks also treats as a separator.
 */
#include "core/scan/masksets.h"

#include "core/base/atomicfile.h"
#include "core/base/boundedfile.h"

#include <QFile>
#include <QStringDecoder>
#include <string_view>

namespace kestrix {

using namespace Qt::StringLiterals;

// Cutting at the last bar keeps a description that contains bars whole, so "A | B | *.X" gives
// "*.X". A line without a bar gives nothing.
QString MaskOfLine(const QString& line) {
    const qsizetype bar = line.lastIndexOf(u'|');
    if (bar < 0)
        return {};
    return line.sliced(bar + 1).trimmed();
}

// A line that starts or ends with a bar has no description. "Text Files | *.TXT" gives "Text
// Files".
QString DescriptionOfLine(const QString& line) {
    const qsizetype bar = line.lastIndexOf(u'|');
    if (bar < 0 || line.startsWith(u'|') || line.endsWith(u'|'))
        return {};
    return line.first(bar).trimmed();
}

// The function-local static is built on the first call and shared by every caller afterwards.
const QStringList& DefaultMaskLines() {
    static const QStringList lines{
        u"Adobe Acrobat Files | *.PDF"_s,
        u"Archive Files | *.7Z;*.ACE;*.ALZ;*.ARC;*.ARJ;*.BZ2;*.BZ2;*.CAB;*.JAR;*.LZH;*.PAK;*.RAR;*.AT3;*.TGZ;"
        "*.TAR;*.GZ;*.UHA;*.ZIP"_s,
        u"Photo Images | "
        u"*.BMP;*.GIF;*.ICO;*.JNG;*.JPG;*.JPEG;*.JPE;*.JP2;*.JPC;*.J2K;*.PNG;*.TIF;*.TIFF;*.EPS;"
        "*.CLP;*.CRW;*.CR2;*.DCX;*.EXR;*.KDC;*.PCX;*.PSD;*.RAW;*.SFW;*.WMF"_s,
        u"Music Files | *.M4A;*.MP4;*.M4P;*.AAC;*.AIFF;*.APE;*.AU;*.FLAC;*.MID;*.MP3;*.OGG;*.RAW;*.WAV;*.WMA"_s,
        u"MS Office Files | "
        u"*.MDB;*.ADP;*.MDA;*.MDE;*.ADE;*.XL;*.XLA;*.XLS*;*.XLT;*.XLM;*.XLC;*.XLW;*.PPS;*.PPT*;"
        "*.DOC*;*.WRI"_s,
        u"Open Office Files | *.ODT;*.ODS;*.ODG;*.ODP;*.ODM;*.ODF"_s,
        u"Text Files | *.TXT;*.RTF"_s,
        u"Web Files | *.ASP;*.CSS;*.HTML;*.HTM;*.PHP;*.XHTML;*.JS"_s,
        u"Video Files | *.3GP;*.SWF;*.FLA;*.FLV;*.MKV;*.MPEG;*.MPG;*.M1V;*.MP2;*.MPA;*.MPE;*.MOV;*.AVI;*.WMV;"
        "*.DIVX"_s,
    };
    return lines;
}

const QStringList& MusicMaskLines() {
    static const QStringList lines{
        u"MPEG Audio Layer II | *.MP2"_s,
        u"MPEG Audio Layer III | *.MP3"_s,
        u"mp3PRO | *.MP3PRO"_s,
        u"Windows Media Audio | *.WMA"_s,
        u"Ogg Vorbis | *.OGG"_s,
        u"Free Lossless Audio Codec | *.FLAC"_s,
        u"Real Media | *.RM"_s,
        u"Real Audio | *.RA"_s,
        u"MPEG-4 | *.MP4"_s,
        u"iTunes | *.M4A"_s,
    };
    return lines;
}

bool HasForbiddenMaskChar(QStringView mask) {
    for (QChar c : mask)
        if (QStringView(ForbiddenMaskChars).contains(c))
            return true;
    return false;
}

QString ForbiddenMaskCharsText() {
    QStringList chars;
    for (const char16_t c : std::u16string_view(ForbiddenMaskChars))
        chars << QString(QChar(c));
    return chars.join(u' ');
}

void RepairMaskList(QStringList& lines) {
    // Older versions stored a mask added without a description as a bare "*.XYZ".
    for (QString& line : lines)
        if (!line.contains(u'|') && !line.trimmed().isEmpty())
            line = line.trimmed() + u" | "_s + line.trimmed();
    // A default counts as present when any line starts with its text up to and including the bar.
    // A user's edited masks under the same description are therefore kept rather than doubled.
    for (const QString& def : DefaultMaskLines()) {
        const QString prefix = def.first(def.indexOf(u'|') + 1);
        const bool present =
            std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.startsWith(prefix); });
        if (!present)
            lines << def;
    }
    // Walking backwards keeps removeAt from shifting unvisited lines. This pass also checks
    // defaults that were just appended.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString mask = MaskOfLine(lines[i]);
        if (mask == u"*.*"_s || HasForbiddenMaskChar(mask))
            lines.removeAt(i);
    }
}

QStringList LoadMaskList(const QString& path, QString* error) {
    QStringList lines;
    const TFileRead read = ReadRegularFile(path, SettingsFileCap);
    if (read.Ok()) {
        // The whole file is decoded at once. A single invalid sequence makes it fall back to
        // Latin-1, one character per byte.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(read.Bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(read.Bytes);
        // Blank lines are dropped, and other lines are kept untrimmed.
        for (QStringView line : SplitLines(QStringView(text)))
            if (!line.trimmed().isEmpty())
                lines << line.toString();
    }
    // The read's error text is passed out whether or not the read worked. A failed read still
    // yields the default lines through the repair step.
    if (error)
        *error = read.Error;
    RepairMaskList(lines);
    return lines;
}

bool SaveMaskList(const QString& path, const QStringList& lines, QString* error) {
    QByteArray bytes;
    // Lines whose mask is "*.*" are never written, and every written line ends with a line break.
    for (const QString& line : lines)
        if (MaskOfLine(line) != u"*.*"_s)
            bytes += line.toUtf8() + '\n';
    return WriteFileAtomically(path, bytes, error);
}

QString JoinMaskParts(const QStringList& lines) {
    QStringList parts;
    for (const QString& line : lines)
        parts << MaskOfLine(line);
    return parts.join(u'|');
}

} // namespace kestrix
