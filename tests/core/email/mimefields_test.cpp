/*
 * Tests the MIME decoder's fields and its classification of items. Message texts are written with
 * LF and turned into CR LF by Crlf before decoding, so the tables read as plain text yet reach the
 * decoder as they would arrive from the wire. MimeCases checks the sender, recipients, subject and
 * body of each message; MessageKinds checks the kind and that a reason is given exactly when the
 * item is not Mail. Two further tests cover the file decoder's memory use on a large attachment
 * and the convergence of line-end forms and transfer encodings on one body.
 */
#include "core/email/memorystore.h"
#include "core/email/mimefields.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kestrix::email {
namespace {

// Case texts must use bare LF only: a CR LF already present would become CR CR LF.
QByteArray Crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

struct TExpectedFields {
    QString SenderName;
    QString To;
    QString Subject;
    QString Body;
};

struct TMimeCase {
    const char* Name;
    QByteArray Message;
    TExpectedFields Expected;
};

// Each parameter is one TMimeCase; its Name becomes the test's name.
class MimeCases : public ::testing::TestWithParam<TMimeCase> {};

TEST_P(MimeCases, Fields) {
    const TMimeCase& c = GetParam();
    const TMimeFields f = DecodeMessage(Crlf(c.Message));
    EXPECT_EQ(f.SenderName, c.Expected.SenderName);
    EXPECT_EQ(f.To, c.Expected.To);
    EXPECT_EQ(f.Subject, c.Expected.Subject);
    EXPECT_EQ(f.Body, c.Expected.Body);
}

// Recipients show the display name where one is given and the bare address otherwise, joined by ";
// ". A body keeps CR LF line ends, except that the line break before a multipart boundary belongs
// to the boundary, so "plain text" has none. The empty input expects every field empty.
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
     {u"a@b"_s, {}, {}, u"Hello\u00a0world & <you>\r\nline two\r\nthree"_s}},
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

// gtest requires each generated name to be unique and made of letters, digits and underscores,
// which the Name fields satisfy.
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
        // Each line is 78 bytes, so the loop writes 20*1024*1024/78 = 268865 lines, just under 20
        // MiB of base64.
        const QByteArray line = QByteArray(76, 'A') + "\r\n";
        for (int i = 0; i < 20 * 1024 * 1024 / 78; ++i)
            file.write(line);
        file.write("--XX--\r\n");
    }
    // A raw descriptor is opened because DecodeMessageFile takes one instead of a path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // ru_maxrss is the peak resident size, in kilobytes on Linux, and a peak never falls, so the
    // difference counts only how far the decode pushed it past the earlier peak; the limit is 8
    // MiB against a 20 MiB attachment.
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const TMimeFields f = DecodeMessageFile(fd);
    getrusage(RUSAGE_SELF, &after);
    ::close(fd);
    EXPECT_EQ(f.Body, u"the text"_s); // the line break before a boundary belongs to it
    // The peak resident size must not have grown by the attachment's 20 MB. Not under
    // AddressSanitizer: its quarantine keeps every freed read buffer resident.
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kB";
#endif
}

// One text in the forms a store may give it: LF or CR LF as stored, and each transfer encoding as
// a server sends it (base64 decodes to the line ends the sender encoded, quoted-printable and 8bit
// keep those of the wire).
TEST(MimeFields, LineEndsAndTransferEncodingsGiveOneBody) {
    // The header ends without a blank line; each form adds its own Content-Type lines and the
    // blank line that opens the body.
    const QByteArray head = "From: a@b\nSubject: s\nMIME-Version: 1.0\n";
    // The same text five ways: quoted-printable with a soft break ("line two=" joins "
    // continued"), base64 of LF text, base64 of CR LF text, 8bit, and bare CR line ends with no
    // transfer encoding.
    const QByteArray forms[] = {
        head +
            "Content-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: quoted-printable\n\n"
            "Caf=E9 line one\nline two=\n continued\n\nlast\n",
        head + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
            QByteArray("Caf\xc3\xa9 line one\nline two continued\n\nlast\n").toBase64() + "\n",
        head + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
            QByteArray("Caf\xc3\xa9 line one\r\nline two continued\r\n\r\nlast\r\n").toBase64() + "\n",
        head + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n"
               "Caf\xc3\xa9 line one\nline two continued\n\nlast\n",
        head +
            "Content-Type: text/plain; charset=utf-8\n\nCaf\xc3\xa9 line one\rline two continued\r\rlast\r",
    };
    // Every form must yield CR LF line ends, the last line included.
    const QString expected = u"Café line one\r\nline two continued\r\n\r\nlast\r\n"_s;
    for (const QByteArray& form : forms) {
        // Each form is decoded both as written and after Crlf, ten decodes in all.
        EXPECT_EQ(DecodeMessage(form).Body, expected) << form.toStdString();
        EXPECT_EQ(DecodeMessage(Crlf(form)).Body, expected) << form.toStdString();
    }
}

