#pragma once

#include <QString>
#include <QStringList>

namespace kestrix {

// A mask line is a description, " | " and a mask part of one or more masks joined by ";",
// for example "Text Files | *.TXT;*.RTF".

inline constexpr char16_t IncludeMasksFileName[] = u"include_masks.ini";
inline constexpr char16_t ExcludeMasksFileName[] = u"exclude_masks.ini";
inline constexpr char16_t AnyFileLine[] = u"Any File | *.*";
// Characters a mask may not hold.
inline constexpr char16_t ForbiddenMaskChars[] = u"\\/:\"<>|";

// The text after the last "|", trimmed; empty without "|".
QString MaskOfLine(const QString& line);
// The text before the last "|", trimmed; empty without "|" or when the line begins or ends with it.
QString DescriptionOfLine(const QString& line);

// The nine lines every include and exclude list offers.
const QStringList& DefaultMaskLines();
// The fixed lines of music-tag mode.
const QStringList& MusicMaskLines();

bool HasForbiddenMaskChar(QStringView mask);
// The forbidden characters as messages list them: "\ / : \" < > |".
QString ForbiddenMaskCharsText();

// Gives a line without "|" itself as description, adds every default line whose "description |"
// begins no line, then drops, from the last line to the first, lines whose mask part is "*.*" or
// holds a forbidden character.
void RepairMaskList(QStringList& lines);

// The lines of a list file (UTF-8, else Latin-1; blank lines skipped; LF, CR LF or CR end a line),
// repaired. A missing file gives the default lines; so does what is no regular file, too big or
// unreadable, and then `error` says why.
QStringList LoadMaskList(const QString& path, QString* error = nullptr);

// Writes the lines, one a line in UTF-8, without the "*.*" line, replacing the file atomically.
bool SaveMaskList(const QString& path, const QStringList& lines, QString* error = nullptr);

// The mask parts of the lines joined by "|": the text of the mask edits and settings.
QString JoinMaskParts(const QStringList& lines);

} // namespace kestrix
