// A move that cannot rename: across file systems and across a second mount of one file system.
// The copy keeps what mv keeps, is on disk before the source goes, and an interrupted copy leaves
// nothing behind.

#include "core/actions/actionjournal.h"
#include "core/actions/actionsupport.h"
#include "core/actions/itemexecutor.h"
#include "core/actions/pausehook.h"
#include "core/actions/undo.h"
#include "support/tempdir.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::test {
namespace {

using actions::TItemExecutor;
using actions::TItemSettings;
using actions::TOperation;

// A POSIX access ACL as the kernel stores it: owner rw, user 1234 r, group r, mask r, other none.
QByteArray AccessAcl() {
    struct Entry {
        quint16 tag, perm;
        quint32 id;
    };
    const Entry entries[] = {{0x01, 6, 0xffffffff},
                             {0x02, 4, 1234},
                             {0x04, 4, 0xffffffff},
                             {0x10, 4, 0xffffffff},
                             {0x20, 0, 0xffffffff}};
    QByteArray acl;
    const quint32 version = 2;
    acl.append(reinterpret_cast<const char*>(&version), 4);
    for (const Entry& e : entries) {
        acl.append(reinterpret_cast<const char*>(&e.tag), 2);
        acl.append(reinterpret_cast<const char*>(&e.perm), 2);
        acl.append(reinterpret_cast<const char*>(&e.id), 4);
    }
    return acl;
}

QByteArray Attribute(const QString& path, const char* name) {
    QByteArray value(4096, '\0');
    const ssize_t n = ::lgetxattr(QFile::encodeName(path).constData(), name, value.data(), value.size());
    return n < 0 ? QByteArray("<none>") : value.left(n);
}

struct TMeta {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    struct timespec mtime;
    QByteArray note, acl;
    bool operator==(const TMeta& o) const {
        return uid == o.uid && gid == o.gid && mode == o.mode && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && note == o.note && acl == o.acl;
    }
};

TMeta MetaOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_uid,
            st.st_gid,
            st.st_mode & 07777,
            st.st_mtim,
            Attribute(path, "user.note"),
            Attribute(path, "system.posix_acl_access")};
}

std::ostream& operator<<(std::ostream& out, const TMeta& m) {
    return out << m.uid << ':' << m.gid << ' ' << std::oct << m.mode << std::dec << ' ' << m.mtime.tv_sec
               << '.' << m.mtime.tv_nsec << " note=" << m.note.toStdString()
               << " acl=" << m.acl.toHex().toStdString();
}

// A file of another user with an attribute and an ACL, its time to the nanosecond.
QString OwnedFile(const TempTree& tree) {
    const QString path = tree.write(u"src/owned.txt"_s, "the data");
    const QByteArray p = QFile::encodeName(path);
    const QByteArray acl = AccessAcl();
    const struct timespec times[2] = {{1300000000, 5}, {1300000000, 123456789}};
    if (::chown(p.constData(), 1234, 2345) != 0 ||
        ::lsetxattr(p.constData(), "user.note", "kept", 4, 0) != 0 ||
        ::lsetxattr(p.constData(), "system.posix_acl_access", acl.constData(), acl.size(), 0) != 0 ||
        ::chmod(p.constData(), 0640) != 0 || ::utimensat(AT_FDCWD, p.constData(), times, 0) != 0)
        ADD_FAILURE() << "cannot prepare " << path.toStdString() << ": " << std::strerror(errno);
    return path;
}

