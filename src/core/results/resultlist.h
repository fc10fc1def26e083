#pragma once

#include "core/compare/sorting.h"
#include "core/platform/dostime.h"
#include "core/scan/columns.h"
#include "core/scan/scanstate.h"

#include <cstdint>
#include <QLocale>
#include <QString>

namespace kestrix {

// The locale's long time format without the zone name: file times are local times.
QString LongTimeFormat(const QLocale& locale);

// A DOS date-time in the locale's short date and long time (no time at exactly midnight); an
// invalid value as 8 upper-case hexadecimal digits.
QString FileDateToText(std::int32_t dosDateTime, const QLocale& locale = QLocale());
// A local date and time of day in the same form; empty when it is no valid date and time.
QString TimeFieldsText(const TTimeFields& fields, const QLocale& locale);
// The file's modification time in that form, to the second the file system keeps; a record that
// has only a DOS date/time shows that.
QString FileTimeText(const TFileInfoType& file, const QLocale& locale = QLocale());

// A picture's size as "W × H"; empty for a file that was not read as a picture.
QString PictureDimensionsText(const TPictureInfo& picture);

// The text of one cell of a file row; names and folders as QuoteName shows them.
QString ResultCellText(const ScanState& state, const TFileInfoType& file, TKSXColumn column);

// The file shown in a row of the result list.
inline const TFileInfoType& FileAtRow(const ScanState& state, int row) {
    return state
        .DupFiles[static_cast<std::size_t>(state.DupSortList[static_cast<std::size_t>(row)].RealNumber)];
}
inline TFileInfoType& FileAtRow(ScanState& state, int row) {
    return state
        .DupFiles[static_cast<std::size_t>(state.DupSortList[static_cast<std::size_t>(row)].RealNumber)];
}

// The first file of the group that holds DupFiles entry `realNumber`: in picture mode the group's
// reference picture, the one every other member was measured against.
std::int32_t GroupReference(const ScanState& state, std::int32_t realNumber);

// The row that shows the DupFiles entry `realNumber`; -1 when none does.
int RowOfFile(const ScanState& state, std::int32_t realNumber);

// Gives every run of rows that shared a SortDupNumber its own number, counting from 1, so the
// bands alternate also after a sort that splits groups.
void RenumberSortGroups(TSortList& list);

// Reorders DupSortList by a column (direction 0 ascending, 1 descending) and renumbers the bands.
// `compareColumns` is the music-tag setting; a tag column sorts by that one tag only.
void SortByColumn(ScanState& state, TKSXColumn column, int direction, TKSXColumnSet compareColumns,
                  const TBetweenPasses& betweenPasses = {});

} // namespace kestrix
