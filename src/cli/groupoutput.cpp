/*
 * Writes a search result's groups to a byte sink as text, CSV or JSON, along with the JSON and CSV
 * escaping that output relies on. WriteGroups wraps the sink in a TWriter and picks the format.
 * Each writer walks DupSortList through ForEachRow, which reports where a new group begins, and
 * adds the CRC, tag or picture fields only in the compare mode that has them. TJsonPaths caches
 * escaped folder parts across rows so a shared folder is escaped once. For HTML, WriteGroups
 * writes nothing.
 */
#include "cli/groupoutput.h"

#include "cli/quoting.h"
#include "core/platform/filenames.h"
#include "core/results/exportlist.h"
#include "core/scan/filefilter.h"

#include <charconv>
#include <iterator>
#include <QLocale>
#include <vector>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

// Streams pieces of text into the checked output. Literals and numbers go out without a copy of
// their own: a result of a million files writes several pieces per file.
class TWriter {
public:
    // Keeps a reference, so the sink must outlive the writer.
    explicit TWriter(TByteSink& out) : FOut(out) {}

    TWriter& operator<<(QByteArrayView bytes) {
        FOut.Write(bytes);
        return *this;
    }
    TWriter& operator<<(const QByteArray& bytes) { return *this << QByteArrayView(bytes); }
    TWriter& operator<<(const char* text) { return *this << QByteArrayView(text); }
    // Only QString pieces pay for a UTF-8 conversion.
    TWriter& operator<<(const QString& text) { return *this << text.toUtf8(); }
    TWriter& operator<<(std::int64_t n) {
        // Room for any int64: the longest, -9223372036854775808, is 20 characters.
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
        return *this << QByteArrayView(digits, end - digits);
    }
    TWriter& operator<<(bool b) { return *this << (b ? "true" : "false"); }

private:
    TByteSink& FOut;
};

bool ShowsCrc(const ScanState& state) {
    return state.CompareMode == TCompareMode::cmCRC32;
}

// Eight uppercase hex digits, zero-padded and filled from the last: 0x1A2B gives 00001A2B.
QByteArray CrcText(std::uint32_t crc) {
    static constexpr char hex[] = "0123456789ABCDEF";
    char text[8];
    for (int i = 7; i >= 0; --i, crc >>= 4)
        text[i] = hex[crc & 0xF];
    return QByteArray(text, sizeof text);
}

// As the text output shows it: a byte that is no UTF-8 or a control character quoted.
QByteArray PathText(const ScanState& state, const TFileInfoType& file) {
    return QuoteName(state.FullPath(file)).toUtf8();
}

// Paths as JSON strings. A result lists each folder's files scattered over its groups, so the
// folder's part is escaped once and kept, unless it is long (a deep tree would keep too much).
class TJsonPaths {
public:
    // 4096 slots, each holding one folder index (-1 when empty) and that folder's escaped text.
    explicit TJsonPaths(const ScanState& state) : FState(state), FKeys(Slots, -1), FFolders(Slots) {}

    QByteArrayView operator()(const TFileInfoType& file) {
        FText.resize(0);
        FText += '"';
        // The cache is direct-mapped: folder 5000 lands in slot 904 and is replaced there when
        // folder 904 or 9096 comes next.
        const std::size_t slot = static_cast<std::size_t>(file.PathInd) % Slots;
        if (FKeys[slot] == file.PathInd) {
            FText += FFolders[slot];
        } else {
            const QString folder = FState.PathTable[static_cast<std::size_t>(file.PathInd)];
            AppendJsonText(FText, folder);
            // Folders longer than 1024 UTF-16 units are escaped on every row instead of being
            // kept.
            if (folder.size() <= MaxKeptLength) {
                // sliced(1) drops the opening quote, so the slot holds the escaped folder alone.
                FFolders[slot] = FText.sliced(1);
                FKeys[slot] = file.PathInd;
            }
        }
        AppendJsonText(FText, file.Name);
        FText += '"';
        // The view points into FText and stays valid only until the next call, so the caller
        // writes it at once.
        return FText;
    }

private:
    static constexpr std::size_t Slots = 4096;
    static constexpr qsizetype MaxKeptLength = 1024;
    const ScanState& FState;
    std::vector<std::int32_t> FKeys;
    std::vector<QByteArray> FFolders;
    QByteArray FText; // reused
};

