/*
 * Reads a list file in chunks and cuts it into lines. Each acceptable line becomes an absolute
 * path that TListedFiles::Take turns into a record, and its music tags are read afterwards when
 * asked for. Lines that are too long or hold a NUL are counted in the returned skips instead. A
 * list file that is missing or unreadable raises EListFileError.
 */
#include "core/scan/listfile.h"

#include "core/base/boundedfile.h"
#include "core/platform/filenames.h"
#include "core/scan/listentries.h"

#include <QDir>
#include <QFile>

namespace kestrix {

namespace {

// One trailing carriage return is dropped so that CRLF lists name the same files. An empty line
// gives an empty path, which TakeListedFile passes over.
QString LineToPath(QByteArray line) {
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return {};
    const QString path = ListLineText(line);
    // Relative lines are resolved against the process's current folder at load time.
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

void TakeListedFile(TListedFiles& listed, const QString& path, TCompareMode mode,
                    const TTagReader& tagReader) {
    TFileInfoType* file = path.isEmpty() ? nullptr : listed.Take(path);
    if (file == nullptr)
        return; // missing, not a regular file, or taken already
    // Tags are read only in music-tag mode and only for a record that Take actually appended.
    if (tagReader && mode == TCompareMode::cmMusicTags)
        tagReader(path, file->AudioInfo.edit());
}

} // namespace

TListFileSkips LoadListFile(ScanState& state, const QString& listFile, TCompareMode mode,
                            const TTagReader& tagReader, const TSpecialFolders* special) {
    TListedFiles listed(state, special);
    TListFileSkips skips;
    bool first = true;
    // `pending` holds the unfinished line only (at most MaxListLine bytes and one piece), and
    // `searched` how much of it is known to hold no line end: every byte is looked at once.
    QByteArray pending;
    qsizetype searched = 0;
    bool skipping = false; // in a line already counted as too long: dropped up to its end
    const auto takeLine = [&](QByteArrayView line) {
        // Length is checked before NUL, so an overlong line holding a NUL counts only as TooLong.
        if (line.size() > MaxListLine)
            ++skips.TooLong;
        else if (line.contains('\0'))
            ++skips.WithNul;
        else
            TakeListedFile(listed, LineToPath(line.toByteArray()), mode, tagReader);
    };
    const TFileRead read = StreamRegularFile(listFile, ListFileCap, [&](const QByteArray& chunk) {
        pending += chunk;
        // The prefix test waits for three bytes, so a prefix split across chunks is still seen.
        // `searched` is reset because removing bytes shifts every index.
        if (first && pending.size() >= 3) {
            if (pending.startsWith("\xEF\xBB\xBF")) {
                pending.remove(0, 3);
                searched = 0;
            }
            first = false;
        }
        qsizetype start = 0;
        // Searching resumes at `searched`, so bytes scanned in earlier chunks are not read again.
        // Example: for "ab\ncd", "ab" is taken, start becomes 3, "cd" stays pending and searched
        // becomes 2.
        for (qsizetype end; (end = pending.indexOf('\n', searched)) >= 0; start = searched = end + 1) {
            if (state.StopRequested)
                return false;
            // The first line end after an overlong piece closes that line without taking it.
            if (skipping)
                skipping = false;
            else
                takeLine(QByteArrayView(pending).sliced(start, end - start));
        }
        pending.remove(0, start);
        // An unfinished line beyond MaxListLine is counted once and dropped, which bounds the
        // memory it can cost.
        if (pending.size() > MaxListLine) {
            if (!skipping)
                ++skips.TooLong;
            skipping = true;
            pending.clear();
        }
        searched = pending.size();
        // Returning false ends the streaming.
        return !state.StopRequested.load();
    });
    if (read.Result == TFileRead::Status::Missing)
        throw EListFileError(QStringLiteral("List file \"%1\" does not exist.").arg(listFile).toStdString());
    if (!read.Ok())
        throw EListFileError(read.Error.toStdString());
    // This takes a last line that has no line end. An empty remainder gives an empty path and so
    // no record.
    if (!state.StopRequested && !skipping) {
        if (first && pending.startsWith("\xEF\xBB\xBF"))
            pending.remove(0, 3);
        takeLine(pending);
    }
    return skips;
}

} // namespace kestrix
