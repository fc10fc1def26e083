/*
 * Writes the result list to a byte sink as a text list of full paths, a CSV table or an HTML
 * report, and counts the rows whose names come out in quoted form. WriteExport first narrows the
 * view's columns through ExportedColumns and then hands off to one writer. Each writer walks
 * DupSortList in view order, maps each entry through RealNumber into DupFiles, and writes one line
 * per row. ExportList wraps this pass in an atomic file writer and commits only after WriteExport
 * returns. The remaining functions are helpers that build CSV fields, HTML text and folder URLs.
 */
#include "core/results/exportlist.h"

#include "core/base/localtext.h"
#include "core/platform/filenames.h"
#include "core/platform/quoting.h"
#include "core/results/exportcells.h"
#include "core/results/selectionrules.h"

#include <algorithm>
#include <QFileInfo>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// Writes every row, deleted ones too, since there is no Deleted check here; in this format only
// names with a line break are counted as quoted.
void WriteTextList(TByteSink& sink, const ScanState& state, TExportCounts& counts) {
    QByteArray line;
    for (const TSortRecType& row : state.DupSortList) {
        const TFileInfoType& file = state.DupFiles[static_cast<std::size_t>(row.RealNumber)];
        // The exact bytes of the path, so that loading the list finds the same file; a path with a
        // line break cannot be one line and goes in the quoted form the list file reads back.
        const QString path = state.FullPath(file);
        line = EncodeFileName(path);
        if (line.contains('\n') || line.contains('\r')) {
            line = QuoteName(path).toUtf8();
            ++counts.NamesQuoted;
        }
        line += "\r\n";
        sink.Write(line);
    }
}

// Rows whose folder or name the cells show in the quoted form; the report has no resolved rows.
void CountQuotedRows(const ScanState& state, bool resolvedRows, TExportCounts& counts) {
    // Per-folder memo indexed by PathInd: -1 not checked yet, 0 or 1 the cached answer, so
    // NeedsQuoting runs once per folder rather than once per row.
    std::vector<char> quotedFolder(state.PathTable.size(), -1);
    for (const TSortRecType& row : state.DupSortList) {
        const TFileInfoType& file = state.DupFiles[static_cast<std::size_t>(row.RealNumber)];
        // The CSV writes deleted rows and the HTML report skips them, so the count follows what
        // each format actually wrote.
        if (file.Deleted && !resolvedRows)
            continue;
        char& folder = quotedFolder[static_cast<std::size_t>(file.PathInd)];
        if (folder < 0)
            folder = NeedsQuoting(state.PathTable[static_cast<std::size_t>(file.PathInd)]) ? 1 : 0;
        // A row counts once even when both its folder and its name need quoting.
        if (folder != 0 || NeedsQuoting(file.Name))
            ++counts.NamesQuoted;
    }
}

// The header comes first, then one line per row, deleted rows included; the selection mark is the
// last field, matching the header, which puts "selected" after the captions.
void WriteCsv(TByteSink& sink, const ScanState& state, const TExportView& view) {
    QByteArray line = CsvHeaderLine(view.Columns, view.SelectionMarks);
    sink.Write(line);
    TExportCells cells(state, view.Locale, false);
    for (const TSortRecType& row : state.DupSortList) {
        const TFileInfoType& file = state.DupFiles[static_cast<std::size_t>(row.RealNumber)];
        // Reuses one buffer for all rows; resize(0) keeps its capacity.
        line.resize(0);
        bool first = true;
        for (const TKSXColumn column : view.Columns) {
            if (!first)
                line += ',';
            first = false;
            cells.Append(line, file, column);
        }
        if (view.SelectionMarks)
            line += file.Selected ? ",1" : ",0";
        line += "\r\n";
        sink.Write(line);
    }
}

} // namespace

// QFileInfo::fileName drops the folders first, so a period in a folder name such as "/a.b/file" is
// not taken for an extension.
QString FileNameExtension(const QString& fileName) {
    return FileExtension(QFileInfo(fileName).fileName());
}

// Compared in lower case, so "LIST.CSV" gives Csv; ".htm" and ".html" both give Html, and any
// other extension or none gives nullopt.
std::optional<TExportFormat> ExportFormatOfFile(const QString& fileName) {
    const QString extension = FileNameExtension(fileName).toLower();
    if (extension == u".txt")
        return TExportFormat::Text;
    if (extension == u".csv")
        return TExportFormat::Csv;
    if (extension == u".html" || extension == u".htm")
        return TExportFormat::Html;
    return std::nullopt;
}

QString UnsupportedFormatMessage(const QString& fileName) {
    return FormatText(LocalText("UnsupportedFileFormat"), {FileNameExtension(fileName).toLower()});
}

// Only the comparison is lowered; the message shows the extension exactly as typed.
std::optional<QString> ListFileExtensionError(const QString& fileName) {
    const QString extension = FileNameExtension(fileName);
    if (extension.toLower() == u".txt")
        return std::nullopt;
    return FormatText(LocalText("InvalidTextFileExt"), {extension});
}