bool ShowsTags(const ScanState& state) {
    return state.CompareMode == TCompareMode::cmMusicTags;
}

bool ShowsPictures(const ScanState& state) {
    return state.CompareMode == TCompareMode::cmPictures;
}

// Shortest text that reads back to the same double.
QByteArray DurationText(double seconds) {
    // 0.1 gives "0.1", not a 17-digit form.
    return QByteArray::number(seconds, 'g', QLocale::FloatingPointShortest);
}

void WriteTagsText(TWriter& w, const TAudioInfo& t) {
    w << "    Title: " << QuoteName(t.Title) << " | Artist: " << QuoteName(t.Artist)
      << " | Album: " << QuoteName(t.Album) << " | Track: " << std::int64_t{t.Track}
      << " | Year: " << QuoteName(t.Year) << " | Genre: " << QuoteName(t.Genre)
      << " | Duration: " << DurationText(t.Duration) << " s | Bit rate: " << std::int64_t{t.BitRate}
      << " kbps\n";
}

void WriteTagsCsv(TWriter& w, const TAudioInfo& t) {
    for (const QString* text : {&t.Title, &t.Artist, &t.Album})
        w << "," << CsvCell(QuoteName(*text).toUtf8());
    w << "," << std::int64_t{t.Track};
    for (const QString* text : {&t.Year, &t.Genre})
        w << "," << CsvCell(QuoteName(*text).toUtf8());
    w << "," << DurationText(t.Duration) << "," << std::int64_t{t.BitRate};
}

void WriteTagsJson(TWriter& w, const TAudioInfo& t) {
    w << "{\"title\": " << JsonString(t.Title) << ", \"artist\": " << JsonString(t.Artist)
      << ", \"album\": " << JsonString(t.Album) << ", \"track\": " << std::int64_t{t.Track}
      << ", \"year\": " << JsonString(t.Year) << ", \"genre\": " << JsonString(t.Genre)
      << ", \"duration\": " << DurationText(t.Duration) << ", \"bitrate\": " << std::int64_t{t.BitRate}
      << "}";
}

// Calls f(file, startsGroup) for each result row in display order.
template <class F> void ForEachRow(const ScanState& state, F&& f) {
    // The rows of one group must lie together in DupSortList, because a change of DuplicateNum
    // from the previous row marks the start of a group.
    std::int32_t group = 0;
    for (const TSortRecType& row : state.DupSortList) {
        // RealNumber indexes DupFiles; the sort list only orders those records.
        const TFileInfoType& file = state.DupFiles[static_cast<std::size_t>(row.RealNumber)];
        f(file, file.DuplicateNum != group);
        group = file.DuplicateNum;
    }
}

void WriteText(TWriter& w, const ScanState& state, const TSearchOutcome& outcome) {
    ForEachRow(state, [&](const TFileInfoType& file, bool startsGroup) {
        if (startsGroup) {
            // The group header gives the number, the size and, in CRC mode, the checksum.
            w << "\nGroup " << std::int64_t{file.DuplicateNum} << "  " << std::int64_t{file.Size} << " bytes";
            if (ShowsCrc(state))
                w << "  CRC32 " << CrcText(file.Crc32);
            w << "\n";
        }
        // A selected file is marked with an asterisk.
        w << (file.Selected ? "* " : "  ") << EncodeFileName(QuoteName(state.FullPath(file))) << "\n";
        if (ShowsTags(state))
            WriteTagsText(w, file.AudioInfo.get());
        if (ShowsPictures(state)) {
            const TPictureInfo& p = file.PictureInfo.get();
            w << "    " << std::int64_t{p.Width} << " x " << std::int64_t{p.Height}
              << " pixels | Distance: " << std::int64_t{p.Distance} << "\n";
        }
    });
    // The totals come from the outcome, already formatted, after all the groups.
    w << "\nFiles scanned: " << outcome.TotalFilesText << "\n";
    w << "Original files + duplicates: " << outcome.DuplicateText << "\n";
    w << "Disk space usage: " << outcome.DiskUsingText << "\n";
    if (!outcome.SelectedText.isEmpty())
        w << "Selected: " << outcome.SelectedText << "\n";
    w << "Groups: " << outcome.Statistics.Groups << "\n";
    w << "Duplicates: " << outcome.Statistics.Duplicates << "\n";
    w << "Duplicate bytes: " << outcome.Statistics.DupSizeTotal << "\n";
    w << "Folders not read: " << outcome.FoldersNotRead << "\n";
    w << "Files not read: " << outcome.FilesNotRead << "\n";
    if (outcome.FilesChanged > 0)
        w << "Files changed since the search: " << outcome.FilesChanged << "\n";
    if (outcome.SystemFilesPassedOver > 0)
        w << "System files passed over (" << SystemFileMasks()
          << ", --no-skip-sys-files takes them): " << outcome.SystemFilesPassedOver << "\n";
    w << outcome.StatusText.trimmed() << "\n";
}

