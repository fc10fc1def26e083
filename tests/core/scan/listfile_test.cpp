#include "scan/listfile.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QFile>
#include <unistd.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

TEST(ListFile, TakesExistingFilesAndPassesOverTheRest) {
    TempTree tree;
    tree.write(u"a/one.txt"_s, "1");
    tree.write(u"a/Ärger ü.txt"_s, "22");
    tree.write(u"b/two.txt"_s, "");
    tree.fifo(u"b/pipe"_s);
    const QByteArray rawName = QFile::encodeName(tree.path(u"b/"_s)) + "raw\xFF"
                                                                       "name";
    const int fd = ::open(rawName.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const QByteArray list = "\xEF\xBB\xBF" + tree.path(u"a/one.txt"_s).toUtf8() + "\r\n" +
                            tree.path(u"a/missing.txt"_s).toUtf8() + "\n" +
                            tree.path(u"a/Ärger ü.txt"_s).toUtf8() + "\n\n" + tree.path(u"b"_s).toUtf8() +
                            "\n" + tree.path(u"b/pipe"_s).toUtf8() + "\n" + rawName + "\n" +
                            tree.path(u"b/two.txt"_s).toUtf8();
    const QString listPath = tree.write(u"list.txt"_s, list);

    ScanState state;
    state.StopRequested = false; // as a running search has it
    state.ReserveForWalk();
    LoadListFile(state, listPath, TCompareMode::cmCRC32, {});
    QStringList found;
    for (const TFileInfoType& f : state.FoundFiles)
        found << state.FullPath(f);
    const QString raw = tree.path(u"b/"_s) + u"raw"_s + QChar(0xDCFF) + u"name"_s;
    EXPECT_EQ(found, (QStringList{tree.path(u"a/one.txt"_s), tree.path(u"a/Ärger ü.txt"_s), raw,
                                  tree.path(u"b/two.txt"_s)}));
    EXPECT_EQ(state.LastPathIndex(), 1);
    EXPECT_EQ(state.FoundFiles[1].Size, 2);
}

TEST(ListFile, AMissingListFileRaises) {
    ScanState state;
    state.ReserveForWalk();
    EXPECT_THROW(LoadListFile(state, u"/nonexistent/list.txt"_s, TCompareMode::cmCRC32, {}), EListFileError);
}

} // namespace
} // namespace kestrix::test
