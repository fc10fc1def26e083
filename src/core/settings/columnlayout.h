#pragma once

#include "core/scan/columns.h"
#include "core/scan/filerecords.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix {

// One visible column of a list view.
struct TColumnLayoutItem {
    TKSXColumn Tag = TKSXColumn::ecFileName;
    int Width = 0;

    bool operator==(const TColumnLayoutItem&) const = default;
};
// Columns in display order.
using TColumnLayout = std::vector<TColumnLayoutItem>;

// "tag:width" per column in display order, joined by ",": 0:200,1:250,2:80.
QString ColumnLayoutText(const TColumnLayout& columns);

// The columns a layout text asks for, in its order; a tag named twice keeps its first place and its
// last width, tags outside 0..17 are skipped. Nothing when the text yields no tag or an item does
// not convert: the caller then restores the default columns.
std::optional<TColumnLayout> ParseColumnLayout(const QString& text);

// The "tag:width" items of a layout text with tags in 0..tagCount-1, in order: a tag named twice
// keeps its first place and its last width, other tags are skipped. Nothing when an item does not
// convert or no tag remains.
struct TTagWidth {
    int Tag = 0;
    int Width = 0;
};
std::optional<std::vector<TTagWidth>> ParseTagWidths(const QString& text, int tagCount);

// The default columns of a compare mode with the widths of the column table.
TColumnLayout DefaultColumns(TCompareMode mode);

// What ApplyColumnLayout shows: the text's columns, or the mode's defaults when it is unreadable.
TColumnLayout ColumnLayoutOrDefault(const QString& text, TCompareMode mode);

// Items of a comma text: "," and blanks separate, double quotes group ("" is one quote).
QStringList SplitCommaText(const QString& text);

} // namespace kestrix
