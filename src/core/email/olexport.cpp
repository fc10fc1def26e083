/*
 * Writes the scanner's e-mail records into a byte sink as a CSV table or an HTML report. Both
 * paths walk Items in index order, skip deleted records and format each shown column through
 * CellValue, which reuses the list's cell text except for the size. ExportEmailList wraps this in
 * an atomic file writer and refuses the plain-text format before any writer is made.
 */
#include "core/email/olexport.h"

#include "core/email/olcolumns.h"

namespace kestrix::email {

using namespace Qt::StringLiterals;

namespace {

// These columns can hold commas, quotes or line breaks, so they are quoted through CsvTextCell.
// The rest (numbers and dates) go out as plain UTF-8.
bool IsTextColumn(TKSXColumn column) {
    return column == TKSXColumn::ecFilePath || column == TKSXColumn::ecEmailFrom ||
           column == TKSXColumn::ecEmailTo || column == TKSXColumn::ecEmailSubject;
}

QString CellValue(const TOlMailItem& item, TKSXColumn column, const QLocale& locale) {
    if (column == TKSXColumn::ecFileSize)
        return QString::number(item.Size); // bytes, not the list's rounded text
    return EmailCellText(item, column, locale);
}

void WriteCsv(TByteSink& sink, const TOlScanner& scanner, const TExportView& view) {
    sink.Write(CsvHeaderLine(view.Columns));
    QByteArray line;
    for (int i = 0; i < scanner.Count(); ++i) {
        const TOlMailItem& item = scanner.Items(i);
        if (item.Deleted)
            continue;
        // The buffer is emptied rather than recreated, so its capacity is reused for each row.
        line.resize(0);
        bool first = true;
        for (const TKSXColumn column : view.Columns) {
            if (!first)
                line += ',';
            first = false;
            const QString value = CellValue(item, column, view.Locale);
            line += IsTextColumn(column) ? CsvTextCell(value) : value.toUtf8();
        }
        // Each data row ends in CR LF.
        line += "\r\n";
        sink.Write(line);
    }
}

void WriteHtml(TByteSink& sink, const TOlScanner& scanner, const TExportView& view) {
    WriteHtmlReportHead(sink, scanner.SizeOriginals(), scanner.SizeDuplicates(), view);
    QByteArray line;
    for (int i = 0; i < scanner.Count(); ++i) {
        const TOlMailItem& item = scanner.Items(i);
        if (item.Deleted)
            continue; // the row keeps its number, so the others keep theirs
        line.resize(0);
        // The background follows the parity of the group number, so neighbouring groups are told
        // apart: groups 1 and 3 get the green shade, 0 and 2 white.
        line +=
            item.DupGroup % 2 != 0 ? "    <TR bgcolor=\"#C0DCC0\">\r\n" : "    <TR bgcolor=\"#ffffff\">\r\n";
        // The row number is the item's index plus one, counted over deleted items too.
        line += "      <TD>" + QByteArray::number(i + 1) + "</TD>\r\n";
        for (const TKSXColumn column : view.Columns)
            line += "      <TD>" + HtmlEscaped(CellValue(item, column, view.Locale)) + "</TD>\r\n";
        line += "    </TR>\r\n";
        sink.Write(line);
    }
    WriteHtmlReportEnd(sink);
}

} // namespace

void WriteEmailExport(TByteSink& sink, TExportFormat format, const TOlScanner& scanner,
                      const TExportView& view) {
    // Any format but Html, Text included, is written as CSV; only ExportEmailList refuses Text.
    if (format == TExportFormat::Html)
        WriteHtml(sink, scanner, view);
    else
        WriteCsv(sink, scanner, view);
}

TExportOutcome ExportEmailList(const QString& path, TExportFormat format, const TOlScanner& scanner,
                               const TExportView& view) {
    TExportOutcome outcome;
    // Text is refused before the writer is made, so the target path is not touched.
    if (format == TExportFormat::Text) {
        outcome.Error = u"E-mails cannot be written as a list of files."_s;
        return outcome;
    }
    TAtomicFileWriter writer(path);
    WriteEmailExport(writer, format, scanner, view);
    // Ok is Commit's result; the writer's error text is copied whether or not the commit
    // succeeded.
    outcome.Ok = writer.Commit();
    outcome.Error = writer.Error();
    return outcome;
}

} // namespace kestrix::email
