/*
 * Parses language files made of key=value lines in sections: a header section giving the language
 * ID and name, a constants section, and any number of other sections of properties. Values are
 * unescaped as they are read, and EscapeLanguageText is the inverse for writing. A file is
 * accepted only when it has a valid ID and a name.
 */
#include "core/base/languagefile.h"

#include "core/base/boundedfile.h"

#include <QStringDecoder>

namespace kestrix {

using namespace Qt::StringLiterals;

QString UnescapeLanguageText(QStringView value) {
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            text += c;
            continue;
        }
        switch (value[++i].unicode()) {
        case u'n':
            text += u'\n';
            break;
        case u'r':
            text += u'\r';
            break;
        case u't':
            text += u'\t';
            break;
        case u'\\':
            text += u'\\';
            break;
        default: // an unknown escape stays as written
            // Both characters are kept, so "\q" stays "\q" and text with stray backslashes
            // survives.
            text += c;
            text += value[i];
        }
    }
    return text;
}

QString EscapeLanguageText(const QString& text) {
    QString value;
    value.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\n':
            value += u"\\n"_s;
            break;
        case u'\r':
            value += u"\\r"_s;
            break;
        case u'\t':
            value += u"\\t"_s;
            break;
        case u'\\':
            value += u"\\\\"_s;
            break;
        default:
            value += c;
        }
    }
    return value;
}

std::optional<TLanguageFile> ParseLanguageFile(const QString& text) {
    TLanguageFile file;
    QString section;
    bool idOk = false;
    for (QStringView line : SplitLines(QStringView(text))) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.sliced(1, trimmed.size() - 2).trimmed().toString();
            continue;
        }
        // The key is cut from the untrimmed line and values are not trimmed, so spaces around a
        // constant's text are kept.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.first(eq).trimmed().toString();
        const QString value = UnescapeLanguageText(line.sliced(eq + 1));
        if (section.compare(QStringView(LanguageHeaderSection), Qt::CaseInsensitive) == 0) {
            if (key.compare(u"ID"_s, Qt::CaseInsensitive) == 0) {
                const QString id = value.trimmed();
                // The ID may be hex with 0x or decimal: "0x0407" and "1031" give the same ID.
                file.LangID = id.startsWith(u"0x"_s, Qt::CaseInsensitive) ? id.sliced(2).toInt(&idOk, 16)
                                                                          : id.toInt(&idOk, 10);
            } else if (key.compare(u"Name"_s, Qt::CaseInsensitive) == 0) {
                file.Name = value.trimmed();
            }
        } else if (section.compare(QStringView(LanguageConstantsSection), Qt::CaseInsensitive) == 0) {
            file.Constants.insert(key, value);
        } else if (!section.isEmpty()) {
            file.Properties[section].insert(key, value);
        }
    }
    // idOk stays false when there is no ID line, so a file without one is rejected; the ID must
    // also lie between 1 and 0xFFFF.
    if (!idOk || file.LangID < 1 || file.LangID > 0xFFFF || file.Name.isEmpty())
        return std::nullopt;
    return file;
}

std::optional<TLanguageFile> ReadLanguageFile(const QString& path) {
    const TFileRead read = ReadRegularFile(path, SettingsFileCap);
    // Any read failure, a missing file included, gives no language.
    if (!read.Ok())
        return std::nullopt;
    // A file saved by an editor in Latin-1 is read as Latin-1 rather than as replacement characters.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(read.Bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(read.Bytes);
    auto file = ParseLanguageFile(text);
    // FileName is set only on success and holds the path as given.
    if (file)
        file->FileName = path;
    return file;
}

} // namespace kestrix