TEST(CrossFileSystemMove, KeepsOwnerAttributesAndAclsLikeMvAndSoDoesUndo) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempTree tree;
    TScratchMount mount;
    if (!mount.Ok())
        GTEST_SKIP() << mount.SkipReason().toStdString();
    const QString source = OwnedFile(tree);
    const TMeta before = MetaOf(source);
    ASSERT_EQ(before.uid, 1234u);
    ASSERT_EQ(before.acl, AccessAcl());

    const QString journalPath = tree.path(u"actions.jsonl"_s);
    actions::TActionJournal journal(journalPath);
    TItemExecutor executor(TItemSettings(), &journal, actions::NewActionId());
    const actions::TItemOutcome outcome =
        executor.Run(SeenItem(TOperation::opMoveItem, source, mount.path(u"new"_s)));
    ASSERT_TRUE(outcome.Succeeded()) << outcome.Reason.toStdString();
    EXPECT_TRUE(outcome.Warnings.isEmpty()) << outcome.Warnings.join(u"; "_s).toStdString();
    const QString moved = mount.path(u"new/owned.txt"_s);
    EXPECT_EQ(MetaOf(moved), before);
    EXPECT_TRUE(IsGone(source));

    // Undo copies back across the file systems with the same helper.
    EXPECT_EQ(actions::UndoLastAction(journalPath).Restored, 1);
    EXPECT_EQ(MetaOf(source), before);
    EXPECT_EQ(ReadAll(source), "the data");
}

// A file system without extended attributes: the move is done and says what it could not keep.
TEST(CrossFileSystemMove, WhatCannotBeKeptIsReportedWithTheItem) {
    TempTree tree;
    TScratchMount mount("mode=0755", 0, "ramfs");
    if (!mount.Ok())
        GTEST_SKIP() << mount.SkipReason().toStdString();
    const QString source = tree.write(u"src/noted.txt"_s, "the data");
    ASSERT_EQ(::lsetxattr(QFile::encodeName(source).constData(), "user.note", "kept", 4, 0), 0);
    TItemExecutor executor(TItemSettings(), nullptr, u"t"_s);
    const actions::TItemOutcome outcome =
        executor.Run(SeenItem(TOperation::opMoveItem, source, mount.path()));
    ASSERT_TRUE(outcome.Succeeded()) << outcome.Reason.toStdString();
    ASSERT_EQ(outcome.Warnings.size(), 1);
    EXPECT_TRUE(outcome.Warnings[0].startsWith(u"extended attribute user.note not kept: "_s))
        << outcome.Warnings[0].toStdString();
    EXPECT_EQ(ReadAll(mount.path(u"noted.txt"_s)), "the data");
    EXPECT_TRUE(IsGone(source));
}

