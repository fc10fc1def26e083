/*
 * Tests the MPEG reader's ID3v2, ID3v1 and Lyrics3 handling, on files built from tag bytes and a
 * fixed run of frames, and on files written by lame. Each case builds a tag with the support
 * helpers and places it before or after Audio. ReadMp3 then writes a temporary t.mp3 and reads it
 * with Family::MPEG. An ID3v2 header, once found, is the only text source, so ID3v1 is ignored
 * even when no frame of the tag is readable. The audio search starts after the ID3v2 tag.
 */
#include "support/mpegbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"
#include "support/tools.h"

#include <gtest/gtest.h>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// 32000 bytes of frames from one fixed header. Tags sit before or after it, and the bit-rate test
// below expects 128 kbit/s and 2.0 s from this block alone.
const QByteArray Audio = MpegFrames(0xFFFB9000, 32000);

// Texts and track a tag function should report, in the order title, album, artist, genre, year.
struct Expected {
    QString Title, Album, Artist, Genre, Year;
    std::int32_t Track;
};

// Each call uses a fresh temporary tree and engine, so no reader state carries from one case to
// the next.
Tags ReadMp3(const QByteArray& content) {
    TempTree tree;
    return Engine().Read(Family::MPEG, tree.write(QStringLiteral("t.mp3"), content));
}

TEST(ID3v2, EveryVersionAndTextEncoding) {
    const QString wide = QStringLiteral("\u00C6r\u00F8 \u6771\u4EAC \U0001F3B5 \u00FF\u01FF");
    const QString latin = QStringLiteral("Caf\u00E9 \u00FF");
    const struct {
        int version;
        TextEncoding encoding;
        bool bigEndianBom;
        QString text;
    } cases[] = {
        {2, TextEncoding::Latin1, false, latin},  {3, TextEncoding::Latin1, false, latin},
        {4, TextEncoding::Latin1, false, latin},  {2, TextEncoding::Utf16Bom, false, wide},
        {3, TextEncoding::Utf16Bom, false, wide}, {3, TextEncoding::Utf16Bom, true, wide},
        {4, TextEncoding::Utf16Bom, true, wide},  {3, TextEncoding::Utf16BE, false, wide},
        {4, TextEncoding::Utf16BE, false, wide},  {3, TextEncoding::Utf8, false, wide},
        {4, TextEncoding::Utf8, false, wide},
    };
    for (const auto& c : cases) {
        // 2.2 tags take three-letter ids: TT2, TP1, TAL and TRK in place of TIT2, TPE1, TALB and
        // TRCK.
        const bool v22 = c.version == 2;
        const Tags tags =
            ReadMp3(Id3v2Tag(c.version, {TextFrame(v22 ? "TT2" : "TIT2", c.text, c.encoding, c.bigEndianBom),
                                         TextFrame(v22 ? "TP1" : "TPE1", QStringLiteral("Band"), c.encoding),
                                         TextFrame(v22 ? "TAL" : "TALB", QStringLiteral("LP"), c.encoding),
                                         TextFrame(v22 ? "TRK" : "TRCK", QStringLiteral("7"), c.encoding)}) +
                    Audio);
        // Names each case in failure messages by version, numeric encoding and byte order.
        const auto label = testing::Message() << "v2." << c.version << " encoding " << int(c.encoding)
                                              << (c.bigEndianBom ? " big-endian" : "");
        ASSERT_EQ(tags.Result, 0) << label;
        EXPECT_EQ(tags.Title, c.text) << label;
        EXPECT_EQ(tags.Artist, u"Band") << label;
        EXPECT_EQ(tags.Album, u"LP") << label;
        EXPECT_EQ(tags.Track, 7) << label;
    }
}

