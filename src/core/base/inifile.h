#pragma once

#include "core/base/atomicfile.h"

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix {

// A whole INI file held in memory. Sections and keys are found without regard to case; everything
// the program does not touch (other sections, other keys, comments) is written back as it was.
class TIniFile {
public:
    TIniFile() = default;

    // Reads UTF-16 (with its byte-order mark), UTF-8, or Latin-1 when the bytes are no valid UTF-8.
    static TIniFile FromBytes(const QByteArray& bytes);
    // UTF-16 little-endian with byte-order mark, CR LF line ends.
    QByteArray ToBytes() const;

    // A missing file gives an empty one; false (with the reason) when what is there is no regular
    // file, is too big or cannot be read.
    bool Load(const QString& path, QString* error = nullptr);
    bool Save(const QString& path, QString* error = nullptr, RenameFunction renameStep = nullptr) const;

    std::optional<QString> Value(const QString& section, const QString& key) const;
    void SetValue(const QString& section, const QString& key, const QString& value);

    QStringList Sections() const;
    QStringList Keys(const QString& section) const;

    // Typed reads: a missing value or one that does not convert gives the default.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // Floating point in the user's locale.
    double ReadFloat(const QString& section, const QString& key, double def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, double value);

private:
    struct Line {
        QString Key; // empty for a comment or a line without "="
        QString Text;
        QString Raw; // the line as read; empty once the program sets the value
    };
    struct Section {
        QString Name;
        std::vector<Line> Lines;
    };

    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    std::vector<Section> FSections{Section{}}; // the first, nameless one holds lines before any header
};

// A number as the program writes floating-point values: the shortest text in the user's locale,
// without group separators. `ParseLocaleFloat` reads it back.
QString ShortestFloatText(double value);
// Nothing for text that is no finite number.
std::optional<double> ParseLocaleFloat(const QString& text);

} // namespace kestrix
