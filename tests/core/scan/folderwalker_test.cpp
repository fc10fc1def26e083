/*
 * Tests the folder walk itself: which entries the filter chain keeps or skips and the reason it
 * logs, special and excluded folders, repeated and nested roots, mask order, large folders, the
 * master-select second pass, links, missing roots and a stop. Most tests fill a TempTree, build
 * options from WalkOptions and call Walk with NoSpecialFolders() or a hand-built set, logging to a
 * separate tree. They then compare run.Found, which is in walk order, and look for whole log lines
 * built by LogEntry. The last two tests call BeginSearch and RunSearch directly to check the
 * outcome texts and statistics.
 */
#include "walkfixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// One line of the log for an event on a subject, with the detail in brackets.
QString LogEntry(const QString& event, const QString& subject, const QString& detail) {
    // An empty detail leaves only the trailing tab: ("Folder Scanned", "/t/sub/", "") gives
    // "Folder Scanned\t/t/sub/\t". Event names are passed already padded to 14 characters, as in
    // "File Skipped  ".
    return event + u'\t' + subject + u'\t' + (detail.isEmpty() ? QString() : u'[' + detail + u']');
}

class FolderWalkTest : public ::testing::Test {
protected:
    TempTree tree;
    TempTree logs;
    // Most tests fill this run; a test that walks twice declares a second WalkRun.
    WalkRun run;

    QString P(const QString& rel) const { return tree.path(rel); }
};

TEST_F(FolderWalkTest, FilterChainKeepsOrSkipsEachKindWithItsReason) {
    tree.write(u"keep.txt"_s, "hello");
    tree.write(u".hidden.txt"_s, "hello");
    tree.write(u"empty.txt"_s, "");
    tree.write(u"small.txt"_s, "abc");
    tree.writeSized(u"big.txt"_s, 2000);
    tree.write(u"library.DLL"_s, "hello");
    tree.write(u"pagefile.sys"_s, "hello");
    tree.write(u"notes.tmp"_s, "hello");
    tree.fifo(u"pipe"_s);
    tree.symlink(P(u"keep.txt"_s), u"link.txt"_s);
    tree.write(u".hiddendir/inner.txt"_s, "hello");
    tree.write(u"sub/deep.txt"_s, "hello");

    TSearchOptions o = WalkOptions({tree.path()});
    o.ExcludeTypes = u"*.tmp"_s;
    // keep.txt at 5 bytes lies inside the 4 to 1000 range. small.txt (3) falls below it and
    // big.txt (2000) above it.
    o.MinSize = {true, u"4"_s, 0};
    o.MaxSize = {true, u"1000"_s, 0};
    Walk(run, o, NoSpecialFolders(), logs.path());

    // Files in the root come before those in sub. Every other entry is skipped, and each reason is
    // checked below.
    EXPECT_EQ(run.Found, (QStringList{P(u"keep.txt"_s), P(u"sub/deep.txt"_s)}));
    const struct {
        const char16_t* name;
        const char16_t* reason;
    } skipped[] = {
        {u".hidden.txt", u"Hidden File"},
        {u"empty.txt", u"Zero-Size File"},
        {u"small.txt", u"Size of file is less than Min File Size"},
        {u"big.txt", u"Size of file is greater than Max File Size"},
        {u"library.DLL", u"System File"},
        {u"pagefile.sys", u"System File"},
        {u"notes.tmp", u"File mask \"*.tmp\"  is excluded from scan"},
        {u"pipe", u"System File"},
    };
    // The reasons must match the log exactly, including the two spaces in the mask message.
    for (const auto& s : skipped)
        EXPECT_TRUE(run.LogText.contains(LogEntry(
            u"File Skipped  "_s, tree.root() + QString::fromUtf16(s.name), QString::fromUtf16(s.reason))))
            << QString::fromUtf16(s.name).toStdString();
    EXPECT_TRUE(run.LogText.contains(
        LogEntry(u"Folder Skipped"_s, tree.root() + u".hiddendir"_s, u"Hidden Folder"_s)));
    EXPECT_TRUE(run.LogText.contains(LogEntry(u"Folder Scanned"_s, tree.root() + u"sub/"_s, {})));
    EXPECT_TRUE(run.LogText.contains(
        LogEntry(u"File Found    "_s, tree.root() + u"keep.txt"_s, u"Size: 5 B; Attr: 00000020"_s)));
    // The link is neither found nor logged as skipped.
    EXPECT_FALSE(run.LogText.contains(u"link.txt"_s)) << "links are passed over silently";
}