// Genre keeps the text after the last ')': "(17)(18)Techno" gives "Techno", and "(17)" alone gives
// nothing, so no number is looked up. Track keeps leading digits, so "3/12" gives 3 and "A3" gives
// 0. The fallbacks are TIT1 for title, TOPE for artist, TOAL for album and TDRC for year, cut to
// "2004". The main frame wins even when a fallback comes before it, as TIT2 over TIT1 and TYER
// over TDRC show.
TEST(ID3v2, FieldRules) {
    const struct {
        const char* name;
        std::vector<Id3Frame> frames;
        Expected expected;
    } cases[] = {
        {"genre after its number",
         {TextFrame("TCON", QStringLiteral("(17)Rock")), TextFrame("TRCK", QStringLiteral("3/12"))},
         {{}, {}, {}, QStringLiteral("Rock"), {}, 3}},
        {"genre number alone", {TextFrame("TCON", QStringLiteral("(17)"))}, {{}, {}, {}, {}, {}, 0}},
        {"genre after the last parenthesis",
         {TextFrame("TCON", QStringLiteral("(17)(18)Techno"))},
         {{}, {}, {}, QStringLiteral("Techno"), {}, 0}},
        {"track not a number", {TextFrame("TRCK", QStringLiteral("A3"))}, {{}, {}, {}, {}, {}, 0}},
        {"track number alone", {TextFrame("TRCK", QStringLiteral("12"))}, {{}, {}, {}, {}, {}, 12}},
        {"fallback frames",
         {TextFrame("TIT1", QStringLiteral("Group")), TextFrame("TOPE", QStringLiteral("Original")),
          TextFrame("TOAL", QStringLiteral("First LP")), TextFrame("TDRC", QStringLiteral("2004-05-06"))},
         {QStringLiteral("Group"),
          QStringLiteral("First LP"),
          QStringLiteral("Original"),
          {},
          QStringLiteral("2004"),
          0}},
        {"main frames win",
         {TextFrame("TIT1", QStringLiteral("Group")), TextFrame("TIT2", QStringLiteral("Title")),
          TextFrame("TDRC", QStringLiteral("2004")), TextFrame("TYER", QStringLiteral("1999"))},
         {QStringLiteral("Title"), {}, {}, {}, QStringLiteral("1999"), 0}},
        {"first frame of a name wins",
         {TextFrame("TIT2", QStringLiteral("One")), TextFrame("TIT2", QStringLiteral("Two"))},
         {QStringLiteral("One"), {}, {}, {}, {}, 0}},
        {"blanks and controls trimmed",
         {TextFrame("TIT2", QStringLiteral(" \t Song \r\n"))},
         {QStringLiteral("Song"), {}, {}, {}, {}, 0}},
        {"unknown encoding skipped",
         {{"TIT2", QByteArray("\x05Odd", 4)}, TextFrame("TIT2", QStringLiteral("Even"))},
         {QStringLiteral("Even"), {}, {}, {}, {}, 0}},
        {"compressed frame skipped",
         {{"TIT2", QByteArray("\x00Packed", 7), 0x80}, TextFrame("TIT2", QStringLiteral("Plain"))},
         {QStringLiteral("Plain"), {}, {}, {}, {}, 0}},
        {"damaged frame ends the walk",
         {TextFrame("TIT2", QStringLiteral("Kept")), TextFrame("xxxx", QStringLiteral("?")),
          TextFrame("TPE1", QStringLiteral("Lost"))},
         {QStringLiteral("Kept"), {}, {}, {}, {}, 0}},
        {"text stops at its terminator",
         {{"TIT2", QByteArray("\x00One\x00Two", 8)},
          {"TPE1", QByteArray("\x01\xFF\xFEO\x00\x00\x00T\x00", 9)}},
         {QStringLiteral("One"), {}, QStringLiteral("O"), {}, {}, 0}},
        {"long frame read up to 500 bytes",
         {TextFrame("TIT2", QString(700, u'x'))},
         {QString(499, u'x'), {}, {}, {}, {}, 0}},
    };
    for (const auto& c : cases) {
        // Every case goes into a 2.3 tag with 64 bytes of padding, followed by Audio.
        const Tags tags = ReadMp3(Id3v2Tag(3, c.frames, 64) + Audio);
        ASSERT_EQ(tags.Result, 0) << c.name;
        // A frame skipped for encoding byte 5 or the compression flag does not count as its name's
        // first, so the next TIT2 is used. An invalid id such as "xxxx" ends the walk and loses
        // TPE1. Text stops at one zero byte in Latin-1, or at two in UTF-16. 700 chars give 499:
        // 500 bytes are read, and the encoding byte takes one of them.
        EXPECT_EQ(tags.Title, c.expected.Title) << c.name;
        EXPECT_EQ(tags.Album, c.expected.Album) << c.name;
        EXPECT_EQ(tags.Artist, c.expected.Artist) << c.name;
        EXPECT_EQ(tags.Genre, c.expected.Genre) << c.name;
        EXPECT_EQ(tags.Year, c.expected.Year) << c.name;
        EXPECT_EQ(tags.Track, c.expected.Track) << c.name;
    }
}

