/*
 * Checks that deleting to the trash builds the desktop trash layout, with the stored item under
 * files/ and a .trashinfo under info/. TrashIt runs one delete item through an executor set to
 * send it to the trash. InfoKeys and RestoreBySpecRules then read that layout using only the trash
 * rules, so a passing test shows that a desktop could put the files back without this program. The
 * home-trash test covers name clashes, percent-encoding and folder mode. The per-mount test covers
 * five folder setups, each on a fresh scratch mount.
 */
#include "core/actions/actionsupport.h"
#include "core/actions/itemexecutor.h"
#include "core/actions/trash.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using actions::TOperation;

// Runs a single delete item with ToTrash set and the given trash locations, and returns the
// executor's outcome, which holds NewPath, TrashInfo, Error and Reason.
actions::TItemOutcome TrashIt(const QString& path, const actions::TTrashEnv& env) {
    actions::TItemSettings settings;
    settings.ToTrash = true;
    settings.Trash = env;
    actions::TItemExecutor executor(settings, nullptr, u"t"_s);
    return executor.Run(SeenItem(TOperation::opDeleteItem, path));
}

// Parses a .trashinfo into key to raw-byte value. The header must be the first line. A line
// without '=' or starting with '=' is skipped (eq > 0), and a repeated key keeps its last value.
QMap<QString, QByteArray> InfoKeys(const QString& infoPath) {
    QMap<QString, QByteArray> keys;
    const QList<QByteArray> lines = ReadAll(infoPath).split('\n');
    EXPECT_EQ(lines.value(0), "[Trash Info]");
    for (const QByteArray& line : lines.mid(1))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            keys[QString::fromUtf8(line.left(eq))] = line.mid(eq + 1);
    return keys;
}

// Restores every item of a trash folder as a desktop does: the Path key (resolved against the
// folder that holds the trash when relative) names the old place; the .trashinfo goes.
int RestoreBySpecRules(const QString& trashDir, const QString& topDir) {
    int restored = 0;
    for (const QString& info :
         QDir(trashDir + u"/info"_s).entryList({u"*.trashinfo"_s}, QDir::Files | QDir::Hidden)) {
        const QString infoPath = trashDir + u"/info/"_s + info;
        // The Path value is percent-encoded bytes, so it is decoded to bytes first and then to a
        // file name.
        QString original =
            QFile::decodeName(QByteArray::fromPercentEncoding(InfoKeys(infoPath).value(u"Path"_s)));
        if (!original.startsWith(u'/'))
            original = topDir + u'/' + original;
        // chopped(10) drops ".trashinfo", which is ten characters, giving the stored item's name
        // under files/.
        const QString stored = trashDir + u"/files/"_s + info.chopped(10);
        // An item is never restored over an existing file. Because of the short-circuit, the info
        // file is removed only after the rename has worked, and only then is the item counted.
        if (!QFileInfo::exists(original) && QFile::rename(stored, original) && QFile::remove(infoPath))
            ++restored;
    }
    return restored;
}

TEST(Trash, HomeTrashLayoutNamesAndRestore) {
    TempTree tree;
    // The home trash lies inside the temporary tree, so the user's real trash is never touched.
    const actions::TTrashEnv env{QFile::encodeName(tree.path(u"home/.local/share/Trash"_s)), ::getuid()};
    // A space, a non-ASCII letter, '%' and '#' all need percent-encoding in the Path key.
    const QString name = u"my photo ü%#.jpg"_s;
    const QString first = tree.write(u"pics/"_s + name, "first");
    const QString second = tree.write(u"other/"_s + name, "second");

    const actions::TItemOutcome a = TrashIt(first, env);
    const actions::TItemOutcome b = TrashIt(second, env);
    ASSERT_TRUE(a.Succeeded()) << a.Reason.toStdString();
    ASSERT_TRUE(b.Succeeded()) << b.Reason.toStdString();
    const QString trash = QFile::decodeName(env.HomeTrash);
    EXPECT_EQ(a.NewPath, trash + u"/files/"_s + name);
    // The same name trashed a second time gets " (2)" before the extension, so the first stored
    // item stays.
    EXPECT_EQ(b.NewPath, trash + u"/files/my photo ü%# (2).jpg"_s);
    EXPECT_EQ(ReadAll(a.NewPath), "first");
    EXPECT_EQ(ReadAll(b.NewPath), "second");
    EXPECT_TRUE(IsGone(first));

    const auto keys = InfoKeys(a.TrashInfo);
    // toPercentEncoding("/") leaves slashes as they are and encodes every other reserved byte of
    // the absolute path.
    EXPECT_EQ(keys.value(u"Path"_s), QFile::encodeName(first).toPercentEncoding("/"));
    EXPECT_TRUE(keys.value(u"Path"_s).contains("my%20photo%20%C3%BC%25%23.jpg"));
    // DeletionDate must be local time as YYYY-MM-DDThh:mm:ss, with no zone and no fraction.
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"_s)
                    .match(QString::fromLatin1(keys.value(u"DeletionDate"_s)))
                    .hasMatch());
    struct stat st {};
    ASSERT_EQ(::stat(env.HomeTrash.constData(), &st), 0);
    // The home trash is made with mode 0700, so only its owner can read it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The home trash stores absolute paths, so the empty top folder is never joined in. Both items
    // come back.
    EXPECT_EQ(RestoreBySpecRules(trash, {}), 2);
    EXPECT_EQ(ReadAll(first), "first");
    EXPECT_EQ(ReadAll(second), "second");
}

