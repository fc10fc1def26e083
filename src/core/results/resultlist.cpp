/*
 * Turns result rows into display text and orders the view of the result. DupFiles holds the files
 * in result order, with the files of a group next to each other, which GroupReference relies on.
 * DupSortList is the view: each entry points into DupFiles through RealNumber and carries a group
 * number for display. SortByColumn rebuilds the view from result order, sorts it by the column,
 * and then renumbers its groups. The text functions fall back to hex or empty text where a value
 * cannot be formatted.
 */
#include "core/results/resultlist.h"

#include "core/base/sizetext.h"
#include "core/platform/quoting.h"
#include "core/scan/filetime.h"

#include <algorithm>
#include <QDateTime>
#include <QRegularExpression>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// Eight upper-case hex digits, zero-padded: 0x1a2b gives "00001A2B".
QString Hex8(std::uint32_t value) {
    return u"%1"_s.arg(value, 8, 16, QChar(u'0')).toUpper();
}

// Each entry starts with the file's own DuplicateNum as its group number. Example: n = 3 reversed
// gives RealNumbers 2, 1, 0.
void ResetToResultOrder(ScanState& state, bool reversed) {
    const auto n = static_cast<std::int32_t>(state.DupFiles.size());
    state.DupSortList.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t real = reversed ? n - 1 - i : i;
        state.DupSortList[static_cast<std::size_t>(i)] = {
            real, state.DupFiles[static_cast<std::size_t>(real)].DuplicateNum};
    }
}

// The view is reset to result order before each sort, so the outcome does not depend on the
// previous view order.
void SortBy(ScanState& state, TComparator comparator, bool descending, TKSXColumnSet columns,
            const TBetweenPasses& betweenPasses) {
    ResetToResultOrder(state, false);
    const TCompareContext context(&state.PathTable, columns);
    SortIndexList(state.DupFiles, state.DupSortList, context, descending, comparator, state.LastDupIndex(), 0,
                  betweenPasses);
}

// A picture column: by the key, ties in result order; the direction reverses the key only.
template <class Key> void SortByPicture(ScanState& state, bool descending, Key key) {
    // The sort is stable and the direction swaps the comparison rather than reversing the list, so
    // equal keys stay in result order both ways.
    ResetToResultOrder(state, false);
    std::stable_sort(state.DupSortList.begin(), state.DupSortList.end(),
                     [&](const TSortRecType& a, const TSortRecType& b) {
                         const auto x = key(state.DupFiles[static_cast<std::size_t>(a.RealNumber)]);
                         const auto y = key(state.DupFiles[static_cast<std::size_t>(b.RealNumber)]);
                         return descending ? y < x : x < y;
                     });
}

} // namespace

QString LongTimeFormat(const QLocale& locale) {
    // Removes a word made only of "t" letters, with the whitespace before it (the time-zone field
    // of Qt formats), then trims. Example: "h:mm:ss AP t" gives "h:mm:ss AP".
    static const QRegularExpression zone(u"\\s*\\bt+\\b"_s);
    return locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
}

QString TimeFieldsText(const TTimeFields& f, const QLocale& locale) {
    const QDate date(f.Year, f.Month, f.Day);
    // An invalid date or time gives empty text, which FileDateToText turns into hex.
    if (!date.isValid() || !QTime::isValid(f.Hour, f.Minute, f.Second))
        return {};
    const QString dateText = locale.toString(date, QLocale::ShortFormat);
    const QTime time(f.Hour, f.Minute, f.Second);
    // Exactly midnight shows the date alone.
    if (time == QTime(0, 0))
        return dateText;
    return dateText + u' ' + locale.toString(time, LongTimeFormat(locale));
}

// When the DOS fields form no valid date or time, the raw 32 bits are shown as eight hex digits
// instead.
QString FileDateToText(std::int32_t dosDateTime, const QLocale& locale) {
    const auto value = static_cast<std::uint32_t>(dosDateTime);
    const QString text = TimeFieldsText(DosDateTimeFields(value), locale);
    return text.isEmpty() ? Hex8(value) : text;
}

QString FileTimeText(const TFileInfoType& file, const QLocale& locale) {
    // Without a stored modification time the DOS time is used; otherwise the local time from
    // LocalFileTime.
    if (file.MTimeNs == TFileInfoType::NoMTime)
        return FileDateToText(file.Time, locale);
    return TimeFieldsText(LocalFileTime(file), locale);
}

QString PictureDimensionsText(const TPictureInfo& picture) {
    if (!picture.Read)
        return {};
    return QString::number(picture.Width) + QStringLiteral(" × ") + QString::number(picture.Height);
}

