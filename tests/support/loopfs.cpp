/*
 * Builds a throwaway real file system for tests. RunTool counts a command as successful only if it
 * exits normally with code 0 within 60 s. TLoopFs checks for root, the mkfs program and loop
 * support in that order, records the first thing missing in FSkip and stops there. Otherwise it
 * makes a sparse image, formats it and mounts it. FMounted is set only after mount succeeds, so
 * the destructor unmounts only what was mounted.
 */
#include "support/loopfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

namespace kestrix::test {

using namespace Qt::StringLiterals;

std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    // Standard error is never read; only standard output comes back.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

TLoopFs::TLoopFs(const QString& folder, const QStringList& mkfs, qint64 imageBytes)
    : FImage(folder + u"/fs.img"_s), FMount(folder + u"/mnt"_s) {
    const QString program = mkfs.value(0);
    if (::geteuid() != 0) {
        FSkip = u"needs root to mount a loop device"_s;
        return;
    }
    if (QStandardPaths::findExecutable(program, {u"/usr/sbin"_s, u"/sbin"_s, u"/usr/bin"_s}).isEmpty()) {
        FSkip = program + u" is not installed"_s;
        return;
    }
    if (!QFile::exists(u"/dev/loop-control"_s)) {
        FSkip = u"no loop devices"_s;
        return;
    }
    QFile image(FImage);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(imageBytes)) { // sparse
        FSkip = u"cannot make the image file: "_s + image.errorString();
        return;
    }
    image.close();
    // mkfs.mid(1) drops the program name and the image path goes last, so {"mkfs.ext4","-q"} runs
    // mkfs.ext4 -q <folder>/fs.img.
    if (!RunTool(program, mkfs.mid(1) << FImage)) {
        FSkip = program + u" failed"_s;
        return;
    }
    if (!QDir().mkpath(FMount) || !RunTool(u"mount"_s, {u"-o"_s, u"loop"_s, FImage, FMount})) {
        FSkip = u"cannot mount the image through a loop device"_s;
        return;
    }
    FMounted = true;
}

TLoopFs::~TLoopFs() {
    if (FMounted)
        (void)RunTool(u"umount"_s, {FMount}); // a test that failed already says why
}

} // namespace kestrix::test