// What encoders and taggers write: extended headers, unsynchronisation (of the whole tag in
// 2.3, of each frame in 2.4), data-length indicators and grouping bytes.
TEST(ID3v2, HeaderFeaturesRealWritersUse) {
    // U+00FF and U+FFxx put 0xFF bytes into UTF-16 text, the byte-order mark too.
    const QString wide = QStringLiteral("\u00FF\uFF21 \u00E9t\u00E9");
    // UTF-16 with a byte-order mark puts 0xFF bytes into the title and artist, which
    // unsynchronisation must then escape. TRCK stays Latin-1.
    const std::vector<Id3Frame> frames = {
        TextFrame("TIT2", wide, TextEncoding::Utf16Bom),
        TextFrame("TPE1", QStringLiteral("Band \u00FF"), TextEncoding::Utf16Bom),
        TextFrame("TRCK", QStringLiteral("4"))};
    // Fourteen bytes of 2.3 extended header, used both alone and with the whole tag
    // unsynchronised.
    const QByteArray v3Extended = QByteArray("\x00\x00\x00\x0A\x80\x00\x00\x00\x00\x00\xAB\xCD\xEF\x01", 14);
    // In 2.4 the extended header's syncsafe size counts the header itself: 4 size bytes plus 2
    // more make 6.
    const QByteArray v4Extended = Syncsafe32(6) + QByteArray("\x01\x00", 2);
    // Rebuilds a UTF-16 frame's data through Id3v24FrameData, optionally unsynchronised, and
    // attaches the 2.4 frame flags given. The cases use 0x03 for unsynchronisation with a
    // data-length indicator and 0x01 for the indicator alone.
    const auto v4Frame = [](const char* id, const QString& text, std::uint8_t flags, bool unsync) {
        const Id3Frame frame = TextFrame(id, text, TextEncoding::Utf16Bom);
        return Id3Frame{frame.Id, Id3v24FrameData(frame.Data, unsync), flags};
    };
    // 0x20 is the 2.3 grouping flag, and 0x41 is the 2.4 grouping flag with an indicator; each
    // puts group byte 0x07 first. .replace(5, 1, "\x80") sets the header flags to
    // unsynchronisation, which 2.4 applies to every frame. The 0x09 and 0x04 frames are passed
    // over, so "Clear" and "Open" are read.
    const struct {
        const char* name;
        QByteArray tag;
        QString title, artist;
        std::int32_t track;
    } cases[] = {
        {"2.3 extended header", Id3v2WithHeaderFeatures(Id3v2Tag(3, frames), v3Extended, false), wide,
         QStringLiteral("Band \u00FF"), 4},
        {"2.4 extended header", Id3v2WithHeaderFeatures(Id3v2Tag(4, frames), v4Extended, false), wide,
         QStringLiteral("Band \u00FF"), 4},
        {"2.3 unsynchronised tag", Id3v2WithHeaderFeatures(Id3v2Tag(3, frames, 20), {}, true), wide,
         QStringLiteral("Band \u00FF"), 4},
        {"2.3 unsynchronised tag with extended header",
         Id3v2WithHeaderFeatures(Id3v2Tag(3, frames), v3Extended, true), wide, QStringLiteral("Band \u00FF"),
         4},
        {"2.2 unsynchronised tag",
         Id3v2WithHeaderFeatures(Id3v2Tag(2, {TextFrame("TT2", wide, TextEncoding::Utf16Bom),
                                              TextFrame("TRK", QStringLiteral("4"))}),
                                 {}, true),
         wide,
         {},
         4},
        {"2.4 unsynchronised frames with data-length indicators",
         Id3v2Tag(4, {v4Frame("TIT2", wide, 0x03, true),
                      v4Frame("TPE1", QStringLiteral("Band \u00FF"), 0x03, true),
                      TextFrame("TRCK", QStringLiteral("4"))}),
         wide, QStringLiteral("Band \u00FF"), 4},
        {"2.4 data-length indicator alone",
         Id3v2Tag(4, {v4Frame("TIT2", wide, 0x01, false), TextFrame("TRCK", QStringLiteral("4"))}),
         wide,
         {},
         4},
        {"2.4 tag flag unsynchronises every frame",
         Id3v2Tag(4, {{"TIT2", Unsynchronised(TextFrame("TIT2", wide, TextEncoding::Utf16Bom).Data)},
                      TextFrame("TRCK", QStringLiteral("4"))})
             .replace(5, 1, "\x80"),
         wide,
         {},
         4},
        {"grouping bytes",
         Id3v2Tag(3, {{"TIT2", "\x07" + TextFrame("TIT2", wide, TextEncoding::Utf16Bom).Data, 0x20}}),
         wide,
         {},
         0},
        {"2.4 grouping byte before the data-length indicator",
         Id3v2Tag(
             4, {{"TIT2", "\x07" + Id3v24FrameData(TextFrame("TIT2", QStringLiteral("Grouped")).Data, false),
                  0x41}}),
         QStringLiteral("Grouped"),
         {},
         0},
        {"compressed and encrypted frames passed over",
         Id3v2Tag(4, {{"TIT2", QByteArray("\x00\x00\x00\x05x\x9C\x03\x00\x00", 9), 0x09},
                      {"TPE1", QByteArray("\x01\x00Secret", 8), 0x04},
                      TextFrame("TIT2", QStringLiteral("Clear")),
                      TextFrame("TPE1", QStringLiteral("Open"))}),
         QStringLiteral("Clear"), QStringLiteral("Open"), 0},
    };
    for (const auto& c : cases) {
        const Tags tags = ReadMp3(c.tag + Audio);
        ASSERT_EQ(tags.Result, 0) << c.name;
        EXPECT_EQ(tags.Title, c.title) << c.name;
        EXPECT_EQ(tags.Artist, c.artist) << c.name;
        // Cases with no TRCK frame expect 0, and those with no artist frame expect an empty
        // artist.
        EXPECT_EQ(tags.Track, c.track) << c.name;
    }
}

