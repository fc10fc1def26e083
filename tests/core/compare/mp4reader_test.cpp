/*
 * Builds MP4 files byte by byte from nested size-and-type boxes and checks what ReadMp4Tags takes
 * from them. It covers tag items, the duration from the movie header, the bit rate from the sound
 * track's sample sizes, and how the reader handles damaged boxes, huge sparse boxes and files that
 * are not regular. The helpers build from the inside out: Be32 and Be64 write big-endian integers,
 * Box puts a payload behind its total size and type, and Mvhd, Item, Udta, Track and Mp4 wrap
 * those into the layouts the reader walks. Each test writes its bytes into a temporary tree
 * through Read, so every file is read fresh from disk.
 */
#include "core/compare/mp4reader.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QFile>
#include <unistd.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// Writes v most significant byte first: 0x00000108 gives the bytes 00 00 01 08.
QByteArray Be32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (24 - 8 * i));
    return b;
}

QByteArray Be64(std::uint64_t v) {
    // The high 32 bits go first, so 5,000,000,000 (0x12A05F200) becomes Be32(0x1) followed by
    // Be32(0x2A05F200).
    return Be32(static_cast<std::uint32_t>(v >> 32)) + Be32(static_cast<std::uint32_t>(v));
}

QByteArray Box(const QByteArray& type, const QByteArray& payload) {
    // The size counts the 4-byte size field and the type as well as the payload, so a 4-character
    // type with an empty payload gives 8; type must be exactly 4 bytes for the size to match the
    // bytes written.
    return Be32(static_cast<std::uint32_t>(payload.size() + 8)) + type + payload;
}

// Version 0 movie header: time scale at payload offset 12, duration at 16.
QByteArray Mvhd(std::uint32_t scale, std::uint32_t duration) {
    return Box("mvhd", Be32(0) + Be32(0) + Be32(0) + Be32(scale) + Be32(duration) + Be32(0x10000));
}

QByteArray MvhdV1(std::uint32_t scale, std::uint64_t duration) {
    // The first word carries version 1 in its top byte; creation time, modification time and
    // duration then take 8 bytes each, which lets a duration past 32 bits be written.
    return Box("mvhd", Be32(0x01000000) + Be64(0) + Be64(0) + Be32(scale) + Be64(duration) + Be32(0x10000));
}

QByteArray Item(const QByteArray& type, const QByteArray& value) {
    // Each item holds one data box whose payload is two words followed by the value; the damage
    // cases build the same shape by hand to give false sizes.
    return Box(type, Box("data", Be32(1) + Be32(0) + value));
}

QByteArray Udta(const QByteArray& items) {
    // The meta box starts with a 4-byte word before its children, and a 25-byte hdlr comes before
    // the item list; the "meta not spanning udta" case expects meta to fill udta exactly.
    return Box("udta", Box("meta", Be32(0) + Box("hdlr", QByteArray(25, '\0')) + Box("ilst", items)));
}

QByteArray Track(const QByteArray& handler, const QByteArray& stsz) {
    // The handler type sits at payload offset 8 of hdlr, after two zero words; it is what
    // separates the sound track from the video track in the bit-rate cases.
    const QByteArray hdlr = Box("hdlr", Be32(0) + Be32(0) + handler + QByteArray(13, '\0'));
    // stsz lies under mdia, minf and stbl, behind zero-filled tkhd and mdhd boxes, so the reader
    // must walk all these levels to reach the sample sizes.
    return Box("trak", Box("tkhd", QByteArray(84, '\0')) +
                           Box("mdia", Box("mdhd", QByteArray(24, '\0')) + hdlr +
                                           Box("minf", Box("stbl", Box("stsd", Be32(0) + Be32(0)) + stsz))));
}

QByteArray ConstantSizes(std::uint32_t size, std::uint32_t count) {
    // A nonzero sample size with a count and no table: ConstantSizes(4096, 8600) stands for 8,600
    // samples of 4,096 bytes each.
    return Box("stsz", Be32(0) + Be32(size) + Be32(count));
}

QByteArray Mp4(const QByteArray& moovPayload, const QByteArray& before = {}) {
    // An ftyp box always comes first; before lets other boxes sit between it and moov.
    return Box("ftyp", "M4A " + Be32(0) + "isomM4A ") + before + Box("moov", moovPayload);
}

