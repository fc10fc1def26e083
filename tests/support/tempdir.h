#pragma once

#include <ctime>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kestrix::test {

// A temporary folder tree for one test: files with chosen content and time, links, FIFOs.
class TempTree {
public:
    TempTree();

    // Absolute path of a relative name, with "/" between the parts.
    QString path(const QString& relative = {}) const;
    // The root with a trailing "/", as the walk keeps folders.
    QString root() const { return path() + u'/'; }

    QString mkdir(const QString& relative) const;
    QString write(const QString& relative, const QByteArray& content, std::time_t mtime = 0) const;
    QString writeSized(const QString& relative, qint64 size, char fill = 'x') const;
    QString symlink(const QString& target, const QString& relative) const;
    QString hardlink(const QString& existing, const QString& relative) const;
    QString fifo(const QString& relative) const;

private:
    QTemporaryDir FDir;
};

// Reads a FIFO to its end as a reader that was there first, through a non-blocking descriptor:
// gives what came, or what came until nobody had written for `timeoutMs` (so a writer that never
// comes cannot hang a test).
QByteArray ReadFifo(const QString& path, int timeoutMs = 20000);

} // namespace kestrix::test
