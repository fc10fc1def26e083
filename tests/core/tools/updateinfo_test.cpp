/*
 * Tests the update parsing helpers without a server: version comparison, reading the information
 * file, and building the installer name and the information-file URL.
 */
#include "core/tools/updateinfo.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

TEST(UpdateVersion, ComparesPartByPartAsIntegers) {
    struct Case {
        const char16_t* Offered;
        const char16_t* Own;
        bool Newer;
    };
    const Case cases[] = {
        {u"3.6.0.12", u"3.5.9.99", true},    {u"3.5.9.99", u"3.6.0.12", false},
        {u"3.6.0.12", u"3.6.0.12", false},   // equal: no update
        {u"3.6.0.12.1", u"3.6.0.12", false}, // more parts than the own version
        {u"10.0.0.0", u"9.9.9.9", true},     // numbers, not text
        {u"3.7", u"3.6.0.12", true},         // decided before the missing parts
        {u"3.6", u"3.6.0.12", false},        // a missing part is invalid
        {u"3.6.x.1", u"3.6.0.0", false},     {u"", u"3.6.0.12", false},
        {u"3.6.0.13", u"", false},           {u" 3.6.0.13 ", u"3.6.0.12", true},
        {u"-1.0.0.0", u"0.0.0.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewVersion(QString::fromUtf16(c.Offered), QString::fromUtf16(c.Own)), c.Newer)
            << QString::fromUtf16(c.Offered).toStdString() << " against "
            << QString::fromUtf16(c.Own).toStdString();
}

TEST(UpdateInfoFile, ReadsNamesWithoutCaseAndTrimsValues) {
    // Names match regardless of case and allow spaces around the colon. Lines starting with ";",
    // lines without a colon and unknown names are skipped, and values are trimmed.
    const TUpdateInfo info = ParseUpdateInfo("; comment\r\n  version :  3.6.0.12 \r\nDOWNLOADURL: "
                                             "https://example.invalid/files/kestrix_3.6.0.12.deb\r\n"
                                             "Signature:abc=\r\nOther: x\r\nno colon here\r\n");
    EXPECT_EQ(info.Version, u"3.6.0.12"_s);
    EXPECT_EQ(info.DownloadUrl, u"https://example.invalid/files/kestrix_3.6.0.12.deb"_s);
    EXPECT_EQ(info.Signature, u"abc="_s);
    EXPECT_TRUE(info.IsValid());
}

TEST(UpdateInfoFile, IsInvalidWithoutBothValues) {
    EXPECT_FALSE(ParseUpdateInfo("DownloadUrl: https://x/y.deb\n").IsValid());
    EXPECT_FALSE(ParseUpdateInfo("Version: 9.0.0.0\n").IsValid());
    EXPECT_FALSE(ParseUpdateInfo("Version:\nDownloadUrl: https://x/y.deb\n").IsValid());
    EXPECT_FALSE(ParseUpdateInfo(QByteArray("\x00\xff\xfe garbage \x01", 14)).IsValid());
    // Oversized text is not read at all, even when it holds both lines.
    QByteArray big = "Version: 9.0.0.0\nDownloadUrl: https://x/y.deb\n";
    // MaxUpdateInfoSize bytes of filler after the two lines push the text past the limit.
    big.append(QByteArray(MaxUpdateInfoSize, '#'));
    EXPECT_FALSE(ParseUpdateInfo(big).IsValid());
}

TEST(UpdateInfoFile, InstallerNameIsThePartAfterTheLastSlash) {
    EXPECT_EQ(InstallerFileName(u"https://h/files/kestrix_3.6.deb"_s), u"kestrix_3.6.deb"_s);
    // An empty last part or ".." gives no name, and a blank host gives no URL.
    EXPECT_EQ(InstallerFileName(u"https://h/files/"_s), QString());
    EXPECT_EQ(InstallerFileName(u"https://h/files/.."_s), QString());
    EXPECT_EQ(UpdateInfoUrl(u"updates.example.invalid"_s),
              u"https://updates.example.invalid/files/autoupdate.txt"_s);
    EXPECT_EQ(UpdateInfoUrl(u"  "_s), QString());
}

} // namespace
} // namespace kestrix