// With no main frames present, the 2.2 fallbacks TT1, TOA, TOT and TOR fill title, artist, album
// and year. TCO "(8)Jazz" gives "Jazz", and TRK "5/9" gives 5.
TEST(ID3v2, Version22FrameNamesAndFallbacks) {
    const Tags tags = ReadMp3(
        Id3v2Tag(2, {TextFrame("TT1", QStringLiteral("Group")), TextFrame("TOA", QStringLiteral("Orig")),
                     TextFrame("TOT", QStringLiteral("Old LP")), TextFrame("TOR", QStringLiteral("1971")),
                     TextFrame("TCO", QStringLiteral("(8)Jazz")), TextFrame("TRK", QStringLiteral("5/9"))}) +
        Audio);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Group");
    EXPECT_EQ(tags.Artist, u"Orig");
    EXPECT_EQ(tags.Album, u"Old LP");
    EXPECT_EQ(tags.Year, u"1971");
    EXPECT_EQ(tags.Genre, u"Jazz");
    EXPECT_EQ(tags.Track, 5);
}

TEST(ID3v2, TagStartsTheAudioSearchAfterItself) {
    // The padding holds bytes that would pass as frames if the tag were not skipped.
    QByteArray tag = Id3v2Tag(3, {TextFrame("TIT2", QStringLiteral("S"))}, 2000);
    // Bytes 100 to 1099 of the tag, inside its padding, become frames with another header.
    // Skipping the whole tag leaves only Audio: 32000 bytes × 8 / 2.0 s = 128,000 bit/s, which is
    // BitRate 128 and Duration 2.0.
    tag.replace(100, 1000, MpegFrames(0xFFF34000, 1000));
    const Tags tags = ReadMp3(tag + Audio);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.BitRate, 128);
    EXPECT_DOUBLE_EQ(tags.Duration, 2.0);
}

TEST(ID3v2, HeaderWithoutReadableFramesStillHidesTheID3v1Tag) {
    const QByteArray v1 = Id3v1Tag("Old", "Artist", "Album", "1990", "", 4, 17);
    // Version 5: the frames are not read.
    QByteArray v5 = Id3v2Tag(3, {TextFrame("TIT2", QStringLiteral("New"))});
    // Sets the major version byte to 5. The frames go unread, but the header still counts as an
    // ID3v2 tag, so the ID3v1 tag after Audio is not used and every text stays empty.
    v5[3] = 5;
    Tags tags = ReadMp3(v5 + Audio + v1);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"");
    EXPECT_EQ(tags.Artist, u"");
    EXPECT_EQ(tags.Genre, u"");
    EXPECT_EQ(tags.Track, 0);
    // A stated size larger than the file: the tag counts as empty and the search starts at 0.
    QByteArray huge = Id3v2Tag(3, {});
    // Sets the first syncsafe size byte, making the stated size at least 127 × 2^21 = 266,338,304
    // bytes. The ID3v1 title still does not appear.
    huge[6] = 0x7F;
    tags = ReadMp3(huge + Audio + v1);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"");
}

