/*
 * Puts a title with a null in its middle into each tag format the engine reads and checks that
 * only the text before the null comes back. The formats are ID3v2.4, ID3v2.3 in UTF-16, ID3v1, Ogg
 * Vorbis and FLAC comments, both ASF description objects and a RealMedia content chunk. Each case
 * is a byte image built by the support helpers and read through one shared Engine. Its expected
 * title shows whether the blank before the null is trimmed or kept.
 */
#include "support/containerbytes.h"
#include "support/mpegbytes.h"
#include "support/tagcalls.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace sonvera::test {
namespace {

using kestrix::test::TempTree;

// One rule in every format: a text ends at its first null; blanks are trimmed from what
// precedes it where the format trims.
TEST(EmbeddedNulls, EveryFormatEndsATextAtItsFirstNull) {
    const QByteArray audio = MpegFrames(0xFFFB9000, 32000);
    // The explicit length of 8 keeps the null and "Two"; without it the string would end at the
    // null.
    const QString nulled = QString::fromUtf16(u"One \0Two", 8);
    const auto ogg = [](const QByteArray& field) -> QByteArray {
        return OggPage(VorbisIdentification(2, 44100, 128000), 0, 0, 0x02) +
               OggPage(VorbisCommentPacket("v", {field}), 0, 1) + QByteArray(20000, 'a') +
               OggPage(QByteArray(100, 'z'), 441000, 3, 0x04);
    };
    const auto flac = [](const QByteArray& field) -> QByteArray {
        return FlacStart(44100, 2, 16, 441000, false) + FlacBlock(4, VorbisComments("v", {field}), true) +
               QByteArray(1000, 0);
    };
    const auto wma = [](const QByteArray& tagObject) -> QByteArray {
        return AsfHeader({AsfFileProperties(128000), AsfStreamProperties(2, 44100, 16000), tagObject}) +
               QByteArray(10000, 0);
    };
    const struct {
        const char* name;
        Family family;
        QByteArray content;
        QString title;
    } cases[] = {
        {"id3v2.4 multiple values", Family::MPEG,
         Id3v2Tag(4, {{"TIT2", QByteArray("\x03One \x00Two", 9)}}) + audio, QStringLiteral("One")},
        {"id3v2.3 utf-16", Family::MPEG,
         Id3v2Tag(3, {TextFrame("TIT2", nulled, TextEncoding::Utf16Bom)}) + audio, QStringLiteral("One")},
        {"id3v1", Family::MPEG, audio + Id3v1Tag(QByteArray("One \0Two", 8), "", "", "", "", 0, 0),
         QStringLiteral("One")},
        {"vorbis comment", Family::OggVorbis, ogg(QByteArray("TITLE=One \0Two", 14)), QStringLiteral("One")},
        // FLAC values are not trimmed: the blank before the null stays.
        {"flac comment", Family::FLAC, flac(QByteArray("TITLE=One \0Two", 14)), QStringLiteral("One ")},
        {"asf content description", Family::WMA, wma(AsfContentDescription(nulled, {})),
         QStringLiteral("One")},
        {"asf extended descriptor", Family::WMA,
         wma(AsfExtendedContentDescription({{QStringLiteral("WM/Title"), 0, AsfString(nulled)}})),
         QStringLiteral("One")},
        {"realmedia content", Family::RealMedia,
         RmFile({RmChunk("PROP", QByteArray(40, '\0')), RmContent(QByteArray("One \0Two", 8), "", "", "")}),
         QStringLiteral("One ")},
    };
    TempTree tree;
    Engine engine;
    for (const auto& c : cases) {
        const Tags tags = engine.Read(c.family, tree.write(QString::fromUtf8(c.name), c.content));
        ASSERT_EQ(tags.Result, 0) << c.name;
        EXPECT_EQ(tags.Title, c.title) << c.name;
        EXPECT_FALSE(tags.Title.contains(QChar(0))) << c.name;
    }
}

} // namespace
} // namespace sonvera::test
