#include "tools/crccolumns.h"

#include "app/columnlayout.h"
#include "results/resultlist.h"
#include "scan/sizetext.h"

#include <algorithm>

namespace kestrix {

using namespace Qt::StringLiterals;

std::optional<TCRCLayout> ParseCRCLayout(const QString& text) {
    TCRCLayout layout;
    for (const QString& item : SplitCommaText(text)) {
        const qsizetype colon = item.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        bool tagOk = false;
        bool widthOk = false;
        const int tag = item.first(colon).toInt(&tagOk);
        const int width = item.sliced(colon + 1).toInt(&widthOk);
        if (!tagOk || !widthOk)
            return std::nullopt;
        if (tag < 0 || tag >= CRCColumnCount)
            continue;
        auto known = std::find_if(layout.begin(), layout.end(),
                                  [tag](const TCRCLayoutItem& c) { return c.Tag == tag; });
        if (known != layout.end())
            known->Width = width;
        else
            layout.push_back({tag, width});
    }
    if (layout.empty())
        return std::nullopt;
    return layout;
}

TCRCLayout DefaultCRCLayout() {
    TCRCLayout layout;
    for (int tag = 0; tag < CRCColumnCount; ++tag)
        if (CRCColumns[static_cast<std::size_t>(tag)].Visible)
            layout.push_back({tag, CRCColumns[static_cast<std::size_t>(tag)].Width});
    return layout;
}

QString CRCLayoutText(const TCRCLayout& layout) {
    QStringList items;
    for (const TCRCLayoutItem& c : layout)
        items << QString::number(c.Tag) + u':' + QString::number(c.Width);
    return items.join(u',');
}

QString CRCCellText(const TCRCFileObject& file, TCRCColumn column) {
    switch (column) {
    case TCRCColumn::colFileName:
        return file.FileName.sliced(file.FileName.lastIndexOf(u'/') + 1);
    case TCRCColumn::colCRC:
        return file.CRCCalculated ? u"%1"_s.arg(file.CRC, 8, 16, QChar(u'0')).toUpper() : QString();
    case TCRCColumn::colPath:
        return file.FileName.first(file.FileName.lastIndexOf(u'/') + 1);
    case TCRCColumn::colDate:
        return FileDateToText(file.CreationTime);
    case TCRCColumn::colSize:
        return SizeToText(file.Size);
    case TCRCColumn::colModified:
        return FileDateToText(file.LastWriteTime);
    }
    return {};
}

QString CRCRowsText(const std::vector<TCRCFileObject>& rows, const TCRCLayout& layout) {
    QString text;
    for (const TCRCFileObject& file : rows) {
        QStringList cells;
        for (const TCRCLayoutItem& c : layout)
            cells << CRCCellText(file, static_cast<TCRCColumn>(c.Tag));
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

} // namespace kestrix
