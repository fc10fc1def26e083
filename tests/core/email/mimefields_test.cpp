#include "core/email/memorystore.h"
#include "email/mimefields.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::email {
namespace {

QByteArray Crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

struct TMimeCase {
    const char* Name;
    QByteArray Message;
    TMimeFields Expected;
};

class MimeCases : public ::testing::TestWithParam<TMimeCase> {};

TEST_P(MimeCases, Fields) {
    const TMimeCase& c = GetParam();
    const TMimeFields f = DecodeMessage(Crlf(c.Message));
    EXPECT_EQ(f.SenderName, c.Expected.SenderName);
    EXPECT_EQ(f.To, c.Expected.To);
    EXPECT_EQ(f.Subject, c.Expected.Subject);
    EXPECT_EQ(f.Body, c.Expected.Body);
}

const TMimeCase Cases[] = {
    {"EncodedWordsQAndBInSeveralCharsets",
     "From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <jm@example.org>\n"
     "To: =?UTF-8?B?0JjQstCw0L0=?= <ivan@example.org>, plain@example.org, \"Ann Lee\" <ann@example.org>\n"
     "Subject: =?windows-1252?Q?=80_for_caf=E9?= =?UTF-8?B?IOKckw==?=\n"
     "\n"
     "hi\n",
     {u"Jörg Müller"_s, u"Иван; plain@example.org; Ann Lee"_s, u"€ for café ✓"_s, u"hi\r\n"_s}},
    {"SenderWithoutNameGivesAddress",
     "From: only@example.org\nSubject: s\n\nx",
     {u"only@example.org"_s, {}, u"s"_s, u"x"_s}},
    {"QuotedPrintableLatin1Body",
     "From: a@b\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: "
     "quoted-printable\n\n"
     "Gr=FC=DFe, soft=\nbreak\n",
     {u"a@b"_s, {}, {}, u"Grüße, softbreak\r\n"_s}},
    {"Base64Windows1252Body",
     "From: a@b\nContent-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: base64\n\n"
     "gCDTIHRyYWRlbWFya5k=\n",
     {u"a@b"_s, {}, {}, u"€ Ó trademark™"_s}},
    {"UndeclaredCharsetNotUtf8ReadsAsLatin1", "From: a@b\n\ncaf\xe9", {u"a@b"_s, {}, {}, u"café"_s}},
    {"HtmlOnlyMailThroughAParser",
     "From: a@b\nContent-Type: text/html; charset=utf-8\n\n"
     "<html><head><title>T</title><style>p{x:1}</style></head><body><p>Hello&nbsp;<b>world</b> &amp; "
     "&lt;you&gt;</p><script>var a='<p>no</p>';</script><div>line  two<br>three</div><!-- <p>c</p> "
     "--></body></html>",
     {u"a@b"_s, {}, {}, u"Hello\u00a0world & <you>\nline two\nthree"_s}},
    {"MultipartAlternativeTakesThePlainPart",
     "From: a@b\nMIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=XX\n\n--XX\n"
     "Content-Type: text/html\n\n<p>html</p>\n--XX\nContent-Type: text/plain; charset=utf-8\n\nplain "
     "text\n--XX--\n",
     {u"a@b"_s, {}, {}, u"plain text"_s}},
    {"TextAttachmentIsNotTheBody",
     "From: a@b\nContent-Type: multipart/mixed; boundary=XX\n\n--XX\n"
     "Content-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\n\nattached\n--XX--\n",
     {u"a@b"_s, {}, {}, {}}},
    {"NoBody", "From: a@b\nSubject: empty\n", {u"a@b"_s, {}, u"empty"_s, {}}},
    {"NotAMessage", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Decoding, MimeCases, ::testing::ValuesIn(Cases),
                         [](const auto& instance) { return std::string(instance.param.Name); });

TEST(MimeFields, LargeAttachmentIsNotReadIntoMemory) {
    test::TempTree tree;
    const QString path = tree.path(u"big.eml"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Crlf("From: a@b\nSubject: big\nContent-Type: multipart/mixed; boundary=XX\n\n--XX\n"
                        "Content-Type: text/plain\n\nthe text\n--XX\nContent-Type: application/octet-stream\n"
                        "Content-Transfer-Encoding: base64\n\n"));
        const QByteArray line = QByteArray(76, 'A') + "\r\n";
        for (int i = 0; i < 20 * 1024 * 1024 / 78; ++i)
            file.write(line);
        file.write("--XX--\r\n");
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const TMimeFields f = DecodeMessageFile(fd);
    getrusage(RUSAGE_SELF, &after);
    ::close(fd);
    EXPECT_EQ(f.Body, u"the text"_s); // the line break before a boundary belongs to it
    // The peak resident size must not have grown by the attachment's 20 MB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kB";
}

} // namespace
} // namespace kestrix::email
