/*
 * Turns a list of folder names into one hex string for the settings file, and back. Encoding joins
 * the raw bytes of each name after a UTF-8 byte-order mark, ending each name with CR LF or NUL.
 * Decoding also accepts text without that mark: UTF-16 with its own mark, or plain UTF-8 or
 * Latin-1 lines.
 */
#include "core/base/folderlistvalue.h"

#include "core/base/boundedfile.h"
#include "core/platform/filenames.h"

#include <algorithm>
#include <QByteArray>
#include <QStringDecoder>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool HoldsLineBreak(const QStringList& folders) {
    return std::any_of(folders.cbegin(), folders.cend(),
                       [](const QString& f) { return f.contains(u'\n') || f.contains(u'\r'); });
}

QStringList NonEmpty(const QList<QString>& lines) {
    QStringList folders;
    for (const QString& line : lines)
        if (!line.isEmpty())
            folders << line;
    return folders;
}

} // namespace

QString EncodeFolderListValue(const QStringList& folders) {
    if (folders.isEmpty())
        return {};
    // A folder name may hold a line break but never a NUL: such a list ends each name with NUL.
    const QByteArray end = HoldsLineBreak(folders) ? QByteArray(1, '\0') : QByteArray("\r\n");
    QByteArray bytes = Utf8Bom;
    for (const QString& folder : folders)
        bytes += EncodeFileName(folder) + end;
    // Example: a single name whose bytes are 2F 61 gives "EFBBBF2F610D0A".
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QStringList DecodeFolderListValue(const QString& value) {
    const QString hex = value.trimmed();
    // An odd length or any non-hex character rejects the whole value rather than decoding part of
    // it.
    if (hex.size() % 2 != 0)
        return {};
    for (QChar c : hex)
        if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F'))
            return {};
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());

    if (bytes.startsWith(Utf8Bom)) {
        // The names' own bytes: what is no UTF-8 comes back as the same bytes.
        const QByteArrayView body = QByteArrayView(bytes).sliced(Utf8Bom.size());
        QStringList names;
        // A NUL anywhere means the NUL-ended form. NonEmpty drops the empty piece after the last
        // NUL, and likewise the empty line after the final CR LF below.
        if (body.contains('\0')) {
            for (const QByteArray& name : body.toByteArray().split('\0'))
                names << DecodeFileName(name.toStdString());
        } else {
            for (const QByteArrayView name : SplitLines(body))
                names << DecodeFileName(std::string_view(name.data(), static_cast<std::size_t>(name.size())));
        }
        return NonEmpty(names);
    }
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(*QStringConverter::encodingForData(bytes));
        text = decoder.decode(bytes);
    } else {
        // Stateless decoding reports invalid UTF-8 through hasError, which selects Latin-1 so
        // every byte still becomes a character.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
    }
    // A leading U+FEFF left in the decoded text is removed so it does not start the first name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines;
    for (const QStringView line : SplitLines(QStringView(text)))
        lines << line.toString();
    return NonEmpty(lines);
}

} // namespace kestrix
