/*
 * Unit tests for pieces of the command-line program called directly: shell quoting of file names
 * and its reverse, the size argument parser, and fitting the progress line to the terminal width.
 * Quoted names are also handed to bash to prove the shell reads back the exact bytes.
 */
#include "cli/progressprinter.h"
#include "cli/quoting.h"
#include "cli/scanoptions.h"
#include "core/platform/filenames.h"

#include <gtest/gtest.h>
#include <QProcess>

namespace kestrix::cli {
namespace {

using namespace Qt::StringLiterals;

// Turns raw name bytes into the QString form the program uses for file names, so names that are
// not UTF-8 can be tested.
QString Raw(const QByteArray& bytes) {
    return DecodeFileName(bytes.toStdString());
}

// Plain text, an apostrophe and valid UTF-8 such as ä stay as they are. Line breaks, escape, tab,
// carriage return, invalid bytes, C1 controls and DEL switch to quoting: plain runs go in single
// quotes, a quote inside becomes '\'', and other bytes become $'...' escapes. Those escapes are
// named ones such as \n, \t and \r, and octal for the rest, e.g. 0xFF as \377.
TEST(CliQuoting, NamesThatCouldForgeLinesOrDriveTheTerminalAreShellQuoted) {
    const struct {
        QByteArray name;
        const char* shown;
    } cases[] = {
        {"/srv/plain name.txt", "/srv/plain name.txt"}, // nothing to fear: as it is
        {"/srv/it's \xC3\xA4.txt", "/srv/it's \xC3\xA4.txt"},
        {"x\n  /etc/passwd", "'x'$'\\n''  /etc/passwd'"},
        {"a\x1B[31mred", "'a'$'\\033''[31mred'"},
        {"it's\t", "'it'\\''s'$'\\t'"},
        {"\r\nx", "$'\\r\\n''x'"},
        {"r\xFFn", "'r'$'\\377''n'"},
        {"a\xC2\x9B"
         "b",
         "'a'$'\\302\\233''b'"}, // C1 control
        {"del\x7F", "'del'$'\\177'"},
    };
    for (const auto& c : cases) {
        const QString quoted = QuoteName(Raw(c.name));
        EXPECT_EQ(quoted.toUtf8(), QByteArray(c.shown)) << c.name.toStdString();
        if (quoted == Raw(c.name))
            continue;
        // A shell reads the quoted text back to the very bytes of the name.
        QProcess sh;
        // printf %s prints the argument's bytes as given, without a newline, so the output must
        // equal the name exactly.
        sh.start(u"/bin/bash"_s, {u"-c"_s, u"printf %s "_s + quoted});
        ASSERT_TRUE(sh.waitForFinished(10000));
        EXPECT_EQ(sh.readAllStandardOutput(), c.name) << quoted.toStdString();
        // And the program reads it back the same (a list file may hold it).
        EXPECT_EQ(UnquoteName(quoted), Raw(c.name)) << quoted.toStdString();
    }
}

TEST(CliQuoting, UnquoteTakesTheShellFormsAndRefusesOtherText) {
    EXPECT_EQ(UnquoteName(u"$'caf\\xe9.txt'"_s), Raw("caf\xE9.txt"));
    EXPECT_EQ(UnquoteName(u"$'\\e\\\\\\''"_s), Raw("\x1B\\'"));
    EXPECT_EQ(UnquoteName(u"'a b'\\''c'"_s), Raw("a b'c"));
    for (const QString& bad :
         {u""_s, u"plain"_s, u"'open"_s, u"$'\\q'"_s, u"$'\\0'"_s, u"'a' 'b'"_s, u"$'\\x'"_s, u"$'end\\"_s})
        EXPECT_EQ(UnquoteName(bad), std::nullopt) << bad.toStdString();
}

// Units are powers of 1024 in either case, and spaces around the text or before the unit are
// allowed. Results round to the nearest byte: 1.5KB = 1.5 × 1024 = 1536, 0.5B rounds up to 1 and
// 0.4B down to 0. From 10^18 bytes on the result is TooBig; 931322574.615478515625 × 2^30 is
// exactly 10^18, and the value just below it must stay exact, which a double would round up.
TEST(CliSizes, SizesAreExactBytesWithAPointAsDecimalMark) {
    using K = TSizeArgument::Kind;
    const struct {
        const char* text;
        K kind;
        std::uint64_t bytes;
    } cases[] = {
        {"300", K::Bytes, 300},
        {"1.5KB", K::Bytes, 1536},
        {"1.500 kb", K::Bytes, 1536},
        {" 10 MB ", K::Bytes, 10485760},
        {"0.5B", K::Bytes, 1}, // rounded to the nearest byte
        {"0.4B", K::Bytes, 0},
        {"1.", K::Bytes, 1},
        {"0001GB", K::Bytes, 1073741824},
        {"0.000000000000000000001GB", K::Bytes, 0},
        {"999999999999999999", K::Bytes, 999999999999999999ULL},
        {"1000000000000000000", K::TooBig, 0},
        {"931322574.615478515625GB", K::TooBig, 0},                 // exactly 10^18 bytes
        {"931322574.615478514GB", K::Bytes, 999999999999999998ULL}, // a double would make it 10^18
        {"99999999999999999999999999", K::TooBig, 0},
        {"1,5KB", K::NotASize, 0},
        {"1e3", K::NotASize, 0},
        {"inf", K::NotASize, 0},
        {"-1", K::NotASize, 0},
        {".5KB", K::NotASize, 0},
        {"5TB", K::NotASize, 0},
        {"", K::NotASize, 0},
    };
    for (const auto& c : cases) {
        const TSizeArgument size = ParseSize(QString::fromUtf8(c.text));
        EXPECT_EQ(size.Result, c.kind) << c.text;
        EXPECT_EQ(size.Bytes, c.bytes) << c.text;
    }
}

// The fitted line is at most columns − 1 characters, with an ellipsis keeping the start and the
// end of the path. At 80 columns the whole path fits unchanged.
TEST(CliProgress, TheLineFitsTheTerminal) {
    const QString path = u"/home/user/Pictures/2019/holiday/IMG_0001.JPG"_s;
    EXPECT_EQ(FitToWidth(path, 80), path);
    for (const int columns : {10, 20, 40, 45}) {
        const QString fitted = FitToWidth(path, columns);
        EXPECT_LE(fitted.size(), columns - 1) << columns;
        EXPECT_TRUE(fitted.contains(u'…')) << fitted.toStdString();
        EXPECT_TRUE(fitted.startsWith(u"/ho"_s) && fitted.endsWith(u"PG"_s)) << fitted.toStdString();
    }
    // A character outside the basic plane is never cut in half.
    const QString emoji = QString(20, u'a') + u"😀😀😀😀😀😀"_s + QString(20, u'b');
    // For every width from 6 to 49, each high surrogate must be followed by its low half, and no
    // low surrogate may stand alone.
    for (int columns = 6; columns < 50; ++columns) {
        const QString fitted = FitToWidth(emoji, columns);
        for (qsizetype i = 0; i < fitted.size(); ++i)
            if (fitted[i].isHighSurrogate())
                EXPECT_TRUE(i + 1 < fitted.size() && fitted[i + 1].isLowSurrogate()) << columns;
            else
                EXPECT_FALSE(fitted[i].isLowSurrogate() && (i == 0 || !fitted[i - 1].isHighSurrogate()))
                    << columns;
    }
}

} // namespace
} // namespace kestrix::cli