// Two bytes, big-endian: Genre(17) gives 00 11.
QByteArray Genre(std::uint16_t n) {
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(n >> 8);
    b[1] = static_cast<char>(n);
    return b;
}

// Eight bytes: two zero bytes, the number, the total and two zero bytes, so TrackOf(3, 12) is 00
// 00 00 03 00 0C 00 00; the 6-byte case cuts off the last two.
QByteArray TrackOf(std::int16_t n, std::int16_t total) {
    return Be32(0).left(2) + Genre(static_cast<std::uint16_t>(n)) + Genre(static_cast<std::uint16_t>(total)) +
           QByteArray(2, '\0');
}

// The genre callback handed to the reader; comparing its text shows which number the reader passed
// in.
QString GenreText(int n) {
    return u"genre %1"_s.arg(n);
}

class Mp4ReaderTest : public ::testing::Test {
protected:
    TempTree tree;

    // Writes bytes as song.m4a, reads that file into an info whose Title is already set, and
    // returns the result; found, when given, receives the reader's return value.
    TAudioInfo Read(const QByteArray& bytes, bool* found = nullptr) {
        const QString path = tree.write(u"song.m4a"_s, bytes);
        TAudioInfo info;
        info.Title = u"stale"_s; // the reader starts from nothing
        const bool ok = ReadMp4Tags(path, info, GenreText);
        if (found != nullptr)
            *found = ok;
        return info;
    }
};

