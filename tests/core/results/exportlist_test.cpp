/*
 * Tests the export of a duplicate-file result list to plain text, CSV and HTML, and the helpers
 * behind it. Most tests build a Fixture, a ScanState with two folders and five files in two
 * groups, optionally re-sort or edit it, then call WriteExport into an in-memory sink with a
 * TExportView and compare the bytes exactly. Others check the CSV field rules, the cached date
 * texts against FileDateToText, the format chosen from a file extension, and ExportList writing a
 * real file. The last test saves a text list and reads it back through LoadListFile, so the text
 * format and the list-file loader must agree.
 */
#include "core/platform/filenames.h"
#include "core/results/exportcells.h"
#include "core/results/exportlist.h"
#include "core/results/resultlist.h"
#include "core/scan/listfile.h"
#include "support/tempdir.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/resource.h>
#include <unistd.h>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// Keeps every byte WriteExport produces in memory, so a test can compare the output exactly or
// search it.
class TMemorySink final : public TByteSink {
public:
    void Write(QByteArrayView bytes) override { Bytes.append(bytes); }
    QByteArray Bytes;
};

// DOS date-time of 2024-03-05 14:07:08.
constexpr std::int32_t March5 = ((2024 - 1980) << 25) | (3 << 21) | (5 << 16) | (14 << 11) | (7 << 5) | 4;

// Two groups in view order: group 1 in a folder with "#" and "%" in its name, group 2 with a
// resolved file, a hostile name, a zero-size file and a name that starts with "=".
struct Fixture : ScanState {
    Fixture() {
        // Folder 0 holds "#", a space and "%20", which the HTML links must percent-encode; folder
        // 1 is plain.
        PathTable = {u"/data/a#1 %20/"_s, u"/data/b/"_s};
        // Rows 0 and 1 form group 1 with a size and a CRC; rows 2 to 4 form group 2 with size 0
        // and CRC 0, which leaves their CRC cells empty.
        Add(1, 0, u"Ä photo.jpg"_s, 2048, 0xAB12);
        Add(1, 1, u"<script>alert(\"x\")</script>.jpg"_s, 2048, 0xAB12);
        Add(2, 0, u"=SUM(A1).txt"_s, 0, 0);
        // Add returns a reference so a field such as Deleted can be set on the new row; the HTML
        // report skips this row, while the text and CSV outputs keep it.
        Add(2, 1, u"gone.txt"_s, 0, 0).Deleted = true;
        Add(2, 1, u"kept, too.txt"_s, 0, 0);
        // Both totals are 2048 bytes, which the HTML header prints as "2 KB".
        OrigSizeTotal = 2048;
        DupSizeTotal = 2048;
        // Called after all rows are added; the exports walk the rows in this sort order, so a
        // later re-sort changes the order of the output.
        BuildSortList();
    }
    // Appends one file to DupFiles with the shared March5 time, so every Modified cell reads the
    // same.
    TFileInfoType& Add(int group, int folder, const QString& name, std::int64_t size, std::uint32_t crc) {
        TFileInfoType& f = DupFiles.emplace_back();
        f.DuplicateNum = group;
        f.PathInd = folder;
        f.Name = name;
        f.Size = size;
        f.Crc32 = crc;
        f.Time = March5;
        return f;
    }
};

// Builds a view with fixed values for everything that would otherwise vary: a set moment and US
// English locale make the dates stable, and the "<me>" folder shows that the HTML escapes the
// search folders.
TExportView View(std::vector<TKSXColumn> columns) {
    TExportView view;
    view.Columns = std::move(columns);
    view.IncludeFolders = {u"/data/"_s, u"/home/<me>/"_s};
    // Written into the HTML header as given; nothing counts the rows.
    view.DuplicatePanelText = u"2 + 3"_s;
    view.Moment = QDateTime(QDate(2026, 12, 13), QTime(22, 30, 5));
    view.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return view;
}