// Example: shown [Name, Size, Picture] loses every Picture to become [Name, Size], then the path
// goes after the name: [Name, FilePath, Size]. Without a name column, [Size] becomes [FilePath,
// Size].
std::vector<TKSXColumn> ExportedColumns(const std::vector<TKSXColumn>& shown) {
    std::vector<TKSXColumn> columns = shown;
    std::erase(columns, TKSXColumn::ecPicture); // a small picture has no text to write
    if (std::find(columns.begin(), columns.end(), TKSXColumn::ecFilePath) != columns.end())
        return columns;
    const auto name = std::find(columns.begin(), columns.end(), TKSXColumn::ecFileName);
    columns.insert(name == columns.end() ? columns.begin() : name + 1, TKSXColumn::ecFilePath);
    return columns;
}

// The text list returns early with its own count, so CountQuotedRows runs only for CSV and HTML.
// The view is copied so the caller's column list stays unchanged.
TExportCounts WriteExport(TByteSink& sink, TExportFormat format, const ScanState& state,
                          const TExportView& shownView) {
    TExportView view = shownView;
    view.Columns = ExportedColumns(shownView.Columns);
    TExportCounts counts;
    switch (format) {
    case TExportFormat::Text:
        WriteTextList(sink, state, counts);
        return counts;
    case TExportFormat::Csv:
        WriteCsv(sink, state, view);
        break;
    case TExportFormat::Html:
        WriteHtmlReport(sink, state, view);
        break;
    }
    CountQuotedRows(state, format == TExportFormat::Csv, counts);
    return counts;
}

// Ok is whatever Commit reports, and Error is read after Commit so it covers the commit. The
// counts are returned even when the commit fails.
TExportOutcome ExportList(const QString& path, TExportFormat format, const ScanState& state,
                          const TExportView& view) {
    TAtomicFileWriter writer(path);
    TExportOutcome outcome;
    outcome.Counts = WriteExport(writer, format, state, view);
    outcome.Ok = writer.Commit();
    outcome.Error = writer.Error();
    return outcome;
}

QString QuotedNamesNote(std::int64_t count) {
    return FormatText(LocalText("QuotedNamesNote"), {QString::number(count)});
}

// Commas go only between captions, and "selected" gets a comma only when captions precede it.
// Example: no columns with marks gives "selected\r\n".
QByteArray CsvHeaderLine(const std::vector<TKSXColumn>& columns, bool selectionMarks) {
    QByteArray line;
    for (const TKSXColumn column : columns) {
        if (!line.isEmpty())
            line += ',';
        line += LocalText(KSXColumns[static_cast<std::size_t>(column)].DKLConst).toUtf8();
    }
    if (selectionMarks)
        line += QByteArray(line.isEmpty() ? "" : ",") + SelectionColumnHeader;
    return line + "\r\n";
}

// The emptiness test comes first because front() needs at least one byte; an empty cell is never
// guarded.
bool NeedsCsvGuard(const QByteArray& cell) {
    return !cell.isEmpty() && QByteArrayView("=+-@\t\r").contains(cell.front());
}

QByteArray CsvGuarded(const QByteArray& cell) {
    // Example: "=SUM(A1)" becomes "'=SUM(A1)"; "A=1" is unchanged.
    return NeedsCsvGuard(cell) ? '\'' + cell : cell;
}

bool CsvNeedsQuotes(QByteArrayView text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

// The copy is needed because replace works in place. Example: a"b gives "a""b" in quotes; abc with
// WhenNeeded is returned as it is.
QByteArray CsvField(const QByteArray& text, TCsvQuoting quoting) {
    if (quoting == TCsvQuoting::WhenNeeded && !CsvNeedsQuotes(text))
        return text;
    return '"' + QByteArray(text).replace('"', "\"\"") + '"';
}

// QuoteName runs first, then the guard, then quoting, so the apostrophe sits inside the quotes: =1
// becomes "'=1".
QByteArray CsvTextCell(const QString& text) {
    return CsvField(CsvGuarded(QuoteName(text).toUtf8()), TCsvQuoting::Always);
}

// When no special byte is present, the UTF-8 is returned without building a second buffer;
// otherwise the reserve leaves room for a few entities.
QByteArray HtmlEscaped(const QString& text) {
    const QByteArray utf8 = QuoteName(text).toUtf8();
    const auto special = [](char c) {
        return c == '&' || c == '<' || c == '>' || c == '"';
    };
    if (std::none_of(utf8.begin(), utf8.end(), special))
        return utf8;
    QByteArray out;
    out.reserve(utf8.size() + 16);
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray FolderUrl(const QString& folder) {
    return "file://" + EncodeFileName(folder).toPercentEncoding("/");
}

} // namespace kestrix
