#include "core/base/languagefile.h"
#include "core/base/localtext.h"
#include "core/base/textconstants.h"

#include <cstring>
#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <set>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

// What a source file says, with the comments blanked so that a name in a comment is no use.
QString SourceWithoutComments(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression comments(u"//[^\n]*|/\\*.*?\\*/"_s,
                                             QRegularExpression::DotMatchesEverythingOption);
    return text.replace(comments, u" "_s);
}

// From `open` (a bracket) to its partner, skipping string and character literals.
qsizetype ClosingBracket(const QString& text, qsizetype open) {
    const QChar opening = text[open];
    const QChar closing = opening == u'(' ? u')' : u'}';
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' || (c == u'\'' && (i == 0 || !text[i - 1].isDigit()))) {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == u'\\')
                    ++i;
        } else if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            return i;
        }
    }
    return text.size();
}

// The plain (char) literals of a piece of code that look like a constant's name.
void AddKeyLiterals(QStringView code, std::set<QString>& keys) {
    static const QRegularExpression literal(u"(?<![A-Za-z0-9_])\"([A-Za-z][A-Za-z0-9]*)\""_s);
    for (const auto& m : literal.globalMatch(code.toString()))
        keys.insert(m.captured(1));
}

// The argument texts of every call of `function` in `source`.
QStringList CallArguments(const QString& source, const QString& function) {
    QStringList arguments;
    const QRegularExpression call(u"(?<![A-Za-z0-9_.>])"_s + function + u"\\s*\\("_s);
    for (const auto& m : call.globalMatch(source)) {
        const qsizetype open = m.capturedEnd() - 1;
        arguments << source.mid(open, ClosingBracket(source, open) - open);
    }
    return arguments;
}

