/*
 * Tests LoadListFile and the list-file path of a full search: which named paths become found
 * files, how a name that is no UTF-8 is kept, and that paths longer than PATH_MAX load and
 * compare. Each test writes a list into a TempTree and primes a ScanState the way a running search
 * has it, with StopRequested false and ReserveForWalk called. It then loads the list and reads
 * FoundFiles back through FullPath.
 */
#include "core/compare/contentfixture.h"
#include "core/platform/filenames.h"
#include "core/scan/listfile.h"
#include "support/folderchain.h"
#include "support/tempdir.h"

#include <climits>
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
    // The name holds a byte that is no UTF-8, so it is built and created as raw bytes through open
    // rather than through TempTree.
    const QByteArray rawName = QFile::encodeName(tree.path(u"b/"_s)) + "raw\xFF"
                                                                       "name";
    const int fd = ::open(rawName.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    // The list starts with a UTF-8 byte order mark and mixes CRLF and LF endings. It also has an
    // empty line, a missing file, a folder, a FIFO and a last line with no line end.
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
    // The stray byte is expected back as the lone surrogate U+DCFF, so the name can be turned back
    // into the exact bytes on disk.
    const QString raw = tree.path(u"b/"_s) + u"raw"_s + QChar(0xDCFF) + u"name"_s;
    EXPECT_EQ(found, (QStringList{tree.path(u"a/one.txt"_s), tree.path(u"a/Ärger ü.txt"_s), raw,
                                  tree.path(u"b/two.txt"_s)}));
    // Index 1 means two stored folders, a/ and b/.
    EXPECT_EQ(state.LastPathIndex(), 1);
    // Entry 1 is "Ärger ü.txt", which holds 2 bytes.
    EXPECT_EQ(state.FoundFiles[1].Size, 2);
}

// The walk finds and writes paths past PATH_MAX; a list of them loads, a piece at a time.
TEST(ListFile, TakesPathsLongerThanPathMax) {
    TempTree tree;
    const std::string longName(200, 'd');
    // Each chain is 25 folders with 200-character names, ending in a file holding "same", so each
    // deep path runs past 5000 bytes.
    const FolderChain first(tree.path(), longName, 25, {{24, "same"}});
    const FolderChain second(tree.path(), std::string(200, 'e'), 25, {{24, "same"}});
    QByteArray deep = QFile::encodeName(tree.path());
    for (int level = 0; level < 25; ++level)
        deep += '/' + QByteArray::fromStdString(longName);
    QByteArray other = QFile::encodeName(tree.path());
    for (int level = 0; level < 25; ++level)
        other += "/" + QByteArray(200, 'e') + (level == 0 ? "//" : ""); // a doubled "/" as typed
    ASSERT_GT(deep.size(), PATH_MAX);
    const QString listPath = tree.write(u"list.txt"_s, deep + "/file\n" + other + "/file\n" +
                                                           tree.path(u"short.txt"_s).toUtf8() + "\n");
    // The file is written after the list, which is only read when LoadListFile runs.
    tree.write(u"short.txt"_s, "s");

    ScanState state;
    state.StopRequested = false;
    state.ReserveForWalk();
    LoadListFile(state, listPath, TCompareMode::cmCRC32, {});
    ASSERT_EQ(state.FoundFiles.size(), 3u) << "errors: " << state.Errors.List().size();
    EXPECT_EQ(EncodeFileName(state.FullPath(state.FoundFiles[0])), deep + "/file");
    // Both deep files hold the 4 bytes of "same", and short.txt holds 1.
    EXPECT_EQ(state.FoundFiles[0].Size, 4);
    EXPECT_EQ(state.FoundFiles[1].Size, 4);
    EXPECT_EQ(state.FoundFiles[2].Size, 1);
    EXPECT_TRUE(state.Errors.List().empty());

    // The comparison reads them through the same pieces: one group of the two deep files.
    TSearchOptions o = ContentOptions({}, TCompareMode::cmCRC32);
    o.ListFile = listPath;
    ContentRun run;
    Search(run, o, tree.root());
    // Only the two deep files match; short.txt differs in size and forms no group.
    ASSERT_EQ(run.Groups.size(), 1u) << "files not read: " << run.State.Errors.List().size();
    EXPECT_EQ(run.Groups[0].Files.size(), 2);
    EXPECT_TRUE(run.State.Errors.List().empty());
}

TEST(ListFile, AMissingListFileRaises) {
    ScanState state;
    state.ReserveForWalk();
    // The list is opened before anything else, so a missing list raises EListFileError even on a
    // state with no StopRequested set.
    EXPECT_THROW(LoadListFile(state, u"/nonexistent/list.txt"_s, TCompareMode::cmCRC32, {}), EListFileError);
}

} // namespace
} // namespace kestrix::test
