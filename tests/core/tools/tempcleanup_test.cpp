#include "core/tools/tempcleanup.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// A folder as a run makes it (0700, one file), last changed `ageSeconds` ago.
QString RunFolder(const TempTree& tree, const QString& name, long ageSeconds, mode_t mode = 0700) {
    const QString folder = tree.mkdir(name);
    tree.write(name + u"/kestrix_9.0.deb"_s, "package");
    const QByteArray encoded = QFile::encodeName(folder);
    EXPECT_EQ(::chmod(encoded.constData(), mode), 0);
    const timespec times[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, encoded.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    return folder;
}

// What an earlier run left (an installer handed over, a partial download, a viewed error log) goes
// at the next start; what is fresh, not private, a link, another name or holds a folder stays.
TEST(TempCleanup, RemovesOnlyStaleFoldersOfOurOwn) {
    TempTree tree;
    RunFolder(tree, u"kestrix-update-aaaaaa"_s, 3600);
    RunFolder(tree, u"kestrix-report-bbbbbb"_s, 3600);
    const QString fresh = RunFolder(tree, u"kestrix-update-cccccc"_s, 10);
    const QString shared = RunFolder(tree, u"kestrix-update-dddddd"_s, 3600, 0755);
    const QString other = RunFolder(tree, u"kestrix-updates-eeeee"_s, 3600);
    const QString nested = RunFolder(tree, u"kestrix-report-ffffff"_s, 3600);
    tree.mkdir(u"kestrix-report-ffffff/inner"_s);
    const QString target = RunFolder(tree, u"elsewhere"_s, 3600);
    tree.symlink(target, u"kestrix-report-gggggg"_s);

    EXPECT_EQ(RemoveStaleTemporaryFolders(tree.path()), 2);
    EXPECT_FALSE(QFileInfo::exists(tree.path(u"kestrix-update-aaaaaa"_s)));
    EXPECT_FALSE(QFileInfo::exists(tree.path(u"kestrix-report-bbbbbb"_s)));
    for (const QString& kept :
         QStringList{fresh, shared, other, nested + u"/inner"_s, target + u"/kestrix_9.0.deb"_s})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_TRUE(QFileInfo(tree.path(u"kestrix-report-gggggg"_s)).isSymLink());
}

} // namespace
} // namespace kestrix::test