// Columns of the file mode; the text output ignores the columns and writes only full paths.
const std::vector<TKSXColumn> FileColumns{TKSXColumn::ecFileName,     TKSXColumn::ecFilePath,
                                          TKSXColumn::ecDupGroup,     TKSXColumn::ecFileSize,
                                          TKSXColumn::ecLastModified, TKSXColumn::ecCRC};

// Text output: each row is folder plus name on one CRLF-terminated line, with no header, in view
// order, the deleted row included.
TEST(ExportList, TextListHoldsEveryRowAsItsExactPath) {
    Fixture s;
    // Row 4 gets a lone surrogate, the form a name byte that is not UTF-8 takes in a QString; the
    // output holds the raw byte 0xFF, so the line is still the file's exact path.
    s.DupFiles[4].Name = u"raw"_s + QChar(0xDCFF) + u".txt"_s;
    TMemorySink sink;
    // NamesQuoted counts the rows written in the quoted form; a raw byte alone does not need it,
    // so the count is 0.
    EXPECT_EQ(WriteExport(sink, TExportFormat::Text, s, View(FileColumns)).NamesQuoted, 0);
    EXPECT_EQ(sink.Bytes, "/data/a#1 %20/\xC3\x84 photo.jpg\r\n"
                          "/data/b/<script>alert(\"x\")</script>.jpg\r\n"
                          "/data/a#1 %20/=SUM(A1).txt\r\n"
                          "/data/b/gone.txt\r\n"
                          "/data/b/raw\xFF.txt\r\n");

    // A name with a line feed and a carriage return cannot be written as one raw line, so the
    // whole path is written as one quoted word with $'\n' and $'\r' escapes, and the count becomes
    // 1.
    s.DupFiles[2].Name = u"two\nlines\r"_s;
    TMemorySink quoted;
    EXPECT_EQ(WriteExport(quoted, TExportFormat::Text, s, View(FileColumns)).NamesQuoted, 1);
    EXPECT_TRUE(quoted.Bytes.contains("\r\n'/data/a#1 %20/two'$'\\n''lines'$'\\r'\r\n/data/b/gone.txt"))
        << "a line break cannot be one line: the path goes in the quoted form\n"
        << quoted.Bytes.toStdString();
}

// CSV output: every text cell is quoted, numbers are not, and a name that starts with "=" gets a
// leading apostrophe inside its quotes.
TEST(ExportList, CsvQuotesTextGuardsFormulasAndKeepsEmptyCrcCells) {
    Fixture s;
    // Descending by group reverses the result order, so the CSV starts with the last row of group
    // 2.
    SortByColumn(s, TKSXColumn::ecDupGroup, 1, DefaultMusicCompareColumns); // the view order counts
    TMemorySink sink;
    // The CRC column comes first as asked; rows with CRC 0 leave it empty. Size is the byte count
    // (2048), not the "2 KB" of the list.
    WriteExport(sink, TExportFormat::Csv, s,
                View({TKSXColumn::ecCRC, TKSXColumn::ecFileName, TKSXColumn::ecFileSize,
                      TKSXColumn::ecLastModified}));
    // The path follows the name although it is not shown.
    EXPECT_EQ(sink.Bytes,
              "CRC32,File Name,Path,Size,Modified\r\n"
              ",\"kept, too.txt\",\"/data/b/\",0,3/5/24 2:07:08 PM\r\n"
              ",\"gone.txt\",\"/data/b/\",0,3/5/24 2:07:08 PM\r\n"
              ",\"'=SUM(A1).txt\",\"/data/a#1 %20/\",0,3/5/24 2:07:08 PM\r\n"
              "0000AB12,\"<script>alert(\"\"x\"\")</script>.jpg\",\"/data/b/\",2048,3/5/24 2:07:08 PM\r\n"
              "0000AB12,\"\xC3\x84 photo.jpg\",\"/data/a#1 %20/\",2048,3/5/24 2:07:08 PM\r\n");
}

