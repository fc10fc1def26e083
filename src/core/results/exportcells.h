#pragma once

#include "core/scan/columns.h"
#include "core/scan/filetime.h"
#include "core/scan/scanstate.h"

#include <QByteArray>
#include <QLocale>
#include <utility>
#include <vector>

namespace kestrix {

// FileTimeText as UTF-8 for many rows: the texts of each date and each time of day are made
// once, since formatting through the locale costs microseconds per call.
class TFileDateTexts {
public:
    explicit TFileDateTexts(const QLocale& locale);
    void Append(QByteArray& line, const TFileInfoType& file);
    // FileDateToText of a DOS date/time.
    void Append(QByteArray& line, std::int32_t dosDateTime);

private:
    QLocale FLocale;
    QString FTimeFormat;
    TLocalFileTimes FLocalTimes;
    // Direct-mapped by year, month and day: 128 years of dates have a slot each.
    std::vector<std::pair<std::int64_t, QByteArray>> FDates =
        std::vector<std::pair<std::int64_t, QByteArray>>(1 << 16, {-1, {}});
    std::vector<QByteArray> FTimes; // by second of the day; empty: not made yet
};

// The cell values of a file row in an export, appended as UTF-8.
class TExportCells {
public:
    // CSV cells, or the HTML cells of a table row with their <TD> tags.
    TExportCells(const ScanState& state, const QLocale& locale, bool html)
        : FState(state), FHtml(html), FDates(locale) {}

    void Append(QByteArray& line, const TFileInfoType& file, TKSXColumn column) {
        FHtml ? AppendHtml(line, file, column) : AppendCsv(line, file, column);
    }

private:
    void AppendCsv(QByteArray& line, const TFileInfoType& file, TKSXColumn column);
    void AppendHtml(QByteArray& line, const TFileInfoType& file, TKSXColumn column);
    // The path cell of a folder, kept in a small table indexed by PathInd: results hold far
    // fewer folders than files, and the table's size does not grow with them.
    const QByteArray& FolderCell(std::int32_t pathInd);

    static constexpr std::size_t FolderSlots = 8192;
    const ScanState& FState;
    bool FHtml;
    TFileDateTexts FDates;
    std::vector<std::int32_t> FFolderKeys = std::vector<std::int32_t>(FolderSlots, -1);
    std::vector<QByteArray> FFolderCells = std::vector<QByteArray>(FolderSlots);
};

} // namespace kestrix
