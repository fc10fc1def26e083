#include "results/exportcells.h"

#include "results/exportlist.h"
#include "results/resultlist.h"
#include "scan/sizetext.h"

namespace kestrix {

namespace {

QByteArray CrcText(std::uint32_t crc) {
    return crc == 0 ? QByteArray() : QByteArray::number(crc, 16).toUpper().rightJustified(8, '0');
}

// An unquoted value that holds a comma or a quote (a date of some locales) would shift the columns.
QByteArray CsvPlain(const QByteArray& text) {
    if (!text.contains(',') && !text.contains('"'))
        return text;
    return '"' + QByteArray(text).replace('"', "\"\"") + '"';
}

} // namespace

const QByteArray& TExportCells::DateText(std::int32_t dosTime) {
    if (!FHaveTime || dosTime != FLastTime) {
        FLastTimeText = FileDateToText(dosTime, FLocale).toUtf8();
        FLastTime = dosTime;
        FHaveTime = true;
    }
    return FLastTimeText;
}

void TExportCells::AppendCsv(QByteArray& line, const TFileInfoType& file, TKSXColumn column) {
    const TAudioInfo& tags = file.AudioInfo.get();
    switch (column) {
    case TKSXColumn::ecFileName:
        line += CsvTextCell(file.Name);
        return;
    case TKSXColumn::ecFilePath:
        line += CsvTextCell(FState.PathTable[static_cast<std::size_t>(file.PathInd)]);
        return;
    case TKSXColumn::ecDupGroup:
        line += QByteArray::number(file.DuplicateNum);
        return;
    case TKSXColumn::ecFileSize:
        line += QByteArray::number(static_cast<qlonglong>(file.Size));
        return;
    case TKSXColumn::ecLastModified:
        line += CsvPlain(DateText(file.Time));
        return;
    case TKSXColumn::ecCRC:
        line += CrcText(file.Crc32);
        return;
    case TKSXColumn::ecTagTitle:
        line += CsvTextCell(tags.Title);
        return;
    case TKSXColumn::ecTagArtist:
        line += CsvTextCell(tags.Artist);
        return;
    case TKSXColumn::ecTagAlbum:
        line += CsvTextCell(tags.Album);
        return;
    case TKSXColumn::ecTagYear:
        line += CsvTextCell(tags.Year);
        return;
    case TKSXColumn::ecTagGenre:
        line += CsvTextCell(tags.Genre);
        return;
    case TKSXColumn::ecTagTrack:
        line += QByteArray::number(tags.Track);
        return;
    case TKSXColumn::ecTagBitRate:
        line += QByteArray::number(tags.BitRate);
        return;
    case TKSXColumn::ecTagDuration:
        line += CsvPlain(DurationToText(tags.Duration).toUtf8());
        return;
    default: // e-mail columns have no value in the file modes
        return;
    }
}

void TExportCells::AppendHtml(QByteArray& line, const TFileInfoType& file, TKSXColumn column) {
    const TAudioInfo& tags = file.AudioInfo.get();
    line += "      <TD>";
    switch (column) {
    case TKSXColumn::ecFileName:
        line += HtmlEscaped(file.Name);
        break;
    case TKSXColumn::ecFilePath: {
        const QString& folder = FState.PathTable[static_cast<std::size_t>(file.PathInd)];
        line += "<a href=\"" + FolderUrl(folder) + "\">" + HtmlEscaped(folder) + "</a>";
        break;
    }
    case TKSXColumn::ecDupGroup:
        line += QByteArray::number(file.DuplicateNum);
        break;
    case TKSXColumn::ecFileSize:
        line += QByteArray::number(static_cast<qlonglong>(file.Size));
        break;
    case TKSXColumn::ecLastModified:
        line += HtmlEscaped(QString::fromUtf8(DateText(file.Time)));
        break;
    case TKSXColumn::ecCRC:
        line += CrcText(file.Crc32);
        break;
    case TKSXColumn::ecTagTitle:
        line += HtmlEscaped(tags.Title);
        break;
    case TKSXColumn::ecTagArtist:
        line += HtmlEscaped(tags.Artist);
        break;
    case TKSXColumn::ecTagAlbum:
        line += HtmlEscaped(tags.Album);
        break;
    case TKSXColumn::ecTagYear:
        line += HtmlEscaped(tags.Year);
        break;
    case TKSXColumn::ecTagGenre:
        line += HtmlEscaped(tags.Genre);
        break;
    case TKSXColumn::ecTagTrack:
        line += QByteArray::number(tags.Track);
        break;
    case TKSXColumn::ecTagBitRate:
        line += QByteArray::number(tags.BitRate);
        break;
    case TKSXColumn::ecTagDuration:
        line += HtmlEscaped(DurationToText(tags.Duration));
        break;
    default:
        break;
    }
    line += "</TD>\r\n";
}

} // namespace kestrix
