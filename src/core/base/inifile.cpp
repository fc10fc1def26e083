/*
 * Keeps a whole INI file as ordered sections of lines, and each line remembers its original text,
 * so a load and save round trip reproduces untouched lines. FromBytes decodes and splits the text.
 * Lookups compare section and key names without regard to case. Setters replace the value and
 * clear the original text, so only changed lines are rewritten as key=value, and ToBytes writes
 * UTF-16 LE. Load and Save wrap these with a capped read and an atomic write.
 */
#include "core/base/inifile.h"

#include "core/base/boundedfile.h"

#include <cmath>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

QString DecodeText(const QByteArray& bytes) {
    // Only a byte-order mark selects UTF-16 or UTF-8 this way; without one, invalid UTF-8 falls
    // back to Latin-1, which maps every byte.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF")) {
        auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

TIniFile TIniFile::FromBytes(const QByteArray& bytes) {
    TIniFile ini;
    const QString text = DecodeText(bytes);
    for (QStringView raw : SplitLines(QStringView(text))) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Headers are recognised on the trimmed line, and the name inside the brackets is trimmed
        // too, so "[ Main ]" names Main.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            ini.FSections.push_back({line.sliced(1, line.size() - 2).trimmed().toString(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // A line with no "=", one starting with "=", or a comment is kept as text only. It goes to
        // the last section so far, or to the nameless first one.
        if (eq <= 0 || line.startsWith(u';')) {
            ini.FSections.back().Lines.push_back({QString(), line.toString(), raw.toString()});
            continue;
        }
        const QString key = line.first(eq).trimmed().toString();
        // The line as it was is written back until the program changes the value.
        ini.FSections.back().Lines.push_back({key, line.sliced(eq + 1).trimmed().toString(), raw.toString()});
    }
    return ini;
}

QByteArray TIniFile::ToBytes() const {
    QString text;
    bool first = true;
    for (const Section& s : FSections) {
        if (s.Name.isEmpty() && s.Lines.empty())
            continue;
        // Each written section after the first is preceded by a blank line.
        if (!first)
            text += u"\r\n"_s;
        first = false;
        // The nameless first section gets no header; a later section named by "[]" still gets one.
        if (!s.Name.isEmpty() || &s != &FSections.front())
            text += u'[' + s.Name + u"]\r\n"_s;
        for (const Line& l : s.Lines)
            text += (!l.Raw.isEmpty() ? l.Raw : l.Key.isEmpty() ? l.Text : l.Key + u'=' + l.Text) + u"\r\n"_s;
    }
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    // Each UTF-16 unit is written low byte first: 'A' (0x0041) becomes 41 00.
    for (QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    }
    return bytes;
}

bool TIniFile::Load(const QString& path, QString* error) {
    const TFileRead read = ReadRegularFile(path, SettingsFileCap);
    if (read.Result == TFileRead::Status::Missing) {
        *this = FromBytes({});
        return true;
    }
    if (!read.Ok()) {
        if (error)
            *error = read.Error;
        return false;
    }
    *this = FromBytes(read.Bytes);
    return true;
}

bool TIniFile::Save(const QString& path, QString* error, RenameFunction renameStep) const {
    return WriteFileAtomically(path, ToBytes(), error, renameStep);
}

const TIniFile::Section* TIniFile::FindSection(const QString& name) const {
    // The nameless first section is never matched, so lines before any header cannot be reached by
    // name.
    for (const Section& s : FSections)
        if (&s != &FSections.front() && s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

TIniFile::Section* TIniFile::FindSection(const QString& name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::optional<QString> TIniFile::Value(const QString& section, const QString& key) const {
    if (const Section* s = FindSection(section))
        for (const Line& l : s->Lines)
            if (!l.Key.isEmpty() && l.Key.compare(key, Qt::CaseInsensitive) == 0)
                return l.Text;
    return std::nullopt;
}

void TIniFile::SetValue(const QString& section, const QString& key, const QString& value) {
    Section* s = FindSection(section);
    // A section that is not found is appended at the end of the file.
    if (!s)
        s = &FSections.emplace_back(Section{section, {}});
    for (Line& l : s->Lines)
        if (!l.Key.isEmpty() && l.Key.compare(key, Qt::CaseInsensitive) == 0) {
            l.Text = value;
            // Clearing Raw makes ToBytes write key=value instead of the line as read.
            l.Raw.clear();
            return;
        }
    // New keys go after the last key so that trailing comments stay where they were.
    auto pos = s->Lines.end();
    // Example: with the lines a=1 and ;note, the new key goes between them.
    while (pos != s->Lines.begin() && std::prev(pos)->Key.isEmpty())
        --pos;
    s->Lines.insert(pos, {key, value, QString()});
}

QStringList TIniFile::Sections() const {
    QStringList names;
    for (const Section& s : FSections)
        if (&s != &FSections.front())
            names << s.Name;
    return names;
}

QStringList TIniFile::Keys(const QString& section) const {
    QStringList keys;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->Lines)
            if (!l.Key.isEmpty())
                keys << l.Key;
    return keys;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return Value(section, key).value_or(def);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const auto text = Value(section, key);
    if (!text)
        return def;
    bool ok = false;
    // Base 10 only: "0x10" or "1.5" does not convert, and the default is returned.
    const int value = text->toInt(&ok, 10);
    return ok ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any non-zero integer is true; text such as "yes" gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    const auto text = Value(section, key);
    if (!text)
        return def;
    return ParseLocaleFloat(*text).value_or(def);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    SetValue(section, key, value);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    SetValue(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    SetValue(section, key, value ? u"1"_s : u"0"_s);
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    // The text follows the user's locale; for example, 1.5 is written as "1,5" under a German
    // locale, and ReadFloat parses with the same locale.
    SetValue(section, key, ShortestFloatText(value));
}

QString ShortestFloatText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> ParseLocaleFloat(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // Infinity and NaN are refused even when the locale parses them.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace kestrix
