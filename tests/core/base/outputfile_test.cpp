/*
 * Tests TAtomicFileWriter on each kind of thing a path can name. A regular file is replaced by a
 * rename, and device nodes and FIFOs are written in place. A symbolic link stays a link while its
 * regular target is written in place. Folders, sockets, and links to folders or to nothing are
 * refused. Entries lists the tree after a test to show that no temporary file was left behind.
 */
#include "core/base/atomicwriter.h"
#include "core/platform/filenames.h"
#include "support/tempdir.h"

#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// lstat reports a link itself rather than its target, so a test can see whether a link survived; a
// failing call is recorded as a test failure.
struct stat LStat(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(EncodeFileName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A marker instead of an empty array, so a failed open never looks like empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Writes the whole content and commits. The writer's error text is handed back whenever asked for,
// even on success.
bool Write(const QString& path, const QByteArray& content, QString* error = nullptr) {
    TAtomicFileWriter writer(path);
    writer.Write(content);
    const bool ok = writer.Commit();
    if (error)
        *error = writer.Error();
    return ok;
}

// Nothing but the entries the test made: no temporary file left behind.
QStringList Entries(const TempTree& tree) {
    QStringList names;
    // Hidden and system entries are included, so a dot-named or special temporary file would show.
    for (const QString& name :
         QDir(tree.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names += name;
    names.sort();
    return names;
}

TEST(OutputFile, ARegularFileIsReplacedAndANewOneCreated) {
    TempTree tree;
    const QString old = tree.write(u"old.txt"_s, "old content that is longer");
    const ino_t oldIno = LStat(old).st_ino;
    ASSERT_TRUE(Write(old, "new"));
    EXPECT_EQ(ReadAll(old), "new");
    // A new inode shows the content went into a new file renamed over the old name.
    EXPECT_NE(LStat(old).st_ino, oldIno); // renamed over, never half written
    ASSERT_TRUE(Write(tree.path(u"fresh.txt"_s), "fresh"));
    EXPECT_EQ(ReadAll(tree.path(u"fresh.txt"_s)), "fresh");
    EXPECT_EQ(Entries(tree), (QStringList{u"fresh.txt"_s, u"old.txt"_s}));
}

// A device node of our own (the machine's null and full devices), so that the old behaviour, a
// rename over it, cannot harm the machine's /dev.
TEST(OutputFile, ACharacterDeviceIsWrittenInPlace) {
    TempTree tree;
    const QString null = tree.path(u"null"_s);
    const QString full = tree.path(u"full"_s);
    // If either node cannot be made here, the test is skipped.
    if (::mknod(EncodeFileName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(EncodeFileName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here";
    const struct stat before = LStat(null);
    // 1 MiB to the null device; inode and device number must stay, so the node was opened and
    // written, not replaced.
    ASSERT_TRUE(Write(null, QByteArray(1 << 20, 'x')));
    const struct stat after = LStat(null);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);

    // The full device's failure is the writer's failure, and the node stays.
    QString error;
    // The full device fails the write with ENOSPC; the writer returns false and its message holds
    // the system's text for that error.
    EXPECT_FALSE(Write(full, QByteArray(1 << 20, 'x'), &error));
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
    EXPECT_TRUE(S_ISCHR(LStat(full).st_mode));
    EXPECT_EQ(Entries(tree), (QStringList{u"full"_s, u"null"_s}));
}

TEST(OutputFile, AFifoIsWrittenToItsReader) {
    TempTree tree;
    const QString fifo = tree.fifo(u"pipe"_s);
    // Write can finish only while the reader, on its own thread, drains the pipe.
    const QByteArray content(300000, 'p'); // more than a pipe holds
    auto reader = std::async(std::launch::async, [&fifo] { return ReadFifo(fifo, 5000); });
    EXPECT_TRUE(Write(fifo, content));
    EXPECT_EQ(reader.get(), content);
    EXPECT_TRUE(S_ISFIFO(LStat(fifo).st_mode));
    EXPECT_EQ(Entries(tree), QStringList{u"pipe"_s});
}

// The link stays a link; a regular target is written in place, keeping its inode and its folder
// entry; a link to a folder, to nowhere or to a socket is refused and changes nothing.
TEST(OutputFile, ASymbolicLinkIsNeverReplaced) {
    TempTree tree;
    const QString target = tree.write(u"other/target.txt"_s, "old target content, long");
    const ino_t targetIno = LStat(target).st_ino;
    const QString link = tree.symlink(target, u"link.txt"_s);
    ASSERT_TRUE(Write(link, "through the link"));
    EXPECT_TRUE(S_ISLNK(LStat(link).st_mode));
    // The same inode: the target was overwritten in place, not renamed over.
    EXPECT_EQ(LStat(target).st_ino, targetIno);
    EXPECT_EQ(ReadAll(target), "through the link");
    // Only target.txt is in the target's folder, so no temporary file was left beside it.
    EXPECT_EQ(QDir(tree.path(u"other"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"target.txt"_s});

    const QString folder = tree.mkdir(u"folder"_s);
    const QString toFolder = tree.symlink(folder, u"to-folder"_s);
    const QString dangling = tree.symlink(tree.path(u"missing"_s), u"dangling"_s);
    // Each refused link gives false and a message, and stays a link.
    for (const QString& refused : {toFolder, dangling}) {
        QString error;
        EXPECT_FALSE(Write(refused, "x", &error)) << refused.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(S_ISLNK(LStat(refused).st_mode));
    }
    // Nothing was written into the folder, and the dangling link's target was not created.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFileInfo::exists(tree.path(u"missing"_s)));
}

TEST(OutputFile, AFolderOrASocketIsRefused) {
    TempTree tree;
    const QString folder = tree.mkdir(u"folder"_s);
    const QString socketPath = tree.path(u"sock"_s);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray encoded = EncodeFileName(socketPath);
    // sun_path needs room for the ending NUL, which the zeroed addr supplies, so the path must be
    // strictly shorter.
    ASSERT_LT(static_cast<std::size_t>(encoded.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    // bind creates the socket entry in the tree.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (const QString& refused : {folder, socketPath}) {
        QString error;
        EXPECT_FALSE(Write(refused, "x", &error)) << refused.toStdString();
        // The message begins with the refused path.
        EXPECT_TRUE(error.startsWith(refused)) << error.toStdString();
    }
    EXPECT_TRUE(S_ISDIR(LStat(folder).st_mode));
    EXPECT_TRUE(S_ISSOCK(LStat(socketPath).st_mode));
    // Both refusals left the entries in place and added nothing.
    EXPECT_EQ(Entries(tree), (QStringList{u"folder"_s, u"sock"_s}));
    ::close(sock);
}

} // namespace
} // namespace kestrix::test
