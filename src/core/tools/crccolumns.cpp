/*
 * Converts the calculator's column layout between its saved text and a list of tag and width
 * pairs, and turns file entries into cell text. CRCLayoutText writes the same "tag:width" comma
 * list that ParseCRCLayout reads back, and CRCRowsText passes each tag of a layout to CRCCellText
 * for every row.
 */
#include "core/tools/crccolumns.h"

#include "core/base/sizetext.h"
#include "core/results/resultlist.h"
#include "core/settings/columnlayout.h"

namespace kestrix {

using namespace Qt::StringLiterals;

std::optional<TCRCLayout> ParseCRCLayout(const QString& text) {
    const auto items = ParseTagWidths(text, CRCColumnCount);
    if (!items)
        return std::nullopt;
    TCRCLayout layout;
    for (const TTagWidth& item : *items)
        layout.push_back({item.Tag, item.Width});
    return layout;
}

TCRCLayout DefaultCRCLayout() {
    TCRCLayout layout;
    // Only the columns marked Visible in CRCColumns go into the default layout, each with the
    // width from that table.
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
        // For "/a/b.txt" the last slash is at 2, so the name is "b.txt" and colPath gives "/a/".
        // With no slash lastIndexOf gives -1, so the whole text is the name and the path is empty.
        return file.FileName.sliced(file.FileName.lastIndexOf(u'/') + 1);
    case TCRCColumn::colCRC:
        // The CRC is shown as eight upper-case hex digits with zero padding, so 0x1A2B shows as
        // "00001A2B". The cell stays empty until the CRC has been computed.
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