// One field rule for the window's exports and the command line's CSV: quotes around a comma, a
// quote or a line break (RFC 4180), or always; the guard is separate.
TEST(ExportList, CsvFieldsAreQuotedWhereRfc4180NeedsIt) {
    // Each case gives the input, the field in the default quoting (only where a comma, quote or
    // line break needs it) and with TCsvQuoting::Always.
    const struct {
        QByteArray text;
        QByteArray whenNeeded;
        QByteArray always;
    } cases[] = {
        {"plain", "plain", "\"plain\""},
        {"", "", "\"\""},
        {"a,b", "\"a,b\"", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\"", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\"", "\"cr\rhere\""},
    };
    // An empty field stays empty by default but becomes "" when always quoted; an inner quote is
    // doubled in both modes.
    for (const auto& c : cases) {
        EXPECT_EQ(CsvField(c.text), c.whenNeeded) << c.text.toStdString();
        EXPECT_EQ(CsvField(c.text, TCsvQuoting::Always), c.always) << c.text.toStdString();
    }
    // The guard is applied separately and only adds an apostrophe when the first character starts
    // a formula.
    EXPECT_EQ(CsvGuarded("=1+1"), "'=1+1");
    EXPECT_EQ(CsvGuarded("1+1"), "1+1");
}

// Music columns: the Path column leads because no file name column is shown.
TEST(ExportList, CsvMusicColumns) {
    Fixture s;
    // Keeps only the two group 1 rows; BuildSortList must be run again so the view order no longer
    // refers to the removed rows.
    s.DupFiles.resize(2);
    s.BuildSortList();
    TAudioInfo& tags = s.DupFiles[0].AudioInfo.edit();
    tags.Title = u"Say \"Hi\""_s;
    // An artist starting with "-" gets the formula guard, as "=" does.
    tags.Artist = u"-minus"_s;
    tags.Track = 7;
    tags.BitRate = 320;
    // 125 seconds are written as "2: 5", minutes and unpadded seconds; the untagged second row
    // gets empty texts and zeros.
    tags.Duration = 125;
    TMemorySink sink;
    WriteExport(sink, TExportFormat::Csv, s,
                View({TKSXColumn::ecTagTitle, TKSXColumn::ecTagArtist, TKSXColumn::ecTagTrack,
                      TKSXColumn::ecTagBitRate, TKSXColumn::ecTagDuration}));
    // Music mode shows no folder; the export names it, so equal names in two folders stay apart.
    EXPECT_EQ(sink.Bytes.toStdString(), "Path,Title,Artist,Track,Bit Rate,Duration\r\n"
                                        "\"/data/a#1 %20/\",\"Say \"\"Hi\"\"\",\"'-minus\",7,320,2: 5\r\n"
                                        "\"/data/b/\",\"\",\"\",0,0,0: 0\r\n");
}

// The small-picture column is left out of both CSV and HTML, header included, while the other
// picture columns stay.
TEST(ExportList, PictureColumnsWithoutTheSmallPictures) {
    Fixture s;
    s.DupFiles.resize(2);
    s.BuildSortList();
    // Only the first three fields and the last one are used here: the read flag, width, height and
    // the distance; the distance is written as a bare number, the dimensions as quoted text.
    s.DupFiles[0].PictureInfo.edit() = {true, 4032, 3024, 1, 2, 0};
    s.DupFiles[1].PictureInfo.edit() = {true, 1008, 756, 3, 4, 6};
    const std::vector<TKSXColumn> shown{TKSXColumn::ecPicture, TKSXColumn::ecFileName, TKSXColumn::ecFilePath,
                                        TKSXColumn::ecPicDistance, TKSXColumn::ecPicDimensions};
    TMemorySink csv;
    WriteExport(csv, TExportFormat::Csv, s, View(shown));
    EXPECT_EQ(csv.Bytes.toStdString(),
              "File Name,Path,Distance,Dimensions\r\n"
              "\"Ä photo.jpg\",\"/data/a#1 %20/\",0,\"4032 × 3024\"\r\n"
              "\"<script>alert(\"\"x\"\")</script>.jpg\",\"/data/b/\",6,\"1008 × 756\"\r\n");
    TMemorySink html;
    WriteExport(html, TExportFormat::Html, s, View(shown));
    EXPECT_TRUE(html.Bytes.contains("<TD>1008 × 756</TD>"));
    EXPECT_FALSE(html.Bytes.contains("Picture"));
}

