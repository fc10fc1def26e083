/*
 * Writes the HTML report: a head with the title, the search facts and the table's header row, then
 * one table row per file not deleted, then the table's end. WriteHtmlReport calls the three parts
 * in that order. The head and end are public functions that work without the rows between them,
 * and the head leaves the table body open for whatever rows follow. Every text from the locale or
 * the scan goes through HtmlEscaped, and the row cells come from TExportCells in HTML mode.
 */
#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "core/results/exportcells.h"
#include "core/results/exportlist.h"
#include "core/results/resultlist.h"

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// The fixed lines between the title and the report's facts.
constexpr const char* HeadStyle =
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
    "<body>\r\n";

// A localized caption escaped like any other text, since a translation may hold & or <.
QByteArray Text(const char* constName) {
    return HtmlEscaped(LocalText(constName));
}

} // namespace

// Ends inside the open TBODY after the header row, so WriteHtmlReportEnd must follow once the rows
// are written. The header cells run "#", the columns, then "selected", the same order
// WriteHtmlReport uses for the row cells so they line up.
void WriteHtmlReportHead(TByteSink& sink, std::int64_t originals, std::int64_t duplicates,
                         const TExportView& view) {
    QByteArray out;
    out += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n";
    out += "\t<title>" + Text("ListOfDuplicateFiles") + " - " +
           HtmlEscaped(ReportDateText(view.Moment, view.Locale, false)) + "</title>\r\n";
    out += HeadStyle;
    out += "<h1>" + Text("ListOfDuplicateFiles") + "</h1>\r\n";
    out += "<p><b>" + Text("DateOfSearch") + ":</b> " +
           HtmlEscaped(ReportDateText(view.Moment, view.Locale, true)) + "<br>\r\n";
    out += "<b>" + Text("NumberOfOrigAndDup") + ":</b> " + HtmlEscaped(view.DuplicatePanelText) + "<br>\r\n";
    out += "<b>" + Text("SizeOfOrig") + ":</b> " + HtmlEscaped(SizeToText(originals)) + "<br>\r\n";
    out += "<b>" + Text("SizeOfDup") + ":</b> " + HtmlEscaped(SizeToText(duplicates)) + "<br>\r\n";
    out += "<ul>\r\n<b>" + Text("SearchDupIn") + ":</b>\r\n";
    for (const QString& folder : view.IncludeFolders)
        out += "<li>" + HtmlEscaped(folder) + "</li>\r\n";
    out += "</ul>\r\n</p>\r\n";
    out += "<p><font color=\"#ff0000\">" + Text("ThisListIncludes") + "</font></p>\r\n";
    out += "<TABLE class=\"duplist\" cellSpacing=1 cellPadding=1 border=0 bgcolor=\"#4B4B4B\">\r\n"
           "  <TBODY>\r\n"
           "    <TR bgcolor=\"#dddddd\">\r\n"
           "      <TD style=\"padding-left:5px;\" width=\"30px\"> <b>#</b> </TD>\r\n";
    for (const TKSXColumn column : view.Columns)
        out += "      <TD style=\"padding-left:10px;\"> <b>" +
               HtmlEscaped(LocalText(KSXColumns[static_cast<std::size_t>(column)].DKLConst)) +
               "</b> </TD>\r\n";
    if (view.SelectionMarks)
        out += "      <TD style=\"padding-left:10px;\"> <b>"_ba + SelectionColumnHeader + "</b> </TD>\r\n";
    out += "    </TR>\r\n";
    sink.Write(out);
}

// Date and time are joined by a comma and two spaces; the weekday form is for "Date of search",
// the shorter one for the title. LongTimeFormat drops any time-zone field.
QString ReportDateText(const QDateTime& moment, const QLocale& locale, bool withWeekday) {
    const QString date =
        locale.toString(moment.date(), withWeekday ? u"dddd, MMMM d, yyyy"_s : u"MMMM d, yyyy"_s);
    return date + u",  "_s + locale.toString(moment.time(), LongTimeFormat(locale));
}

void WriteHtmlReport(TByteSink& sink, const ScanState& state, const TExportView& view) {
    WriteHtmlReportHead(sink, state.OrigSizeTotal, state.DupSizeTotal, view);
    TExportCells cells(state, view.Locale, true);
    QByteArray line;
    // The index counts every DupSortList entry, deleted ones too, so the shown numbers can have
    // gaps.
    for (std::size_t row = 0; row < state.DupSortList.size(); ++row) {
        const TSortRecType& entry = state.DupSortList[row];
        const TFileInfoType& file = state.DupFiles[static_cast<std::size_t>(entry.RealNumber)];
        if (file.Deleted)
            continue;   // the row keeps its number, so the others keep theirs
        line.resize(0); // keeps the capacity
        // The colour alternates by group number, not by row, so every row of a group shares one
        // colour. After RenumberSortGroups, groups 1, 2, 3 come out green, white, green.
        line += entry.SortDupNumber % 2 != 0 ? "    <TR bgcolor=\"#C0DCC0\">\r\n"
                                             : "    <TR bgcolor=\"#ffffff\">\r\n";
        line += "      <TD>";
        // Row numbers start at 1.
        line += QByteArray::number(static_cast<qulonglong>(row + 1));
        line += "</TD>\r\n";
        for (const TKSXColumn column : view.Columns)
            cells.Append(line, file, column);
        if (view.SelectionMarks)
            line += file.Selected ? "      <TD>1</TD>\r\n" : "      <TD>0</TD>\r\n";
        line += "    </TR>\r\n";
        sink.Write(line);
    }
    WriteHtmlReportEnd(sink);
}

// Closes the TBODY and TABLE opened by WriteHtmlReportHead and the body and html opened before
// them.
void WriteHtmlReportEnd(TByteSink& sink) {
    sink.Write("  </TBODY>\r\n</TABLE>\r\n</body>\r\n</html>\r\n");
}

} // namespace kestrix
