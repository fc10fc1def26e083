#include "core/email/memorystore.h"
#include "core/email/olexport.h"

#include <gtest/gtest.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

struct TStringSink : TByteSink {
    void Write(QByteArrayView bytes) override { Bytes += bytes; }
    QByteArray Bytes;
};

// Two groups in one folder; the sender of the first needs quoting, the subject of the second HTML
// escaping. One e-mail of the second group is then marked deleted.
struct ExportFixture {
    TMemoryMail Mail;
    email::TOlScanner Scanner{Mail.Factory()};
    TExportView View;

    ExportFixture() {
        TMemoryFolderData* box = Mail.AddFolder(Mail.AddStore(u"Box"_s), u"Inbox"_s);
        const auto add = [&](const QString& from, const QString& subject, double received, int size) {
            TMemoryMessage m;
            m.From = from;
            m.To = u"Bob"_s;
            m.Subject = subject;
            m.Body = u"b"_s;
            m.Received = received;
            m.Size = size;
            Mail.AddMail(box, m);
        };
        add(u"=Eve, \"the\" boss"_s, u"Plan"_s, 45000.0, 2048);
        add(u"=Eve, \"the\" boss"_s, u"Plan"_s, 45001.0, 2048);
        add(u"Max"_s, u"<b>Hi</b> & bye"_s, 45002.0, 10);
        add(u"Max"_s, u"<b>Hi</b> & bye"_s, 45003.0, 12);
        Scanner.ScanOptions = email::OlOption(email::olEmailFrom) | email::OlOption(email::olSubject);
        Scanner.AddScanFolder(email::TOlFolder(*Mail.Open()->GetFolderFromID(box->EntryID, box->StoreID)));
        Scanner.ScanInThisThread();
        Scanner.Items(3).Deleted = true;
        View.Columns = {TKSXColumn::ecFilePath, TKSXColumn::ecDupGroup, TKSXColumn::ecFileSize,
                        TKSXColumn::ecEmailFrom, TKSXColumn::ecEmailSubject};
        View.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
};

TEST(OlExport, CsvQuotesTextsGivesBytesAndLeavesDeletedOut) {
    ExportFixture f;
    ASSERT_EQ(f.Scanner.Count(), 4);
    TStringSink sink;
    email::WriteEmailExport(sink, TExportFormat::Csv, f.Scanner, f.View);
    const QList<QByteArray> lines = sink.Bytes.split('\n');
    ASSERT_EQ(lines.size(), 5) << sink.Bytes.toStdString(); // header, three rows, nothing after CR LF
    EXPECT_EQ(lines[0], "Path,Dup. Group,Size,From,Subject\r");
    // A leading "=" is defused, inner quotes doubled; the size is in bytes.
    EXPECT_EQ(lines[1], "\"Box\\Inbox\\\",1,2048,\"'=Eve, \"\"the\"\" boss\",\"Plan\"\r");
    EXPECT_EQ(lines[3], "\"Box\\Inbox\\\",2,10,\"Max\",\"<b>Hi</b> & bye\"\r");
    EXPECT_TRUE(lines[4].isEmpty());
}

TEST(OlExport, HtmlEscapesTextsKeepsRowNumbersAndSizeTotals) {
    ExportFixture f;
    TStringSink sink;
    email::WriteEmailExport(sink, TExportFormat::Html, f.Scanner, f.View);
    const QByteArray html = sink.Bytes;
    EXPECT_TRUE(html.contains("&lt;b&gt;Hi&lt;/b&gt; &amp; bye")) << html.toStdString();
    EXPECT_FALSE(html.contains("<b>Hi</b>"));
    EXPECT_TRUE(html.contains("<TD>3</TD>"));
    EXPECT_FALSE(html.contains("<TD>4</TD>")); // the deleted e-mail's row is left out, its number too
    EXPECT_EQ(html.count("<TR bgcolor=\"#C0DCC0\">"), 2); // group 1 on the shading colour
    EXPECT_TRUE(html.contains("2 KB")) << "the originals' total: 2048 + 10 bytes";
    EXPECT_TRUE(html.endsWith("</html>\r\n"));
}

TEST(OlExport, TextListIsRefused) {
    ExportFixture f;
    const TExportOutcome outcome =
        email::ExportEmailList(u"/nonexistent/x.txt"_s, TExportFormat::Text, f.Scanner, f.View);
    EXPECT_FALSE(outcome.Ok);
    EXPECT_FALSE(outcome.Error.isEmpty());
}

} // namespace
} // namespace kestrix::test
