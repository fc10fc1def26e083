#pragma once

// A real file system made by the test in an image file and mounted through a loop device for the
// fixture's life (ext4 for extents, btrfs and xfs for shared data). Needs root, loop devices and
// the file system's mkfs; Mounted() is false and SkipReason() says which one is missing otherwise.

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrix::test {

// Runs a program; its output, or nothing when it cannot run or fails.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments);

class TLoopFs {
public:
    // `mkfs`: the program and its options; the image's path is added last.
    TLoopFs(const QString& folder, const QStringList& mkfs, qint64 imageBytes = 64 << 20);
    ~TLoopFs();
    TLoopFs(const TLoopFs&) = delete;
    TLoopFs& operator=(const TLoopFs&) = delete;

    bool Mounted() const { return FMounted; }
    QString SkipReason() const { return FSkip; }
    QString Image() const { return FImage; }
    QString Path(const QString& name = {}) const { return name.isEmpty() ? FMount : FMount + u'/' + name; }

private:
    QString FImage;
    QString FMount;
    QString FSkip;
    bool FMounted = false;
};

} // namespace kestrix::test