TEST_F(FolderWalkTest, WithEveryOptionOffOnlyCriticalNamesAndSpecialFilesAreSkipped) {
    tree.write(u".hidden.txt"_s, "x");
    tree.write(u"empty.txt"_s, "");
    tree.write(u"library.dll"_s, "x");
    tree.write(u"PAGEFILE.SYS"_s, "x");
    tree.write(u"Boot.Ini"_s, "x");
    tree.fifo(u"pipe"_s);
    TSearchOptions o = WalkOptions({tree.path()});
    // With every option off, only the built-in critical names and special files remain as reasons
    // to skip.
    o.SkipHiddenFiles = o.SkipSysFiles = o.SkipZero = o.SkipTempFiles = o.SkipSysFolders = false;
    Walk(run, o, NoSpecialFolders(), logs.path());

    EXPECT_EQ(run.Found, (QStringList{P(u".hidden.txt"_s), P(u"empty.txt"_s), P(u"library.dll"_s)}));
    // The critical names match whatever their case, as PAGEFILE.SYS and Boot.Ini show.
    EXPECT_TRUE(run.LogText.contains(
        LogEntry(u"File Skipped  "_s, tree.root() + u"PAGEFILE.SYS"_s, u"System Critical File"_s)));
    EXPECT_TRUE(run.LogText.contains(
        LogEntry(u"File Skipped  "_s, tree.root() + u"Boot.Ini"_s, u"System Critical File"_s)));
    // A FIFO is skipped as a system file even with SkipSysFiles off.
    EXPECT_TRUE(
        run.LogText.contains(LogEntry(u"File Skipped  "_s, tree.root() + u"pipe"_s, u"System File"_s)));
}

TEST_F(FolderWalkTest, SpecialFoldersAreSkippedByTheirOptions) {
    for (const char16_t* dir : {u"sys", u"tmp", u"trash", u"excluded", u"plain", u"mnt/.Trash-1000"})
        tree.write(QString::fromUtf16(dir) + u"/f.txt"_s, "x");
    TSpecialFolders special = NoSpecialFolders();
    special.SystemFolders = {tree.root() + u"sys/"_s};
    special.TempFolders = {tree.root() + u"tmp/"_s};
    special.TrashFolders = {tree.root() + u"trash/"_s};
    // Registering the mount lets .Trash-1000 under it be recognised as a trash folder.
    special.Mounts = {{tree.root() + u"mnt/"_s, u"ext4"_s}};

    TSearchOptions o = WalkOptions({tree.path()});
    o.SkipHiddenFiles = false; // lets ".Trash-1000" reach the folder tests
    o.ExcludeDirectories = {tree.path(u"excluded"_s)};
    Walk(run, o, special, logs.path());
    // Only plain is an ordinary folder, so only its file survives.
    EXPECT_EQ(run.Found, QStringList{P(u"plain/f.txt"_s)});
    for (const auto& [dir, reason] : {std::pair{u"sys/"_s, u"System Folder"_s},
                                      {u"tmp/"_s, u"Temporary Folder"_s},
                                      {u"trash/"_s, u"Trash"_s},
                                      {u"excluded/"_s, u"Excluded Folder"_s},
                                      {u"mnt/.Trash-1000/"_s, u"Trash"_s}})
        EXPECT_TRUE(run.LogText.contains(LogEntry(u"Folder Skipped"_s, tree.root() + dir, reason)))
            << dir.toStdString();

    WalkRun relaxed;
    o.SkipSysFolders = o.SkipTempFiles = o.AvoidRecycleBin = false;
    o.ExcludeDirectories.clear();
    Walk(relaxed, o, special, logs.path());
    // 6 is one file from each of the six folders once the special-folder options are off and no
    // folder is excluded.
    EXPECT_EQ(relaxed.Found.size(), 6);
}

TEST_F(FolderWalkTest, NestedAndRepeatedRootsAreWalkedOnce) {
    tree.write(u"Data/a.txt"_s, "x");
    tree.write(u"Data/Photos/b.txt"_s, "x");
    tree.write(u"Data2/c.txt"_s, "x");
    TSearchOptions o = WalkOptions(
        {tree.path(u"Data/Photos"_s), tree.path(u"Data"_s), tree.path(u"Data"_s), tree.path(u"Data2"_s)});
    Walk(run, o, NoSpecialFolders(), logs.path());
    // Data/Photos lies inside Data and Data is given twice, so each file is found once, in Data's
    // own walk order.
    EXPECT_EQ(run.Found, (QStringList{P(u"Data/a.txt"_s), P(u"Data/Photos/b.txt"_s), P(u"Data2/c.txt"_s)}));

    WalkRun flat;
    o.ScanSubdirectories = false;
    Walk(flat, o, NoSpecialFolders(), logs.path());
    // Without subfolders, Data no longer covers Photos. The Photos root is walked on its own and,
    // being listed first, comes first.
    EXPECT_EQ(flat.Found, (QStringList{P(u"Data/Photos/b.txt"_s), P(u"Data/a.txt"_s), P(u"Data2/c.txt"_s)}));
}

