/*
 * Holds the records and comparisons behind the e-mail duplicate scan. OLE dates (days since 30
 * December 1899, with the time as a fraction of the day) are converted to and from QDateTime, and
 * text is compared ordinally with optional ASCII folding. DuplicateKeyCompare chains the chosen
 * fields, and GroupOrderCompare orders a result by group, folder and time. The folder helpers walk
 * the live mail store: they build backslash paths, find a folder by such a path, and copy the
 * whole tree into TOlFolder records owned by a caller's list, which tree nodes point into.
 */
#include "core/email/olrecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace kestrix::email {

namespace {

// One millisecond as a fraction of a day, the unit OLE dates use.
constexpr double OneMillisecond = 1.0 / 86'400'000.0;
// 30 December 1899, the day an OLE date counts from, as a Julian day.
constexpr qint64 OleEpochJulianDay = 2415019;

// Only a-z are folded to A-Z; other letters, accented ones included, compare by code unit.
char16_t FoldAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

template <bool Fold> int CompareUnits(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    // Duplicates share long equal runs: skipped four units at a time.
    while (i + 4 <= n && std::memcmp(a.data() + i, b.data() + i, 4 * sizeof(QChar)) == 0)
        i += 4;
    // memcmp above only tested equality, so the order itself is decided here unit by unit.
    // Example: "abc" against "ABD" without case sensitivity becomes ABC against ABD and gives -1.
    for (; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if constexpr (Fold) {
            x = FoldAscii(x);
            y = FoldAscii(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one string is a prefix of the other, the shorter one sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int Sign(qint64 v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

double ToOleDate(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    const double days = double(local.date().toJulianDay() - OleEpochJulianDay);
    // Example: 6:00 on 29 December 1899 is day -1 with a fraction of 0.25, giving -1.25, and
    // FromOleDate turns -1.25 back into that day and time.
    const double fraction = local.time().msecsSinceStartOfDay() / 86'400'000.0;
    // Before the epoch the fraction counts away from zero, as OLE dates do.
    return days >= 0 ? days + fraction : days - fraction;
}

double ToOleDate(qint64 secsSinceEpoch, int msecs) {
    // localtime_r reads the zone once per process; QDateTime asks the C library to read it again
    // for every conversion, which costs more than decoding a small message.
    const std::time_t t = std::time_t(secsSinceEpoch);
    std::tm local{};
    // If the C library cannot convert the time, the QDateTime path is used instead.
    if (!localtime_r(&t, &local))
        return ToOleDate(QDateTime::fromSecsSinceEpoch(secsSinceEpoch).addMSecs(msecs));
    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const double days = double(date.toJulianDay() - OleEpochJulianDay);
    // A leap second (tm_sec 60) is counted as 59.
    const int msecsOfDay =
        ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 1000 + msecs;
    const double fraction = msecsOfDay / 86'400'000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime FromOleDate(double oleDate) {
    // trunc, not floor, matches the sign rule: -1.25 splits into day -1 and 0.25 of a day.
    const double whole = std::trunc(oleDate);
    const double fraction = std::fabs(oleDate - whole);
    const QDate date = QDate::fromJulianDay(qint64(whole) + OleEpochJulianDay);
    // The time is rounded to whole milliseconds. The modulo turns a fraction that rounds up to a
    // full day into midnight of the same date instead of an invalid time.
    return QDateTime(
        date, QTime::fromMSecsSinceStartOfDay(int(std::llround(fraction * 86'400'000.0)) % 86'400'000));
}

QString GetFolderPath(TMailFolder& folder) {
    QString path = folder.Name();
    if (!path.endsWith(u'\\'))
        path += u'\\';
    // Only the folder's own name gets the trailing-backslash check. Example: "Inbox" under the top
    // folder "Mailbox" gives "Inbox\" and then "Mailbox\Inbox\".
    for (TMailFolderPtr p = folder.Parent(); p; p = p->Parent())
        path = p->Name() + u'\\' + path;
    return path;
}

TOlMailItem::TOlMailItem(TMailItem& live, TOlFolder* folder)
    : EntryID(live.EntryID()), SenderName(live.SenderName()), To_(live.To()), Subject(live.Subject()),
      ReceivedTime(live.ReceivedTime()), Body(live.Body()), DupGroup(-1), Folder(folder), Size(live.Size()) {
}

int CompareStr(QStringView a, QStringView b) {
    return CompareUnits<false>(a, b);
}
int CompareText(QStringView a, QStringView b) {
    return CompareUnits<true>(a, b);
}

int CompareReceivedTime(double left, double right) {
    // The threshold is one millisecond in days, so 0.5 and 0.5 plus half a millisecond compare
    // equal.
    if (std::fabs(left - right) < OneMillisecond)
        return 0;
    return left < right ? -1 : 1;
}

int DuplicateKeyCompare(const TOlMailItem& left, const TOlMailItem& right, TOlScanOptions options) {
    const bool caseSensitive = HasOption(options, olCaseSensitive);
    const auto text = [caseSensitive](const QString& a, const QString& b) {
        return caseSensitive ? CompareStr(a, b) : CompareText(a, b);
    };
    // Fields are tried in option bit order (from, to, subject, received date, body size, body),
    // and the first one that differs decides. With no field chosen, every pair compares equal.
    for (int bit = olEmailFrom; bit <= olBody; ++bit) {
        const auto option = TOlScanOption(bit);
        if (!HasOption(options, option))
            continue;
        int r = 0;
        switch (option) {
        case olEmailFrom:
            r = text(left.SenderName, right.SenderName);
            break;
        case olEmailTo:
            r = text(left.To_, right.To_);
            break;
        case olSubject:
            r = text(left.Subject, right.Subject);
            break;
        case olReceivedDate:
            // Only whole OLE days are compared, so two e-mails received on the same local day
            // match whatever their times.
            r = Sign(qint64(std::trunc(left.ReceivedTime)) - qint64(std::trunc(right.ReceivedTime)));
            break;
        case olBodySize:
            // Compares body lengths in UTF-16 units.
            r = Sign(left.Body.size() - right.Body.size());
            break;
        case olBody:
            r = text(left.Body, right.Body);
            break;
        default:
            break;
        }
        if (r != 0)
            return r;
    }
    return 0;
}

int GroupOrderCompare(const TOlMailItem& left, const TOlMailItem& right) {
    if (left.DupGroup != right.DupGroup)
        return left.DupGroup < right.DupGroup ? -1 : 1;
    // An item without a folder sorts as an empty path, before any named folder.
    const QString& lp = left.Folder ? left.Folder->FolderPath : QString();
    const QString& rp = right.Folder ? right.Folder->FolderPath : QString();
    if (const int r = CompareText(lp, rp))
        return r;
    return CompareReceivedTime(left.ReceivedTime, right.ReceivedTime);
}

} // namespace kestrix::email

namespace kestrix::email {

TMailFolderPtr FindFolderByPath(TMailStore& store, const QString& path) {
    QStringList names = path.split(u'\\');
    // A trailing "\" as GetFolderPath writes it leaves an empty last name, which is dropped here;
    // "Mailbox\Inbox\" looks up "Mailbox" and then "Inbox".
    if (!names.isEmpty() && names.last().isEmpty())
        names.removeLast();
    // An empty path finds nothing.
    if (names.isEmpty())
        return nullptr;
    TMailFolderPtr found;
    std::unique_ptr<TMailFolders> level = store.Folders();
    for (const QString& name : names) {
        found = nullptr;
        // Each level is searched from its last folder. Names are compared exactly, case included,
        // and among equal names the last one wins.
        for (TMailFolderPtr f = level->GetLast(); f; f = level->GetPrevious())
            if (f->Name() == name) {
                found = f;
                break;
            }
        if (!found)
            return nullptr;
        level = found->Folders();
    }
    return found;
}

std::optional<TOlScanOptions> OptionsFromFieldNames(const QStringList& names, bool subfolders) {
    static const std::pair<const char16_t*, TOlScanOption> fields[] = {
        {u"from", olEmailFrom},     {u"to", olEmailTo},
        {u"subject", olSubject},    {u"received-date", olReceivedDate},
        {u"body-size", olBodySize}, {u"body", olBody}};
    // With an empty list only the subfolders bit, or no bit at all, is set.
    TOlScanOptions options = subfolders ? OlOption(olSubfolders) : 0;
    for (const QString& name : names) {
        const auto it = std::find_if(std::begin(fields), std::end(fields),
                                     [&](const auto& f) { return name.trimmed() == QStringView(f.first); });
        if (it == std::end(fields))
            return std::nullopt;
        options |= OlOption(it->second);
    }
    return options;
}

} // namespace kestrix::email

namespace kestrix::email {

namespace {

// Iterative over an explicit stack, so a deep folder tree cannot exhaust the call stack.
void AddSubfolders(TMailFolders& top, std::vector<TOlFolderNode>& level, TOlFolderList& folders) {
    struct TPending {
        TMailFolderPtr Folder;
        std::vector<TOlFolderNode>* Level;
    };
    std::vector<TPending> stack;
    const auto push = [&stack](TMailFolders& collection, std::vector<TOlFolderNode>* into) {
        std::vector<TPending> batch;
        for (TMailFolderPtr f = collection.GetLast(); f; f = collection.GetPrevious())
            batch.push_back({f, into});
        // The batch is reversed onto the stack so the collection's last folder is on top and
        // popped first, which gives each level's last-to-first order.
        stack.insert(stack.end(), batch.rbegin(), batch.rend());
    };
    push(top, &level);
    while (!stack.empty()) {
        TPending p = std::move(stack.back());
        stack.pop_back();
        // The folders list owns the record; the node keeps only a raw pointer to it.
        TOlFolder* record = folders.emplace_back(std::make_unique<TOlFolder>(*p.Folder)).get();
        TOlFolderNode& node = p.Level->emplace_back(TOlFolderNode{record, p.Folder->Name(), {}});
        // Depth first: a node's subtree is complete before its next sibling is appended, so no
        // pending level pointer outlives a move of the vector that holds it.
        std::unique_ptr<TMailFolders> children = p.Folder->Folders();
        push(*children, &node.Children);
    }
}

} // namespace

std::vector<TOlFolderNode> PopulateFolderTree(TMailStore& store, TOlFolderList& folders) {
    // Records from an earlier fill are destroyed here, so no pointer into them may be kept across
    // the call.
    folders.clear();
    std::vector<TOlFolderNode> nodes;
    std::unique_ptr<TMailFolders> tops = store.Folders();
    AddSubfolders(*tops, nodes, folders);
    return nodes;
}

} // namespace kestrix::email
