#include "scan/listfile.h"

#include "platform/filenames.h"
#include "scan/listentries.h"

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

void LoadListFile(ScanState& state, const QString& listFile, TCompareMode mode, const TTagReader& tagReader,
                  const TSpecialFolders* special) {
    TListedFiles listed(state, special);
    QByteArray content = ReadWholeFile(listFile);
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    for (const QByteArray& line : content.split('\n')) {
        const QString path = LineToPath(line);
        TFileInfoType* file = path.isEmpty() ? nullptr : listed.Take(path);
        if (file == nullptr)
            continue; // missing, not a regular file, or taken already
        if (tagReader && mode == TCompareMode::cmMusicTags)
            tagReader(path, file->AudioInfo.edit());
    }
}

} // namespace kestrix
