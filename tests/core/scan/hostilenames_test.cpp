#include "core/platform/filenames.h"
#include "core/scan/editmask.h"
#include "core/scan/listfile.h"
#include "core/scan/masksets.h"
#include "core/scan/scanlog.h"
#include "core/settings/maskchooser.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QStringDecoder>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

// A name with bytes that are no UTF-8, or with CR, LF and TAB, cannot break the log: the file stays
// valid UTF-16 and every entry stays one line that says what happened.
TEST(HostileNames, TheLogStaysValidAndOneEntryALine) {
    test::TempTree tree;
    TScanLog log([] { return QDateTime(QDate(2011, 8, 3), QTime(14, 5, 9)); });
    log.OpenLog(tree.path(u"log"_s), LogEventMask({.FileSkipped = true, .FileDeleted = true}));
    const QString forged = u"a.txt\t[Recycle Bin]\r\n14:05:09\tFile Deleted  \t/etc/passwd"_s;
    log.LogFileEvent(TLogEvent::leFileSkipped, u"/data/"_s, DecodeFileName("raw\xFF\xC3name"),
                     u"Hidden File"_s);
    log.LogFileEvent(TLogEvent::leFileDeleted, u"/data/"_s, forged, u"Permanently"_s);
    log.LogEvent(TLogEvent::leError, u"/data/x"_s, u"two\r\nlines"_s);
    log.CloseLog();

    QFile f(tree.path(u"log/2011-08-03.log"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringDecoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    const QString text = utf16.decode(f.readAll());
    EXPECT_FALSE(utf16.hasError()) << "the log is no valid UTF-16";
    for (const QChar c : text)
        EXPECT_FALSE(c.isSurrogate()) << "lone surrogate";
    EXPECT_TRUE(
        text.endsWith(u"\r\n14:05:09\tFile Skipped  \t/data/raw\\xFF\\xC3name\t[Hidden File]"
                      "\r\n14:05:09\tFile Deleted  \t/data/a.txt\\t[Recycle Bin]\\r\\n14:05:09\\tFile "
                      "Deleted  \\t/etc/passwd\t[Permanently]"
                      "\r\n14:05:09\tError         \t/data/x\t[two\\r\\nlines]"_s))
        << text.toStdString();
    EXPECT_EQ(text.count(u"File Deleted  \t"_s), 1);
}

TEST(HostileNames, LogTextEscapes) {
    const struct {
        QString in;
        const char16_t* out;
    } cases[] = {
        {u"plain Ärger 😀"_s, u"plain Ärger 😀"},
        {u"a\tb\rc\nd"_s, u"a\\tb\\rc\\nd"},
        {DecodeFileName("\x80\xFF"), u"\\x80\\xFF"},
        {QString(QChar(0xD800)), u"\uFFFD"}, // a stray half of a pair
        {u"C:\\path"_s, u"C:\\path"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeLogText(c.in), QString::fromUtf16(c.out)) << c.in.toStdString();
}

// A mask added without a description is stored so that its mask part is the mask; files written
// before, with a bare mask line, are repaired when read.
TEST(HostileNames, AMaskWithoutDescriptionStaysAMask) {
    const QString line = ComposeMaskLine(QString(), u" *.XYZ "_s);
    EXPECT_EQ(MaskOfLine(line), u"*.XYZ"_s);
    EXPECT_EQ(JoinMaskParts({line}), u"*.XYZ"_s);

    test::TempTree dir;
    const QStringList lines = LoadMaskList(dir.write(u"exclude_masks.ini"_s, "*.XYZ\n  *.ABC;*.DEF  \n"));
    EXPECT_TRUE(lines.contains(u"*.XYZ | *.XYZ"_s)) << lines.join(u'/').toStdString();
    EXPECT_TRUE(lines.contains(u"*.ABC;*.DEF | *.ABC;*.DEF"_s)) << lines.join(u'/').toStdString();
    // A bare forbidden mask is still dropped.
    EXPECT_EQ(LoadMaskList(dir.write(u"bad.ini"_s, "C:\\*.X\n")), DefaultMaskLines());
}

// A FIFO as the mask file used to freeze the File Types dialog: the dialog opens with the default
// lines and says why.
TEST(HostileNames, AMaskFileThatIsAPipeGivesTheDefaultsAndAReason) {
    test::TempTree dir;
    const TDataFolders folders{dir.mkdir(u"user"_s) + u'/', dir.mkdir(u"shared"_s) + u'/',
                               dir.mkdir(u"bin"_s) + u'/'};
    const QString fifo = dir.fifo(u"user/exclude_masks.ini"_s);
    const TMaskChooser chooser(TCompareMode::cmCRC32, true, folders, QString());
    EXPECT_EQ(chooser.Count(), DefaultMaskLines().size());
    EXPECT_TRUE(chooser.LoadError().contains(fifo)) << chooser.LoadError().toStdString();
}

QStringList Found(const ScanState& state) {
    QStringList found;
    for (const TFileInfoType& f : state.FoundFiles)
        found << state.FullPath(f);
    return found;
}

// A NUL in a line would cut the name and name another file: the line is passed over and counted.
TEST(HostileNames, ListLinesHoldingANulArePassedOver) {
    test::TempTree tree;
    const QString a = tree.write(u"a"_s, "1");
    const QString ab = tree.write(u"a\u00e4b"_s, "2");
    const QByteArray list =
        a.toUtf8() + QByteArray("\0/b\n", 4) + ab.toUtf8() + "\n" + a.toUtf8() + QByteArray("\0", 1);
    ScanState state;
    state.StopRequested = false;
    state.ReserveForWalk();
    EXPECT_EQ(LoadListFile(state, tree.write(u"list.txt"_s, list), TCompareMode::cmCRC32, {}).WithNul, 2);
    EXPECT_EQ(Found(state), QStringList{ab});
}

// Lines longer than MaxListLine are passed over and counted, the files named around them taken:
// one line that ends within a piece, one that spans many pieces, one at the file's end without a
// line end; a line of exactly MaxListLine bytes is read as a name.
TEST(HostileNames, OverlongListLinesArePassedOver) {
    test::TempTree tree;
    const QString a = tree.write(u"a"_s, "1");
    const QString b = tree.write(u"b"_s, "22");
    const QString c = tree.write(u"c"_s, "333");
    const QByteArray exact = "/" + QByteArray(MaxListLine - 1, 'x');
    const QByteArray list = QByteArray(MaxListLine + 1, 'y') + "\n" + a.toUtf8() + "\n" +
                            QByteArray(5 * MaxListLine, 'z') + "\r\n" + b.toUtf8() + "\n" + exact + "\n" +
                            c.toUtf8() + "\n" + QByteArray(3 * MaxListLine, 'w');
    ScanState state;
    state.StopRequested = false;
    state.ReserveForWalk();
    const TListFileSkips skips =
        LoadListFile(state, tree.write(u"list.txt"_s, list), TCompareMode::cmCRC32, {});
    EXPECT_EQ(skips.TooLong, 3);
    EXPECT_EQ(skips.WithNul, 0);
    EXPECT_EQ(Found(state), (QStringList{a, b, c}));
}

TEST(HostileNames, ListFilesThatAreNoRegularFileOrAStopEndTheRead) {
    test::TempTree tree;
    for (const QString& path :
         {tree.fifo(u"fifo"_s), u"/dev/zero"_s, tree.mkdir(u"dir"_s), tree.path(u"none"_s)}) {
        ScanState state;
        state.StopRequested = false;
        state.ReserveForWalk();
        EXPECT_THROW(LoadListFile(state, path, TCompareMode::cmCRC32, {}), EListFileError)
            << path.toStdString();
    }
    // Many lines, a stop already requested: nothing is read.
    QByteArray list;
    const QString a = tree.write(u"a"_s, "1");
    for (int i = 0; i < 20000; ++i)
        list += a.toUtf8() + '\n';
    ScanState stopped;
    stopped.StopRequested = true;
    stopped.ReserveForWalk();
    LoadListFile(stopped, tree.write(u"list.txt"_s, list), TCompareMode::cmCRC32, {});
    EXPECT_TRUE(stopped.FoundFiles.empty());
}

} // namespace
} // namespace kestrix