// The genre byte indexes the standard table: 17 gives Rock, 0 Blues and 1 Classic Rock, while 200
// and 255 give nothing. A 30-byte comment covers the track byte, so the tag is 1.0 with track 0.
// Trailing blanks are cut and leading ones kept. Valid UTF-8 decodes as UTF-8, and the lone 0xE9
// decodes as Latin-1.
TEST(ID3v1, VersionsTrackAndGenre) {
    const struct {
        const char* name;
        QByteArray tag;
        Expected expected;
    } cases[] = {
        {"1.1 with track",
         Id3v1Tag("Title", "Artist", "Album", "1987", "Comment", 7, 17),
         {QStringLiteral("Title"), QStringLiteral("Album"), QStringLiteral("Artist"), QStringLiteral("Rock"),
          QStringLiteral("1987"), 7}},
        {"1.0",
         Id3v1Tag("Title", "Artist", "Album", "1987", QByteArray(30, 'c'), 0, 0),
         {QStringLiteral("Title"), QStringLiteral("Album"), QStringLiteral("Artist"), QStringLiteral("Blues"),
          QStringLiteral("1987"), 0}},
        {"genre beyond the table",
         Id3v1Tag("T", "", "", "", "", 0, 200),
         {QStringLiteral("T"), {}, {}, {}, {}, 0}},
        {"genre unset", Id3v1Tag("T", "", "", "", "", 0, 255), {QStringLiteral("T"), {}, {}, {}, {}, 0}},
        {"full-width fields",
         Id3v1Tag(QByteArray(30, 'a'), QByteArray(30, 'b'), QByteArray(30, 'c'), "2020", "", 0, 1),
         {QString(30, u'a'), QString(30, u'c'), QString(30, u'b'), QStringLiteral("Classic Rock"),
          QStringLiteral("2020"), 0}},
        {"trailing blanks",
         Id3v1Tag("  Title  ", "", "", "", "", 0, 255),
         {QStringLiteral("  Title"), {}, {}, {}, {}, 0}},
        {"Latin-1 text",
         Id3v1Tag("Caf\xE9", "", "", "", "", 0, 255),
         {QStringLiteral("Caf\u00E9"), {}, {}, {}, {}, 0}},
        {"UTF-8 text",
         Id3v1Tag("Caf\xC3\xA9 \xE2\x82\xAC", "", "", "", "", 0, 255),
         {QStringLiteral("Caf\u00E9 \u20AC"), {}, {}, {}, {}, 0}},
    };
    for (const auto& c : cases) {
        // ID3v1 sits at the end of the file, so the tag follows Audio here.
        const Tags tags = ReadMp3(Audio + c.tag);
        ASSERT_EQ(tags.Result, 0) << c.name;
        EXPECT_EQ(tags.Title, c.expected.Title) << c.name;
        EXPECT_EQ(tags.Album, c.expected.Album) << c.name;
        EXPECT_EQ(tags.Artist, c.expected.Artist) << c.name;
        EXPECT_EQ(tags.Genre, c.expected.Genre) << c.name;
        EXPECT_EQ(tags.Year, c.expected.Year) << c.name;
        EXPECT_EQ(tags.Track, c.expected.Track) << c.name;
    }
}

// In the 128-byte tag, byte 125 comes before track byte 126. An 'x' there makes the tag 1.0 with
// no track, while a blank still lets it read as 1.1 with track 9.
TEST(ID3v1, ByteBeforeTheTrackDecidesTheVersion) {
    QByteArray tag = Id3v1Tag("T", "", "", "", "", 7, 0);
    tag[125] = 'x';
    EXPECT_EQ(ReadMp3(Audio + tag).Track, 0);
    tag[125] = ' ';
    tag[126] = 9;
    EXPECT_EQ(ReadMp3(Audio + tag).Track, 9);
}

