#include "results/exportlist.h"

#include "app/localtext.h"
#include "platform/filenames.h"
#include "results/exportcells.h"
#include "results/selectionrules.h"

#include <algorithm>
#include <QFileInfo>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

void WriteTextList(TByteSink& sink, const ScanState& state, std::int64_t& leftOut) {
    QByteArray line;
    for (const TSortRecType& row : state.DupSortList) {
        const TFileInfoType& file = state.DupFiles[static_cast<std::size_t>(row.RealNumber)];
        // The exact bytes of the path, so that loading the list finds the same file.
        line = EncodeFileName(state.FullPath(file));
        if (line.contains('\n') || line.contains('\r')) {
            ++leftOut;
            continue;
        }
        line += "\r\n";
        sink.Write(line);
    }
}

void WriteCsv(TByteSink& sink, const ScanState& state, const TExportView& view) {
    QByteArray line = CsvHeaderLine(view.Columns);
    sink.Write(line);
    TExportCells cells(state, view.Locale, false);
    for (const TSortRecType& row : state.DupSortList) {
        const TFileInfoType& file = state.DupFiles[static_cast<std::size_t>(row.RealNumber)];
        line.resize(0);
        bool first = true;
        for (const TKSXColumn column : view.Columns) {
            if (!first)
                line += ',';
            first = false;
            cells.Append(line, file, column);
        }
        line += "\r\n";
        sink.Write(line);
    }
}

} // namespace

QString FileNameExtension(const QString& fileName) {
    return FileExtension(QFileInfo(fileName).fileName());
}

std::optional<TExportFormat> ExportFormatOfFile(const QString& fileName) {
    const QString extension = FileNameExtension(fileName).toLower();
    if (extension == u".txt")
        return TExportFormat::Text;
    if (extension == u".csv")
        return TExportFormat::Csv;
    if (extension == u".html")
        return TExportFormat::Html;
    return std::nullopt;
}

QString UnsupportedFormatMessage(const QString& fileName) {
    return FormatText(LocalText("UnsupportedFileFormat"), {FileNameExtension(fileName).toLower()});
}

std::optional<QString> ListFileExtensionError(const QString& fileName) {
    const QString extension = FileNameExtension(fileName);
    if (extension.toLower() == u".txt")
        return std::nullopt;
    return FormatText(LocalText("InvalidTextFileExt"), {extension});
}

std::int64_t WriteExport(TByteSink& sink, TExportFormat format, const ScanState& state,
                         const TExportView& view) {
    std::int64_t leftOut = 0;
    switch (format) {
    case TExportFormat::Text:
        WriteTextList(sink, state, leftOut);
        break;
    case TExportFormat::Csv:
        WriteCsv(sink, state, view);
        break;
    case TExportFormat::Html:
        WriteHtmlReport(sink, state, view);
        break;
    }
    return leftOut;
}

TExportOutcome ExportList(const QString& path, TExportFormat format, const ScanState& state,
                          const TExportView& view) {
    TAtomicFileWriter writer(path);
    TExportOutcome outcome;
    outcome.RowsLeftOut = WriteExport(writer, format, state, view);
    outcome.Ok = writer.Commit();
    outcome.Error = writer.Error();
    return outcome;
}

QByteArray CsvHeaderLine(const std::vector<TKSXColumn>& columns) {
    QByteArray line;
    for (const TKSXColumn column : columns) {
        if (!line.isEmpty())
            line += ',';
        line += LocalText(KSXColumns[static_cast<std::size_t>(column)].DKLConst).toUtf8();
    }
    return line + "\r\n";
}

QByteArray CsvTextCell(const QString& text) {
    QByteArray cell = text.toUtf8();
    if (!cell.isEmpty() && QByteArrayView("=+-@").contains(cell.front()))
        cell.prepend('\'');
    cell.replace('"', "\"\"");
    return '"' + cell + '"';
}

QByteArray HtmlEscaped(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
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
