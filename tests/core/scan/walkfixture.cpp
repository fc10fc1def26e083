/*
 * Runs only the folder-walk stage of a search for tests. Walk opens a log with all seven event
 * flags on and copies the size limits read from the options into the scan state. It then walks,
 * collects each found file's full path in walk order, and reads the log text back after EndSearch.
 */
#include "walkfixture.h"

#include <QDir>

namespace kestrix::test {

QString ReadLog(const QString& folder) {
    const QStringList logs = QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files);
    if (logs.isEmpty())
        return {};
    QFile f(folder + u'/' + logs.first());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Drops the first two bytes and decodes the rest as UTF-16 in host byte order; halving the
    // size drops an odd last byte.
    const QByteArray bytes = f.readAll().mid(2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

void Walk(WalkRun& run, const TSearchOptions& options, const TSpecialFolders& special, const QString& logDir,
          TScanObserver* observer) {
    TScanObserver quiet;
    TScanLog log;
    log.OpenLog(logDir, LogEventMask({true, true, true, true, true, true, true}));
    TSizeLimits limits;
    ReadSizeLimits(options, limits);
    BeginSearch(run.State);
    run.State.MinFileSize = limits.MinFileSize;
    run.State.MaxFileSize = limits.MaxFileSize;
    run.State.ReserveForWalk();
    TSearchContext context{&log, observer ? *observer : quiet, special, {}};
    WalkSearchFolders(run.State, options, context);
    for (const TFileInfoType& f : run.State.FoundFiles)
        run.Found << run.State.FullPath(f);
    EndSearch(run.State, &log);
    run.LogText = ReadLog(logDir);
}

} // namespace kestrix::test