// Names a spreadsheet would run or a terminal obey, and bytes that are no UTF-8: every cell shows
// them in the one quoted form of the text output, and the count of such rows comes back.
TEST(ExportList, HostileNamesAreWrittenVisiblyAndGuarded) {
    // Each name below carries a tab, a carriage return, an escape sequence or a byte that is not
    // UTF-8; the cells must show them in the quoted form, never raw.
    Fixture s;
    s.DupFiles[0].Name = u"\tcmd"_s;
    s.DupFiles[1].Name = u"\rcmd"_s;
    s.DupFiles[2].Name = u"esc\x1b[31mred"_s;
    s.DupFiles[4].Name = u"caf"_s + QChar(0xDCE9) + u".txt"_s;
    // Folder 1 now contains the raw byte 0xFF, so every row in it also gets a quoted path.
    s.PathTable = {u"/data/a#1 %20/"_s, u"/data/"_s + QChar(0xDCFF) + u"/"_s};
    // Moving row 3 to the plain folder leaves only rows 0, 1, 2 and 4 quoted, so the expected
    // count is 4; row 1 has a quoted name and path but counts once.
    s.DupFiles[3].PathInd = 0; // only the rows of the names above count
    TAudioInfo& tags = s.DupFiles[0].AudioInfo.edit();
    // A tag starting with a tab is also quoted; the quoted form starts with "$", so no apostrophe
    // guard is added.
    tags.Title = u"\t=1+1"_s;
    const std::vector<TKSXColumn> columns{TKSXColumn::ecFileName, TKSXColumn::ecFilePath,
                                          TKSXColumn::ecTagTitle};
    TMemorySink csv;
    EXPECT_EQ(WriteExport(csv, TExportFormat::Csv, s, View(columns)).NamesQuoted, 4);
    EXPECT_EQ(csv.Bytes.toStdString(), "File Name,Path,Title\r\n"
                                       "\"$'\\t''cmd'\",\"/data/a#1 %20/\",\"$'\\t''=1+1'\"\r\n"
                                       "\"$'\\r''cmd'\",\"'/data/'$'\\377''/'\",\"\"\r\n"
                                       "\"'esc'$'\\033''[31mred'\",\"/data/a#1 %20/\",\"\"\r\n"
                                       "\"gone.txt\",\"/data/a#1 %20/\",\"\"\r\n"
                                       "\"'caf'$'\\351''.txt'\",\"'/data/'$'\\377''/'\",\"\"\r\n");
    // None of the raw bytes may appear in the CSV, nor a "?" that a lossy conversion would put in
    // place of an unencodable character.
    for (const char* raw : {"\tcmd", "\rcmd", "\x1b", "\xff", "\xe9", "?"})
        EXPECT_FALSE(csv.Bytes.contains(raw)) << int(raw[0]);

    TMemorySink html;
    // HTML counts the same four rows and shows the quoted form as the cell text.
    EXPECT_EQ(WriteExport(html, TExportFormat::Html, s, View(columns)).NamesQuoted, 4);
    EXPECT_TRUE(html.Bytes.contains("<TD>'caf'$'\\351''.txt'</TD>"));
    // The link's href percent-encodes the raw byte as %FF, so it still points to the exact folder
    // while the visible text is the quoted form.
    EXPECT_TRUE(html.Bytes.contains("<a href=\"file:///data/%FF/\">'/data/'$'\\377''/'</a>"))
        << "the link keeps the exact bytes";
    for (const char* raw : {"\tcmd", "\rcmd", "\x1b", "\xff", "\xe9", "?"})
        EXPECT_FALSE(html.Bytes.contains(raw)) << int(raw[0]);
    for (const char* cell : {"$'\\t''cmd'", "$'\\r''cmd'", "'esc'$'\\033''[31mred'"})
        EXPECT_TRUE(html.Bytes.contains(cell)) << cell;

    // CsvTextCell quotes the cell as a whole, around the quoted form of the text.
    EXPECT_EQ(CsvTextCell(u"\tx"_s), "\"$'\\t''x'\"");
    // Each of these first characters triggers the guard; a path starting with "/" does not.
    for (const char* lead : {"=", "+", "-", "@", "\t", "\r"})
        EXPECT_TRUE(NeedsCsvGuard(QByteArray(lead) + "1")) << int(lead[0]);
    EXPECT_FALSE(NeedsCsvGuard("/data"));
}