// A second mount of the same file system (a bind mount) shares its device number, yet rename
// across it answers EXDEV: the move takes the copy path.
TEST(CrossFileSystemMove, ABindMountOfTheSameFileSystemTakesTheCopyPath) {
    TempTree tree;
    tree.mkdir(u"elsewhere"_s);
    TBindMount bind(tree.path(u"elsewhere"_s));
    if (!bind.Ok())
        GTEST_SKIP() << bind.SkipReason().toStdString();
    const QString source = tree.write(u"src/photo.jpg"_s, "photo bytes", 1400000000);
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(bind.path()).constData(), &b), 0);
    ASSERT_EQ(a.st_dev, b.st_dev);

    const QString journalPath = tree.path(u"actions.jsonl"_s);
    actions::TActionJournal journal(journalPath);
    TItemExecutor executor(TItemSettings(), &journal, actions::NewActionId());
    const actions::TItemOutcome outcome = executor.Run(SeenItem(TOperation::opMoveItem, source, bind.path()));
    ASSERT_TRUE(outcome.Succeeded()) << outcome.Reason.toStdString();
    EXPECT_EQ(ReadAll(tree.path(u"elsewhere/photo.jpg"_s)), "photo bytes");
    EXPECT_TRUE(IsGone(source));
    EXPECT_EQ(
        QDir(tree.path(u"src"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        0);
    EXPECT_EQ(actions::UndoLastAction(journalPath).Restored, 1);
    EXPECT_EQ(ReadAll(source), "photo bytes");
}

// Stopped during the copy: the item is rolled back, the copy it made removed, the source as it
// was, and the journal says so.
TEST(CrossFileSystemMove, AnInterruptedCopyIsRolledBack) {
    TempTree tree;
    TScratchMount mount("size=64m");
    if (!mount.Ok())
        GTEST_SKIP() << mount.SkipReason().toStdString();
    const QString source = tree.writeSized(u"src/big.bin"_s, 24 << 20, 'b');
    const QString journalPath = tree.path(u"actions.jsonl"_s);
    actions::TActionJournal journal(journalPath);
    std::atomic<bool> abort{false};
    TItemSettings settings;
    settings.Abort = &abort;
    TPauseHook hook([&](const std::string& step) {
        if (step == "created") // the user presses Cancel while the copy runs
            abort = true;
    });
    TItemExecutor executor(settings, &journal, u"a1"_s);
    const actions::TItemOutcome outcome =
        executor.Run(SeenItem(TOperation::opMoveItem, source, mount.path()));
    EXPECT_EQ(outcome.Error, actions::ErrInterrupted);
    EXPECT_EQ(outcome.Reason, u"interrupted"_s);
    EXPECT_EQ(QFileInfo(source).size(), 24 << 20);
    EXPECT_TRUE(
        QDir(mount.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_TRUE(journal.Flush());
    QString error;
    QStringList events;
    for (const actions::TJournalEntry& e : actions::ReadJournal(journalPath, error))
        events << e.Event;
    EXPECT_EQ(events, (QStringList{u"start"_s, u"created"_s, u"failed"_s}));
}

// Traced as it runs: before the source of each cross-file-system move goes, the copy was written to
// disk, renamed into place, and then the target folder written to disk (else a power cut can
// leave neither).
TEST(CrossFileSystemMove, TheCopyAndItsFolderAreOnDiskBeforeTheSourceGoes) {
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    TempTree tree;
    TScratchMount mount;
    if (!mount.Ok())
        GTEST_SKIP() << mount.SkipReason().toStdString();
    for (int i = 0; i < 3; ++i)
        tree.write(u"src/f%1.bin"_s.arg(i), QByteArray(10000 * (i + 1), 'm'));
    const QString trace = tree.path(u"trace.txt"_s);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LeakSanitizer cannot run under ptrace; the traced child is checked for what it does.
    env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    child.setProcessEnvironment(env);
    child.start(strace, {u"-f"_s, u"-y"_s, u"-qq"_s, u"-e"_s, u"trace=fsync,renameat2,unlinkat"_s, u"-o"_s,
                         trace, QStringLiteral(KESTRIX_ACTION_CHILD), u"move-all"_s, tree.path(u"src"_s),
                         mount.path(), tree.path(u"actions.jsonl"_s)});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadAll(mount.path(u"f%1.bin"_s.arg(i))), QByteArray(10000 * (i + 1), 'm'));

    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString target = mount.path();
    const QRegularExpression call(uR"(^\d+\s+(\w+)\(\d+<([^>]*)>(.*)\) = 0)"_s);
    bool copySynced = false, renamed = false, folderSynced = false;
    int sourcesRemoved = 0;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QRegularExpressionMatch m = call.match(line);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1), path = m.captured(2), rest = m.captured(3);
        // The copy: its temporary name, or no name yet ("#inode (deleted)" where it is made unnamed).
        if (name == u"fsync"_s && path.startsWith(target + u'/')) {
            copySynced = true;
            renamed = folderSynced = false;
        } else if (name == u"renameat2"_s && path == target) {
            EXPECT_TRUE(copySynced) << "renamed into place before the copy was on disk: "
                                    << line.toStdString();
            renamed = true;
        } else if (name == u"fsync"_s && path == target) {
            folderSynced = renamed;
        } else if (name == u"unlinkat"_s && path == tree.path(u"src"_s) && rest.contains(u".hide"_s)) {
            EXPECT_TRUE(copySynced && renamed && folderSynced)
                << "the source went before its copy and the target folder were on disk: "
                << line.toStdString();
            copySynced = renamed = folderSynced = false;
            ++sourcesRemoved;
        }
    }
    EXPECT_EQ(sourcesRemoved, 3);
}

} // namespace
} // namespace kestrix::test