TEST_F(Mp4ReaderTest, ReadsTheItemsInAnyOrderWithTheirCaseRules) {
    struct Case {
        const char* Name;
        QByteArray Items;
        TAudioInfo Want;
    };
    TAudioInfo full;
    full.Title = u"Título"_s;
    full.Artist = u"Band"_s;
    full.Track = 3;
    TAudioInfo art = full;
    art.Track = 0;
    art.Title.clear();
    TAudioInfo year;
    year.Year = u"1999"_s;
    TAudioInfo genre;
    genre.Genre = GenreText(16); // stored as the ID3 number plus one
    TAudioInfo textGenre;
    textGenre.Genre = u"Chiptune"_s;
    TAudioInfo album;
    album.Album = u"Best of"_s;
    // Every case puts its items behind a zero-duration header, so only tags can make the result
    // non-empty.
    const Case cases[] = {
        {"title, artist, track",
         Item("\xA9nam", "T\xC3\xADtulo") +
             Item("\xA9"
                  "ART",
                  "Band") +
             Item("trkn", TrackOf(3, 12)),
         full},
        {"track first, title last",
         Item("trkn", TrackOf(3, 12)) +
             Item("\xA9"
                  "ART",
                  "Band") +
             Item("\xA9nam", "T\xC3\xADtulo"),
         full},
        {"lower-case artist item",
         Item("\xA9"
              "art",
              "Band"),
         art},
        {"upper-case year item is not the year",
         Item("\xA9"
              "DAY",
              "1999"),
         TAudioInfo()},
        {"year item",
         Item("\xA9"
              "day",
              "1999"),
         year},
        {"gnre 17", Item("gnre", Genre(17)), genre},
        {"gnre 0 is no genre", Item("gnre", Genre(0)), TAudioInfo()},
        {"gnre of 4 bytes is ignored", Item("gnre", Be32(17)), TAudioInfo()},
        {"text genre", Item("\xA9gen", "Chiptune"), textGenre},
        {"album, upper-case item",
         Item("\xA9"
              "ALB",
              "Best of"),
         album},
        {"trkn of 6 bytes is ignored", Item("trkn", TrackOf(3, 12).left(6)), TAudioInfo()},
        {"unknown items and a cover", Item("covr", QByteArray(5000, 'x')) + Item("\xA9too", "enc"),
         TAudioInfo()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bool found = true;
        const TAudioInfo got = Read(Mp4(Mvhd(0, 0) + Udta(c.Items)), &found);
        EXPECT_EQ(got.Title, c.Want.Title);
        EXPECT_EQ(got.Artist, c.Want.Artist);
        EXPECT_EQ(got.Album, c.Want.Album);
        EXPECT_EQ(got.Year, c.Want.Year);
        EXPECT_EQ(got.Genre, c.Want.Genre);
        EXPECT_EQ(got.Track, c.Want.Track);
        // The reader must return true just when the wanted result differs from an empty
        // TAudioInfo, so a list with nothing usable gives false.
        EXPECT_EQ(found, !(c.Want == TAudioInfo()));
    }
}

TEST_F(Mp4ReaderTest, DurationAndBitRateFromTheHeaderAndTheSoundTrack) {
    struct Case {
        const char* Name;
        QByteArray Moov;
        double Duration;
        std::int32_t BitRate;
    };
    // 100 sample sizes summing to 51,200 bytes over 2 s: 25 KiB/s -> 200 kbps.
    QByteArray table = Be32(0) + Be32(0) + Be32(100);
    // Alternating 412 and 612 bytes: 50 of each sum to 51,200.
    for (int i = 0; i < 100; ++i)
        table += Be32(i % 2 == 0 ? 412 : 612);
    // A video track whose sizes would give a far higher rate if they were counted.
    const QByteArray video = Track("vide", ConstantSizes(1000000, 1000));
    // Worked through: 4,096 x 8,600 = 35,225,600 bytes over 8,820,000 / 44,100 = 200 s is 176,128
    // bytes/s, which is 172 KiB/s, and 172 times 8 is 1,376. The halves cases show that rounding
    // happens in whole KiB/s before the factor 8: 10,240 bytes over 4 s is 2.5 KiB/s, which gives
    // 2 and then 16.
    const Case cases[] = {
        {"the example: 4,096 x 8,600 bytes over 200 s",
         Mvhd(44100, 8820000) + Track("soun", ConstantSizes(4096, 8600)), 200.0, 1376},
        {"a table of sizes", Mvhd(1000, 2000) + Track("soun", Box("stsz", table)), 2.0, 200},
        {"the video track is passed over", Mvhd(1000, 2000) + video + Track("soun", Box("stsz", table)), 2.0,
         200},
        {"the last sound track counts",
         Mvhd(1000, 2000) + Track("soun", Box("stsz", table)) + Track("soun", ConstantSizes(1024, 10)), 2.0,
         40},
        // 2.5 KiB/s rounds to 2, 3.5 to 4 (halves to even).
        {"half rounds down to even", Mvhd(1, 4) + Track("soun", ConstantSizes(1024, 10)), 4.0, 16},
        {"half rounds up to even", Mvhd(1, 4) + Track("soun", ConstantSizes(1024, 14)), 4.0, 32},
        {"time scale 0", Mvhd(0, 8820000) + Track("soun", ConstantSizes(4096, 8600)), 0.0, 0},
        {"version 1 header", MvhdV1(44100, 8820000) + Track("soun", ConstantSizes(4096, 8600)), 200.0, 1376},
        {"version 1 header, duration past 32 bits", MvhdV1(1000, 5000000000ULL), 5000000.0, 0},
        {"a sample table cut short counts what is there",
         Mvhd(1000, 2000) + Track("soun", Box("stsz", Be32(0) + Be32(0) + Be32(1000000) + Be32(51200))), 2.0,
         200},
    };
    // The version 1 case past 32 bits has no track, so only the duration is set: 5,000,000,000 /
    // 1,000 = 5,000,000 s with bit rate 0. The cut-short table declares 1,000,000 sizes but holds
    // one of 51,200, which over 2 s again gives 200.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TAudioInfo got = Read(Mp4(c.Moov));
        EXPECT_DOUBLE_EQ(got.Duration, c.Duration);
        EXPECT_EQ(got.BitRate, c.BitRate);
    }
}