// Track and bit rate are always numbers, so a zero shows as "0"; the CRC and the picture distance
// show empty text when there is no value.
QString ResultCellText(const ScanState& state, const TFileInfoType& file, TKSXColumn column) {
    const TAudioInfo& tags = file.AudioInfo.get();
    switch (column) {
    case TKSXColumn::ecFileName:
        return QuoteName(file.Name);
    case TKSXColumn::ecFilePath:
        return QuoteName(state.PathTable[static_cast<std::size_t>(file.PathInd)]);
    case TKSXColumn::ecDupGroup:
        return QString::number(file.DuplicateNum);
    case TKSXColumn::ecFileSize:
        return SizeToText(file.Size);
    case TKSXColumn::ecLastModified:
        return FileTimeText(file);
    case TKSXColumn::ecCRC:
        return file.Crc32 == 0 ? QString() : Hex8(file.Crc32);
    case TKSXColumn::ecTagTitle:
        return tags.Title;
    case TKSXColumn::ecTagArtist:
        return tags.Artist;
    case TKSXColumn::ecTagAlbum:
        return tags.Album;
    case TKSXColumn::ecTagTrack:
        return QString::number(tags.Track);
    case TKSXColumn::ecTagYear:
        return tags.Year;
    case TKSXColumn::ecTagGenre:
        return tags.Genre;
    case TKSXColumn::ecTagDuration:
        return DurationToText(tags.Duration);
    case TKSXColumn::ecTagBitRate:
        return QString::number(tags.BitRate);
    case TKSXColumn::ecPicDistance:
        return file.PictureInfo->Read ? QString::number(file.PictureInfo->Distance) : QString();
    case TKSXColumn::ecPicDimensions:
        return PictureDimensionsText(file.PictureInfo.get());
    default:
        return {};
    }
}

// Walks back while the previous file has the same group number and returns the first index of the
// run. Example: DuplicateNum [1, 1, 2, 2, 2] with realNumber 4 gives 2.
std::int32_t GroupReference(const ScanState& state, std::int32_t realNumber) {
    const std::int32_t group = state.DupFiles[static_cast<std::size_t>(realNumber)].DuplicateNum;
    while (realNumber > 0 && state.DupFiles[static_cast<std::size_t>(realNumber - 1)].DuplicateNum == group)
        --realNumber;
    return realNumber;
}

// A linear search of the view; -1 when the file has no row.
int RowOfFile(const ScanState& state, std::int32_t realNumber) {
    for (std::size_t row = 0; row < state.DupSortList.size(); ++row)
        if (state.DupSortList[row].RealNumber == realNumber)
            return static_cast<int>(row);
    return -1;
}

// Each run of equal numbers gets the next number from 1. Example: [5, 5, 2, 2, 5] becomes [1, 1,
// 2, 2, 3]; a group split into two runs gets two numbers.
void RenumberSortGroups(TSortList& list) {
    std::int32_t previous = 0;
    std::int32_t current = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int32_t old = list[i].SortDupNumber;
        if (i == 0 || old != previous)
            ++current;
        previous = old;
        list[i].SortDupNumber = current;
    }
}

void SortByColumn(ScanState& state, TKSXColumn column, int direction, TKSXColumnSet compareColumns,
                  const TBetweenPasses& betweenPasses) {
    // Only 1 means descending; any other value sorts ascending.
    const bool descending = direction == 1;
    switch (column) {
    case TKSXColumn::ecFileName:
        SortBy(state, TComparator::OrderByNameAndFolder, descending, compareColumns, betweenPasses);
        break;
    case TKSXColumn::ecFilePath:
        SortBy(state, TComparator::OrderByFolder, descending, compareColumns, betweenPasses);
        break;
    case TKSXColumn::ecDupGroup:
        ResetToResultOrder(state, descending);
        break;
    case TKSXColumn::ecFileSize:
        // The content modes keep groups from the largest files down: reversing is the size order.
        ResetToResultOrder(state, !descending);
        break;
    case TKSXColumn::ecLastModified:
        SortBy(state, TComparator::OrderByTime, descending, compareColumns, betweenPasses);
        break;
    case TKSXColumn::ecTagTitle:
    case TKSXColumn::ecTagArtist:
    case TKSXColumn::ecTagAlbum:
    case TKSXColumn::ecTagTrack:
    case TKSXColumn::ecTagYear:
    case TKSXColumn::ecTagGenre:
    case TKSXColumn::ecTagDuration:
    case TKSXColumn::ecTagBitRate:
        // A tag column compares by that column alone; compareColumns is not used here.
        SortBy(state, TComparator::OrderByMusicTags, descending, ColumnBit(column), betweenPasses);
        break;
    case TKSXColumn::ecPicDistance:
        SortByPicture(state, descending, [](const TFileInfoType& f) { return f.PictureInfo->Distance; });
        break;
    case TKSXColumn::ecPicDimensions:
        SortByPicture(state, descending, [](const TFileInfoType& f) { return f.PictureInfo->Pixels(); });
        break;
    default: // the CRC, e-mail and small-picture columns keep the order
        break;
    }
    // This runs for every column, including those that keep the order, so group numbers always
    // count up from 1 in view order.
    RenumberSortGroups(state.DupSortList);
}

} // namespace kestrix