TEST_F(FolderWalkTest, MasksAreTakenInOrderAndAFileIsListedOnce) {
    tree.write(u"a.jpg"_s, "x");
    tree.write(u"b.TXT"_s, "x");
    tree.write(u"c.txt"_s, "x");
    TSearchOptions o = WalkOptions({tree.path()});
    // Masks are applied in order. b.TXT matches the first mask despite its case. c.txt matches
    // both masks but is listed once, and a.jpg only matches the second.
    o.FileTypes = u"*.txt | *.*"_s;
    Walk(run, o, NoSpecialFolders(), logs.path());
    EXPECT_EQ(run.Found, (QStringList{P(u"b.TXT"_s), P(u"c.txt"_s), P(u"a.jpg"_s)}));
    // All three files share one stored folder, index 0.
    EXPECT_EQ(run.State.LastPathIndex(), 0);
}

// A folder of thousands of entries is stated in chunks, on two threads where there are two cores:
// every file keeps its own facts, in listing order, mask by mask, and folders, links and special
// files stay out.
TEST_F(FolderWalkTest, ALargeFolderKeepsEachFilesFactsInListingOrder) {
    QStringList endingIn5, others;
    // 2500 names f0000 to f2499. Every 50th from 7 is a folder and every 50th from 8 is a link.
    // f0999 is a FIFO. The rest are files of i % 97 + 1 bytes, so f0005 holds 6 bytes and f0100
    // holds 4.
    for (int i = 0; i < 2500; ++i) {
        const QString name = u"f%1"_s.arg(i, 4, 10, QChar(u'0'));
        if (i % 50 == 7)
            tree.mkdir(name);
        else if (i % 50 == 8)
            tree.symlink(P(u"f0000"_s), name);
        else if (i == 999)
            tree.fifo(name);
        else {
            // Folders, links and the FIFO end in 7, 8 or 9, so every name ending in 5 is a real
            // file.
            tree.writeSized(name, i % 97 + 1);
            (i % 10 == 5 ? endingIn5 : others) << P(name);
        }
    }
    TSearchOptions o = WalkOptions({tree.path()});
    o.FileTypes = u"*5 | *.*"_s;
    Walk(run, o, NoSpecialFolders(), logs.path());
    // Files matching "*5" come first, then the rest, each in listing order.
    EXPECT_EQ(run.Found, endingIn5 + others);
    // Sizes vary from 1 to 97 bytes and each file has its own inode, so facts swapped between stat
    // chunks would fail here.
    for (const TFileInfoType& f : run.State.FoundFiles) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(run.State.FullPath(f)).constData(), &st), 0);
        EXPECT_EQ(f.Size, st.st_size);
        EXPECT_EQ(f.Inode, st.st_ino);
    }
}

TEST_F(FolderWalkTest, MasterSelectModeWalksTheSearchRangeInASecondPass) {
    tree.write(u"Master/m.txt"_s, "x");
    tree.write(u"Master/Range/r.txt"_s, "x");
    tree.write(u"Master/Other/o.txt"_s, "x");
    TSearchOptions o = WalkOptions({tree.path(u"Master"_s)});
    o.SourceTarget = true;
    // In master select mode, the excluded folder is the search range; it is left out of the master
    // pass and walked afterwards.
    o.ExcludeDirectories = {tree.path(u"Master/Range"_s)};
    Walk(run, o, NoSpecialFolders(), logs.path());

    ASSERT_EQ(run.Found,
              (QStringList{P(u"Master/m.txt"_s), P(u"Master/Other/o.txt"_s), P(u"Master/Range/r.txt"_s)}));
    // The master pass stores two folders holding files, Master and Master/Other, so the range
    // folder gets the next index, 2.
    EXPECT_EQ(run.State.FirstTargetPathIndex, 2);
    EXPECT_EQ(run.State.FoundFiles[2].PathInd, 2);
    // The master file o.txt stays below the range boundary.
    EXPECT_LT(run.State.FoundFiles[1].PathInd, run.State.FirstTargetPathIndex);
}