// With the marks on, CSV and HTML end each row with the file's check.
TEST(ExportList, SelectionMarksInCsvAndHtml) {
    // Rows 1 and 4 are selected; with SelectionMarks the CSV gets a trailing "selected" column of
    // 1 or 0.
    Fixture s;
    s.DupFiles[1].Selected = true;
    s.DupFiles[4].Selected = true;
    TExportView view = View({TKSXColumn::ecFileName});
    view.SelectionMarks = true;
    TMemorySink csv;
    WriteExport(csv, TExportFormat::Csv, s, view);
    EXPECT_EQ(csv.Bytes.toStdString(), "File Name,Path,selected\r\n"
                                       "\"\xC3\x84 photo.jpg\",\"/data/a#1 %20/\",0\r\n"
                                       "\"<script>alert(\"\"x\"\")</script>.jpg\",\"/data/b/\",1\r\n"
                                       "\"'=SUM(A1).txt\",\"/data/a#1 %20/\",0\r\n"
                                       "\"gone.txt\",\"/data/b/\",0\r\n"
                                       "\"kept, too.txt\",\"/data/b/\",1\r\n");
    // In HTML the deleted row 3 is skipped, so two rows end in 1 (rows 1 and 4) and two in 0 (rows
    // 0 and 2).
    TMemorySink html;
    WriteExport(html, TExportFormat::Html, s, view);
    EXPECT_TRUE(
        html.Bytes.contains("<b>Path</b> </TD>\r\n      <TD style=\"padding-left:10px;\"> <b>selected</b>"));
    EXPECT_TRUE(html.Bytes.contains("/data/b/</a></TD>\r\n      <TD>1</TD>\r\n    </TR>\r\n"));
    EXPECT_EQ(html.Bytes.count("      <TD>1</TD>\r\n    </TR>"), 2);
    EXPECT_EQ(html.Bytes.count("      <TD>0</TD>\r\n    </TR>"), 2) << "the resolved row is not written";
}

