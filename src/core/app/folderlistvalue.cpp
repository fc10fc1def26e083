/*
 * Converts a folder list to and from the hexadecimal text the settings keep. Encoding puts each
 * folder on its own CR LF line after a UTF-8 byte-order mark, then writes the bytes as upper-case
 * hex. For example, ["C:\a"] becomes "EFBBBF433A5C610D0A". Decoding checks the hex, picks the text
 * encoding, drops the mark and splits the text into lines.
 */
#include "app/folderlistvalue.h"

#include <QByteArray>
#include <QStringDecoder>

namespace kestrix {

using namespace Qt::StringLiterals;

QString EncodeFolderListValue(const QStringList& folders) {
    if (folders.isEmpty())
        return {};
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& folder : folders)
        bytes += folder.toUtf8() + "\r\n";
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QStringList DecodeFolderListValue(const QString& value) {
    const QString hex = value.trimmed();
    // An odd count of digits cannot form whole bytes, so the value gives an empty list.
    if (hex.size() % 2 != 0)
        return {};
    for (QChar c : hex)
        if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F'))
            return {};
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());

    QString text;
    // encodingForData is trusted only when one of the three marks is really present at the start.
    if (auto bom = QStringConverter::encodingForData(bytes);
        bom &&
        (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))) {
        QStringDecoder decoder(*bom);
        text = decoder.decode(bytes);
    } else {
        // Stateless decoding lets hasError show whether any part of the bytes was invalid UTF-8.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QStringList folders;
    // Splitting at LF and then chopping a CR accepts both CR LF and bare LF. The empty piece after
    // the final line break is dropped.
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            folders << line.toString();
    }
    return folders;
}

} // namespace kestrix
