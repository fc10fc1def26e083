/*
 * Turns one result file into CSV values or HTML table cells, appending straight into a byte line.
 * Dates and folder names go through caches. TFileDateTexts keeps hashed date slots and one text
 * per second of the day, and TExportCells keeps folder cells by path index. Cells come out escaped
 * for their format. The date text is escaped after it is appended, and only when it holds
 * characters that need it.
 */
#include "core/results/exportcells.h"

#include "core/base/sizetext.h"
#include "core/results/exportlist.h"
#include "core/results/resultlist.h"
#include "core/scan/filetime.h"

#include <charconv>

namespace kestrix {

namespace {

// A CRC of 0 leaves the cell empty. Any other value becomes exactly eight upper-case hex digits,
// most significant first: 0x1A2B gives "00001A2B".
void AppendCrc(QByteArray& line, std::uint32_t crc) {
    if (crc == 0)
        return;
    char digits[8];
    for (int i = 7; i >= 0; --i, crc >>= 4)
        digits[i] = "0123456789ABCDEF"[crc & 0xF];
    line.append(digits, 8);
}

void AppendNumber(QByteArray& line, std::int64_t n) {
    // 24 characters hold any int64 in decimal, sign included.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    line.append(digits, end - digits);
}

} // namespace

TFileDateTexts::TFileDateTexts(const QLocale& locale)
    : FLocale(locale), FTimeFormat(LongTimeFormat(locale)), FTimes(24 * 3600) {
}

// Puts a bare DOS date/time into an otherwise default file record, so both overloads take the same
// path.
void TFileDateTexts::Append(QByteArray& line, std::int32_t dosDateTime) {
    TFileInfoType file;
    file.Time = dosDateTime;
    Append(line, file);
}

void TFileDateTexts::Append(QByteArray& line, const TFileInfoType& file) {
    const TTimeFields f = FLocalTimes(file);
    const QDate date(f.Year, f.Month, f.Day);
    // Fields that do not form a real date and time fall back to FileTimeText, which is not cached.
    if (!date.isValid() || !QTime::isValid(f.Hour, f.Minute, f.Second)) {
        line += FileTimeText(file, FLocale).toUtf8();
        return;
    }
    // The key packs year, month (below 16) and day (below 32) into one number: 2024-03-05 gives
    // (2024*16+3)*32+5 = 1036389. The mask picks a slot, which treats the table size as a power of
    // two, and each slot keeps only the last key written to it.
    const std::int64_t key = (std::int64_t{f.Year} * 16 + f.Month) * 32 + f.Day;
    auto& [dateKey, dateText] = FDates[static_cast<std::size_t>(key) & (FDates.size() - 1)];
    if (dateKey != key) {
        dateKey = key;
        dateText = FLocale.toString(date, QLocale::ShortFormat).toUtf8();
    }
    line += dateText;
    // Exactly midnight (second 0) prints the date alone. Any other second adds a space and the
    // locale's long time, cached by its second; an empty slot means not yet formatted.
    const int second = (f.Hour * 60 + f.Minute) * 60 + f.Second;
    if (second == 0)
        return;
    QByteArray& timeText = FTimes[static_cast<std::size_t>(second)];
    if (timeText.isEmpty())
        timeText = ' ' + FLocale.toString(QTime(f.Hour, f.Minute, f.Second), FTimeFormat).toUtf8();
    line += timeText;
}

const QByteArray& TExportCells::FolderCell(std::int32_t pathInd) {
    // Direct-mapped cache: the path index modulo FolderSlots picks the slot, and another index
    // already in that slot makes it rebuild. The HTML form wraps the escaped folder in a link to
    // its URL.
    const std::size_t slot = static_cast<std::size_t>(pathInd) % FolderSlots;
    QByteArray& cell = FFolderCells[slot];
    if (FFolderKeys[slot] != pathInd) {
        const QString folder = FState.PathTable[static_cast<std::size_t>(pathInd)];
        cell = FHtml ? "<a href=\"" + FolderUrl(folder) + "\">" + HtmlEscaped(folder) + "</a>"
                     : CsvTextCell(folder);
        FFolderKeys[slot] = pathInd;
    }
    return cell;
}

// Appends the value only and adds no separator; some columns, such as a CRC of 0, leave it empty.
void TExportCells::AppendCsv(QByteArray& line, const TFileInfoType& file, TKSXColumn column) {
    const TAudioInfo& tags = file.AudioInfo.get();
    switch (column) {
    case TKSXColumn::ecFileName:
        line += CsvTextCell(file.Name);
        return;
    case TKSXColumn::ecFilePath:
        line += FolderCell(file.PathInd);
        return;
    case TKSXColumn::ecDupGroup:
        AppendNumber(line, file.DuplicateNum);
        return;
    case TKSXColumn::ecFileSize:
        AppendNumber(line, file.Size);
        return;
    case TKSXColumn::ecLastModified: {
        // The date is appended first. The appended part alone is then swapped for its quoted form
        // when CsvNeedsQuotes asks for it, because the locale's format decides what characters it
        // holds.
        const qsizetype start = line.size();
        FDates.Append(line, file);
        if (CsvNeedsQuotes(QByteArrayView(line).sliced(start)))
            line.replace(start, line.size() - start, CsvField(line.mid(start)));
        return;
    }
    case TKSXColumn::ecCRC:
        AppendCrc(line, file.Crc32);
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
        AppendNumber(line, tags.Track);
        return;
    case TKSXColumn::ecTagBitRate:
        AppendNumber(line, tags.BitRate);
        return;
    case TKSXColumn::ecTagDuration:
        line += CsvField(DurationToText(tags.Duration).toUtf8());
        return;
    case TKSXColumn::ecPicDistance:
        // The distance is written only when picture data was read; otherwise the cell stays empty.
        if (file.PictureInfo->Read)
            AppendNumber(line, file.PictureInfo->Distance);
        return;
    case TKSXColumn::ecPicDimensions:
        line += CsvTextCell(PictureDimensionsText(file.PictureInfo.get()));
        return;
    // Any column not listed here leaves the cell empty.
    default: // e-mail columns have no value in the file modes
        return;
    }
}

// Every call writes one whole cell ending in CRLF. A column it does not handle gets an empty cell,
// so each row keeps its column count.
void TExportCells::AppendHtml(QByteArray& line, const TFileInfoType& file, TKSXColumn column) {
    const TAudioInfo& tags = file.AudioInfo.get();
    line += "      <TD>";
    switch (column) {
    case TKSXColumn::ecFileName:
        line += HtmlEscaped(file.Name);
        break;
    case TKSXColumn::ecFilePath:
        line += FolderCell(file.PathInd);
        break;
    case TKSXColumn::ecDupGroup:
        AppendNumber(line, file.DuplicateNum);
        break;
    case TKSXColumn::ecFileSize:
        AppendNumber(line, file.Size);
        break;
    case TKSXColumn::ecLastModified: {
        const qsizetype start = line.size();
        FDates.Append(line, file);
        const QByteArrayView text = QByteArrayView(line).sliced(start);
        // Only a date text with one of these characters is decoded and escaped again; otherwise it
        // stays as appended.
        if (text.contains('&') || text.contains('<') || text.contains('>') || text.contains('"'))
            line.replace(start, line.size() - start, HtmlEscaped(QString::fromUtf8(line.mid(start))));
        break;
    }
    case TKSXColumn::ecCRC:
        AppendCrc(line, file.Crc32);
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
        AppendNumber(line, tags.Track);
        break;
    case TKSXColumn::ecTagBitRate:
        AppendNumber(line, tags.BitRate);
        break;
    case TKSXColumn::ecTagDuration:
        line += HtmlEscaped(DurationToText(tags.Duration));
        break;
    case TKSXColumn::ecPicDistance:
    case TKSXColumn::ecPicDimensions:
        // The picture columns take the same text ResultCellText gives for the column, escaped for
        // HTML.
        line += HtmlEscaped(ResultCellText(FState, file, column));
        break;
    default:
        break;
    }
    line += "</TD>\r\n";
}

} // namespace kestrix
