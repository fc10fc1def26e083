/*
 * Turns a list of e-mail items, already in group order, into one of three report formats and hands
 * the bytes to the sink in a single write. WriteMailGroups picks Text, Csv or Json by the format.
 * Text and Json also print the scan totals; CSV has only rows. Text and Json open a new group
 * whenever an item's DupGroup differs from the item before it, so the items of one group must be
 * adjacent in the list. The group counter starts at 0, so an item with group 0 at the start would
 * get no heading.
 */
#include "cli/mailoutput.h"

#include "core/base/sizetext.h"
#include "core/search/statisticstexts.h"

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

// Received times are OLE dates held in a double. FromOleDate converts them, and they are printed
// to the second in a fixed pattern, so Text, CSV and JSON all show the same string.
QString TimeText(double received) {
    return email::FromOleDate(received).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QByteArray Text(const email::TOlMailItemList& items, const TMailTotals& t) {
    QByteArray out;
    int group = 0;
    for (const auto& item : items) {
        // A heading is written on each change of DupGroup. For example, groups 1, 1, 2 give "Group
        // 1" before the first item and "Group 2" before the third.
        if (item->DupGroup != group) {
            group = item->DupGroup;
            out += "\nGroup " + QByteArray::number(group) + "\n";
        }
        // The first arg call fills %1 to %4 with strings; Size is a number, so it goes through a
        // second arg call that fills %5.
        out +=
            u"  %1  %2  %3  %4  %5 bytes\n"_s
                .arg(item->Folder->FolderPath, TimeText(item->ReceivedTime), item->SenderName, item->Subject)
                .arg(item->Size)
                .toUtf8();
    }
    // StatisticsTexts formats the counts and sizes; Groups is formatted here with CountToText.
    const TStatisticsTexts texts = StatisticsTexts(t.Statistics);
    out += u"\nE-mails scanned: %1\nOriginal e-mails + duplicates: %2\nSize: %3\nGroups: %4\n"_s
               .arg(texts.TotalFiles, texts.Duplicates, texts.DiskUsing, CountToText(t.Statistics.Groups))
               .toUtf8();
    out += u"Items that are not e-mails: %1\nFolders not read: %2\nMessages not read: %3\n"_s
               .arg(CountToText(t.NotEmails), CountToText(t.FoldersNotRead), CountToText(t.MessagesNotRead))
               .toUtf8();
    return out;
}

QByteArray Csv(const email::TOlMailItemList& items) {
    // Rows end in CRLF. Every text field passes through CsvCell, while group and size are written
    // as plain numbers.
    QByteArray out = "group,folder,received,from,to,subject,size,entry_id\r\n";
    for (const auto& item : items) {
        out += QByteArray::number(item->DupGroup) + ',' + CsvCell(item->Folder->FolderPath.toUtf8()) + ',' +
               CsvCell(TimeText(item->ReceivedTime).toUtf8()) + ',' + CsvCell(item->SenderName.toUtf8()) +
               ',' + CsvCell(item->To_.toUtf8()) + ',' + CsvCell(item->Subject.toUtf8()) + ',' +
               QByteArray::number(item->Size) + ',' + CsvCell(item->EntryID.toUtf8()) + "\r\n";
    }
    return out;
}

QByteArray Json(const email::TOlMailItemList& items, const TMailTotals& t) {
    QByteArray out = "{\"groups\": [";
    int group = 0;
    for (const auto& item : items) {
        if (item->DupGroup != group) {
            // Before the first group only a newline is written. Each later group first closes the
            // previous group's emails array and object with "]},".
            out += group == 0 ? "\n" : "]},\n";
            group = item->DupGroup;
            out += "  {\"group\": " + QByteArray::number(group) + ", \"emails\": [";
        } else {
            // Within a group, each item after the first is preceded by a comma.
            out += ", ";
        }
        out += "{\"folder\": " + JsonString(item->Folder->FolderPath) +
               ", \"received\": " + JsonString(TimeText(item->ReceivedTime)) +
               ", \"from\": " + JsonString(item->SenderName) + ", \"to\": " + JsonString(item->To_) +
               ", \"subject\": " + JsonString(item->Subject) +
               ", \"size\": " + QByteArray::number(item->Size) +
               ", \"entryId\": " + JsonString(item->EntryID) + "}";
    }
    // Closes the last open group. With no items, group stays 0 and the output becomes {"groups":
    // [], "totals": {...}}.
    if (group != 0)
        out += "]}\n";
    const TScanStatistics& s = t.Statistics;
    // JSON totals are raw numbers, whereas Text prints the formatted texts.
    out += "], \"totals\": {\"emailsScanned\": " + QByteArray::number(s.FilesScanned) +
           ", \"groups\": " + QByteArray::number(s.Groups) +
           ", \"duplicates\": " + QByteArray::number(s.Duplicates) +
           ", \"originalBytes\": " + QByteArray::number(s.OrigSizeTotal) +
           ", \"duplicateBytes\": " + QByteArray::number(s.DupSizeTotal) +
           ", \"notEmails\": " + QByteArray::number(t.NotEmails) +
           ", \"foldersNotRead\": " + QByteArray::number(t.FoldersNotRead) +
           ", \"messagesNotRead\": " + QByteArray::number(t.MessagesNotRead) + "}}\n";
    return out;
}

} // namespace

void WriteMailGroups(TByteSink& out, const email::TOlMailItemList& items, const TMailTotals& totals,
                     TOutputFormat format) {
    QByteArray bytes;
    switch (format) {
    case TOutputFormat::Text:
        bytes = Text(items, totals);
        break;
    case TOutputFormat::Csv:
        bytes = Csv(items);
        break;
    case TOutputFormat::Json:
        bytes = Json(items, totals);
        break;
    // HTML leaves the bytes empty, so the sink receives an empty write.
    case TOutputFormat::Html: // refused by the mail command's options
        break;
    }
    out.Write(bytes);
}

} // namespace kestrix::cli
