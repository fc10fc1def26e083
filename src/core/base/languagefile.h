#pragma once

#include <optional>
#include <QHash>
#include <QString>

namespace kestrix {

// The language built into the program; every other one comes from a language file.
inline constexpr int EnglishLangID = 0x0409;

// One language file (*.lng, UTF-8, or Latin-1 when it is no valid UTF-8; LF, CR LF or CR end a line):
//
//   [Language]
//   ID=0x0407          16-bit language identifier, decimal or 0x-hex
//   Name=Deutsch
//
//   [MainForm]         one section per window: property path = text
//   StartButton.text=Start
//
//   [Constants]        the localised constants by name
//   Step1=Schritt 1:
//
// Lines starting with ";" are comments. A value is everything after the first "=", with the
// escapes \n, \r, \t and \\.
struct TLanguageFile {
    int LangID = 0;
    QString Name;
    QString FileName;
    QHash<QString, QString> Constants;
    QHash<QString, QHash<QString, QString>> Properties; // window section -> property path -> text
};

inline constexpr char16_t LanguageHeaderSection[] = u"Language";
inline constexpr char16_t LanguageConstantsSection[] = u"Constants";

// Nothing when the header has no valid identifier (1..0xFFFF) or no name.
std::optional<TLanguageFile> ParseLanguageFile(const QString& text);
std::optional<TLanguageFile> ReadLanguageFile(const QString& path);

QString UnescapeLanguageText(QStringView value);
QString EscapeLanguageText(const QString& text);

} // namespace kestrix
