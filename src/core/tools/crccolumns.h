#pragma once

#include "core/tools/crcfiles.h"

#include <array>
#include <optional>
#include <QString>
#include <vector>

namespace kestrix {

enum class TCRCColumn { colFileName, colCRC, colPath, colDate, colSize, colModified };
inline constexpr int CRCColumnCount = 6;

struct TCRCColumnInfo {
    const char* DKLConst;
    int Width;
    bool Visible;
};

inline constexpr std::array<TCRCColumnInfo, CRCColumnCount> CRCColumns{{
    {"ColFileName", 100, true},
    {"ColCRC", 80, true},
    {"ColPath", 120, true},
    {"ColDate", 120, true},
    {"ColSize", 50, true},
    {"ColModified", 120, true},
}};

// A column of the calculator's list: its tag (0..5) and width.
struct TCRCLayoutItem {
    int Tag = 0;
    int Width = 0;
    bool operator==(const TCRCLayoutItem&) const = default;
};
using TCRCLayout = std::vector<TCRCLayoutItem>;

// The columns a layout text asks for, in its order; tags outside 0..5 are skipped. Nothing when
// the text names no tag or an item does not convert: the default columns are shown instead.
std::optional<TCRCLayout> ParseCRCLayout(const QString& text);
TCRCLayout DefaultCRCLayout();
QString CRCLayoutText(const TCRCLayout& layout);

// The text of a cell.
QString CRCCellText(const TCRCFileObject& file, TCRCColumn column);

// The rows as text for the clipboard: the cells of the given columns joined by tabs, one row a line.
QString CRCRowsText(const std::vector<TCRCFileObject>& rows, const TCRCLayout& layout);

} // namespace kestrix