// The Lyrics3 block sits between Audio and the ID3v1 tag. ETT, EAR and EAL replace the 30-byte
// title, artist and album. ETT is trimmed at both ends and EAR decodes as UTF-8, while the track
// still comes from ID3v1.
TEST(ID3v1, Lyrics3FieldsReplaceTheShortFields) {
    const QByteArray lyrics = Lyrics3Block({{"IND", "11"},
                                            {"LYR", "la"},
                                            {"ETT", "  A title longer than thirty characters  "},
                                            {"EAR", "Ensemble \xC3\xA9t\xC3\xA9"},
                                            {"EAL", "Album"}});
    const Tags tags =
        ReadMp3(Audio + lyrics + Id3v1Tag("A title longer than thirty", "Ens", "Alb", "2001", "", 2, 0));
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"A title longer than thirty characters");
    EXPECT_EQ(tags.Artist, u"Ensemble \u00E9t\u00E9");
    EXPECT_EQ(tags.Album, u"Album");
    EXPECT_EQ(tags.Track, 2);

    // A size that does not lead to LYRICSBEGIN: the block is ignored.
    QByteArray broken = lyrics;
    // The block ends with a six-digit size followed by "LYRICS200". The size is set to 50, and the
    // fallback is the ID3v1 title.
    broken.replace(broken.size() - 15, 6, "000050");
    EXPECT_EQ(ReadMp3(Audio + broken + Id3v1Tag("Short", "", "", "", "", 0, 0)).Title, u"Short");
}

// The ID3v1 tag's artist, album, year, genre and track are not merged into the ID3v2 result, even
// though ID3v2 leaves them empty.
TEST(ID3Tags, ID3v2WinsAndTheTagsAreNeverMixed) {
    const Tags tags = ReadMp3(Id3v2Tag(4, {TextFrame("TIT2", QStringLiteral("Version two"))}) + Audio +
                              Id3v1Tag("Version one", "Artist", "Album", "1999", "", 5, 17));
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"Version two");
    EXPECT_EQ(tags.Artist, u"");
    EXPECT_EQ(tags.Album, u"");
    EXPECT_EQ(tags.Year, u"");
    EXPECT_EQ(tags.Genre, u"");
    EXPECT_EQ(tags.Track, 0);
}

// A file without tags still reads with Result 0, empty texts and track 0.
TEST(ID3Tags, NoTagGivesEmptyTexts) {
    const Tags tags = ReadMp3(Audio);
    ASSERT_EQ(tags.Result, 0);
    EXPECT_EQ(tags.Title, u"");
    EXPECT_EQ(tags.Genre, u"");
    EXPECT_EQ(tags.Track, 0);
}

// Uses the external ffmpeg and lame tools. The first file carries both ID3v2 (UTF-16, so the CJK
// title survives) and ID3v1, and its track "3/12" gives 3. The second holds ID3v1 only, and its
// genre comes back as "Jazz" through the table.
TEST(ID3Tags, TagsWrittenByLame) {
    SONVERA_REQUIRE_TOOL("ffmpeg");
    SONVERA_REQUIRE_TOOL("lame");
    TempTree tree;
    const QString wav = SineWav(tree, QStringLiteral("tone.wav"), 1.0);
    const QStringList tags = {QStringLiteral("--tt"), QStringLiteral("Tr\u00E4ume \u6771\u4EAC"),
                              QStringLiteral("--ta"), QStringLiteral("Art"),
                              QStringLiteral("--tl"), QStringLiteral("Alb"),
                              QStringLiteral("--ty"), QStringLiteral("2003"),
                              QStringLiteral("--tn"), QStringLiteral("3/12"),
                              QStringLiteral("--tg"), QStringLiteral("Rock")};
    const QString both = tree.path(QStringLiteral("both.mp3"));
    RunTool(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet"), QStringLiteral("--add-id3v2"),
                                                QStringLiteral("--id3v2-utf16")} +
                                        tags + QStringList{wav, both});
    const QString v1 = tree.path(QStringLiteral("v1.mp3"));
    RunTool(QStringLiteral("lame"),
            QStringList{QStringLiteral("--quiet"), QStringLiteral("--id3v1-only"), QStringLiteral("--tt"),
                        QStringLiteral("Old"), QStringLiteral("--tn"), QStringLiteral("9"),
                        QStringLiteral("--tg"), QStringLiteral("Jazz"), wav, v1});
    Engine engine;
    Tags read = engine.Read(Family::MPEG, both);
    ASSERT_EQ(read.Result, 0);
    EXPECT_EQ(read.Title, u"Tr\u00E4ume \u6771\u4EAC");
    EXPECT_EQ(read.Artist, u"Art");
    EXPECT_EQ(read.Album, u"Alb");
    EXPECT_EQ(read.Year, u"2003");
    EXPECT_EQ(read.Track, 3);
    EXPECT_EQ(read.Genre, u"Rock");
    read = engine.Read(Family::MPEG, v1);
    ASSERT_EQ(read.Result, 0);
    EXPECT_EQ(read.Title, u"Old");
    EXPECT_EQ(read.Track, 9);
    EXPECT_EQ(read.Genre, u"Jazz");
}

} // namespace
} // namespace sonvera::test