// The HTML report checked in full: the title date has no weekday while the header date has one,
// the search folders are escaped, and the # column is the file's position plus one, so row 3 being
// skipped makes the last number 5.
TEST(ExportList, HtmlReportByteForByte) {
    Fixture s;
    TMemorySink sink;
    WriteExport(
        sink, TExportFormat::Html, s,
        View({TKSXColumn::ecFileName, TKSXColumn::ecFilePath, TKSXColumn::ecFileSize, TKSXColumn::ecCRC}));
    // Group 1 rows carry one background colour and group 2 rows another; hrefs encode "#" as %23,
    // a space as %20 and "%" as %25; a CRC of 0 gives an empty cell.
    const QByteArray expected =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
        "<html>\r\n"
        "<head>\r\n"
        "\t<title>List of Duplicate Files - December 13, 2026,  10:30:05 PM</title>\r\n"
        "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/>\r\n"
        "<STYLE type=\"text/css\">\r\n"
        "<!--\r\n"
        "BODY {\r\n"
        "\tCOLOR: #4B4B4B;\r\n"
        "\tFONT-SIZE: 14px;\r\n"
        "\tFONT-FAMILY:  Tahoma, Verbana, Helvetica, sans-serif;\r\n"
        "\tBACKGROUND-COLOR: white;\r\n"
        "}\r\n"
        "A {COLOR: #004080}\r\n"
        "A:visited {COLOR: #004080}\r\n"
        "A:hover {COLOR: #f60}\r\n"
        "P {MARGIN-TOP: 15px;MARGIN-BOTTOM: 15px;padding-left:20px;}\r\n"
        "TABLE.duplist {WIDTH: 100%;font-size : 14px;}\r\n"
        "--></STYLE>\r\n"
        "</head>\r\n"
        "<body>\r\n"
        "<h1>List of Duplicate Files</h1>\r\n"
        "<p><b>Date of search:</b> Sunday, December 13, 2026,  10:30:05 PM<br>\r\n"
        "<b>Number of original files and duplicates:</b> 2 + 3<br>\r\n"
        "<b>Total size of original files:</b> 2 KB<br>\r\n"
        "<b>Total size of duplicate files:</b> 2 KB<br>\r\n"
        "<ul>\r\n"
        "<b>Search duplicates in:</b>\r\n"
        "<li>/data/</li>\r\n"
        "<li>/home/&lt;me&gt;/</li>\r\n"
        "</ul>\r\n"
        "</p>\r\n"
        "<p><font color=\"#ff0000\">This list includes original files and duplicates.</font></p>\r\n"
        "<TABLE class=\"duplist\" cellSpacing=1 cellPadding=1 border=0 bgcolor=\"#4B4B4B\">\r\n"
        "  <TBODY>\r\n"
        "    <TR bgcolor=\"#dddddd\">\r\n"
        "      <TD style=\"padding-left:5px;\" width=\"30px\"> <b>#</b> </TD>\r\n"
        "      <TD style=\"padding-left:10px;\"> <b>File Name</b> </TD>\r\n"
        "      <TD style=\"padding-left:10px;\"> <b>Path</b> </TD>\r\n"
        "      <TD style=\"padding-left:10px;\"> <b>Size</b> </TD>\r\n"
        "      <TD style=\"padding-left:10px;\"> <b>CRC32</b> </TD>\r\n"
        "    </TR>\r\n"
        "    <TR bgcolor=\"#C0DCC0\">\r\n"
        "      <TD>1</TD>\r\n"
        "      <TD>\xC3\x84 photo.jpg</TD>\r\n"
        "      <TD><a href=\"file:///data/a%231%20%2520/\">/data/a#1 %20/</a></TD>\r\n"
        "      <TD>2048</TD>\r\n"
        "      <TD>0000AB12</TD>\r\n"
        "    </TR>\r\n"
        "    <TR bgcolor=\"#C0DCC0\">\r\n"
        "      <TD>2</TD>\r\n"
        "      <TD>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;.jpg</TD>\r\n"
        "      <TD><a href=\"file:///data/b/\">/data/b/</a></TD>\r\n"
        "      <TD>2048</TD>\r\n"
        "      <TD>0000AB12</TD>\r\n"
        "    </TR>\r\n"
        "    <TR bgcolor=\"#ffffff\">\r\n"
        "      <TD>3</TD>\r\n"
        "      <TD>=SUM(A1).txt</TD>\r\n"
        "      <TD><a href=\"file:///data/a%231%20%2520/\">/data/a#1 %20/</a></TD>\r\n"
        "      <TD>0</TD>\r\n"
        "      <TD></TD>\r\n"
        "    </TR>\r\n"
        "    <TR bgcolor=\"#ffffff\">\r\n"
        "      <TD>5</TD>\r\n"
        "      <TD>kept, too.txt</TD>\r\n"
        "      <TD><a href=\"file:///data/b/\">/data/b/</a></TD>\r\n"
        "      <TD>0</TD>\r\n"
        "      <TD></TD>\r\n"
        "    </TR>\r\n"
        "  </TBODY>\r\n"
        "</TABLE>\r\n"
        "</body>\r\n"
        "</html>\r\n";
    // Compared as std::string so a mismatch prints both texts in full.
    EXPECT_EQ(sink.Bytes.toStdString(), expected.toStdString());
}

