/*
 * Checks that engines on separate threads read without getting in each other's way. MakeSamples
 * writes two small files for each of the five families. One engine on the main thread records the
 * expected Tags of each file. Four threads, each with an engine of its own, then read the files
 * again and again and count each read that differs from the expected one. Same compares every
 * field of Tags, so a text, number or result that leaks across shows up.
 */
#include "support/containerbytes.h"
#include "support/mpegbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

struct Sample {
    Family family;
    QString path;
    Tags expected;
};

// Two files per family with different texts and numbers, so that a read that leaks into
// another engine or another reader shows.
std::vector<Sample> MakeSamples(const TempTree& tree) {
    std::vector<Sample> samples;
    for (int n = 1; n <= 2; ++n) {
        const QString title = QStringLiteral("Title %1").arg(n);
        const QByteArray title8 = title.toUtf8();
        const auto add = [&](Family family, const QString& name, const QByteArray& bytes) {
            // tree.write returns the path that the sample keeps; the expected tags stay empty
            // until the main thread reads them.
            samples.push_back({family, tree.write(name.arg(n), bytes), {}});
        };
        add(Family::MPEG, QStringLiteral("%1.mp3"),
            Id3v2Tag(3, {TextFrame("TIT2", title), TextFrame("TRCK", QString::number(n))}) +
                MpegFrames(0xFFFB9000, 40000 * n));
        add(Family::WMA, QStringLiteral("%1.wma"),
            AsfHeader({AsfFileProperties(128000), AsfStreamProperties(2, 44100, 16000),
                       AsfContentDescription(title, QStringLiteral("Author"))}) +
                QByteArray(100000 * n, '\0'));
        add(Family::OggVorbis, QStringLiteral("%1.ogg"),
            OggPage(VorbisIdentification(2, 44100, 128000), 0, 0, 0x02) +
                OggPage(VorbisCommentPacket("v", {"TITLE=" + title8}), 0, 1) + QByteArray(50000, 'a') +
                OggPage(QByteArray(100, 'z'), 441000 * std::uint64_t(n), 3, 0x04));
        add(Family::FLAC, QStringLiteral("%1.flac"),
            FlacStart(44100, 2, 16, 441000 * std::uint32_t(n), false) +
                FlacBlock(4, VorbisComments("v", {"TITLE=" + title8}), true) + QByteArray(30000, '\x11'));
        add(Family::RealMedia, QStringLiteral("%1.rm"),
            RmFile({RmChunk("PROP", QByteArray(40, '\0')), RmContent(title8, "Author", "", "")}));
    }
    return samples;
}

bool Same(const Tags& a, const Tags& b) {
    // Duration is compared with == because repeated reads of one file are expected to give the
    // very same value.
    return a.Result == b.Result && a.Title == b.Title && a.Album == b.Album && a.Artist == b.Artist &&
           a.Genre == b.Genre && a.Year == b.Year && a.Track == b.Track && a.BitRate == b.BitRate &&
           a.Duration == b.Duration;
}

// The program's music mode reads with one engine per thread.
TEST(Threads, SeveralEnginesOnSeveralThreadsReadIndependently) {
    TempTree tree;
    std::vector<Sample> samples = MakeSamples(tree);
    {
        Engine engine;
        for (Sample& sample : samples) {
            sample.expected = engine.Read(sample.family, sample.path);
            ASSERT_EQ(sample.expected.Result, 0) << sample.path.toStdString();
        }
    }
    // Samples are pushed five to each n, so index 0 is the first MPEG file and index 5 the second;
    // if their titles matched, the test could not tell one read from another.
    ASSERT_NE(samples[0].expected.Title, samples[5].expected.Title);

    constexpr int Threads = 4;
    constexpr int Rounds = 150;
    // Atomic because every worker increments them at the same time.
    std::atomic<int> mismatches{0}, reads{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            Engine engine;
            for (int round = 0; round < Rounds; ++round) {
                // Each thread walks the files in its own order so that the threads overlap on
                // different readers and files.
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    const Sample& sample =
                        samples[(i * std::size_t(2 * t + 1) + std::size_t(round)) % samples.size()];
                    if (!Same(engine.Read(sample.family, sample.path), sample.expected))
                        ++mismatches;
                    ++reads;
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches.load(), 0);
    // 4 threads times 150 rounds times 10 samples gives 6,000 reads, which shows that no worker
    // stopped early.
    EXPECT_EQ(reads.load(), Threads * Rounds * int(samples.size()));
}

} // namespace
} // namespace sonvera::test
