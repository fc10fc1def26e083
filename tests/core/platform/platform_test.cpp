/*
 * Tests small Linux platform helpers: round trips of file-name bytes, raising the open-descriptor
 * limit and growing the descriptor table, and DOS date-time packing. It also covers mount-info
 * parsing with checks for trash, system and pseudo file systems. DescriptorTable reads /proc/self
 * to measure the table before and after ReserveDescriptorTable, and the time test sets TZ and
 * restores it afterwards.
 */
#include "core/platform/descriptorlimit.h"
#include "core/platform/dostime.h"
#include "core/platform/filenames.h"
#include "core/platform/specialfolders.h"
#include "core/platform/uniquefd.h"
#include "support/descriptorlimit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// Any byte sequence, valid UTF-8 or not, must come back byte for byte after decoding and
// re-encoding.
TEST(FileNames, BrokenUtf8RoundTripsExactly) {
    for (const std::string& bytes : {std::string("plain.txt"),
                                     std::string("\xC3\x84"
                                                 "rger.txt"),
                                     std::string("bad\xFF\xFE"
                                                 "name"),
                                     std::string("\xED\xA0\x80surrogate"),
                                     std::string("mix\xE2\x82\xAC\x80"
                                                 "end"),
                                     std::string("\xF0\x9F\x8E\xB5 note")}) {
        const QString decoded = DecodeFileName(bytes);
        EXPECT_EQ(EncodeFileName(decoded).toStdString(), bytes);
    }
    EXPECT_EQ(DecodeFileName("\xC3\x84"
                             "rger"),
              u"Ärger"_s);
    // An invalid byte 0xFF decodes to the code unit 0xDCFF, which the round trip above turns back
    // into the original byte.
    EXPECT_EQ(DecodeFileName("a\xFF"), u"a"_s + QChar(0xDCFF));
}

TEST(DescriptorLimit, RaisedToTheHardLimitAndNeverLowered) {
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    // Skipped when the hard limit is unbounded or too small to lower to 256 and still see a raise.
    if (original.rlim_max == RLIM_INFINITY || original.rlim_max < 512)
        GTEST_SKIP() << "needs a finite hard limit of at least 512";
    const test::TDescriptorLimitGuard lowered(256);
    ASSERT_TRUE(lowered.Set());
    EXPECT_EQ(DescriptorLimit(0), 256u);
    RaiseDescriptorLimit();
    const std::size_t raised = DescriptorLimit(0);
    // The raise goes to the hard limit but no further than 65536. A hard limit of 4096 gives 4096,
    // one of 1048576 gives 65536, and the second call below leaves the value unchanged.
    EXPECT_EQ(raised, std::min<std::size_t>(original.rlim_max, 65536));
    RaiseDescriptorLimit();
    EXPECT_EQ(DescriptorLimit(0), raised);
}

// The size of the descriptor table (FDSize in /proc/self/status) and the number of open descriptors.
std::pair<long, long> DescriptorTable() {
    QFile status(u"/proc/self/status"_s);
    // size stays -1 when the file cannot be read or has no FDSize line, which the callers'
    // ASSERT_GT catches.
    long size = -1;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("FDSize:"))
                size = line.mid(7).trimmed().toLong();
    // status is still open while the fd folder is listed, and it is open in both calls, so the
    // before and after counts compare fairly.
    return {size, static_cast<long>(
                      QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size())};
}

TEST(DescriptorLimit, TableGrownOnceAndNoDescriptorLeftOpen) {
    const auto [sizeBefore, openBefore] = DescriptorTable();
    ASSERT_GT(sizeBefore, 0);
    ReserveDescriptorTable();
    const auto [sizeAfter, openAfter] = DescriptorTable();
    EXPECT_GE(sizeAfter, std::min<long>(static_cast<long>(DescriptorLimit(16000)), 16000));
    // Growing the table must not leave open any descriptor it used.
    EXPECT_EQ(openAfter, openBefore);
}

// The date word packs year minus 1980, month and day; the time word packs hour, minute and seconds
// halved, so 37 seconds become 18.
TEST(DosTime, LocalTimeInTwoSecondSteps) {
    // TZ is forced to UTC so that local time equals the UTC values below, and it is then restored
    // or unset.
    const QByteArray savedTz = qgetenv("TZ");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2011-08-03 14:25:37 UTC
    EXPECT_EQ(static_cast<std::uint32_t>(UnixTimeToDosDateTime(1312381537)),
              ((2011u - 1980) << 9 | 8u << 5 | 3u) << 16 | (14u << 11 | 25u << 5 | 18u));
    // A time before 1980 gives year offset 0, month 1 and day 1, with a zero time word.
    EXPECT_EQ(UnixTimeToDosDateTime(0), (1 << 5 | 1) << 16) << "before 1980";
    if (savedTz.isNull())
        ::unsetenv("TZ");
    else
        ::setenv("TZ", savedTz.constData(), 1);
    ::tzset();
}

TEST(SpecialFolders, MountInfoAndTrashOfEachMount) {
    const QByteArray info = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                            "23 22 0:5 / /proc rw - proc proc rw\n"
                            "24 22 8:2 / /mnt/my\\040disk rw - ext4 /dev/sdb1 rw\n";
    TSpecialFolders f;
    f.Mounts = ParseMountInfo(info);
    ASSERT_EQ(f.Mounts.size(), 3u);
    // The octal escape \040 in the mount point decodes to a space, and the path gains a trailing
    // slash.
    EXPECT_EQ(f.Mounts[2].Path, u"/mnt/my disk/"_s);
    EXPECT_EQ(f.Mounts[1].FsType, u"proc"_s);
    EXPECT_EQ(f.Mounts[2].Dev, makedev(8, 2));
    // With uid 1000, .Trash-1000 at a mount root and .Trash at the root mount count as recycle
    // bins, while a .Trash deeper inside a mount does not.
    f.TrashUid = u"1000"_s;
    EXPECT_EQ(f.MountOf(u"/mnt/my disk/a/"_s), u"/mnt/my disk/"_s);
    EXPECT_TRUE(f.IsRecycleBin(u"/mnt/my disk/.Trash-1000/files/"_s));
    EXPECT_TRUE(f.IsRecycleBin(u"/.Trash/"_s));
    EXPECT_FALSE(f.IsRecycleBin(u"/mnt/my disk/a/.Trash/"_s));

    const TSpecialFolders real = TSpecialFolders::Detect();
    EXPECT_TRUE(real.IsSystemFolder(u"/usr/lib/"_s));
    // /usrdata/ shares the prefix /usr but is not below /usr/, so it is not a system folder.
    EXPECT_FALSE(real.IsSystemFolder(u"/usrdata/"_s));
}

// Decided by the file system of the open folder: the path that reached it does not matter.
TEST(SpecialFolders, PseudoFileSystemsByType) {
    const TSpecialFolders real = TSpecialFolders::Detect();
    const struct {
        const char* path;
        bool pseudo;
    } cases[] = {{"/proc/self", true}, {"/sys/devices", true}, {"/dev", true}, {"/dev/shm", true},
                 {"/tmp", false},      {"/usr/lib", false},    {"/", false}};
    for (const auto& c : cases) {
        const TUniqueFd fd(::open(c.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid())
            continue; // not on this machine
        struct stat st {};
        ASSERT_EQ(::fstat(fd.get(), &st), 0);
        // Each path is opened as a folder and judged by its descriptor and device number, not by
        // its name.
        EXPECT_EQ(real.IsPseudoFileSystem(fd.get(), st.st_dev), c.pseudo) << c.path;
    }
}

} // namespace
} // namespace kestrix
