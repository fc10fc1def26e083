/*
 * Checks how message headers become display text: RFC 2047 encoded-words in many charsets, raw
 * 8-bit text, and display names in From and To, all through DecodeMessage and its TMimeFields
 * result. Other tests give hostile input. Deeply nested groups must be read by ParseAddressList
 * without recursion, and refused by DecodeMessage with TMessageRefused before its MIME parser sees
 * them, also when TNestingGuard receives the header in pieces. Long runs of unclosed encoded-word
 * openings must decode in one pass, and a header over MaxHeaderBytes must be refused.
 */
#include "core/email/addresslist.h"
#include "core/email/encodedwords.h"
#include "core/email/mimefields.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kestrix::email {
namespace {

// Name becomes the test's suffix, Raw is the Subject's bytes as sent, and Expected is the decoded
// text.
struct TWordsCase {
    const char* Name;
    QByteArray Raw;
    QString Expected;
};

class EncodedWords : public ::testing::TestWithParam<TWordsCase> {};

// Each case as a Subject, folded where the writer folded it, through the whole message decoder.
TEST_P(EncodedWords, SubjectDecodesWhole) {
    const TWordsCase& c = GetParam();
    // A minimal message: a From line, the Subject under test, an empty line and a one-line body,
    // all with CRLF line ends.
    const TMimeFields f = DecodeMessage("From: a@b\r\nSubject: " + c.Raw + "\r\n\r\nx\r\n");
    EXPECT_EQ(f.Subject, c.Expected);
}

// Charset and encoding names appear in either case and once with a language suffix. In the last
// cases, bytes that cannot be decoded become U+FFFD while the rest of the text is kept.
const TWordsCase WordCases[] = {
    // Two base64 words, the first padded: a decoder that joins the text before decoding stops there.
    {"PaddedBase64WordsOfOneCharset", "=?UTF-8?B?UmVwb3J0IDI=?= =?UTF-8?B?MDE5?=", u"Report 2019"_s},
    {"CjkSplitAtCharacters", "=?UTF-8?B?5Lya6K6u6K6w5b2V?=\r\n =?UTF-8?B?IDIwMTk=?=", u"会议记录 2019"_s},
    {"CjkSplitInsideACharacter", "=?UTF-8?B?5Lya6A==?= =?UTF-8?B?rq7orrDlvZUgMjAxOQ==?=", u"会议记录 2019"_s},
    {"QuotedPrintableWordsFolded",
     "=?ISO-8859-1?Q?Gr=FC=DFe_aus?=\r\n\t=?ISO-8859-1?Q?_M=FCnchen?=", u"Grüße aus München"_s},
    {"Iso8859_2", "=?ISO-8859-2?B?o/NkvA==?= =?ISO-8859-2?B?ILbm?=", u"Łódź ść"_s},
    {"Iso8859_15Euro", "=?iso-8859-15?q?Preis_10_=A4?=", u"Preis 10 €"_s},
    {"Windows1252QuotesInQ", "=?windows-1252?Q?=93Quoted=94_text?=", u"“Quoted” text"_s},
    {"Windows1251", "=?windows-1251?B?z/Do4uXy?=", u"Привет"_s},
    {"Koi8R", "=?KOI8-R?B?zcnS?=", u"мир"_s},
    {"Iso2022JpWords",
     "=?ISO-2022-JP?B?GyRCMnE1RBsoQg==?= =?ISO-2022-JP?B?GyRCO3FOQRsoQg==?=", u"会議資料"_s},
    {"Utf16WithByteOrderMark", "=?UTF-16?B?//5aAG8A6wAgAKkD?=", u"Zoë Ω"_s},
    {"Utf16BigEndianSplit", "=?UTF-16BE?B?AFoAbwDr?= =?UTF-16BE?B?ACADqQ==?=", u"Zoë Ω"_s},
    {"Utf16LittleEndian", "=?UTF-16LE?B?WgBvAOsA?=", u"Zoë"_s},
    {"LowerCaseEncodingAndLanguage", "=?utf-8*en?q?caf=C3=A9?=", u"café"_s},
    {"DifferentCharsetsAdjacent", "=?ISO-8859-1?Q?caf=E9?= =?UTF-8?B?IOKckw==?=", u"café ✓"_s},
    // White space between a word and plain text is text; only that between two words goes.
    {"PlainTextAroundWords", "Re: =?UTF-8?Q?caf=C3=A9?= at  noon", u"Re: café at  noon"_s},
    {"RawUtf8",
     "Gr\xc3\xbc\xc3\x9f"
     "e",
     u"Grüße"_s},
    {"RawLatin1",
     "Gr\xfc\xdf"
     "e",
     u"Grüße"_s},
    {"MalformedWordStaysText", "=?UTF-8?X?abc?= =?UTF-8?B?YWJj", u"=?UTF-8?X?abc?= =?UTF-8?B?YWJj"_s},
    {"NulInAWordKeepsTheRest", "=?UTF-8?Q?one=00two?=", u"one\uFFFDtwo"_s},
    {"InvalidBytesInCharset", "=?UTF-16BE?B?AFoA?=", u"Z\uFFFD"_s},
};

// Each case's Name becomes the test name, so a failure reports e.g.
// Subjects/EncodedWords.SubjectDecodesWhole/Koi8R.
INSTANTIATE_TEST_SUITE_P(Subjects, EncodedWords, ::testing::ValuesIn(WordCases),
                         [](const auto& instance) { return std::string(instance.param.Name); });

TEST(EncodedWords, RawNulInASubjectKeepsTheRest) {
    // The explicit length 36 keeps the NUL byte and what follows it; built from the literal alone,
    // the array would end at the NUL.
    const TMimeFields f =
        DecodeMessage(QByteArray("From: a@b\r\nSubject: caf\xc3\xa9\0two\r\n\r\nx\r\n", 36));
    EXPECT_EQ(f.Subject, u"café\uFFFDtwo"_s);
}

// Sender is the expected SenderName from From. Recipients holds the To names joined by "; ", where
// an address stands in for a missing name.
struct TAddressCase {
    const char* Name;
    QByteArray From;
    QByteArray To;
    QString Sender;
    QString Recipients;
};

class DisplayNames : public ::testing::TestWithParam<TAddressCase> {};

TEST_P(DisplayNames, FromAndTo) {
    const TAddressCase& c = GetParam();
    const TMimeFields f =
        DecodeMessage("From: " + c.From + "\r\nTo: " + c.To + "\r\nSubject: s\r\n\r\nx\r\n");
    EXPECT_EQ(f.SenderName, c.Sender);
    EXPECT_EQ(f.To, c.Recipients);
}

// A comment stands in for a missing name, an empty quoted name falls back to the address, group
// names are dropped and empty groups vanish.
const TAddressCase AddressCases[] = {
    {"SplitBase64NameInQuotes", "\"=?UTF-8?B?UmVwb3J0IDI=?= =?UTF-8?B?MDE5?=\" <r@x.org>",
     "=?UTF-8?B?5Lya6K6u6K6w5b2V?=\r\n =?UTF-8?B?IDIwMTk=?= <m@x.org>", u"Report 2019"_s, u"会议记录 2019"_s},
    {"CommaInsideAnEncodedWord", "=?UTF-8?Q?Doe,_John?= <j@x.org>",
     "=?UTF-8?B?TcO8bGxlciwgSsO2cmc=?= <m@x.org>, \"Lee, Ann\" <a@x.org>", u"Doe, John"_s,
     u"Müller, Jörg; Lee, Ann"_s},
    {"AddressesWithoutNames", "<only@x.org>", "plain@x.org, (Old Style) old@x.org, b@x.org (Bob)",
     u"only@x.org"_s, u"plain@x.org; Old Style; Bob"_s},
    {"GroupsFlattened", "a@x.org", "Team: Ann <a@x.org>, b@x.org;, Empty:;, c@x.org", u"a@x.org"_s,
     u"Ann; b@x.org; c@x.org"_s},
    {"WindowsAndLatinNames", "=?windows-1252?Q?Ren=E9e_=96_Sales?= <r@x.org>",
     "=?iso-8859-1?q?J=F6rg?= <j@x.org>", u"Renée – Sales"_s, u"Jörg"_s},
    // A name that is not UTF-8 reads as Latin-1; the mailbox is kept.
    {"InvalidUtf8NameKeepsTheMailbox", "a@x.org", "J\xf6rg \xff <j@x.org>, Bob <b@x.org>", u"a@x.org"_s,
     u"Jörg ÿ; Bob"_s},
    {"Utf16Name", "=?UTF-16?B?//5aAG8A6wAgAKkD?= <z@x.org>", "=?UTF-16LE?B?WgBvAOsA?= <z@x.org>", u"Zoë Ω"_s,
     u"Zoë"_s},
    {"QuotedEscapes", "\"A \\\"B\\\" C\" <a@x.org>", "\"\" <e@x.org>", u"A \"B\" C"_s, u"e@x.org"_s},
};

INSTANTIATE_TEST_SUITE_P(Addresses, DisplayNames, ::testing::ValuesIn(AddressCases),
                         [](const auto& instance) { return std::string(instance.param.Name); });

// depth 2 gives "g: g: x@y;;": depth group openings around one address, then as many closings.
QByteArray NestedGroups(int depth) {
    return QByteArray("g: ").repeated(depth) + "x@y" + QByteArray(";").repeated(depth);
}

TEST(HostileHeaders, DeepGroupsAreParsedWithoutRecursion) {
    // 200,000 levels would exhaust the stack if each level were parsed by recursion; the single
    // address must still come out.
    const std::vector<TMailAddress> list = ParseAddressList(NestedGroups(200'000));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Address, u"x@y"_s);
}

// Handed to the MIME parser, 50,000 nested groups overflow its stack: the message is refused
// before, wherever the header is (an attached message's header too) and in whatever pieces it
// is read.
TEST(HostileHeaders, DeepNestingIsRefusedBeforeParsing) {
    const QByteArray deep = NestedGroups(50'000);
    // Nested groups in Cc; nested groups on a folded continuation line of To; 50,000 nested
    // comments in To; and nested groups in the header of an attached message/rfc822 part.
    const QByteArray cases[] = {
        "From: a@b\r\nCc: " + deep + "\r\nSubject: s\r\n\r\nx\r\n",
        "From: a@b\r\nTo:\r\n " + deep + "\r\n\r\nx\r\n",
        "From: a@b\r\nTo: a@b (" + QByteArray("(").repeated(50'000) + ")\r\n\r\nx\r\n",
        "From: a@b\r\nContent-Type: multipart/mixed; boundary=XX\r\n\r\n--XX\r\nContent-Type: "
        "text/plain\r\n\r\n"
        "hi\r\n--XX\r\nContent-Type: message/rfc822\r\n\r\nFrom: c@d\r\nCc: " +
            deep + "\r\n\r\ninner\r\n--XX--\r\n",
    };
    for (const QByteArray& message : cases)
        EXPECT_THROW(DecodeMessage(message), TMessageRefused) << message.left(60).toStdString();
    // The guard gets the first case in 7-byte pieces, the last one shorter, so depth must carry
    // across piece boundaries.
    TNestingGuard pieces;
    const QByteArray message = cases[0];
    for (qsizetype at = 0; at < message.size(); at += 7)
        pieces.Feed(QByteArrayView(message).sliced(at, std::min<qsizetype>(7, message.size() - at)));
    EXPECT_TRUE(pieces.Exceeded());
}

// Openings of encoded-words that never close cost one pass over the header, not one per opening
// (quadratic, this header took minutes).
TEST(HostileHeaders, UnclosedEncodedWordsAreReadInOnePass) {
    // 40,000 openings of "=?a?q?", none of which ever finds its closing "?=".
    const QByteArray run = QByteArray("x=?a?q?").repeated(40'000);
    const TMimeFields f =
        DecodeMessage("From: " + run + " <a@b>\r\nTo: " + run + "\r\nSubject: " + run + "\r\n\r\nx\r\n");
    // The fields must come back as the raw text; run holds only ASCII, so Latin-1 reads it
    // unchanged.
    EXPECT_EQ(f.Subject, QString::fromLatin1(run));
    EXPECT_EQ(f.SenderName, QString::fromLatin1(run));
}

TEST(HostileHeaders, OrdinaryNestingAndHugeHeaders) {
    // Subjects and bodies may hold any number of colons; a few nested groups are read.
    const TMimeFields f = DecodeMessage("From: a@b\r\nSubject: " + QByteArray("Re: ").repeated(500) +
                                        "x\r\nTo: " + NestedGroups(5) + "\r\n\r\nbody: a: b: c:\r\n");
    EXPECT_EQ(f.To, u"x@y"_s);
    // The value alone is MaxHeaderBytes long, so the header with its name exceeds the limit and
    // the message must be refused.
    const QByteArray huge = "From: a@b\r\nX-Long: " + QByteArray(MaxHeaderBytes, 'a') + "\r\n\r\nx\r\n";
    EXPECT_THROW(DecodeMessage(huge), TMessageRefused);
}

} // namespace
} // namespace kestrix::email