TEST_F(FolderWalkTest, LinksAreNeverFollowedSoLoopsEnd) {
    tree.write(u"d/f.txt"_s, "x");
    // loop points at the root and up at "..", and alias is a second path to d: following any of
    // them would revisit d.
    tree.symlink(tree.path(), u"d/loop"_s);
    tree.symlink(u".."_s, u"d/up"_s);
    tree.symlink(tree.path(u"d"_s), u"alias"_s);
    Walk(run, WalkOptions({tree.path()}), NoSpecialFolders(), logs.path());
    EXPECT_EQ(run.Found, QStringList{P(u"d/f.txt"_s)});
}

TEST_F(FolderWalkTest, ARootThatIsALinkOrMissingIsPassedOver) {
    tree.write(u"real/f.txt"_s, "x");
    tree.symlink(tree.path(u"real"_s), u"alias"_s);
    // One root is a link and the other does not exist.
    Walk(run, WalkOptions({tree.path(u"alias"_s), tree.path(u"missing"_s)}), NoSpecialFolders(), logs.path());
    EXPECT_TRUE(run.Found.isEmpty());
    // The link is not searched, and the log says so; the missing folder goes unmentioned.
    EXPECT_TRUE(
        run.LogText.contains(LogEntry(u"Folder Skipped"_s, tree.root() + u"alias/"_s, u"Symbolic Link"_s)))
        << run.LogText.toStdString();
    EXPECT_FALSE(run.LogText.contains(u"missing"_s));
    // A missing root is not recorded as an error either.
    EXPECT_TRUE(run.State.Errors.List().empty());
}

TEST_F(FolderWalkTest, StopDuringTheWalkEndsItAndSkipsTheComparison) {
    for (int i = 0; i < 20; ++i)
        tree.write(u"d%1/f.txt"_s.arg(i, 2, 10, QChar(u'0')), "x");
    RecordingObserver observer;
    int folders = 0;
    // The lambda sets the flag through this pointer on the same state that RunSearch checks.
    ScanState* state = &run.State;
    observer.OnFolder = [&] {
        // The stop is requested on the third OnFolder call, part way through the 20 folders.
        if (++folders == 3)
            state->StopRequested = true;
    };
    TSearchOptions o = WalkOptions({tree.path()});
    TSpecialFolders special = NoSpecialFolders();
    TSizeLimits limits;
    BeginSearch(run.State);
    TSearchContext context{nullptr, observer, special, {}};
    run.Outcome = RunSearch(run.State, o, limits, context);
    EXPECT_TRUE(run.Outcome.Interrupted);
    EXPECT_EQ(run.Outcome.StatusText, u" Status: Search interrupted."_s);
    EXPECT_EQ(run.Outcome.Statistics.ProgressPercent, TScanStatistics::ProgressUnchanged);
    // The count reached before the stop is kept. FoundFiles is left empty and no duplicate index
    // is set, since no comparison ran.
    EXPECT_EQ(run.Outcome.Statistics.FilesScanned, 2);
    EXPECT_EQ(run.State.LastDupIndex(), -1);
    EXPECT_TRUE(run.State.FoundFiles.empty());
}

TEST_F(FolderWalkTest, AFullSearchOverAFifoEndsAndReportsItsStatistics) {
    tree.write(u"a.txt"_s, "x");
    tree.write(u"b.txt"_s, "yy");
    tree.fifo(u"pipe"_s);
    RecordingObserver observer;
    TSpecialFolders special = NoSpecialFolders();
    TSearchOptions o = WalkOptions({tree.path()});
    // The FIFO is still skipped as a special file, so the search must end without ever opening it.
    o.SkipSysFiles = false;
    o.CompareMode = TCompareMode::cmCRC32;
    TSizeLimits limits;
    BeginSearch(run.State);
    TSearchContext context{nullptr, observer, special, {}};
    run.Outcome = RunSearch(run.State, o, limits, context);
    EXPECT_FALSE(run.Outcome.Interrupted);
    // Only a.txt and b.txt are counted.
    EXPECT_EQ(run.Outcome.TotalFilesText, u"2"_s);
    EXPECT_EQ(run.Outcome.Statistics.ProgressPercent, 100);
    // a.txt and b.txt differ in size, so no duplicates are reported.
    EXPECT_EQ(run.Outcome.DuplicateText, u"0 + 0"_s);
    EXPECT_EQ(run.Outcome.Summary.ButtonText, u"OK"_s);
}

} // namespace
} // namespace kestrix::test
