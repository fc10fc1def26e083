/*
 * Runs outside programs for tests that need real encoders. HaveTool checks whether a program can
 * be run, and RunTool runs one to its end, returning its standard output or throwing with its
 * error output. SineWav uses RunTool to have ffmpeg write a sine tone into a temporary tree.
 */
#include "tools.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <stdexcept>

namespace sonvera::test {

bool HaveTool(const QString& program) {
    // A leading slash means an absolute path, checked as it is rather than searched for on the
    // PATH.
    if (program.startsWith(u'/'))
        return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QByteArray RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Two minutes at most: a timeout, a crash and a nonzero exit code all throw.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(QString(program + u' ' + arguments.join(u' ') + u": " +
                                         QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    return process.readAllStandardOutput();
}

QString SineWav(const kestrix::test::TempTree& tree, const QString& name, double seconds, int sampleRate,
                int channels) {
    const QString path = tree.path(name);
    RunTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
             QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:duration=%1:sample_rate=%2").arg(seconds).arg(sampleRate),
             QStringLiteral("-ac"), QString::number(channels), path});
    return path;
}

} // namespace sonvera::test
