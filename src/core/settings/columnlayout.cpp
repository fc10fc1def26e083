/*
 * Stores and reads the result columns as comma-separated tag:width pairs. ColumnLayoutText writes
 * them, SplitCommaText and ParseTagWidths read them back, and ColumnLayoutOrDefault falls back to
 * the mode's default columns when the text yields nothing usable.
 */
#include "core/settings/columnlayout.h"

#include <algorithm>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

bool IsBlank(QChar c) {
    return c.unicode() <= u' ';
}

} // namespace

// Splits at commas and at blanks (any character up to a space), so "a b,c" gives a, b and c. A
// quoted part keeps its blanks and commas, "" inside it stands for one quote, and text right after
// the closing quote joins the same item.
QStringList SplitCommaText(const QString& text) {
    QStringList items;
    qsizetype p = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (p < n && IsBlank(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (text[p] == u'"') {
            ++p;
            while (p < n) {
                if (text[p] == u'"') {
                    if (p + 1 < n && text[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        }
        while (p < n && !IsBlank(text[p]) && text[p] != u',')
            item += text[p++];
        items << item;
        skipBlanks();
        // A trailing comma adds a final empty item, so "a," gives two items; a comma with nothing
        // before it yields an empty item through the loop above.
        if (p < n && text[p] == u',') {
            ++p;
            if (p == n)
                items << QString();
            skipBlanks();
        }
    }
    return items;
}

QString ColumnLayoutText(const TColumnLayout& columns) {
    QString text;
    for (const TColumnLayoutItem& c : columns) {
        if (!text.isEmpty())
            text += u',';
        // Writes the tag as its enum number, for example "0:200,3:80".
        text += QString::number(static_cast<int>(c.Tag)) + u':' + QString::number(c.Width);
    }
    return text;
}

std::optional<std::vector<TTagWidth>> ParseTagWidths(const QString& text, int tagCount) {
    std::vector<TTagWidth> items;
    for (const QString& item : SplitCommaText(text)) {
        const qsizetype colon = item.indexOf(u':');
        // A single item without a colon, or with a non-number on either side, rejects the whole
        // text; the empty item left by a trailing comma does too.
        if (colon < 0)
            return std::nullopt;
        bool tagOk = false;
        bool widthOk = false;
        const int tag = item.first(colon).toInt(&tagOk);
        const int width = item.sliced(colon + 1).toInt(&widthOk);
        if (!tagOk || !widthOk)
            return std::nullopt;
        // Tags outside 0 to tagCount - 1 are dropped one by one; a repeated tag keeps its first
        // position and takes the last width.
        if (tag < 0 || tag >= tagCount)
            continue;
        auto known =
            std::find_if(items.begin(), items.end(), [tag](const TTagWidth& c) { return c.Tag == tag; });
        if (known != items.end())
            known->Width = width;
        else
            items.push_back({tag, width});
    }
    // Empty text, or text whose tags were all dropped, yields nullopt, so ColumnLayoutOrDefault
    // uses the defaults instead of showing no columns.
    if (items.empty())
        return std::nullopt;
    return items;
}

std::optional<TColumnLayout> ParseColumnLayout(const QString& text) {
    // Bounding the tags by KSXColumnCount keeps the cast below within the TKSXColumn values.
    const auto items = ParseTagWidths(text, KSXColumnCount);
    if (!items)
        return std::nullopt;
    TColumnLayout columns;
    for (const TTagWidth& item : *items)
        columns.push_back({static_cast<TKSXColumn>(item.Tag), item.Width});
    return columns;
}

TColumnLayout DefaultColumns(TCompareMode mode) {
    using enum TKSXColumn;
    std::vector<TKSXColumn> tags;
    switch (mode) {
    case TCompareMode::cmMusicTags:
        tags = {ecFileName, ecDupGroup, ecFileSize, ecTagTitle, ecTagArtist, ecTagAlbum, ecTagDuration};
        break;
    case TCompareMode::cmOutlook:
        tags = {ecFilePath, ecDupGroup, ecFileSize, ecEmailFrom, ecEmailTo, ecEmailSubject, ecEmailRcvDate};
        break;
    case TCompareMode::cmPictures:
        tags = {ecPicture, ecFileName, ecFilePath, ecDupGroup, ecPicDistance, ecPicDimensions, ecFileSize};
        break;
    default:
        tags = {ecFileName, ecFilePath, ecDupGroup, ecFileSize, ecLastModified};
        break;
    }
    TColumnLayout columns;
    for (TKSXColumn tag : tags)
        columns.push_back({tag, KSXColumns[static_cast<std::size_t>(tag)].Width});
    return columns;
}

TColumnLayout ColumnLayoutOrDefault(const QString& text, TCompareMode mode) {
    return ParseColumnLayout(text).value_or(DefaultColumns(mode));
}

} // namespace kestrix