struct TKindCase {
    const char* Name;
    QByteArray Message;
    TMessageKind Kind;
};

class MessageKinds : public ::testing::TestWithParam<TKindCase> {};

// The kinds are compared as ints so a mismatch prints numbers.
TEST_P(MessageKinds, Kind) {
    const TKindCase& c = GetParam();
    const TMimeFields f = DecodeMessage(Crlf(c.Message));
    EXPECT_EQ(int(f.Kind), int(c.Kind));
    // NotMailReason must be empty for Mail and non-empty for Calendar and NotMessage alike.
    EXPECT_EQ(f.NotMailReason.isEmpty(), c.Kind == TMessageKind::Mail);
}

// A calendar carrying METHOD:REQUEST; the cases vary only the part around it.
const QByteArray Ics =
    "BEGIN:VCALENDAR\nMETHOD:REQUEST\nBEGIN:VEVENT\nSUMMARY:Meet\nEND:VEVENT\nEND:VCALENDAR\n";

// In these cases Calendar comes only from a text/calendar part with a method, at top level or
// inside multipart/alternative, even nested in mixed; a calendar attachment or one without a
// method stays Mail. An mbox "From " line above the header is accepted, while an empty item,
// binary data, text without a header, unknown fields, a line that is no field, or a leading blank
// line give NotMessage. The binary case passes its length, 18, because the bytes hold NULs.
const TKindCase KindCases[] = {
    {"Letter", "From: a@b\nSubject: s\n\nhi\n", TMessageKind::Mail},
    {"HeaderOnly", "Subject: s\n", TMessageKind::Mail},
    {"MboxFromLineAbove", "From a@b Mon Jan  1 00:00:00 2024\nFrom: a@b\n\nhi\n", TMessageKind::Mail},
    {"CalendarFileAttachedToALetter",
     "From: a@b\nContent-Type: multipart/mixed; boundary=XX\n\n--XX\nContent-Type: text/plain\n\nsee\n--XX\n"
     "Content-Type: text/calendar; method=REQUEST\nContent-Disposition: attachment; filename=a.ics\n\n" +
         Ics + "--XX--\n",
     TMessageKind::Mail},
    {"CalendarWithoutMethod", "From: a@b\nContent-Type: text/calendar\n\n" + Ics, TMessageKind::Mail},
    {"TopLevelRequest", "From: a@b\nContent-Type: text/calendar; method=REQUEST; charset=utf-8\n\n" + Ics,
     TMessageKind::Calendar},
    {"RequestInAlternativeInMixed",
     "From: a@b\nContent-Type: multipart/mixed; boundary=M\n\n--M\nContent-Type: multipart/alternative; "
     "boundary=A\n\n--A\nContent-Type: text/plain\n\nYou are invited\n--A\nContent-Type: text/calendar; "
     "method=\"REQUEST\"\n\n" +
         Ics + "--A--\n--M\nContent-Type: application/ics; name=invite.ics\n\n" + Ics + "--M--\n",
     TMessageKind::Calendar},
    {"CancellationInAlternative",
     "From: a@b\nContent-Type: multipart/alternative; boundary=A\n\n--A\nContent-Type: text/plain\n\nx\n--A\n"
     "Content-Type: text/calendar; method=CANCEL\n\n" +
         Ics + "--A--\n",
     TMessageKind::Calendar},
    {"Empty", "", TMessageKind::NotMessage},
    {"Binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18), TMessageKind::NotMessage},
    {"TextWithoutHeader", "Dear Ann,\nthe report: attached.\n", TMessageKind::NotMessage},
    {"HeaderOfNoMessage", "Name: value\nOther: x\n\nbody\n", TMessageKind::NotMessage},
    {"BrokenHeaderLine", "From: a@b\nthis is no field\nSubject: s\n\nx\n", TMessageKind::NotMessage},
    {"BlankLineFirst", "\nFrom: a@b\n\nx\n", TMessageKind::NotMessage},
};

// Named by each case's Name, as in the MimeCases suite.
INSTANTIATE_TEST_SUITE_P(Items, MessageKinds, ::testing::ValuesIn(KindCases),
                         [](const auto& instance) { return std::string(instance.param.Name); });

} // namespace
} // namespace kestrix::email
