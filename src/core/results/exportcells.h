#pragma once

#include "scan/columns.h"
#include "scan/scanstate.h"

#include <QByteArray>
#include <QLocale>

namespace kestrix {

// The cell values of a file row in an export, appended as UTF-8.
class TExportCells {
public:
    TExportCells(const ScanState& state, const QLocale& locale) : FState(state), FLocale(locale) {}

    void AppendCsv(QByteArray& line, const TFileInfoType& file, TKSXColumn column);
    void AppendHtml(QByteArray& line, const TFileInfoType& file, TKSXColumn column);

private:
    // The modified time; neighbouring rows often share it, so the last text is kept.
    const QByteArray& DateText(std::int32_t dosTime);

    const ScanState& FState;
    QLocale FLocale;
    std::int32_t FLastTime = 0;
    QByteArray FLastTimeText;
    bool FHaveTime = false;
};

} // namespace kestrix