void WriteCsv(TWriter& w, const ScanState& state) {
    w << "group,size,crc32,path";
    if (ShowsTags(state))
        w << ",title,artist,album,track,year,genre,duration,bitrate";
    if (ShowsPictures(state))
        w << ",width,height,distance";
    // CSV lines end with CR LF, header and rows alike.
    w << ",selected\r\n";
    ForEachRow(state, [&](const TFileInfoType& file, bool) {
        w << std::int64_t{file.DuplicateNum} << "," << std::int64_t{file.Size} << ","
          << (ShowsCrc(state) ? CrcText(file.Crc32) : QByteArray()) << "," << CsvCell(PathText(state, file));
        if (ShowsTags(state))
            WriteTagsCsv(w, file.AudioInfo.get());
        if (ShowsPictures(state)) {
            const TPictureInfo& p = file.PictureInfo.get();
            w << "," << std::int64_t{p.Width} << "," << std::int64_t{p.Height} << ","
              << std::int64_t{p.Distance};
        }
        w << "," << (file.Selected ? "1" : "0") << "\r\n";
    });
}

void WriteJson(TWriter& w, const ScanState& state, const TSearchOutcome& outcome) {
    w << "{\"groups\": [";
    TJsonPaths paths(state);
    bool firstGroup = true;
    ForEachRow(state, [&](const TFileInfoType& file, bool startsGroup) {
        // Each new group first closes the previous group's file list and object; the last group is
        // closed after the loop.
        if (startsGroup) {
            w << (firstGroup ? "\n" : "]},\n") << "  {\"group\": " << std::int64_t{file.DuplicateNum}
              << ", \"size\": " << std::int64_t{file.Size} << ", \"crc32\": ";
            if (ShowsCrc(state))
                w << "\"" << CrcText(file.Crc32) << "\"";
            else
                w << "null";
            w << ", \"files\": [";
            firstGroup = false;
        } else {
            w << ", ";
        }
        w << "{\"path\": " << paths(file) << ", \"selected\": " << (file.Selected ? "true" : "false")
          << ", \"inode\": " << static_cast<std::int64_t>(file.Inode)
          << ", \"links\": " << std::int64_t{file.Links};
        if (ShowsTags(state)) {
            w << ", \"tags\": ";
            WriteTagsJson(w, file.AudioInfo.get());
        }
        if (ShowsPictures(state)) {
            const TPictureInfo& p = file.PictureInfo.get();
            w << ", \"distance\": " << std::int64_t{p.Distance} << ", \"width\": " << std::int64_t{p.Width}
              << ", \"height\": " << std::int64_t{p.Height};
        }
        w << "}";
    });
    // With no rows, groups stays an empty array: {"groups": [], "totals": ...}.
    if (!firstGroup)
        w << "]}\n";
    const TScanStatistics& s = outcome.Statistics;
    w << "], \"totals\": {\"filesScanned\": " << s.FilesScanned << ", \"groups\": " << s.Groups
      << ", \"duplicates\": " << s.Duplicates << ", \"originalBytes\": " << s.OrigSizeTotal
      << ", \"duplicateBytes\": " << s.DupSizeTotal << ", \"foldersNotRead\": " << outcome.FoldersNotRead
      << ", \"filesNotRead\": " << outcome.FilesNotRead << ", \"filesChanged\": " << outcome.FilesChanged
      << ", \"filesFromCache\": ";
    // A negative count is written as null.
    if (outcome.FilesFromCache >= 0)
        w << outcome.FilesFromCache;
    else
        w << "null";
    // Interrupted goes out as true or false through the bool overload.
    w << "},\n \"interrupted\": " << outcome.Interrupted << ",\n \"errors\": [";
    bool firstError = true;
    for (const TScanError& e : state.Errors.List()) {
        // Indexed by the kind's numeric value, so this order must match the order of TScanError's
        // kinds.
        static const char* const kinds[] = {"folder not read", "file not read", "file changed"};
        w << (firstError ? "\n" : ",\n") << "  {\"kind\": \"" << kinds[static_cast<int>(e.Kind)]
          << "\", \"path\": " << JsonString(e.Path) << ", \"reason\": " << JsonString(e.Reason) << "}";
        firstError = false;
    }
    w << "]}\n";
}

} // namespace

