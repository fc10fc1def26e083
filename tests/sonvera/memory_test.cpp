#include "support/containerbytes.h"
#include "support/mpegbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QtEndian>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// How much a reader may add to the peak memory of the process on a hostile file. Every
// declared size below asks for far more.
constexpr long BoundKiB = 8 * 1024;

struct Hostile {
    const char* name;
    Family family;
    QByteArray head;   // the bytes at the start of the file
    qint64 sparseSize; // the file is extended to this size with a hole
    QString title;     // what must still be read
    QByteArray tail{}; // written after the hole
};

long PeakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Reads the file in a child process, which starts with the peak of the moment, and gives back
// how much the peak grew (or -1 when the read failed or gave another title).
long PeakGrowthKiB(Family family, const QString& path, const QString& title) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -2;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const long before = PeakKiB();
        long growth = -1;
        {
            Engine engine;
            const Tags tags = engine.Read(family, path);
            if (tags.Result == 0 && tags.Title == title)
                growth = PeakKiB() - before;
        }
        const bool written = ::write(pipeEnds[1], &growth, sizeof growth) == sizeof growth;
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    long growth = -2;
    if (child < 0 || ::read(pipeEnds[0], &growth, sizeof growth) != sizeof growth)
        growth = -2;
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return growth;
}

QByteArray WithLe64At(QByteArray bytes, qsizetype at, std::uint64_t value) {
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

std::vector<Hostile> HostileFiles() {
    std::vector<Hostile> files;
    {
        // An Extended Content Description that declares 768 MiB in a file of 800 MiB.
        const QByteArray properties = AsfFileProperties(128000) + AsfStreamProperties(2, 44100, 16000);
        const QByteArray extended = AsfExtendedContentDescription(
            {{QStringLiteral("WM/Title"), 0, AsfString(QStringLiteral("Kept"))}});
        const QByteArray header =
            AsfHeader({AsfFileProperties(128000), AsfStreamProperties(2, 44100, 16000), extended});
        files.push_back({"wma extended content description", Family::WMA,
                         WithLe64At(header, 30 + properties.size() + 16, 768ull << 20), 800ll << 20,
                         QStringLiteral("Kept")});
    }
    {
        // A VORBIS_COMMENT block of 16 MiB whose one field declares nearly all of it.
        QByteArray comments = VorbisComments("v", {"TITLE=Kept", "COMMENT=x"});
        const qsizetype lastLength = comments.size() - 4 - 9;
        qToLittleEndian<std::uint32_t>(0xFFFFF0, comments.data() + lastLength);
        QByteArray block = FlacBlock(4, comments, true);
        block[1] = '\xFF', block[2] = '\xFF', block[3] = '\xFF';
        files.push_back({"flac comment block", Family::FLAC, FlacStart(44100, 2, 16, 441000, false) + block,
                         64ll << 20, QStringLiteral("Kept")});
    }
    {
        // An unsynchronised version 2.3 tag of 96 MiB with a frame of 64 MiB after the title.
        QByteArray tag = Id3v2WithHeaderFeatures(
            Id3v2Tag(3, {TextFrame("TIT2", QStringLiteral("Kept")), {"PRIV", QByteArray(8, '\xFF')}}), {},
            true);
        qToBigEndian<std::uint32_t>(64u << 20, tag.data() + tag.indexOf("PRIV") + 4);
        tag.replace(6, 4, Syncsafe32(96u << 20));
        files.push_back({"id3v2 unsynchronised tag", Family::MPEG, tag, 96ll << 20, QStringLiteral("Kept"),
                         MpegFrames(0xFFFB9000, 20000)});
    }
    return files;
}

TEST(Memory, HostileDeclaredSizesInSparseFilesStayWithinABound) {
    TempTree tree;
    for (const Hostile& file : HostileFiles()) {
        const QString path = tree.write(QString::fromUtf8(file.name), file.head);
        QFile resized(path);
        ASSERT_TRUE(resized.resize(file.sparseSize)) << file.name;
        ASSERT_TRUE(resized.open(QIODevice::Append)) << file.name;
        ASSERT_EQ(resized.write(file.tail), file.tail.size()) << file.name;
        resized.close();
        const long growth = PeakGrowthKiB(file.family, path, file.title);
        EXPECT_GE(growth, 0) << file.name << ": not read, or read wrong";
        EXPECT_LT(growth, BoundKiB) << file.name;
    }
}

} // namespace
} // namespace sonvera::test