TEST_F(Mp4ReaderTest, DamagedAndHostileBoxesGiveWhatWasReadSafely) {
    // The one intact file; its title and its 3 s duration bound what any damaged variant may
    // yield.
    const QByteArray good = Mp4(Mvhd(1000, 3000) + Udta(Item("\xA9nam", "Song")));
    struct Case {
        const char* Name;
        QByteArray Bytes;
        bool Found;
    };
    // Sizes of 3 and a 64-bit size of 4 are below their own header lengths of 8 and 16 bytes; a
    // 32-bit size of 1 means a 64-bit size follows the type.
    std::vector<Case> cases = {
        {"empty file", {}, false},
        {"no ftyp", Box("moov", Mvhd(1000, 3000)), false},
        {"no moov", Box("ftyp", "M4A "), false},
        {"box size below 8", Box("ftyp", "M4A ") + Be32(3) + "moov" + Mvhd(1000, 3000), false},
        {"64-bit size below 16", Box("ftyp", "M4A ") + Be32(1) + "moov" + Be64(4) + Mvhd(1000, 3000), false},
        {"item claims more than its list", Mp4(Mvhd(1000, 3000) + Udta(Be32(0x7FFFFFFF) + "\xA9nam")), true},
        {"data box claims more than its item",
         Mp4(Udta(Box("\xA9nam", Be32(0xFFFFFFF0) + "data" + Be32(1) + Be32(0) + "x"))),
         true}, // taken as far as the item goes
        {"item with size 0 ends the list",
         Mp4(Udta(Be32(0) + "\xA9nam" +
                  Item("\xA9"
                       "ART",
                       "A"))),
         false},
        {"stsz count far above the table",
         Mp4(Mvhd(1000, 2000) + Track("soun", Box("stsz", Be32(0) + Be32(0) + Be32(0xFFFFFFFF)))), true},
        {"meta not spanning udta",
         Mp4(Box("udta", Box("meta", Be32(0) + Box("ilst", Item("\xA9nam", "x"))) + "junk1234")), false},
    };
    // Every 7th prefix of the good file from 1 byte on, so the cuts land inside each level of box.
    for (qsizetype cut = 1; cut < good.size(); cut += 7)
        cases.push_back({"cut", good.left(cut), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bool found = false;
        const TAudioInfo got = Read(c.Bytes, &found);
        // A prefix may or may not reach the header or the title, so its return value goes
        // unchecked.
        if (std::string_view(c.Name) != "cut") {
            EXPECT_EQ(found, c.Found);
        }
        // Any title read must be a prefix of Song or the x from the oversized data box; an empty
        // title passes, but the stale one set by Read must never survive.
        EXPECT_TRUE(u"Song"_s.startsWith(got.Title) || got.Title == u"x") << got.Title.toStdString();
        // Allowed durations: none, 2 s from the stsz case, or 3 s from the good header.
        EXPECT_TRUE(got.Duration == 0.0 || got.Duration == 2.0 || got.Duration == 3.0);
    }
    // A whole file still reads after the damage cases.
    EXPECT_EQ(Read(good).Title, u"Song"_s);
}

TEST_F(Mp4ReaderTest, ABoxOver2GiBInASparseFileIsSkipped) {
    const QString path = tree.path(u"big.mp4"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::uint64_t big = (std::uint64_t{3} << 30) + 16; // 3 GiB of payload
    // ftyp, then an mdat whose 32-bit size of 1 leads to a 64-bit size covering its 16-byte header
    // plus 3 GiB.
    const QByteArray head = Box("ftyp", "isom") + Be32(1) + "mdat" + Be64(big);
    ASSERT_EQ(file.write(head), head.size());
    // Seeking to the end of the mdat and writing there leaves a hole, so the file claims more than
    // 3 GiB without the disk holding it; the reader must get past the box by its size.
    ASSERT_TRUE(file.seek(head.size() - 16 + static_cast<qint64>(big)));
    const QByteArray moov = Box("moov", Mvhd(1000, 215000) + Udta(Item("\xA9nam", "After the gap")));
    ASSERT_EQ(file.write(moov), moov.size());
    file.close();
    TAudioInfo info;
    EXPECT_TRUE(ReadMp4Tags(path, info, GenreText));
    EXPECT_EQ(info.Title, u"After the gap"_s);
    // 215,000 / 1,000 = 215 s, read from the header found after the gap.
    EXPECT_DOUBLE_EQ(info.Duration, 215.0);
}

TEST_F(Mp4ReaderTest, OnlyRegularFilesAreOpenedAndNeverThroughALink) {
    const QString real = tree.write(u"real.m4a"_s, Mp4(Udta(Item("\xA9nam", "Song"))));
    const QString link = tree.symlink(real, u"link.m4a"_s);
    const QString fifo = tree.fifo(u"pipe.m4a"_s);
    // A symbolic link to a good file, a FIFO, a missing name and the tree's own path must each
    // fail and leave info untouched.
    for (const QString& path : {link, fifo, tree.path(u"missing.m4a"_s), tree.path()}) {
        SCOPED_TRACE(path.toStdString());
        TAudioInfo info;
        EXPECT_FALSE(ReadMp4Tags(path, info, GenreText)); // the FIFO would block a read
        EXPECT_EQ(info, TAudioInfo());
    }
}

} // namespace
} // namespace kestrix::test
