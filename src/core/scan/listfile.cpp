#include "scan/listfile.h"

#include "platform/direntries.h"
#include "platform/dostime.h"
#include "platform/filenames.h"

#include <dirent.h>
#include <QDir>
#include <QFile>

namespace kestrix {

namespace {

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EListFileError(QStringLiteral("Cannot open the list file \"%1\": %2")
                                 .arg(path, file.errorString())
                                 .toStdString());
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EListFileError(QStringLiteral("Cannot read the list file \"%1\": %2")
                                 .arg(path, file.errorString())
                                 .toStdString());
    return content;
}

QString LineToPath(QByteArray line) {
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return {};
    const QString path = DecodeFileName(line.toStdString());
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

} // namespace

void LoadListFile(ScanState& state, const QString& listFile, TCompareMode mode, const TTagReader& tagReader) {
    QByteArray content = ReadWholeFile(listFile);
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    for (const QByteArray& line : content.split('\n')) {
        const QString path = LineToPath(line);
        TDirEntry entry;
        if (path.isEmpty() || !StatPath(path, entry) || entry.Type != DT_REG)
            continue; // missing, or not a regular file
        const qsizetype slash = path.lastIndexOf(u'/');
        TFileInfoType& file = state.AppendFile();
        file.Time = UnixTimeToDosDateTime(entry.MTime);
        file.Size = entry.Size;
        file.Attr = entry.Attr;
        file.Name = path.mid(slash + 1);
        file.PathInd = state.FindOrAppendPath(path.left(slash + 1));
        if (tagReader && mode == TCompareMode::cmMusicTags)
            tagReader(path, file.AudioInfo.edit());
    }
}

} // namespace kestrix
