/*
 * Turns a scanned e-mail record into what the result list shows and sorts by. EmailCellText gives
 * a column's text and formats the received time from the OLE date through the locale.
 * EmailColumnComparison returns a three-way comparison for one column and falls back to the
 * duplicate group number for any column it does not list.
 */
#include "core/email/olcolumns.h"

#include "core/base/sizetext.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kestrix::email {

namespace {

// Returns -1, 0 or 1 by the sign of v. It is used on 64-bit differences, so subtracting two ints
// cannot overflow.
int Sign(qint64 v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

QString ReceivedText(double received, const QLocale& locale) {
    const QDateTime time = FromOleDate(received);
    const QString date = locale.toString(time.date(), QLocale::ShortFormat);
    // A time of exactly midnight is shown as the date alone.
    if (time.time() == QTime(0, 0))
        return date;
    // Removes the zone field (runs of "t" with the space before them) from the long time format,
    // so "h:mm:ss AP t" becomes "h:mm:ss AP".
    static const QRegularExpression zone(u"\\s*\\bt+\\b"_s);
    return date + u' ' +
           locale.toString(time.time(), locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed());
}

} // namespace

QString EmailCellText(const TOlMailItem& item, TKSXColumn column, const QLocale& locale) {
    switch (column) {
    case TKSXColumn::ecFilePath:
        // An item without a folder shows an empty path.
        return item.Folder ? item.Folder->FolderPath : QString();
    case TKSXColumn::ecDupGroup:
        return QString::number(item.DupGroup);
    case TKSXColumn::ecFileSize:
        return SizeToText(item.Size);
    case TKSXColumn::ecEmailFrom:
        return item.SenderName;
    case TKSXColumn::ecEmailTo:
        return item.To_;
    case TKSXColumn::ecEmailSubject:
        return item.Subject;
    case TKSXColumn::ecEmailRcvDate:
        return ReceivedText(item.ReceivedTime, locale);
    default:
        return {};
    }
}

TOlItemComparison EmailColumnComparison(TKSXColumn column) {
    switch (column) {
    case TKSXColumn::ecFilePath:
        return [](const TOlMailItem& l, const TOlMailItem& r) {
            return CompareText(l.Folder->FolderPath, r.Folder->FolderPath);
        };
    case TKSXColumn::ecFileSize:
        return [](const TOlMailItem& l, const TOlMailItem& r) {
            // The size is widened to 64 bits before subtracting, so the difference of two large
            // sizes cannot wrap.
            return Sign(qint64(l.Size) - r.Size);
        };
    case TKSXColumn::ecEmailFrom:
        return [](const TOlMailItem& l, const TOlMailItem& r) {
            return CompareText(l.SenderName, r.SenderName);
        };
    case TKSXColumn::ecEmailTo:
        return [](const TOlMailItem& l, const TOlMailItem& r) {
            return CompareText(l.To_, r.To_);
        };
    case TKSXColumn::ecEmailSubject:
        return [](const TOlMailItem& l, const TOlMailItem& r) {
            return CompareText(l.Subject, r.Subject);
        };
    case TKSXColumn::ecEmailRcvDate:
        return [](const TOlMailItem& l, const TOlMailItem& r) {
            // Received times under one millisecond apart sort as equal.
            return CompareReceivedTime(l.ReceivedTime, r.ReceivedTime);
        };
    default:
        // Any other column, the group column included, sorts by group number.
        return [](const TOlMailItem& l, const TOlMailItem& r) {
            return Sign(qint64(l.DupGroup) - r.DupGroup);
        };
    }
}

} // namespace kestrix::email
