#include "scan/listfile.h"

#include "app/boundedfile.h"
#include "platform/filenames.h"
#include "scan/listentries.h"

#include <QDir>
#include <QFile>

namespace kestrix {

namespace {

QString LineToPath(QByteArray line) {
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return {};
    const QString path = ListLineText(line);
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

void TakeListedFile(TListedFiles& listed, const QString& path, TCompareMode mode,
                    const TTagReader& tagReader) {
    TFileInfoType* file = path.isEmpty() ? nullptr : listed.Take(path);
    if (file == nullptr)
        return; // missing, not a regular file, or taken already
    if (tagReader && mode == TCompareMode::cmMusicTags)
        tagReader(path, file->AudioInfo.edit());
}

} // namespace

std::int64_t LoadListFile(ScanState& state, const QString& listFile, TCompareMode mode,
                          const TTagReader& tagReader, const TSpecialFolders* special) {
    TListedFiles listed(state, special);
    std::int64_t invalidLines = 0;
    bool first = true;
    QByteArray pending;
    const auto takeLine = [&](const QByteArray& line) {
        // A name never holds NUL: cut there it would name another file.
        if (line.contains('\0'))
            ++invalidLines;
        else
            TakeListedFile(listed, LineToPath(line), mode, tagReader);
    };
    const TFileRead read = StreamRegularFile(listFile, ListFileCap, [&](const QByteArray& chunk) {
        pending += chunk;
        if (first && pending.size() >= 3) {
            if (pending.startsWith("\xEF\xBB\xBF"))
                pending.remove(0, 3);
            first = false;
        }
        qsizetype start = 0;
        for (qsizetype end; (end = pending.indexOf('\n', start)) >= 0; start = end + 1) {
            if (state.StopRequested)
                return false;
            takeLine(pending.sliced(start, end - start));
        }
        pending.remove(0, start);
        return !state.StopRequested.load();
    });
    if (read.Result == TFileRead::Status::Missing)
        throw EListFileError(QStringLiteral("List file \"%1\" does not exist.").arg(listFile).toStdString());
    if (!read.Ok())
        throw EListFileError(read.Error.toStdString());
    if (!state.StopRequested) {
        if (first && pending.startsWith("\xEF\xBB\xBF"))
            pending.remove(0, 3);
        takeLine(pending);
    }
    return invalidLines;
}

} // namespace kestrix