// On another file system: $topdir/.Trash/$uid only when .Trash is a sticky folder and no link,
// else $topdir/.Trash-$uid; and no usable trash is an error, never a delete or a copy.
TEST(Trash, PerMountRules) {
    TempTree home;
    const actions::TTrashEnv env{QFile::encodeName(home.path(u"share/Trash"_s)), ::getuid()};
    const QString uid = QString::number(::getuid());
    // Each setup is built on a fresh mount, so a folder from one case never affects the next.
    enum Setup { NoSharedTrash, StickyShared, SharedNotSticky, SharedIsLink, NoTrashPossible };
    struct Case {
        Setup setup;
        const char* trashDir; // relative to the mount; empty: the item fails
    };
    const QString own = u".Trash-"_s + uid;
    for (const Case& c :
         {Case{NoSharedTrash, ".Trash-"}, Case{StickyShared, ".Trash/"}, Case{SharedNotSticky, ".Trash-"},
          Case{SharedIsLink, ".Trash-"}, Case{NoTrashPossible, ""}}) {
        SCOPED_TRACE(static_cast<int>(c.setup));
        TScratchMount mount;
        // GTEST_SKIP returns from the whole test, so the remaining cases are skipped as well when
        // no scratch mount can be made.
        if (!mount.Ok())
            GTEST_SKIP() << mount.SkipReason().toStdString();
        const QString top = mount.path();
        if (c.setup == StickyShared || c.setup == SharedNotSticky) {
            QDir().mkpath(top + u"/.Trash"_s);
            ::chmod(QFile::encodeName(top + u"/.Trash"_s).constData(),
                    c.setup == StickyShared ? 01777 : 0777);
        }
        if (c.setup == SharedIsLink) {
            QDir().mkpath(top + u"/real"_s);
            ::chmod(QFile::encodeName(top + u"/real"_s).constData(), 01777);
            // The link points to a sticky folder, so it is only the link itself that must make
            // .Trash unusable.
            QFile::link(top + u"/real"_s, top + u"/.Trash"_s);
        }
        if (c.setup == NoTrashPossible)
            QFile(top + u'/' + own).open(QIODevice::WriteOnly); // a file where the folder would be
        QDir().mkpath(top + u"/sub"_s);
        const QString path = top + u"/sub/file.txt"_s;
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("payload");
        }
        const actions::TItemOutcome outcome = TrashIt(path, env);
        if (QByteArray(c.trashDir).isEmpty()) {
            EXPECT_EQ(outcome.Error, actions::ErrNoUsableTrash) << outcome.Reason.toStdString();
            EXPECT_EQ(ReadAll(path), "payload");
            // A failed trash must not fall back to a copy into the home trash on another file
            // system.
            EXPECT_FALSE(QFileInfo::exists(home.path(u"share/Trash/files/file.txt"_s)));
            continue;
        }
        ASSERT_TRUE(outcome.Succeeded()) << outcome.Reason.toStdString();
        // For example, with uid 1000 this gives top/.Trash-1000 or top/.Trash/1000.
        const QString trashDir = top + u'/' + QString::fromUtf8(c.trashDir) + uid;
        EXPECT_EQ(outcome.NewPath, trashDir + u"/files/file.txt"_s);
        // A per-mount trash stores the path relative to the mount's top folder.
        EXPECT_EQ(InfoKeys(outcome.TrashInfo).value(u"Path"_s), "sub/file.txt");
        // The folder behind the link must stay empty. Anything in it would mean the trash went
        // through the link.
        EXPECT_EQ(QFileInfo(top + u"/real"_s).exists()
                      ? QDir(top + u"/real"_s).entryList(QDir::NoDotAndDotDot).size()
                      : 0,
                  0);
        // The relative Path is joined to the mount's top folder to find the old place.
        EXPECT_EQ(RestoreBySpecRules(trashDir, top), 1);
        EXPECT_EQ(ReadAll(path), "payload");
    }
}

} // namespace
} // namespace kestrix::test
