/*
 * Starts xdg-open, or else gio open, on a URL as an unparented QProcess and reports the outcome
 * once. Three events race to report: the process finishing, its failing to start, and a timer of
 * patienceMs that takes a launcher still running as success. Each goes through settle, which
 * empties the shared callback on first use so later ones do nothing; the process deletes itself
 * when it finishes or fails to start.
 */
#include "core/platform/desktoplauncher.h"

#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

struct TLaunchCommand {
    QString Program;
    QStringList Arguments;
};

std::optional<TLaunchCommand> LaunchCommand(const QUrl& url) {
    // The URL is passed in its percent-encoded form, which is ASCII, so fromLatin1 loses nothing.
    const QString target = QString::fromLatin1(url.toEncoded());
    if (const QString xdg = QStandardPaths::findExecutable(u"xdg-open"_s); !xdg.isEmpty())
        return TLaunchCommand{xdg, {target}};
    if (const QString gio = QStandardPaths::findExecutable(u"gio"_s); !gio.isEmpty())
        return TLaunchCommand{gio, {u"open"_s, target}};
    return std::nullopt;
}

QString LauncherMessage(QProcess& process, int exitCode) {
    QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (said.isEmpty())
        said = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    // Only the program's file name goes in the message, "xdg-open" from "/usr/bin/xdg-open".
    const QString name = process.program().section(u'/', -1);
    if (said.isEmpty())
        return u"%1 ended with exit status %2."_s.arg(name).arg(exitCode);
    return said;
}

} // namespace

void OpenWithDesktop(const QUrl& url, QObject* context, std::function<void(const QString& error)> done,
                     int patienceMs) {
    const auto command = LaunchCommand(url);
    if (!command) {
        QObject* receiver = context != nullptr ? context : QCoreApplication::instance();
        // A zero timer makes done run from the event loop after OpenWithDesktop has returned, as
        // in the other outcomes.
        QTimer::singleShot(0, receiver, [done] {
            done(u"No program to open it with was found: neither xdg-open (package xdg-utils) nor gio is "
                 "installed."_s);
        });
        return;
    }
    // Not a child of `context`: a launcher that outlives the window must not be killed with it.
    auto* process = new QProcess;
    process->setProgram(command->Program);
    process->setArguments(command->Arguments);
    // Standard input is the null device, so a launcher that reads it gets end of input at once.
    process->setStandardInputFile(QProcess::nullDevice());
    // Shared by the outcomes that race: the first one reports, the others find nothing left.
    auto report = std::make_shared<std::function<void(const QString&)>>(std::move(done));
    QPointer<QObject> owner(context);
    // owned tells a context that was given and is now destroyed apart from none given, since a
    // null QPointer looks the same in both.
    const bool owned = context != nullptr;
    const auto settle = [report, owner, owned](const QString& error) {
        if (!*report)
            return;
        // The callback is taken out and emptied before the call, so any report made afterwards
        // finds nothing left.
        const auto call = std::move(*report);
        *report = nullptr;
        if (!owned || owner)
            call(error);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, settle](int exitCode, QProcess::ExitStatus status) {
                         // A nonzero exit status or a crash reports what the launcher printed,
                         // else its exit status.
                         if (status == QProcess::NormalExit && exitCode == 0)
                             settle(QString());
                         else
                             settle(LauncherMessage(*process, exitCode));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, settle](QProcess::ProcessError e) {
        // Only a failure to start reports here, as no finished signal follows it.
        if (e != QProcess::FailedToStart)
            return; // a crash or a failed read ends in finished()
        settle(u"%1: %2"_s.arg(process->program(), process->errorString()));
        process->deleteLater();
    });
    // Parented to the process, so the timer is dropped if the process is deleted first; otherwise
    // a launcher still running after patienceMs counts as success.
    QTimer::singleShot(patienceMs, process, [settle] { settle(QString()); });
    process->start();
}

} // namespace kestrix