// TFileDateTexts must give, for each locale, the text FileDateToText gives, valid or not.
TEST(ExportList, ModifiedTextsAreThoseOfTheResultList) {
    // March5 with the low 16 time bits cleared is midnight; plus 1 adds two seconds; all bits set
    // and 0 are invalid; the last two are 30 February 2024 and hour 24 on 1 January 2024.
    const std::int32_t values[] = {March5,
                                   March5 & ~0xFFFF,
                                   March5 + 1,
                                   static_cast<std::int32_t>(0xFFFFFFFF),
                                   0,
                                   (44 << 25) | (2 << 21) | (30 << 16),
                                   (44 << 25) | (1 << 21) | (1 << 16) | (24 << 11)};
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                  QLocale(QLocale::Japanese)}) {
        // One instance per locale, so its cache holds only that locale's texts.
        TFileDateTexts texts(locale);
        for (int round = 0; round < 2; ++round) // the second round comes from the cache
            for (const std::int32_t value : values) {
                // Append adds to an existing line, so the "x" prefix must stay in front.
                QByteArray line = "x";
                texts.Append(line, value);
                EXPECT_EQ(line, "x" + FileDateToText(value, locale).toUtf8()) << std::hex << value;
            }
    }
}

// The flag selects the form with the weekday, as used in the HTML header; the two spaces before
// the time are part of the text.
TEST(ExportList, ReportDateIsTheRealLocalTime) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QDateTime lateEvening(QDate(2026, 12, 31), QTime(22, 30, 0));
    EXPECT_EQ(ReportDateText(lateEvening, us, false), u"December 31, 2026,  10:30:00 PM");
    EXPECT_EQ(ReportDateText(lateEvening, us, true), u"Thursday, December 31, 2026,  10:30:00 PM");
}

// Only the last suffix of the file name counts, in any case; a folder named .html and a
// ".html.bak" name give no format.
TEST(ExportList, FormatFollowsTheExtension) {
    const struct {
        QString name;
        std::optional<TExportFormat> format;
    } cases[] = {
        {u"/x/report.TXT"_s, TExportFormat::Text}, {u"r.csv"_s, TExportFormat::Csv},
        {u"r.Html"_s, TExportFormat::Html},        {u"report.HTM"_s, TExportFormat::Html},
        {u"/x.html/report"_s, std::nullopt},       {u"report.html.bak"_s, std::nullopt},
        {u"report.xhtml"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportFormatOfFile(c.name), c.format) << c.name.toStdString();
    // The message lowercases the extension, while the list-file error below quotes it as given and
    // accepts .Txt.
    EXPECT_EQ(UnsupportedFormatMessage(u"Report.XHTML"_s), u"Unsupported file format: .xhtml");
    EXPECT_EQ(ListFileExtensionError(u"dups.CSV"_s),
              u"Invalid file type (.CSV). Please select text file (.txt).");
    EXPECT_EQ(ListFileExtensionError(u"dups.Txt"_s), std::nullopt);
}

// ExportList replaces the target as a whole, limits its permissions and reports failures without
// touching the old file.
TEST(ExportList, WritesAtomicallyAndReportsFailures) {
    TempTree tree;
    // Starts with older content, so the checks show that the new export replaced it.
    const QString target = tree.write(u"out.csv"_s, "old content");
    Fixture s;
    const TExportOutcome done = ExportList(target, TExportFormat::Csv, s, View(FileColumns));
    EXPECT_TRUE(done.Ok) << done.Error.toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("File Name,Path,"));
    // The new file gives neither read nor write access to others.
    EXPECT_EQ(QFileInfo(target).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);

    // Closed so the reopen below reads the file as it is on disk after the second export.
    file.close();

    // A write that fails half-way (here the file-size limit) leaves the old export as it was.
    struct rlimit saved {};
    // The limit is saved so it can be restored right after the export, before any assertion could
    // leave the test.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write over the limit fail with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 1000 bytes is far below the HTML report's size, so the write stops part-way.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TExportOutcome cut = ExportList(target, TExportFormat::Html, s, View(FileColumns));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(cut.Ok);
    // The old CSV must still be there, so the cut write never reached the target name.
    EXPECT_TRUE(cut.Error.startsWith(u"cannot write"_s)) << cut.Error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("File Name,Path,"));

    // A missing folder fails, and the message names the target path.
    const TExportOutcome failed =
        ExportList(tree.path(u"missing/out.csv"_s), TExportFormat::Csv, s, View(FileColumns));
    EXPECT_FALSE(failed.Ok);
    EXPECT_TRUE(failed.Error.contains(u"missing/out.csv"_s)) << failed.Error.toStdString();
    // Hidden files are listed too, so a leftover temporary file would show up beside out.csv.
    EXPECT_EQ(QDir(tree.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"out.csv"_s})
        << "no temporary file is left";
}