// Every constant's name the program's sources fetch: the literals in the arguments of LocalText,
// of the functions that pass a parameter on to it, and of the char pointers (and arrays of them)
// that are handed to it.
std::set<QString> KeysTheSourcesUse() {
    QHash<QString, QString> sources;
    for (const char* folder : {"/src/core", "/src/gui", "/src/cli"}) {
        QDirIterator it(QString::fromUtf8(KESTRIX_SOURCE_DIR) + QString::fromUtf8(folder),
                        {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            sources.insert(path, SourceWithoutComments(path));
        }
    }
    QStringList functions{u"LocalText"_s};
    static const QRegularExpression forwarding(
        u"\\b(\\w+)\\(([^()]*\\bconst char\\s*\\*\\s*(\\w+)[^()]*)\\)[^;{]*\\{"_s);
    static const QRegularExpression pointer(
        u"\\bchar\\s*\\*\\s*(?:const\\s+)?(\\w+)\\s*(?:\\[\\w*\\])?\\s*=\\s*([^;]*);"_s);
    std::set<QString> keys;
    for (const QString& source : std::as_const(sources)) {
        for (const auto& m : forwarding.globalMatch(source)) {
            const qsizetype open = m.capturedEnd() - 1;
            const QString body = source.mid(open, ClosingBracket(source, open) - open);
            if (m.captured(1) != u"LocalText" && body.contains(u"LocalText("_s + m.captured(3) + u')'))
                functions << m.captured(1);
        }
        for (const auto& m : pointer.globalMatch(source))
            if (source.contains(u"LocalText("_s + m.captured(1) + u')') ||
                source.contains(u"LocalText("_s + m.captured(1) + u'['))
                AddKeyLiterals(m.captured(2), keys);
    }
    functions.removeDuplicates();
    for (const QString& source : std::as_const(sources))
        for (const QString& function : std::as_const(functions))
            for (const QString& arguments : CallArguments(source, function))
                AddKeyLiterals(arguments, keys);
    return keys;
}

// A misspelt name shows the name itself to the user: every name the sources fetch must be in the
// built-in English table and in the German language file, and the two must hold the same names.
TEST(TextConstants, EveryNameTheSourcesUseIsInBothLanguages) {
    std::set<QString> english;
    for (const TextConstant& c : EnglishTextConstants()) {
        EXPECT_TRUE(english.insert(QString::fromLatin1(c.Name)).second) << "twice: " << c.Name;
        EXPECT_GT(std::strlen(c.English), 0u) << c.Name;
    }
    const auto german = ReadLanguageFile(QString::fromUtf8(KESTRIX_SOURCE_DIR "/lang/German.lng"));
    ASSERT_TRUE(german);
    const std::set<QString> used = KeysTheSourcesUse();
    // The scan of the sources must find the program's texts, or it proves nothing.
    for (const char* sample : {"NumberOfFilesDeleted", "MinFileSizeTooBig", "ConfirmDeleteNumFiles", "Start"})
        EXPECT_TRUE(used.contains(QString::fromLatin1(sample))) << "the scan missed " << sample;
    for (const QString& name : used) {
        EXPECT_TRUE(english.contains(name)) << "no English text: " << name.toStdString();
        EXPECT_TRUE(german->Constants.contains(name)) << "no German text: " << name.toStdString();
    }
    for (const QString& name : english)
        EXPECT_TRUE(german->Constants.contains(name)) << "no German text: " << name.toStdString();
    for (auto it = german->Constants.cbegin(); it != german->Constants.cend(); ++it)
        EXPECT_TRUE(english.contains(it.key())) << "German only: " << it.key().toStdString();
}

TEST(TextConstants, EnglishTextsAsTheProgramShowsThem) {
    EXPECT_EQ(LocalText("StatusScan"), u"Status: Scan \"%s\"...  %d {File|Files}"_s);
    EXPECT_EQ(LocalText("ConfirmCloseWhileScanning"),
              u"Duplicate file search is in progress.\r\nAre you sure you want to close application?"_s);
    EXPECT_TRUE(LocalText("QuickTip1").contains(u"Don\u2019t worry"_s));
    EXPECT_TRUE(LocalText("QuickTip3").contains(u"That's up to you"_s));
    EXPECT_EQ(LocalText("NoSuchConstant"), u"NoSuchConstant"_s);
}

TEST(TextConstants, FormatFillsPlaceholdersInOrder) {
    EXPECT_EQ(FormatText(LocalText("ConfirmMoveNumFilesTo"), {u"3"_s, u"/srv/x"_s}),
              u"Are you sure you want to move 3 file(s) to\r\n/srv/x?"_s);
    EXPECT_EQ(FormatText(u"%s of %d, 100%"_s, {u"a"_s}), u"a of , 100%"_s);
}

// "1 files" never: a count of one takes the singular, in English and in German.
TEST(TextConstants, CountsOfOneTakeTheSingular) {
    const struct {
        const char16_t* pattern;
        QStringList args;
        const char16_t* result;
    } cases[] = {
        {u"%d of %d {file was|files were} deleted.", {u"1"_s, u"1"_s}, u"1 of 1 file was deleted."},
        {u"%d of %d {file was|files were} deleted.", {u"1"_s, u"2"_s}, u"1 of 2 files were deleted."},
        {u"%d of %d {file was|files were} deleted.", {u"0"_s, u"1"_s}, u"0 of 1 file was deleted."},
        {u"{wurde|wurden} %s {Datei|Dateien}, %s {Datei hat|Dateien haben}",
         {u"1"_s, u"11"_s},
         u"wurde 1 Datei, 11 Dateien haben"}, // before any argument: the next one
        {u"{a|b} {open|x", {u"2"_s}, u"b {open|x"},
        {u"{no bar} {x|y", {}, u"{no bar} {x|y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf16(c.pattern), c.args), QString::fromUtf16(c.result))
            << QString::fromUtf16(c.pattern).toStdString();
    EXPECT_EQ(FormatText(LocalText("NumberOfFilesDeleted"), {u"1"_s, u"1"_s}), u"1 of 1 file was deleted."_s);
    EXPECT_EQ(FormatText(LocalText("QuotedNamesNote"), {u"1"_s}).left(24), u"1 file name holds a line"_s);
}

TEST(TextConstants, FormatTakesPercentSignsAndArgumentIndexes) {
    const QStringList args{u"A"_s, u"B"_s, u"C"_s};
    const struct {
        const char16_t* pattern;
        const char16_t* result;
    } cases[] = {
        {u"%1:s before %0:s", u"B before A"},
        {u"%1:s %s %0:d %s", u"B C A B"}, // a plain one goes on after the last index
        {u"100%% of %s", u"100% of A"},
        {u"%%s stays", u"%s stays"},
        {u"%7:s|%99999999999999999999:s|", u"||"}, // out of range: empty
        {u"%x %:s %1: %", u"%x %:s %1: %"},        // not a placeholder: as written
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf16(c.pattern), args), QString::fromUtf16(c.result))
            << QString::fromUtf16(c.pattern).toStdString();
}

} // namespace
} // namespace kestrix