// Unknown text gives no value, and the caller decides what to report.
std::optional<TOutputFormat> ParseOutputFormat(const QString& text) {
    if (text == u"text")
        return TOutputFormat::Text;
    if (text == u"csv")
        return TOutputFormat::Csv;
    if (text == u"json")
        return TOutputFormat::Json;
    if (text == u"html")
        return TOutputFormat::Html;
    return std::nullopt;
}

QByteArray JsonString(const QString& text) {
    QByteArray out;
    // The reserve covers a plain string; AppendJsonText grows the array to its worst case anyway.
    out.reserve(text.size() + 2);
    AppendJsonString(out, text);
    return out;
}

namespace {

char* EscapeUnit(char* p, char16_t u) {
    static constexpr char hex[] = "0123456789abcdef";
    *p++ = '\\';
    *p++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *p++ = hex[u >> shift & 0xF];
    return p;
}

// Writes one to four bytes depending on the range: U+00E9 gives C3 A9, and U+1F600 gives F0 9F 98
// 80.
char* Utf8(char* p, char32_t c) {
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | c >> 6);
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | c >> 12);
        *p++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | c >> 18);
        *p++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *p++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

} // namespace

// Written into room for the worst case (a six-byte escape per unit), then cut to what was
// written: appending byte by byte was most of the time a large result took.
void AppendJsonText(QByteArray& out, QStringView text) {
    const qsizetype start = out.size();
    out.resize(start + 6 * text.size());
    char* p = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A valid pair becomes one code point above U+FFFF, written as four UTF-8 bytes.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            p = Utf8(p, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            p = EscapeUnit(p, u); // a byte of the name that was not UTF-8, or a stray half of a pair
        } else if (u == u'"' || u == u'\\') {
            *p++ = '\\';
            *p++ = static_cast<char>(u);
        } else if (u < 0x20 || u == 0x7F) {
            p = EscapeUnit(p, u);
        } else {
            p = Utf8(p, u);
        }
    }
    // Cuts the unused room, so out ends at the last byte written.
    out.truncate(p - out.constData());
}

void AppendJsonString(QByteArray& out, QStringView text) {
    out += '"';
    AppendJsonText(out, text);
    out += '"';
}

QByteArray CsvCell(const QByteArray& text) {
    // CsvGuarded is applied first, and CsvField is applied to its result.
    return CsvField(CsvGuarded(text));
}

void WriteGroups(TByteSink& out, const ScanState& state, const TSearchOutcome& outcome,
                 TOutputFormat format) {
    // Each format writes through the same TWriter over the caller's sink.
    TWriter w(out);
    switch (format) {
    case TOutputFormat::Text:
        WriteText(w, state, outcome);
        return;
    case TOutputFormat::Csv:
        WriteCsv(w, state);
        return;
    case TOutputFormat::Json:
        WriteJson(w, state, outcome);
        return;
    case TOutputFormat::Html: // an export of its own, see WriteExport
        return;
    }
}

} // namespace kestrix::cli
