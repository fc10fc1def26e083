/*
 * Tests how TIniFile reads several encodings and writes UTF-16 with BOM and CR LF in the file's
 * own order, and how it treats duplicate keys. It also tests locale-dependent float text and the
 * hex form of folder lists.
 */
#include "core/base/folderlistvalue.h"
#include "core/base/inifile.h"

#include <gtest/gtest.h>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

TEST(IniFile, ReadsUtf8AndLatin1AndUtf16) {
    // Section and key names match regardless of case, and spaces around the value are trimmed.
    const TIniFile utf8 = TIniFile::FromBytes("[Main]\nName = Jürgen \n");
    EXPECT_EQ(utf8.Value(u"main"_s, u"NAME"_s), u"Jürgen"_s);
    const TIniFile latin1 = TIniFile::FromBytes("[Main]\nName=J\xFCrgen\n");
    EXPECT_EQ(latin1.Value(u"Main"_s, u"Name"_s), u"Jürgen"_s);
    // 18 bytes: the BOM, then the eight UTF-16 LE units of "[A]\r\nk=v".
    const TIniFile utf16 = TIniFile::FromBytes(QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0v\0", 18));
    EXPECT_EQ(utf16.Value(u"A"_s, u"k"_s), u"v"_s);
}

TEST(IniFile, WritesUtf16WithBomAndKeepsOrder) {
    TIniFile ini = TIniFile::FromBytes("top=1\n[B]\nx=1\n; keep me\n[A]\ny=2\n");
    ini.WriteString(u"B"_s, u"z"_s, u"3"_s);
    // "b"/"X" matches B/x regardless of case, so x=1 becomes x=9 in place under its first
    // spelling. z=3 goes after B's last key, before the comment.
    ini.WriteString(u"b"_s, u"X"_s, u"9"_s);
    ini.WriteString(u"C"_s, u"w"_s, u"4"_s);
    const QByteArray bytes = ini.ToBytes();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // Sections are separated by a blank line and the new section C comes last. top=1, before any
    // header, is kept but is no section.
    EXPECT_EQ(text, u"top=1\r\n\r\n[B]\r\nx=9\r\nz=3\r\n; keep me\r\n\r\n[A]\r\ny=2\r\n\r\n[C]\r\nw=4\r\n"_s);
    EXPECT_EQ(TIniFile::FromBytes(bytes).Sections(), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
}

TEST(IniFile, FirstOfDuplicateKeysWinsAndValuesMayHoldEquals) {
    const TIniFile ini = TIniFile::FromBytes("[S]\nk=a=b\nk=second\n");
    // The value is everything after the first '=', and the later duplicate k is ignored.
    EXPECT_EQ(ini.Value(u"S"_s, u"k"_s), u"a=b"_s);
}

TEST(IniFile, FloatsFollowTheLocale) {
    const QLocale saved;
    // The German locale writes and reads a comma as decimal separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ShortestFloatText(1.5), u"1,5"_s);
    // No group separators and no exponent.
    EXPECT_EQ(ShortestFloatText(1234567.0), u"1234567"_s);
    EXPECT_EQ(ParseLocaleFloat(u"2,25"_s), 2.25);
    QLocale::setDefault(saved);
    // Back under the saved default locale, the separator is a point.
    EXPECT_EQ(ShortestFloatText(0.1), u"0.1"_s);
    EXPECT_EQ(ShortestFloatText(0.0), u"0"_s);
    // Trailing text makes the whole string no number.
    EXPECT_FALSE(ParseLocaleFloat(u"1.5kb"_s));
}

TEST(FolderListValue, EncodesUtf8WithBomAndCrLfAsUpperHex) {
    // EF BB BF is the BOM, /a/ is 2F 61 2F, and each line ends in 0D 0A. An empty list gives an
    // empty string, not a lone BOM.
    EXPECT_EQ(EncodeFolderListValue({u"/a/"_s, u"/ä/"_s}), u"EFBBBF2F612F0D0A2FC3A42F0D0A"_s);
    EXPECT_EQ(EncodeFolderListValue({}), QString());
}

TEST(FolderListValue, DecodesWhatOtherSystemsWrote) {
    struct Case {
        QString value;
        QStringList folders;
    };
    // ZZ is no hex and ABC has odd length; both give no folders, as an empty value does.
    const std::vector<Case> cases{
        {u"EFBBBF2F612F0D0A2FC3A42F0D0A"_s, {u"/a/"_s, u"/ä/"_s}},
        {u"2FC3A42F0D0A"_s, {u"/ä/"_s}},                    // UTF-8 without BOM
        {u"2FE42F0D0A2F622F"_s, {u"/ä/"_s, u"/b/"_s}},      // ANSI bytes: Latin-1
        {u"FFFE2F00E4002F000D000A00"_s, {u"/ä/"_s}},        // UTF-16 with its BOM
        {u"433A5C446174615C0D0A0D0A"_s, {u"C:\\Data\\"_s}}, // empty lines dropped
        {u"ZZ"_s, {}},
        {u"ABC"_s, {}},
        {QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeFolderListValue(c.value), c.folders) << c.value.toStdString();
}

} // namespace
} // namespace kestrix
