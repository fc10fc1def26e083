#include "core/email/headerblock.h"
#include "core/email/mailstore.h"
#include "core/email/mimefields.h"
#include "core/email/simplebody.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <QDateTime>

using namespace Qt::StringLiterals;

namespace kestrix::email {
namespace {

struct TRouteCase {
    const char* Name;
    QByteArray Message; // LF line ends; each case runs with CR LF too
    bool Direct;        // read without the MIME parser
};

// Forms real mail takes as one text part, and the near forms that must stay with the parser.
const TRouteCase RouteCases[] = {
    {"NoContentType", "From: a@b\nSubject: s\n\nHello\nworld\n", true},
    {"NoContentTypeUtf8",
     "From: a@b\n\nGr\xc3\xbc\xc3\x9f"
     "e\n",
     true},
    {"NoContentTypeLatin1Bytes", "From: a@b\n\ncaf\xe9 cr\xe8me\n", true},
    {"NoFinalLineEnd", "From: a@b\n\nlast line", true},
    {"EmptyBody", "From: a@b\nSubject: s\n\n", true},
    {"NulInBody", QByteArray("From: a@b\n\nbefore\0after\n", 24), true},
    {"BareCrLineEnds", "From: a@b\n\none\rtwo\r\rthree", true},
    {"QuotedPrintableLatin1",
     "From: a@b\nContent-Type: text/plain; charset=iso-8859-1\n"
     "Content-Transfer-Encoding: quoted-printable\n\nGr=FC=DFe, soft=\nbreak =3D\n",
     true},
    {"QuotedPrintableBroken",
     "From: a@b\nContent-Type: text/plain; charset=utf-8\n"
     "Content-Transfer-Encoding: Quoted-Printable\n\n=ZZ =C3=A = \t\nend=",
     true},
    {"Base64QuotedCharsetAndFlowed",
     "From: a@b\nContent-Type: TEXT/PLAIN; CHARSET=\"UTF-8\"; format=flowed\n"
     "Content-Transfer-Encoding: BASE64\n\nR3LDvMOfZSwg\nV2VsdA==\n",
     true},
    {"Base64UnpaddedWithNoise",
     "From: a@b\nContent-Type: text/plain; charset=windows-1252\n"
     "Content-Transfer-Encoding: base64\n\ngCDTIH!!Ry\nYWRlbWFya5k\n-- \n",
     true},
    {"Base64Utf16",
     "From: a@b\nContent-Type: text/plain; charset=utf-16\nContent-Transfer-Encoding: base64\n\n"
     "//5IAGkAIAD8AA==\n",
     true},
    {"EightBitWindows1252",
     "From: a@b\nContent-Type: text/plain; charset=windows-1252\n"
     "Content-Transfer-Encoding: 8bit\n\n\x80 \x93quoted\x94\n",
     true},
    {"FoldedContentType", "From: a@b\nContent-Type: text/plain;\n charset=iso-8859-15\n\n\xa4uro\n", true},
    {"UnknownCharset", "From: a@b\nContent-Type: text/plain; charset=x-unheard-of\n\ncaf\xe9\n", true},
    {"CommentInContentType", "From: a@b\nContent-Type: text/plain (plain); charset=iso-8859-1\n\ncaf\xe9\n",
     false},
    {"ContinuedCharsetParameter", "From: a@b\nContent-Type: text/plain; charset*=iso-8859-1''\n\ncaf\xe9\n",
     false},
    {"TwoContentTypes", "From: a@b\nContent-Type: text/plain\nContent-Type: text/html\n\n<p>x</p>\n", false},
    {"TrailingSemicolon", "From: a@b\nContent-Type: text/plain;\n\nx\n", false},
    {"Disposition", "From: a@b\nContent-Disposition: attachment; filename=a.txt\n\nx\n", false},
    {"Html", "From: a@b\nContent-Type: text/html\n\n<p>x</p>\n", false},
    {"Multipart", "From: a@b\nContent-Type: multipart/alternative; boundary=X\n\n--X\n\nx\n--X--\n", false},
    {"Calendar", "From: a@b\nContent-Type: text/calendar; method=REQUEST\n\nBEGIN:VCALENDAR\n", false},
    {"Uuencode", "From: a@b\nContent-Transfer-Encoding: x-uuencode\n\nbegin 644 a\n`\nend\n", false},
    {"MboxFromLine", "From a@b Mon Jan  1 00:00:00 2024\nFrom: a@b\nSubject: s\n\nx\n", false},
    {"BlankBeforeColon", "From: a@b\nSubject : s\n\nx\n", false},
};

class BodyRoutes : public ::testing::TestWithParam<TRouteCase> {};

// The direct reading gives what the MIME parser gives, field by field, in both line-end forms;
// and it is taken exactly where it is meant to be.
TEST_P(BodyRoutes, DirectReadingAgreesWithTheParser) {
    const TRouteCase& c = GetParam();
    for (const bool crlf : {false, true}) {
        const QByteArray message = crlf ? QByteArray(c.Message).replace("\n", "\r\n") : c.Message;
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        const TMimeFields direct = DecodeMessage(message, TBodyRoute::Direct);
        const TMimeFields parsed = DecodeMessage(message, TBodyRoute::MimeParser);
        EXPECT_EQ(direct.Body, parsed.Body);
        EXPECT_EQ(direct.Subject, parsed.Subject);
        EXPECT_EQ(direct.SenderName, parsed.SenderName);
        EXPECT_EQ(direct.Kind, parsed.Kind);
        const qsizetype end = HeaderBlockEnd(message);
        ASSERT_GE(end, 0);
        EXPECT_EQ(SimpleTextBody(message, ParseHeaderBlock(message.first(end))).has_value(), c.Direct);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, BodyRoutes, ::testing::ValuesIn(RouteCases),
                         [](const auto& instance) { return std::string(instance.param.Name); });

// A file's time turned into an OLE date by the C library's zone reading must be the date the
// QDateTime route gives, in zones with daylight saving and across its changes.
TEST(OleDate, FileTimesAgreeWithTheQtConversion) {
    const QByteArray saved = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    for (const char* zone :
         {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata"}) {
        qputenv("TZ", zone);
        tzset();
        // Around the 2024 changes in Europe and America, the epoch, before it, far ahead.
        for (const qint64 secs : {qint64(1711846799), qint64(1711846800), qint64(1729990799),
                                  qint64(1729994400), qint64(1710054000), qint64(1730613600), qint64(0),
                                  qint64(-86400 * 400), qint64(4102444800), qint64(1'700'000'000)}) {
            for (const int msecs : {0, 1, 999}) {
                const double viaQt = ToOleDate(QDateTime::fromSecsSinceEpoch(secs).addMSecs(msecs));
                EXPECT_DOUBLE_EQ(ToOleDate(secs, msecs), viaQt) << zone << " " << secs << "." << msecs;
            }
        }
    }
    hadTz ? qputenv("TZ", saved) : qunsetenv("TZ");
    tzset();
}

} // namespace
} // namespace kestrix::email