// Saving a list and loading it through the list-file mode gives back the same files, non-ASCII
// and non-UTF-8 names and names with line breaks included; a line is an exact path, never a
// pattern, and a name that looks quoted is taken as it is.
TEST(ExportList, SavedListLoadsTheSameFiles) {
    // Files whose names the list must carry exactly: non-ASCII, a "*", line breaks and text that
    // looks shell-quoted; other.txt would only come in if a line were read as a pattern.
    TempTree tree;
    tree.write(u"a/Ärger ü.txt"_s, "same");
    tree.write(u"b/日本.txt"_s, "same");
    tree.write(u"b/star*.txt"_s, "x");
    tree.write(u"b/other.txt"_s, "x");
    tree.write(u"b/two\nlines\r.txt"_s, "x");
    tree.write(u"b/'$'quoted'"_s, "x");
    // The name with the byte 0xFF cannot go through the QString-based helper, so it is created
    // directly with the encoded folder path.
    const QByteArray rawName = QFile::encodeName(tree.path(u"b/"_s)) + "raw\xFF";
    const int fd = ::open(rawName.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    // Six files in group 1, one per name above; other.txt is left out on purpose.
    ScanState result;
    result.PathTable = {tree.path(u"a/"_s), tree.path(u"b/"_s)};
    for (const auto& [folder, name] :
         {std::pair{0, u"Ärger ü.txt"_s}, std::pair{1, u"日本.txt"_s},
          std::pair{1, QString(u"raw"_s + QChar(0xDCFF))}, std::pair{1, u"star*.txt"_s},
          std::pair{1, u"two\nlines\r.txt"_s}, std::pair{1, u"'$'quoted'"_s}}) {
        TFileInfoType& f = result.DupFiles.emplace_back();
        f.PathInd = folder;
        f.Name = name;
        f.DuplicateNum = 1;
    }
    result.BuildSortList();
    const QString listPath = tree.path(u"list.txt"_s);
    // An empty view is enough, as the text format writes paths and ignores the columns.
    ASSERT_TRUE(ExportList(listPath, TExportFormat::Text, result, {}).Ok);

    ScanState loaded;
    // Prepares the state as a search does before LoadListFile fills FoundFiles.
    loaded.ReserveForWalk();
    loaded.StopRequested = false; // as a running search has it
    LoadListFile(loaded, listPath, TCompareMode::cmCRC32, {});
    QStringList found;
    for (const TFileInfoType& f : loaded.FoundFiles)
        found << loaded.FullPath(f);
    // The files come back in list order, the 0xFF byte again as the lone surrogate 0xDCFF.
    EXPECT_EQ(found, (QStringList{tree.path(u"a/Ärger ü.txt"_s), tree.path(u"b/日本.txt"_s),
                                  tree.path(u"b/"_s) + u"raw"_s + QChar(0xDCFF), tree.path(u"b/star*.txt"_s),
                                  tree.path(u"b/two\nlines\r.txt"_s), tree.path(u"b/'$'quoted'"_s)}))
        << "other.txt must not come in through the * of star*.txt";
    ::unlink(rawName.constData()); // QTemporaryDir cannot remove a name that is not UTF-8
}

} // namespace
} // namespace kestrix::test
