#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kestrix::test {

struct CliResult {
    int ExitCode = -1; // -2: the program crashed or did not end within a minute
    QByteArray Out;
    QString Err;
};

// Waits for a started program to end and takes what it printed.
inline CliResult FinishCli(QProcess& p) {
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Runs a program (the built kestrix-cli unless told another) to its end.
inline CliResult RunCli(const QStringList& args,
                        const QString& program = QString::fromUtf8(KESTRIX_CLI_PATH)) {
    QProcess p;
    p.start(program, args);
    return FinishCli(p);
}

} // namespace kestrix::test
